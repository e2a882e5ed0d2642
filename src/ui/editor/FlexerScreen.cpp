#include "ui/editor/FlexerScreen.h"

#include "engine/KestrelonContext.h"
#include "engine/ProcessingOrder.h"
#include "engine/QuickPresetLoader.h"
#include "model/PluginState.h"
#include "ui/editor/StateChangeListener.h"
#include "ui/kit/Box.h"
#include "ui/kit/ClickControl.h"
#include "ui/kit/ControlLayout.h"
#include "ui/kit/UiKeys.h"
#include "ui/kit/elements/LabelElement.h"
#include "ui/kit/elements/SvgElement.h"
#include "ui/kit/menus/FlipControl.h"
#include "ui/lookandfeel/UiResources.h"
#include "ui/styles/ProductStyles.h"
#include "ui/styles/StyleAttributeCatalogue.h"
#include "ui/styles/StyleWrapper.h"
#include "ui/texts/TextManager.h"
#include "ui/texts/Texts.h"

#include <algorithm>

namespace FlexerScreenDetail
{
StateUpdateContext userEdit()
{
    return StateUpdateContext::make (StateUpdateContext::userEdit);
}

void sizeToPreferred (ControlElement& c, int fallbackWidth, int fallbackHeight)
{
    if (const auto size = c.getPreferredSize(); size.has_value() && size->width > 0)
        c.setSize (size->width, size->height);
    else
        c.setSize (fallbackWidth, fallbackHeight);
}

const ElementId front2 ("FRONT2");
} // namespace FlexerScreenDetail

//==============================================================================
FlexerScreen::FlexerAddButton::FlexerAddButton (const ServiceProvider& provider, FlexerId flexerId)
    : FlipControl (provider,
                   ValueAdapterCarrier (new BoolState (false), true),
                   std::make_unique<LambdaControlLayout> (
                       [] (LambdaControlLayout& l)
                       {
                           const auto area = l.getControlArea();
                           l.setPartBounds (PartKeys::BACK, area);
                           l.setPartBounds (PartKeys::LABEL, area);
                           l.setPartBounds (PartKeys::FRONT, area);
                           const auto size = l.getPartPreferredSizeOr (FlexerScreenDetail::front2, { 16, 16 });
                           l.setPartBounds (FlexerScreenDetail::front2, { 18, 63, size.width, size.height });
                           l.setPartBounds (PartKeys::CAPTION, { 41, 37, area.getWidth() - 46, 70 });
                       }))
    , id (flexerId)
    , config (getFlexerConfig (flexerId))
{
    using namespace FlexerScreenDetail;
    const auto& none = UiResources::find ({});
    addPart (PartKeys::BACK,
             new BackgroundElement (provider, StyleWrapper (&ProductStyles::createFlexerAddButtonBack)));
    addPart (PartKeys::LABEL,
             new LabelElement (provider,
                               LabelText (config.name),
                               StyleWrapper (&ProductStyles::createFlexerAddButtonLabel, { id, config.isTool })));
    addPart (PartKeys::FRONT,
             new SvgElement (provider,
                             config.icon2 != nullptr ? *config.icon2 : none,
                             StyleWrapper (&ProductStyles::createFlexerScreenModuleIcon, { id })));
    addPart (front2,
             new SvgElement (provider,
                             UiResources::find ("icon_plus.1a.svg"),
                             StyleWrapper (&ProductStyles::createFlexerAddButtonIcon)));
    addPart (PartKeys::CAPTION,
             new LabelElement (provider,
                               LabelText (config.teaserText),
                               StyleWrapper (&ProductStyles::createFlexerAddButtonCaption)));
}

//==============================================================================
FlexerScreen::FlexerBox::FlexerBox (FlexerScreen& owner, FlexerId flexerId, const std::vector<QuickPresetDescriptor>& presets)
    : BxComponent (owner.getServiceProvider())
    , id (flexerId)
    , m_owner (owner)
    , m_presets (presets)
{
    const auto& provider = owner.getServiceProvider();
    auto* add = new FlexerAddButton (provider, id);
    add->setOnClick ([this] { addModule (m_presets.empty() ? nullptr : &m_presets.front()); });
    addAndMakeVisible (add);
    addButton = add;

    for (size_t i = 1; i < m_presets.size(); ++i)
    {
        const auto* preset = &m_presets[i];
        auto* button = new ClickControl (provider);
        button->addPart (PartKeys::BACK, new BackgroundElement (provider, StyleWrapper (&ProductStyles::createQuickPresetButtonBack)));
        button->addPart (PartKeys::LABEL,
                         new LabelElement (provider, LabelText (preset->name), StyleWrapper (&ProductStyles::createQuickPresetButtonLabel)));
        button->setTip (preset->description);
        button->setOnClick ([this, preset] { addModule (preset); });
        // As wide as its name needs, in the label's own font.
        button->setSize (juce::Font ("Verdana", 13.0f, juce::Font::plain).getStringWidth (preset->name) + 26, 26);
        addAndMakeVisible (button);
        presetButtons.push_back (button);
    }
}

