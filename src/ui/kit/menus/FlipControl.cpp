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
    auto* adapter = getValueAdapter();
    if (adapter == nullptr)
        return;
    const auto next = m_direction == 0 ? adapter->getNextIndex() : adapter->getPreviousIndex();
    if (m_stepRange.has_value())
    {
        const auto current = adapter->getValueIndex();
        // Inside the range only, and no wrapping round from one end to the other.
        if (next < m_stepRange->first || next > m_stepRange->second || (m_direction == 0) != (next > current))
            return;
    }
    adapter->setValueIndex (next, {});
}

void FlipControl::setStepRange (int lowest, int highest)
{
    m_stepRange = std::make_pair (lowest, highest);
    updateEnablement();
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
    const auto lowest = m_stepRange.has_value() ? m_stepRange->first : 0;
    const auto highest = m_stepRange.has_value() ? m_stepRange->second : adapter->getNumChoices() - 1;
    setEnabled (m_direction == 0 ? c < highest : c > lowest);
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
