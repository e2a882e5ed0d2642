#include "ui/kit/RangeSliderControl.h"

#include "core/EventFactory.h"
#include "state/FloatState.h"
#include "ui/styles/StyleAttributeCatalogue.h"
#include "ui/styles/StyleWrapper.h"

namespace RangeSliderControlDetail
{
/** Bounds the pixel-snapping search of the band gesture. */
constexpr int maximumSnapSteps = 1000000;
constexpr float snapStep = 0.000001f;
} // namespace RangeSliderControlDetail

// clang-format off
const FloatAttribute& RangeSliderControl::minimumDistanceAttribute() { return RangeSliderControlAttributes::get().MINIMUM_DISTANCE; }
const IntAttribute& RangeSliderControl::minimumMiddleSizeAttribute() { return RangeSliderControlAttributes::get().MINIMUM_MIDDLE_SIZE; }
const BordersAttribute& RangeSliderControl::bordersAttribute() { return RangeSliderControlAttributes::get().BORDERS; }
const IntAttribute& RangeSliderControl::handleSizeAttribute() { return RangeSliderControlAttributes::get().HANDLE_SIZE; }
const IntAttribute& RangeSliderControl::handleIndentAttribute() { return RangeSliderControlAttributes::get().HANDLE_INDENT; }
const ConfigurableClass& RangeSliderControl::getConfigurableClass() const { return RangeSliderControlAttributes::getEffectiveClass(); }
// clang-format on

//==============================================================================
RangeSliderControl::Gesture::Gesture (RangeSliderControl& owner,
                                      juce::Point<int> press,
                                      std::vector<ValueAdapter*> adapters)
    : m_owner (owner)
    , m_press (press)
    , m_adapters (std::move (adapters))
{
    const auto g = owner.getGeometry();
    m_lowAtStart = g.lowC;
    m_highAtStart = g.highC;
    m_lowCentreAtStart = g.lowCentre;
    m_highCentreAtStart = g.highCentre;
}

class RangeSliderControl::LowGesture : public Gesture
{
public:
    using Gesture::Gesture;

    float getStartValue() override { return m_lowAtStart; }
    float constrain (float v) const override
    {
        return v < 0.0f ? 0.0f : std::min (m_highAtStart - m_owner.m_minimumDistance, v);
    }
    void setValue (float v) override
    {
        if (m_owner.getGeometry().movable)
            m_adapters[0]->setValueNormalised ({}, constrain (v));
    }
    juce::Point<int> getReleasePosition() const override
    {
        return { m_owner.getGeometry().lowCentre + (m_press.x - m_lowCentreAtStart), m_press.y };
    }
};

class RangeSliderControl::HighGesture : public Gesture
{
public:
    using Gesture::Gesture;

    float getStartValue() override { return m_highAtStart; }
    float constrain (float v) const override
    {
        const auto lowest = m_lowAtStart + m_owner.m_minimumDistance;
        return v < lowest ? lowest : std::min (1.0f, v);
    }
    void setValue (float v) override
    {
        if (m_owner.getGeometry().movable)
            m_adapters[0]->setValueNormalised ({}, constrain (v));
    }
    juce::Point<int> getReleasePosition() const override
    {
        return { m_owner.getGeometry().highCentre + (m_press.x - m_highCentreAtStart), m_press.y };
    }
};

class RangeSliderControl::CenterGesture : public Gesture
{
public:
    using Gesture::Gesture;

    float getStartValue() override
    {
        const auto d = m_owner.m_minimumDistance;
        const auto g = m_highAtStart - m_lowAtStart;
        m_scale = g + 1.0f - d;
        m_offset = d / 2.0f - g;
        if (m_scale <= 0.0f)
        {
            m_scale = 1.0f;
            return 0.5f;
        }
        return juce::jlimit (0.0f, 1.0f, (m_lowAtStart - m_offset) / m_scale);
    }

