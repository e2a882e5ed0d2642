#pragma once

#include "ui/kit/ClickControl.h"

/** Moves a choice value to the next (direction 0) or previous choice, wrapping around; without `keepEnabled` it
    disables itself when no further step is possible. On a bool value it is an on/off toggle. Message thread. */
class FlipControl : public ClickControl
{
public:
    FlipControl (const ServiceProvider& serviceProvider,
                 ValueAdapterCarrier adapter,
                 std::unique_ptr<ControlLayout> layout = {},
                 int direction = 0,
                 bool keepEnabled = true);

    /** Keeps steps between two value indices (a step that would leave them does nothing); a step button without
        `keepEnabled` is enabled only while a step inside them is possible. */
    void setStepRange (int lowest, int highest);

    void setOwnerControl (ControlElement* owner) override;
    void valueChanged (ValueAdapter& adapter, StateUpdateContext context) override;

protected:
    void clicked (juce::ModifierKeys) override;

private:
    void updateEnablement();

    int m_direction;
    bool m_keepEnabled;
    std::optional<std::pair<int, int>> m_stepRange;
};

/** Sets a choice value to one fixed index and is on while the value is that index. Message thread. */
class SetControl : public ClickControl
{
public:
    SetControl (const ServiceProvider& serviceProvider,
                ValueAdapterCarrier adapter,
                std::unique_ptr<ControlLayout> layout,
                int value);

    bool isOn() const override;

protected:
    void clicked (juce::ModifierKeys) override;

private:
    int m_value;
};