void FlexerScreen::FlexerBox::resized()
{
    addButton->setBounds (getLocalBounds());
    int x = 7;
    for (auto* button : presetButtons)
    {
        const int w = button->getWidth();
        button->setBounds (x, getHeight() - 33, w, 26);
        x += w + 6;
    }
}

void FlexerScreen::FlexerBox::setInChain (bool inChain)
{
    if (auto* adapter = addButton->getValueAdapter())
        if (auto* flag = dynamic_cast<BoolState*> (adapter); flag != nullptr && flag->getValue() != inChain)
            flag->set (inChain);
    // The tip says what a click does: add the module, or show the one already in the chain.
    const auto& tip = inChain ? texts().kestrelonFlexerScreenShow : texts().kestrelonFlexerScreenAdd;
    addButton->setTip (TextManager::format (tip, { { "flexerName", getFlexerConfig (id).name } }));
    for (auto* button : presetButtons)
    {
        // Transparency 153 of 255: drawn at 40 % opacity.
        button->setAlpha (inChain ? 1.0f - 153.0f / 255.0f : 1.0f);
        button->setInterceptsMouseClicks (! inChain, ! inChain);
    }
}

void FlexerScreen::FlexerBox::addModule (const QuickPresetDescriptor* preset)
{
    using namespace FlexerScreenDetail;
    auto* state = m_owner.m_state;
    auto* module = state != nullptr ? state->getFlexerState (id) : nullptr;
    if (module == nullptr)
        return;
    if (! module->visible.getValue())
    {
        if (preset == nullptr)
        {
            // Like a quick preset, the module joins the end of the chain and its editor is shown.
            auto order = ProcessingOrder::getProcessingOrder (*state);
            order.push_back (id);
            for (int k = 0; k < numFlexerIds; ++k)
                if (std::find (order.begin(), order.end(), (FlexerId) k) == order.end())
                    order.push_back ((FlexerId) k);
            module->on.set (true, userEdit());
            module->visible.set (true, userEdit());
            for (int k = 0; k < PluginState::numModuleSlots && k < (int) order.size(); ++k)
                if (state->moduleSlots[k].getValue() != order[(size_t) k])
                    state->moduleSlots[k].set (order[(size_t) k], userEdit());
            state->selectedSection.set (m_owner.getLastSection (id), userEdit());
        }
        else
            QuickPresetLoader::loadQuickPresetDocument (*preset, true, false);
        setInChain (true);
    }
    else if (state->selectedSection.getValue().flexerId != id)
        state->selectedSection.set (m_owner.getLastSection (id), userEdit());
    m_owner.fadeOut();
}

//==============================================================================
FlexerScreen::FlexerScreen (const ServiceProvider& provider)
    : ImagePanel (provider)
{
    using namespace FlexerScreenDetail;
    m_state = dynamic_cast<PluginState*> (provider.findService<PluginStateBase> (ServiceDomain::editor));
    auto* context = provider.findService<KestrelonContext> (ServiceDomain::shared);

    setImage (UiResources::find ("background_small.svg"), true);
    setOpaque (true);
    if (const auto lists = StyleWrapper (&ProductStyles::createFlexerScreen).resolve (provider); ! lists.empty())
        if (const auto* overlay = lists.front().get (FlexerScreenAttributes::get().BYPASS_OVERLAY))
            m_bypassOverlay = *overlay;

    auto* title = new LabelElement (provider, LabelText ("FLEXERS & TOOLS"), StyleWrapper (&ProductStyles::createFlexerScreenTitle));
    title->setBounds (18, 16, 300, 20);
    title->setInterceptsMouseClicks (false, false);
    addAndMakeVisible (title);

    auto* close = new ClickControl (provider);
    close->addPart (PartKeys::BACK, new BackgroundElement (provider, StyleWrapper (&ProductStyles::createFlexerScreenCloseBackground)));
    close->addPart (PartKeys::FRONT,
                    new SvgElement (provider,
                                    UiResources::find ("icon_close_preset_browser.1a.svg"),
                                    StyleWrapper (&ProductStyles::createFlexerScreenCloseIcon)));
    sizeToPreferred (*close, 24, 24);
    close->setOnClick ([this] { fadeOut(); });
    addChildComponent (close);
    m_close = close;

    for (const auto id : ProcessingOrder::getStandardIds())
    {
        if (! getFlexerConfig (id).available)
            continue;
        const auto& presets = context != nullptr && (size_t) id < context->getQuickPresets().size()
                                  ? context->getQuickPresets()[(size_t) id]
                                  : m_noPresets;
        auto* tile = new FlexerBox (*this, id, presets);
        addChildComponent (tile);
        m_tiles.push_back (tile);
    }
    for (int id = 0; id < numFlexerIds; ++id)
        m_lastSection[(size_t) id] = ProcessingOrder::getMainSection (id);

    auto* separator = new Box (provider, StyleWrapper (&ProductStyles::createFlexerScreenDivider));
    separator->setBounds (separatorBounds());
    addAndMakeVisible (separator);
    m_separator = separator;

    if (m_state != nullptr)
    {
        auto visible = std::make_unique<StateChangeListener> ([this] (StateUpdateContext) { updateModuleBoxes(); });
        for (const auto id : ProcessingOrder::getStandardIds())
            if (auto* module = m_state->getFlexerState (id))
                module->visible.attach (visible.get());
        m_listeners.push_back (std::move (visible));

        const auto storeSection = [this]
        {
            if (! anyInChain())
                return;
            const auto section = m_state->selectedSection.getValue();
            if (isValidFlexerId (section.flexerId))
                m_lastSection[(size_t) section.flexerId] = section;
        };
        auto selected = std::make_unique<StateChangeListener> ([storeSection] (StateUpdateContext) { storeSection(); });
        m_state->selectedSection.attach (selected.get());
        m_listeners.push_back (std::move (selected));
        storeSection();

        auto root = std::make_unique<StateChangeListener> (
            [this] (StateUpdateContext change)
            {
                if (change.getKind() != 5)
                    return;
                if (anyInChain())
                    fadeOut();
                else
                    updateModuleBoxes();
            });
        m_state->attach (root.get());
        m_listeners.push_back (std::move (root));

        auto bypass = std::make_unique<StateChangeListener> ([this] (StateUpdateContext) { repaint(); });
        m_state->bypassed.attach (bypass.get());
        m_listeners.push_back (std::move (bypass));
    }
    updateModuleBoxes();
}

