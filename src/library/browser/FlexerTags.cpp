#include "library/browser/FlexerTags.h"

#include "model/FlexerCatalogue.h"
#include "ui/lookandfeel/UiResources.h"
#include "ui/styles/StyleAttributeCatalogue.h"
#include "ui/svg/Svg.h"
#include "ui/svg/UiCache.h"

// The tables the rows read are never destroyed: a host that exits from another thread (as Xlib's default handler does
// on an X error) runs the process's static destructors while the message thread may still refresh the browser's rows.

const std::vector<FlexerId>& FlexerTagsLayout::getShownFlexers()
{
    static const auto* shown =
        new std::vector<FlexerId>{ TimeFlexerId,   PitchFlexerId,  DriveFlexerId, NoiseFlexerId,
                                   FilterFlexerId, LiquidFlexerId, CrushFlexerId, VolumeFlexerId,
                                   PanFlexerId,    ReverbFlexerId, WidthFlexerId, DynamicsFlexerId };
    return *shown;
}

const std::vector<FlexerId>& FlexerTagsLayout::getReadFlexers()
{
    static const auto* read = []
    {
        auto* list = new std::vector<FlexerId> (getShownFlexers());
        list->push_back (OscilloscopeFlexerId);
        return list;
    }();
    return *read;
}

namespace FlexerTagsDetail
{
/** The key each read module has in a preset's custom column, copied out of the module catalogue (whose records go
    with the process's static destructors). */
const std::vector<std::pair<FlexerId, juce::String>>& readKeys()
{
    static const auto* keys = []
    {
        auto* list = new std::vector<std::pair<FlexerId, juce::String>>();
        for (const auto id : FlexerTagsLayout::getReadFlexers())
            list->emplace_back (id, getFlexerConfig (id).key);
        return list;
    }();
    return *keys;
}
} // namespace FlexerTagsDetail

int FlexerTagsLayout::entryAt (float x)
{
    const auto entry = (int) std::floor ((x + 0.5f) / (float) pitch);
    return juce::jlimit (0, (int) getShownFlexers().size() - 1, entry);
}

juce::uint8 FlexerTagsLayout::alphaOf (const float* opacity)
{
    if (opacity == nullptr || *opacity >= 1.0f)
        return 0xff;
    if (*opacity <= 0.0f)
        return 0;
    return (juce::uint8) juce::roundToInt (*opacity * 255.0f);
}

namespace FlexerTagsDetail
{
juce::Rectangle<float> dotBounds (int index, int height)
{
    return { (float) (2 + FlexerTagsLayout::pitch * index),
             (float) (height - FlexerTagsLayout::diameter) / 2.0f,
             (float) FlexerTagsLayout::diameter,
             (float) FlexerTagsLayout::diameter };
}

juce::Colour moduleColour (FlexerId id)
{
    return juce::Colour (getFlexerConfig (id).colours[0]);
}
} // namespace FlexerTagsDetail

//==============================================================================
FlexerTags::FlexerTags (const ServiceProvider& serviceProvider)
    : ControlElement (serviceProvider)
{
    setInterceptsMouseClicks (false, false);
    setSize (FlexerTagsLayout::width, FlexerTagsLayout::height);
}

const ConfigurableClass& FlexerTags::getConfigurableClass() const
{
    return FlexerTagsAttributes::getEffectiveClass();
}

std::optional<ElementSize> FlexerTags::getPreferredSize() const
{
    return ElementSize{ FlexerTagsLayout::width, FlexerTagsLayout::height };
}

void FlexerTags::setFromCustomColumn (const juce::String& custom)
{
    juce::StringArray pieces;
    pieces.addTokens (custom, ",", "");
    m_active.fill (false);
    for (const auto& [id, key] : FlexerTagsDetail::readKeys())
        m_active[(size_t) id] = pieces.contains (key, false);
    repaint();
}

