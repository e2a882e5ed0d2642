#include "ui/kit/menus/FlipControl.h"

FlipControl::FlipControl (const ServiceProvider& serviceProvider,
                          ValueAdapterCarrier adapter,
                          std::unique_ptr<ControlLayout> layout,
                          int direction,
                          bool keepEnabled)
    : ClickControl (serviceProvider, std::move (adapter))
    , m_direction (direction)
    , m_keepEnabled (keepEnabled)
{
    if (layout != nullptr)
        setLayout (std::move (layout));
    setOnStateFromValue (true);
    updateControlState();
    updateEnablement();
}

void FlipControl::clicked (juce::ModifierKeys)
{
    if (auto* adapter = getValueAdapter())
        adapter->setValueIndex (m_direction == 0 ? adapter->getNextIndex() : adapter->getPreviousIndex(), {});
}

void FlipControl::setOwnerControl (ControlElement* owner)
{
    ClickControl::setOwnerControl (owner);
    updateEnablement();
}

void FlipControl::valueChanged (ValueAdapter& adapter, StateUpdateContext context)
{
    juce::Component::SafePointer<juce::Component> self (this);
    ClickControl::valueChanged (adapter, context);
    if (self != nullptr)
        updateEnablement();
}

void FlipControl::updateEnablement()
{
    if (m_keepEnabled)
        return;
    const auto* adapter = getValueAdapter();
    if (adapter == nullptr)
        return;
    const auto c = adapter->getValueIndex();
    const auto n = adapter->getNumChoices();
    setEnabled (m_direction == 0 ? c < n - 1 : c > 0);
}

//==============================================================================
SetControl::SetControl (const ServiceProvider& serviceProvider,
                        ValueAdapterCarrier adapter,
                        std::unique_ptr<ControlLayout> layout,
                        int value)
    : ClickControl (serviceProvider, std::move (adapter))
    , m_value (value)
{
    if (layout != nullptr)
        setLayout (std::move (layout));
    setOnStateFromValue (true);
    updateControlState();
}

bool SetControl::isOn() const
{
    const auto* adapter = getValueAdapter();
    return adapter != nullptr && adapter->getValueIndex() == m_value;
}

void SetControl::clicked (juce::ModifierKeys)
{
    if (auto* adapter = getValueAdapter())
        adapter->setValueIndex (m_value, {});
}