    void setValue (float v) override
    {
        const auto geometry = m_owner.getGeometry();
        if (! geometry.movable)
            return;

        using RangeSliderControlDetail::maximumSnapSteps;
        using RangeSliderControlDetail::snapStep;
        const auto d = m_owner.m_minimumDistance;
        const auto t = (float) geometry.travel;

        const auto targetLow = v * m_scale + m_offset;
        const auto targetLowPixel = m_owner.lowPixel (geometry, targetLow);
        const auto lowBase = m_owner.lowPixel (geometry, 0.0f);
        auto lowSnap = (float) (targetLowPixel - lowBase) * (1.0f - d) / t;
        for (int i = 0; i < maximumSnapSteps && m_owner.lowPixel (geometry, lowSnap) >= targetLowPixel; ++i)
            lowSnap -= snapStep;
        for (int i = 0; i < maximumSnapSteps && m_owner.lowPixel (geometry, lowSnap) < targetLowPixel; ++i)
            lowSnap += snapStep;

        const auto targetHighPixel = m_owner.lowPixel (geometry, lowSnap) + (m_highCentreAtStart - m_lowCentreAtStart);
        const auto highBase = m_owner.highPixel (geometry, d);
        auto highSnap = (float) (targetHighPixel - highBase) * (1.0f - d) / t + d;
        for (int i = 0; i < maximumSnapSteps && m_owner.highPixel (geometry, highSnap) >= targetHighPixel; ++i)
            highSnap -= snapStep;
        for (int i = 0; i < maximumSnapSteps && m_owner.highPixel (geometry, highSnap) < targetHighPixel; ++i)
            highSnap += snapStep;

        m_adapters[0]->setValueNormalised ({}, juce::jlimit (0.0f, 1.0f - d, lowSnap));
        m_adapters[1]->setValueNormalised ({}, juce::jlimit (d, 1.0f, highSnap));
    }

    juce::Point<int> getReleasePosition() const override
    {
        const auto h = m_owner.m_handleSize;
        const auto geometry = m_owner.getGeometry();
        const auto startGap = m_highCentreAtStart - h - m_lowCentreAtStart;
        // A band without width keeps the pointer at its centre.
        const auto ratio = startGap != 0 ? (float) (m_press.x - (m_lowCentreAtStart + h / 2)) / (float) startGap : 0.5f;
        const auto gap = geometry.highCentre - h - geometry.lowCentre;
        return { geometry.lowCentre + h / 2 + (int) (ratio * (float) gap), m_press.y };
    }
};

//==============================================================================
namespace RangeSliderControlDetail
{
/** A child control standing for one handle: it shows the slider's state for its handle. */
class PartCompositeControl : public CompositeControl
{
public:
    PartCompositeControl (RangeSliderControl& owner,
                          RangeSliderControl::MouseReactivePart part,
                          bool middleHoverShowsHover,
                          bool middlePressShowsPress,
                          ValueAdapter* adapter)
        : CompositeControl (owner.getServiceProvider(), {})
        , m_owner (owner)
        , m_part (part)
        , m_middleHoverShowsHover (middleHoverShowsHover)
        , m_middlePressShowsPress (middlePressShowsPress)
        , m_adapter (adapter)
    {
        setInterceptsMouseClicks (false, false);
        if (m_adapter != nullptr)
            m_valueListener = m_adapter->createValueAdapterListener (
                false,
                [this] (ValueAdapter& changed, StateUpdateContext context) { valueChanged (changed, context); });
    }

    ~PartCompositeControl() override { m_valueListener.reset(); }

    ValueAdapter* getValueAdapter() const override { return m_adapter; }
    MouseState getMouseState() const override { return m_mouseState; }
    ControlState getControlState() const override { return m_partState; }
    bool isOn() const override
    {
        return hasOnStateFromValue() && m_adapter != nullptr && m_adapter->getValueIndex() != 0;
    }