void FlexerTags::paint (juce::Graphics& g)
{
    const auto& attributes = FlexerTagsAttributes::get();
    const auto* inactive = getStyle().get (attributes.INACTIVE);
    const auto alpha = FlexerTagsLayout::alphaOf (getStyle().get (attributes.ACTIVE_ALPHA));
    const auto& shown = FlexerTagsLayout::getShownFlexers();
    for (size_t i = 0; i < shown.size(); ++i)
    {
        const auto id = shown[i];
        g.setColour (m_active[(size_t) id] ? FlexerTagsDetail::moduleColour (id).withAlpha (alpha)
                                           : (inactive != nullptr ? *inactive : juce::Colour (0xff808080)));
        g.fillEllipse (FlexerTagsDetail::dotBounds ((int) i, getHeight()));
    }
}

//==============================================================================
SelectableFlexerTags::SelectableFlexerTags (const ServiceProvider& serviceProvider,
                                            SimpleStateModel<FlexerIdSet>& chosen,
                                            SimpleStateModel<FlexerIdSet>& denied,
                                            SimpleStateModel<juce::String>& hoverText)
    : ConfigurableElement (serviceProvider)
    , m_chosen (chosen)
    , m_denied (denied)
    , m_hoverText (hoverText)
{
    setSize (FlexerTagsLayout::width, FlexerTagsLayout::height);
}

SelectableFlexerTags::~SelectableFlexerTags() = default;

const ConfigurableClass& SelectableFlexerTags::getConfigurableClass() const
{
    return SelectableFlexerTagsAttributes::getEffectiveClass();
}

std::optional<ElementSize> SelectableFlexerTags::getPreferredSize() const
{
    return ElementSize{ FlexerTagsLayout::width, FlexerTagsLayout::height };
}

void SelectableFlexerTags::hoverAt (juce::Point<float> position)
{
    if (position.x < 0.0f || position.y < 0.0f || position.x >= (float) getWidth() || position.y >= (float) getHeight())
        return;
    const auto hovered = (int) FlexerTagsLayout::getShownFlexers()[(size_t) FlexerTagsLayout::entryAt (position.x)] + 1;
    if (hovered == m_hovered)
        return;
    m_hovered = hovered;
    updateHoverText();
    repaint();
}

void SelectableFlexerTags::updateHoverText()
{
    m_hoverText.set (m_over && m_hovered != 0 ? getFlexerConfig ((FlexerId) (m_hovered - 1)).name : juce::String());
}

void SelectableFlexerTags::mouseMove (const juce::MouseEvent& event)
{
    hoverAt (event.position);
}

void SelectableFlexerTags::mouseEnter (const juce::MouseEvent&)
{
    m_over = true;
    updateHoverText();
    repaint();
}

void SelectableFlexerTags::mouseExit (const juce::MouseEvent&)
{
    m_over = false;
    m_down = false;
    m_hovered = 0;
    updateHoverText();
    repaint();
}

void SelectableFlexerTags::mouseUp (const juce::MouseEvent&)
{
    m_down = false;
    updateHoverText();
    repaint();
}

void SelectableFlexerTags::apply (int action, FlexerId id, FlexerIdSet& chosen, FlexerIdSet& denied)
{
    if (action == chose)
    {
        chosen.insert (id);
        denied.erase (id);
    }
    else if (action == cleared)
    {
        chosen.erase (id);
        denied.erase (id);
    }
    else if (action == SelectableFlexerTags::denied)
    {
        chosen.erase (id);
        denied.insert (id);
    }
}

void SelectableFlexerTags::write (const FlexerIdSet& chosen, const FlexerIdSet& denied)
{
    m_chosen.set (chosen);
    m_denied.set (denied);
    repaint();
}

void SelectableFlexerTags::mouseDown (const juce::MouseEvent& event)
{
    m_dragStart = event.getPosition().x;
    m_down = true;
    auto chosen = m_chosen.getValue();
    auto denied = m_denied.getValue();
    if (m_hovered == 0)
    {
        m_dragAction = nothing;
    }
    else
    {
        const auto id = (FlexerId) (m_hovered - 1);
        const auto& mods = event.mods;
        const bool deny = mods.isRightButtonDown()
                          || (mods.isLeftButtonDown()
                              && (mods.isShiftDown() || mods.isCtrlDown() || mods.isAltDown() || mods.isCommandDown()));
        if (deny)
            m_dragAction = denied.count (id) > 0 ? cleared : SelectableFlexerTags::denied;
        else
            m_dragAction = chosen.count (id) == 0 && denied.count (id) == 0 ? chose : cleared;
        apply (m_dragAction, id, chosen, denied);
    }
    write (chosen, denied);
}

