#include "ui/kit/TriggerIndicator.h"

TriggerIndicator::TriggerIndicator (const ServiceProvider& serviceProvider)
    : TimerSlave (serviceProvider)
{
}

void TriggerIndicator::setTarget (juce::Component* target, float decay)
{
    m_target = target;
    m_decay = decay;
}

void TriggerIndicator::stateChanged (StateUpdateContext, StateModel&)
{
    m_intensity = 1.0f;
}

void TriggerIndicator::tick()
{
    auto* target = m_target.getComponent();
    if (m_intensity <= 0.001f)
    {
        if (target != nullptr)
            target->setVisible (false);
        return;
    }
    m_intensity *= m_decay;
    if (target == nullptr)
        return;
    target->setVisible (true);
    const auto opacity = m_intensity * m_intensity;
    // Only a change of the transparency byte is worth a repaint.
    const auto transparency = juce::jlimit (0, 255, 255 - juce::roundToInt (255.0f * opacity));
    const auto previous = juce::jlimit (0, 255, 255 - juce::roundToInt (255.0f * target->getAlpha()));
    if (transparency != previous)
    {
        target->setAlpha (1.0f - (float) transparency / 255.0f);
        target->repaint();
    }
}
