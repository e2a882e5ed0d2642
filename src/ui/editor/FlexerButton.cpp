#include "ui/editor/FlexerButton.h"

#include "model/FlexerCatalogue.h"
#include "model/PluginState.h"
#include "ui/editor/StateChangeListener.h"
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
#include "ui/texts/Texts.h"

namespace FlexerButtonDetail
{
const ElementId flexerIcon ("FLEXER_ICON");
const ElementId moveIcon ("MOVE_ICON");

const juce::String& tipFor (FlexerId id, bool remove)
{
    auto& t = texts();
    if (id == DynamicsFlexerId)
        return remove ? t.kestrelonFlexerButtonRemoveCompressor.value : t.kestrelonFlexerButtonOnOffCompressor.value;
    if (id == OscilloscopeFlexerId)
        return remove ? t.kestrelonFlexerButtonRemoveOscilloscope.value : t.kestrelonFlexerButtonOnOffOscilloscope.value;
    return remove ? t.kestrelonFlexerButtonRemoveFlexer.value : t.kestrelonFlexerButtonOnOffFlexer.value;
}

void placeAtPreferredSize (juce::Component& c)
{
    if (auto* element = dynamic_cast<ControlElement*> (&c))
        if (const auto size = element->getPreferredSize(); size.has_value() && size->width > 0)
        {
            c.setSize (size->width, size->height);
            return;
        }
    c.setSize (18, 18);
}
} // namespace FlexerButtonDetail

/** Follows the pointer over the button and its two child buttons. */
class FlexerButton::MouseTracker final : public juce::MouseListener
{
public:
    explicit MouseTracker (FlexerButton& owner)
        : m_owner (owner)
    {
    }
    void mouseEnter (const juce::MouseEvent&) override { m_owner.trackMouseEnter(); }
    void mouseExit (const juce::MouseEvent&) override { m_owner.trackMouseExit(); }

private:
    FlexerButton& m_owner;
};

