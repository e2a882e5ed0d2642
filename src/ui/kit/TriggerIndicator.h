#pragma once

#include "state/StateModel.h"
#include "ui/kit/TimerSlaves.h"

/** Makes a component flash when a state changes and fade out over the following ticks of the shared UI tick: every
    change sets the intensity to 1; every tick multiplies it by the decay and shows the target at opacity
    intensity², until the intensity is at or below 0.001 and the target is hidden. Only the fact of a change
    counts, never the state's value. Message thread. */
class TriggerIndicator : public TimerSlave, public AbstractBroadcaster<StateModelListener>::Listener
{
public:
    explicit TriggerIndicator (const ServiceProvider& serviceProvider);

    /** The component that flashes (not owned) and the factor applied to the intensity at each tick. */
    void setTarget (juce::Component* target, float decay);
    /** Listens to the changes of `model`. */
    void listenTo (StateModel& model) { model.attach (this); }

    void stateChanged (StateUpdateContext context, StateModel& model) override;
    void tick() override;

    float getIntensity() const noexcept { return m_intensity; }

private:
    juce::Component::SafePointer<juce::Component> m_target;
    float m_decay = 0.75f;
    float m_intensity = 0.0f;
};