    void controlStateChanged() override
    {
        const auto ownerMouse = m_owner.getMouseState();
        if (m_owner.getActivePart() == m_part)
            m_mouseState = ownerMouse;
        else if (m_owner.getActivePart() == RangeSliderControl::middleBand)
        {
            if (ownerMouse == MouseState::DOWN && m_middlePressShowsPress)
                m_mouseState = MouseState::DOWN;
            else if (ownerMouse == MouseState::OVER && m_middleHoverShowsHover)
                m_mouseState = MouseState::OVER;
            else
                m_mouseState = MouseState::NONE;
        }
        else
            m_mouseState = MouseState::NONE;

        const auto state = isEnabled() ? getControlStateFor (m_mouseState, isOn()) : ControlState::DISABLED;
        if (state != m_partState)
        {
            m_partState = state;
            CompositeControl::controlStateChanged();
        }
    }

    void valueChanged (ValueAdapter& changed, StateUpdateContext context) override
    {
        if (&changed == m_adapter)
            CompositeControl::valueChanged (changed, context);
    }

private:
    std::unique_ptr<StateListener> m_valueListener;
    RangeSliderControl& m_owner;
    RangeSliderControl::MouseReactivePart m_part;
    bool m_middleHoverShowsHover;
    bool m_middlePressShowsPress;
    MouseState m_mouseState = MouseState::NONE;
    ControlState m_partState = ControlState::NORMAL;
    ValueAdapter* m_adapter;
};
} // namespace RangeSliderControlDetail

//==============================================================================
RangeSliderControl::RangeSliderControl (const ServiceProvider& serviceProvider,
                                        ValueAdapterCarrier low,
                                        ValueAdapterCarrier high,
                                        std::unique_ptr<LambdaControlLayout> layout)
    : MoveControl (serviceProvider, ValueAdapterCarrier (new FloatState (0.5f), true), std::move (layout))
    , m_low (std::move (low))
    , m_high (std::move (high))
{
    m_gesture = std::make_unique<Gesture> (*this, juce::Point<int>(), std::vector<ValueAdapter*>{});
    setAxisMode (1);
    setWheelEnabled (false);

    auto forward = [this] (ValueAdapter& changed, StateUpdateContext context)
    { CompositeControl::valueChanged (changed, context); };
    if (m_low)
        m_lowListener = m_low->createValueAdapterListener (false, forward);
    if (m_high)
        m_highListener = m_high->createValueAdapterListener (false, forward);
}

RangeSliderControl::~RangeSliderControl()
{
    m_gesture.reset();
    m_high.reset();
    m_low.reset();
    m_highTipClient.reset();
    m_lowTipClient.reset();
    m_highListener.reset();
    m_lowListener.reset();
}

RangeSliderControl::Geometry RangeSliderControl::getGeometry() const
{
    Geometry g;
    const auto h = m_handleSize;
    const auto d = m_minimumDistance;
    g.travel = getWidth() - (2 * h + m_minimumMiddleSize + (int) (m_borders.getLeft() + m_borders.getRight()));
    g.movable = g.travel > 0 && d < 1.0f;

    const auto low = m_low ? m_low->getValueNormalised() : 0.0f;
    const auto high = m_high ? m_high->getValueNormalised() : 1.0f;
    g.lowC = low < 0.0f ? 0.0f : std::min (1.0f - d, low);
    g.highC = high < g.lowC + d ? g.lowC + d : std::min (1.0f, high);
    g.lowCentre = lowPixel (g, g.lowC);
    g.highCentre = highPixel (g, g.highC);
    return g;
}

int RangeSliderControl::lowPixel (const Geometry& g, float value) const
{
    const auto span = g.movable ? (float) g.travel * value / (1.0f - m_minimumDistance) : 0.0f;
    return (int) m_borders.getLeft() + m_handleSize / 2 + (int) span;
}

int RangeSliderControl::highPixel (const Geometry& g, float value) const
{
    const auto span = g.movable ? (float) g.travel * (value - m_minimumDistance) / (1.0f - m_minimumDistance) : 0.0f;
    return m_handleSize + m_minimumMiddleSize + m_handleSize / 2 + (int) m_borders.getLeft() + (int) span;
}