FlexerButton::FlexerButton (const ServiceProvider& provider, Listener& listener, FlexerId id)
    : CompositeControl (provider, ValueAdapterCarrier())
    , m_listener (listener)
    , m_id (id)
{
    using namespace FlexerButtonDetail;
    m_state = dynamic_cast<PluginState*> (provider.findService<PluginStateBase> (ServiceDomain::editor));
    const auto& config = getFlexerConfig (id);
    const auto& none = UiResources::find ({});

    setLayout (std::make_unique<LambdaControlLayout> (
        [this] (LambdaControlLayout& l)
        {
            const auto b = l.getControlArea();
            const auto icon = l.getPartPreferredSizeOr (FlexerButtonDetail::flexerIcon, { 24, 20 });
            l.setPartBounds (FlexerButtonDetail::flexerIcon, { (b.getWidth() - icon.width) / 2, 7, icon.width, icon.height });
            const auto move = l.getPartPreferredSizeOr (FlexerButtonDetail::moveIcon, { 16, 12 });
            l.setPartBounds (FlexerButtonDetail::moveIcon, { (b.getWidth() - move.width) / 2, 11, move.width, move.height });
            l.setPartBounds (PartKeys::LABEL, { 0, 29, b.getWidth(), 13 });
            if (m_remove != nullptr)
                m_remove->setTopLeftPosition (b.getWidth() - m_remove->getWidth() - 3, 6);
        },
        [this] (const LambdaControlLayout&) -> std::optional<ElementSize>
        { return ElementSize{ getPreferredWidth(), height }; }));

    addPart (flexerIcon,
             new SvgElement (provider,
                             config.icon != nullptr ? *config.icon : none,
                             StyleWrapper (&ProductStyles::createFlexerButtonIcon, { id })));
    addPart (moveIcon,
             new SvgElement (provider,
                             UiResources::find ("icon_flexer_move.1a.svg"),
                             StyleWrapper (&ProductStyles::createFlexerButtonMoveIcon, { id })));
    addPart (PartKeys::LABEL,
             new LabelElement (provider, LabelText (config.shortName), StyleWrapper (&ProductStyles::createFlexerButtonName, { id })));
    setStyle (StyleWrapper (&ProductStyles::createFlexerButton));

    // The power switch and the remove button.
    auto* module = m_state != nullptr ? m_state->getFlexerState (id) : nullptr;
    if (module != nullptr)
    {
        auto* power = new FlipControl (provider, ValueAdapterCarrier (module->on));
        power->addPart (PartKeys::BACK, new BackgroundElement (provider, StyleWrapper (&ProductStyles::createFlexerButtonToolBackground, { id })));
        power->addPart (PartKeys::FRONT,
                        new SvgElement (provider,
                                        UiResources::find ("icon_flexer_power.1a.svg"),
                                        StyleWrapper (&ProductStyles::createFlexerButtonToolIcon, { id })));
        power->setTip (tipFor (id, false));
        placeAtPreferredSize (*power);
        power->setTopLeftPosition (3, 6);
        addChildComponent (power);
        m_power = power;
    }

    auto* remove = new ClickControl (provider);
    remove->addPart (PartKeys::BACK, new BackgroundElement (provider, StyleWrapper (&ProductStyles::createFlexerButtonToolBackground, { id })));
    remove->addPart (PartKeys::FRONT,
                     new SvgElement (provider,
                                     UiResources::find ("icon_flexer_close.1a.svg"),
                                     StyleWrapper (&ProductStyles::createFlexerButtonToolIcon, { id })));
    remove->setTip (tipFor (id, true));
    remove->setOnClick ([this] { handleRemoveClick (juce::Time::getMillisecondCounter()); });
    placeAtPreferredSize (*remove);
    addChildComponent (remove);
    m_remove = remove;

    if (module != nullptr)
    {
        auto onListener = std::make_unique<StateChangeListener> (
            [this, module] (StateUpdateContext)
            {
                m_on = module->on.getValue();
                reselectStyle();
                repaint();
            });
        module->on.attach (onListener.get());
        m_listeners.push_back (std::move (onListener));
        m_on = module->on.getValue();
    }

    // The button follows the pointer itself; the tracker follows it over the two child buttons.
    m_tracker = std::make_unique<MouseTracker> (*this);
    if (m_power != nullptr)
        m_power->addMouseListener (m_tracker.get(), false);
    m_remove->addMouseListener (m_tracker.get(), false);

    setHighlighted (false);
    reselectStyle();
    if (isMouseOver (true))
        trackMouseEnter();
}

FlexerButton::~FlexerButton()
{
    masterReference.clear();
    while (! m_listeners.empty())
        m_listeners.pop_back();
    if (m_power != nullptr)
        m_power->removeMouseListener (m_tracker.get());
    if (m_remove != nullptr)
        m_remove->removeMouseListener (m_tracker.get());
    deleteAllChildren();
}

int FlexerButton::getPreferredWidth() const noexcept
{
    return getFlexerConfig (m_id).isTool ? toolWidth : width;
}

void FlexerButton::setHighlighted (bool highlighted)
{
    if (m_power != nullptr)
        m_power->setVisible (highlighted);
    if (m_remove != nullptr)
        m_remove->setVisible (highlighted);
    if (auto* move = findPart (FlexerButtonDetail::moveIcon))
        move->setVisible (highlighted);
    if (auto* icon = findPart (FlexerButtonDetail::flexerIcon))
        icon->setVisible (! highlighted);
    m_highlighted = highlighted;
}

void FlexerButton::handleRemoveClick (juce::uint32 nowMs)
{
    // A remove button revealed under a pointer that just arrived must not take a module out by accident.
    if (nowMs - m_highlightStart <= removeGuardMs)
        return;
    m_listener.removeClicked (m_id);
}

