#include "ui/kit/MoveControl.h"

#include "ui/kit/BxMouse.h"

MoveControlBase::MoveControlBase (const ServiceProvider& serviceProvider, ControlElement& target)
    : MouseMovable (serviceProvider, target)
    , m_target (target)
{
    auto* adapter = target.getValueAdapter();
    setDefaultValue (adapter != nullptr ? adapter->getDefaultNormalised() : 0.0f);

    if (auto* handler = target.getMouseStateHandler())
        handler->m_keepOverWhileDragging = true;

    if (adapter != nullptr)
        m_valueListener = adapter->createValueAdapterListener (
            true,
            [this] (ValueAdapter& changed, StateUpdateContext context)
            {
                const auto phase = context.getPhase();
                if (phase >= StateUpdateContext::gestureBegin && phase <= StateUpdateContext::sliderDragEnd)
                    return;
                setValueSilently (changed.getValueNormalised());
            });
}

MoveControlBase::~MoveControlBase()
{
    m_releasePositionCallback = nullptr;
    m_pressPositionCallback = nullptr;
    m_valueListener.reset();
}

void MoveControlBase::onDragStarted()
{
    if (m_pressPositionCallback)
    {
        auto& mouse = *m_target.getServiceProvider().getService<BxMouse> (ServiceDomain::editor);
        const auto local = m_target.getLocalPoint (nullptr, mouse.getPointerPosition()).toInt();
        m_pressPositionCallback (local, getValue());
    }
    if (auto* adapter = m_target.getValueAdapter())
        adapter->beginGesture();
}

void MoveControlBase::onValueChanged (float value)
{
    if (auto* adapter = m_target.getValueAdapter())
        adapter->setValueNormalised ({}, value);
}

void MoveControlBase::onDragEnded()
{
    if (auto* adapter = m_target.getValueAdapter())
        adapter->endGesture();
    warpMouseStateCorrection();
}

void MoveControlBase::adjustReleasePosition (juce::Point<float>& screenPosition)
{
    if (! m_releasePositionCallback)
        return;
    auto local = m_target.getLocalPoint (nullptr, screenPosition).toInt();
    if (m_releasePositionCallback (local, getValue()))
        screenPosition = m_target.localPointToGlobal (local).toFloat();
}

void MoveControlBase::warpMouseStateCorrection()
{
    juce::Component::SafePointer<juce::Component> target (&m_target);
    auto* element = &m_target;
    auto& mouse = *m_target.getServiceProvider().getService<BxMouse> (ServiceDomain::editor);
    mouse.post (
        [target, element]
        {
            if (target == nullptr)
                return;
            if (auto* handler = element->getMouseStateHandler())
                handler->repairHover();
        });
}

//==============================================================================
MoveControl::MoveControl (const ServiceProvider& serviceProvider,
                          ValueAdapterCarrier adapter,
                          std::unique_ptr<LambdaControlLayout> layout)
    : CompositeControl (serviceProvider, std::move (adapter))
    , MoveControlBase (serviceProvider, *this)
{
    if (layout != nullptr)
        setLayout (std::move (layout));
}

MoveControl::~MoveControl() = default;

//==============================================================================
void MousePositioning::viaHandle (MoveControlBase* control,
                                  const ElementId& handle,
                                  const juce::BorderSize<int>& border,
                                  std::function<void (juce::Point<int>, float)> onPress)
{
    auto* composite = dynamic_cast<CompositeControl*> (&control->getComponent());
    auto stored = std::make_shared<std::optional<juce::Point<int>>>();

    control->m_pressPositionCallback = [composite, handle, border, stored, onPress] (juce::Point<int> p, float value)
    {
        stored->reset();
        if (composite != nullptr)
            if (auto* part = composite->findPart (handle))
            {
                const auto h = part->getBounds();
                if (h.getX() + border.getLeft() <= p.x && p.x < h.getRight() - border.getRight()
                    && h.getY() + border.getTop() <= p.y && p.y < h.getBottom() - border.getBottom())
                    *stored = h.getPosition();
            }
        if (onPress)
            onPress (p, value);
    };

    control->m_releasePositionCallback = [composite, handle, stored] (juce::Point<int>& q, float) -> bool
    {
        if (! stored->has_value() || composite == nullptr)
            return false;
        auto* part = composite->findPart (handle);
        if (part == nullptr)
            return false;
        q += part->getPosition() - **stored;
        return true;
    };
}