int RangeSliderControl::hitPart (int x) const
{
    const auto g = getGeometry();
    const auto halfHandle = m_handleSize / 2;
    if (x < g.lowCentre + halfHandle)
        return lowHandle;
    if (x < g.highCentre - halfHandle)
        return middleBand;
    if (x < getWidth())
        return highHandle;
    return none;
}

void RangeSliderControl::mouseMove (const juce::MouseEvent& event)
{
    m_hoverPart = hitPart (event.x);
    updateControlState();
}

void RangeSliderControl::mouseDown (const juce::MouseEvent& event)
{
    const auto mods = event.mods;
    if (mods.isCtrlDown() && mods.isAltDown() && mods.isCommandDown())
    {
        m_parameterPressPart = hitPart (event.x);
        m_parameterPress = true;
        return;
    }

    m_hoverPart = m_activePart;
    const auto press = event.getPosition();
    switch (m_activePart)
    {
        case lowHandle:
            m_gesture = std::make_unique<LowGesture> (*this, press, std::vector{ m_low.get() });
            break;
        case middleBand:
            m_gesture = std::make_unique<CenterGesture> (*this, press, std::vector{ m_low.get(), m_high.get() });
            break;
        case highHandle:
            m_gesture = std::make_unique<HighGesture> (*this, press, std::vector{ m_high.get() });
            break;
        default:
            m_gesture = std::make_unique<Gesture> (*this, press, std::vector<ValueAdapter*>{});
            break;
    }

    storeValue (m_gesture->getStartValue());
    MouseMovable::setSensitivity (m_baseDragSensitivity / m_gesture->m_scale,
                                  m_baseWheelSensitivity / m_gesture->m_scale);
    MoveControl::mouseDown (event);
}

void RangeSliderControl::mouseUp (const juce::MouseEvent& event)
{
    MoveControl::mouseUp (event);
    m_parameterPress = false;
}

void RangeSliderControl::setControlState (ControlState newState, ControlState previousState)
{
    const auto activeChanged = m_activePart != m_hoverPart;
    m_activePart = m_hoverPart;
    if (newState != previousState)
    {
        m_controlState = newState;
        controlStateChanged();
    }
    else if (activeChanged)
        controlStateChanged();
}

void RangeSliderControl::controlStateChanged()
{
    juce::Component::SafePointer<juce::Component> self (this);
    MoveControl::controlStateChanged();
    if (self != nullptr)
        showTip();
}

void RangeSliderControl::showTip()
{
    TipClient* wanted = nullptr;
    if (getMouseState() != MouseState::NONE)
    {
        if (m_activePart == highHandle && m_highTipClient != nullptr)
            wanted = m_highTipClient.get();
        else if (m_activePart == lowHandle && m_lowTipClient != nullptr)
            wanted = m_lowTipClient.get();
        else
            wanted = getTipClient();
    }
    if (wanted == m_shownTipClient)
        return;

    auto* factory = getServiceProvider().getService<EventFactory> (ServiceDomain::editor);
    factory->post (StringEvent (EventIds::statusText, {}), nullptr);
    m_shownTipClient = wanted;
    if (wanted != nullptr)
        factory->post (StringEvent (EventIds::statusText, wanted->getTip()), nullptr);
}

void RangeSliderControl::styleChanged()
{
    const auto& style = getStyle();
    const auto* size = style.get (handleSizeAttribute());
    const auto* middle = style.get (minimumMiddleSizeAttribute());
    const auto* distance = style.get (minimumDistanceAttribute());
    const auto* borders = style.get (bordersAttribute());
    m_handleSize = size != nullptr ? *size : 0;
    m_minimumMiddleSize = middle != nullptr ? *middle : 0;
    m_minimumDistance = distance != nullptr ? *distance : 0.0f;
    m_borders = borders != nullptr ? *borders : juce::BorderSize<float>();
    repaint();
}