void FlexerButton::reselectStyle()
{
    const int list = (m_on ? 1 : 0) + 2 * (m_highlighted ? 1 : 0);
    if (list < getNumStyles() && list != getSelectedStyleIndex())
        selectStyle (list);
}

void FlexerButton::trackMouseEnter()
{
    if (! m_trackingEnabled)
        return;
    ++m_hoverGeneration;
    setHighlighted (true);
    if (m_highlightStart == 0)
        m_highlightStart = juce::Time::getMillisecondCounter();
    repaint();
    reselectStyle();
}

void FlexerButton::trackMouseExit()
{
    if (! m_trackingEnabled)
        return;
    const int generation = ++m_hoverGeneration;
    juce::WeakReference<FlexerButton> weak (this);
    juce::Timer::callAfterDelay (hoverExitDelayMs,
                                 [weak, generation]
                                 {
                                     auto* button = weak.get();
                                     if (button == nullptr || button->m_hoverGeneration != generation)
                                         return;
                                     button->setHighlighted (false);
                                     button->reselectStyle();
                                     button->repaint();
                                     button->m_highlightStart = 0;
                                 });
}

void FlexerButton::mouseEnter (const juce::MouseEvent& event)
{
    CompositeControl::mouseEnter (event);
    trackMouseEnter();
}

void FlexerButton::mouseExit (const juce::MouseEvent& event)
{
    CompositeControl::mouseExit (event);
    trackMouseExit();
}

void FlexerButton::mouseDown (const juce::MouseEvent& event)
{
    m_dragStartX = getX();
    toFront (false);
    CompositeControl::mouseDown (event);
}

void FlexerButton::mouseDrag (const juce::MouseEvent& event)
{
    CompositeControl::mouseDrag (event);
    if (event.eventComponent != this)
        return;
    if (! m_dragging)
    {
        m_dragging = true;
        m_listener.dragStarted (m_id, getX());
    }
    const auto x = juce::jlimit (0, juce::jmax (0, maxX), m_dragStartX + juce::roundToInt (event.position.x - event.mouseDownPosition.x));
    setTopLeftPosition (x, getY());
    m_listener.dragMoved (m_id, x);
}

void FlexerButton::mouseUp (const juce::MouseEvent& event)
{
    CompositeControl::mouseUp (event);
    if (m_dragging)
    {
        m_dragging = false;
        m_listener.dragEnded (m_id, getX());
    }
    else if (event.eventComponent == this)
        m_listener.buttonClicked (m_id);
    repaint();
}

void FlexerButton::visibilityChanged()
{
    CompositeControl::visibilityChanged();
    if (! isVisible())
        setHighlighted (false);
}

void FlexerButton::paint (juce::Graphics& g)
{
    const auto& a = FlexerButtonAttributes::get();
    const auto colourOf = [this] (const ColourAttribute& attribute)
    {
        const auto* colour = getStyle().get (attribute);
        return colour != nullptr ? *colour : juce::Colours::transparentBlack;
    };
    const float w = (float) getWidth();
    const float h = (float) getHeight();
    const float top = juce::jmin (h, 3.0f);
    const float raise = juce::jmin (h - top, 3.0f);
    juce::Path shape;
    juce::Colour colour;
    if (selected && ! m_dragging)
    {
        shape.addRoundedRectangle (0.0f, top, w, h - top, 3.0f, 3.0f, true, true, false, false);
        colour = colourOf (a.BACK_ON);
    }
    else
    {
        shape.addRoundedRectangle (0.0f, top, w, h - top - raise, 3.0f);
        if (selected)
            colour = colourOf (a.BACK_ON_DRAG);
        else if (m_dragging)
            colour = colourOf (a.BACK_DRAG);
        else if (isMouseOver (true) && ! isMouseButtonDown (true))
            colour = colourOf (a.BACK_OVER);
        else
            colour = colourOf (a.BACK);
    }
    if (colour.getAlpha() == 0)
        return;
    g.setColour (colour);
    g.fillPath (shape);
}