FlexerScreen::~FlexerScreen()
{
    while (! m_listeners.empty())
        m_listeners.pop_back();
    deleteAllChildren();
}

juce::Rectangle<int> FlexerScreen::tileBounds (bool tool, int index) noexcept
{
    if (tool)
        return { toolColumnX, gridY + index * (toolSize + tileGap), toolSize, toolSize };
    return { gridX + (index % columns) * (tileWidth + tileGap), gridY + (index / columns) * (tileHeight + tileGap), tileWidth, tileHeight };
}

bool FlexerScreen::anyInChain() const
{
    if (m_state == nullptr)
        return false;
    for (const auto id : ProcessingOrder::getStandardIds())
        if (auto* module = m_state->getFlexerState (id); module != nullptr && module->visible.getValue())
            return true;
    return false;
}

void FlexerScreen::updateModuleBoxes()
{
    int k = 0, t = 0;
    bool any = false;
    for (auto* tile : m_tiles)
    {
        auto* module = m_state != nullptr ? m_state->getFlexerState (tile->id) : nullptr;
        const bool inChain = module != nullptr && module->visible.getValue();
        any = any || inChain;
        tile->setInChain (inChain);
        const bool tool = getFlexerConfig (tile->id).isTool;
        tile->setBounds (tileBounds (tool, tool ? t++ : k++));
        tile->setVisible (true);
    }
    m_close->setTopRightPosition (getWidth() - 14, 11);
    m_close->setVisible (any);
}

SectionId FlexerScreen::getLastSection (FlexerId id) const
{
    return isValidFlexerId (id) ? m_lastSection[(size_t) id] : SectionId{};
}

FlexerScreen::FlexerBox* FlexerScreen::getTile (FlexerId id) const noexcept
{
    for (auto* tile : m_tiles)
        if (tile->id == id)
            return tile;
    return nullptr;
}

void FlexerScreen::fadeOut()
{
    if (! isShowing())
    {
        setVisible (false);
        return;
    }
    juce::Desktop::getInstance().getAnimator().animateComponent (this, getBounds(), 0.0f, 60, true, 1.0, 1.0);
    setVisible (false);
}

void FlexerScreen::visibilityChanged()
{
    ImagePanel::visibilityChanged();
    if (isVisible())
    {
        if (getAlpha() < 1.0f)
            setAlpha (1.0f);
        updateModuleBoxes();
    }
}

void FlexerScreen::mouseUp (const juce::MouseEvent& event)
{
    if (event.eventComponent == this && anyInChain())
        fadeOut();
}

void FlexerScreen::paint (juce::Graphics& g)
{
    // The screen is opaque: its own dark ground under the background picture.
    g.fillAll (juce::Colour (0xff232327));
    ImagePanel::paint (g);
}

void FlexerScreen::paintOverChildren (juce::Graphics& g)
{
    if (m_state == nullptr || ! m_state->bypassed.getValue())
        return;
    g.setColour (m_bypassOverlay);
    g.fillAll();
}