void SelectableFlexerTags::mouseDrag (const juce::MouseEvent& event)
{
    if (m_dragAction == nothing)
        return;
    auto chosen = m_chosen.getValue();
    auto denied = m_denied.getValue();
    const auto& shown = FlexerTagsLayout::getShownFlexers();
    const auto x = event.getPosition().x;
    const auto from = juce::jmin (m_dragStart, x);
    const auto to = juce::jmax (m_dragStart, x);
    for (int at = from; at < to; at += FlexerTagsLayout::pitch)
        apply (m_dragAction, shown[(size_t) FlexerTagsLayout::entryAt ((float) at)], chosen, denied);
    apply (m_dragAction, shown[(size_t) FlexerTagsLayout::entryAt ((float) to)], chosen, denied);
    write (chosen, denied);
    hoverAt (event.position);
}

void SelectableFlexerTags::paint (juce::Graphics& g)
{
    const auto& attributes = SelectableFlexerTagsAttributes::get();
    const auto& style = getStyle();
    if (m_styleDirty)
    {
        m_styleDirty = false;
        const auto colourOr = [&style] (const ColourAttribute& attribute)
        {
            const auto* colour = style.get (attribute);
            return colour != nullptr ? *colour : juce::Colour();
        };
        const ColourAttribute* fronts[] = { &attributes.DENIED_ON,
                                            &attributes.DENIED_ON_OVER,
                                            &attributes.DENIED_ON_DOWN };
        const auto& resource = UiResources::find ("preset_flexer_filter_optout.svg");
        for (size_t i = 0; i < m_deniedIcons.size(); ++i)
        {
            m_deniedIcons[i] = UiCache::getSvg (resource, getServiceProvider());
            if (m_deniedIcons[i] != nullptr)
            {
                m_deniedIcons[i]->setIndexedColour (1, colourOr (*fronts[i]));
                m_deniedIcons[i]->setIndexedColour (0, colourOr (attributes.DENIED_BACK));
            }
        }
    }

    const auto& chosen = m_chosen.getValue();
    const auto& denied = m_denied.getValue();
    const auto& shown = FlexerTagsLayout::getShownFlexers();
    for (size_t i = 0; i < shown.size(); ++i)
    {
        const auto id = shown[i];
        const bool isChosen = chosen.count (id) > 0;
        const bool isDenied = denied.count (id) > 0;
        const bool on = isChosen || isDenied;
        const int hover = m_hovered != (int) id + 1 ? 0 : (m_down ? 2 : 1);
        const FloatAttribute* opacities[2][3] = { { &attributes.NORMAL, &attributes.OVER, &attributes.DOWN },
                                                  { &attributes.ON, &attributes.ON_OVER, &attributes.ON_DOWN } };
        const auto alpha = FlexerTagsLayout::alphaOf (style.get (*opacities[on ? 1 : 0][hover]));
        const auto bounds = FlexerTagsDetail::dotBounds ((int) i, getHeight());
        g.setColour (FlexerTagsDetail::moduleColour (id).withAlpha (alpha));
        g.fillEllipse (bounds);

        const auto* ring =
            isChosen ? style.get (attributes.RING_ON) : (hover != 0 ? style.get (attributes.RING_OVER) : nullptr);
        if (ring != nullptr)
        {
            g.setColour (*ring);
            g.drawEllipse (bounds.getX() - 1.5f, 0.5f, 11.0f, 11.0f, 1.0f);
        }
        if (isDenied && m_deniedIcons[(size_t) hover] != nullptr)
            m_deniedIcons[(size_t) hover]->draw (g,
                                                 1.0f,
                                                 juce::AffineTransform::translation (bounds.getX() - 2.0f, 0.0f));
    }
}