void RangeSliderControl::setTip (const juce::String& text)
{
    MoveControl::setTip (text);
    removeMouseListener (getTipClient());
}

void RangeSliderControl::setLowTip (const juce::String& text)
{
    if (m_lowTipClient == nullptr)
    {
        m_lowTipClient = std::make_unique<TipClient> (getServiceProvider(), this);
        removeMouseListener (m_lowTipClient.get());
    }
    m_lowTipClient->setTip (text);
}

void RangeSliderControl::setHighTip (const juce::String& text)
{
    if (m_highTipClient == nullptr)
    {
        m_highTipClient = std::make_unique<TipClient> (getServiceProvider(), this);
        removeMouseListener (m_highTipClient.get());
    }
    m_highTipClient->setTip (text);
}

ValueAdapter* RangeSliderControl::getParameterValueAdapter() const
{
    switch (m_parameterPressPart)
    {
        case lowHandle:
            return m_low.get();
        case highHandle:
            return m_high.get();
        default:
            return nullptr;
    }
}

void RangeSliderControl::setSensitivity (float perPixel, float perWheelUnit)
{
    m_baseDragSensitivity = perPixel;
    m_baseWheelSensitivity = perWheelUnit;
    MouseMovable::setSensitivity (perPixel, perWheelUnit);
}

float RangeSliderControl::constrain (float value)
{
    return m_gesture->constrain (value);
}

void RangeSliderControl::resetToDefault (float)
{
    const auto adapters = m_gesture->m_adapters;
    for (auto* adapter : adapters)
        adapter->beginGesture();
    for (auto* adapter : adapters)
        adapter->setValueNormalised ({}, adapter->getDefaultNormalised());
    for (auto* adapter : adapters)
        adapter->endGesture();
}

void RangeSliderControl::onDragStarted()
{
    for (auto* adapter : m_gesture->m_adapters)
        adapter->beginGesture();
    MoveControlBase::onDragStarted();
}

void RangeSliderControl::onValueChanged (float)
{
    m_gesture->setValue (getValue());
}

void RangeSliderControl::onDragEnded()
{
    MoveControlBase::onDragEnded();
    for (auto* adapter : m_gesture->m_adapters)
        adapter->endGesture();
}

void RangeSliderControl::adjustReleasePosition (juce::Point<float>& screenPosition)
{
    auto q = m_gesture->getReleasePosition();
    if (dynamic_cast<LowGesture*> (m_gesture.get()) != nullptr
        || dynamic_cast<HighGesture*> (m_gesture.get()) != nullptr)
    {
        const auto* indentValue = getStyle().get (handleIndentAttribute());
        const auto indent = indentValue != nullptr ? *indentValue : 0;
        const auto lowest = (int) m_borders.getLeft() + m_handleSize / 2 + indent;
        const auto highest = getWidth() - (m_handleSize / 2 + indent + (int) m_borders.getRight());
        q.x = highest < lowest ? lowest : juce::jlimit (lowest, highest, q.x);
    }
    screenPosition = localPointToGlobal (q).toFloat();
}

CompositeControl* RangeSliderControl::createPartControl (std::optional<ElementId> id,
                                                         MouseReactivePart part,
                                                         bool middleHoverShowsHover,
                                                         bool middlePressShowsPress,
                                                         std::unique_ptr<ControlLayout> layout)
{
    jassert (part == lowHandle || part == highHandle);
    auto* control = new RangeSliderControlDetail::PartCompositeControl (*this,
                                                                        part,
                                                                        middleHoverShowsHover,
                                                                        middlePressShowsPress,
                                                                        part == lowHandle ? m_low.get() : m_high.get());
    if (layout != nullptr)
        control->setLayout (std::move (layout));
    if (id.has_value())
    {
        control->setStyle (StyleWrapper());
        addPart (*id, control);
    }
    return control;
}
