#include "dsp/TriggerSmootherModulation.h"

#include <algorithm>
#include <cmath>

TriggerSmootherModulation::TriggerSmootherModulation (const AudioNode* parent,
                                                      MonoPort& lane,
                                                      const TransportInputs& transport,
                                                      float timeSeconds) noexcept
    : AudioNode (parent)
    , m_lane (lane)
    , m_transport (transport)
    , m_time (timeSeconds)
{
}

void TriggerSmootherModulation::reset() noexcept
{
    m_fade = 0.0f;
    m_lastOutput = 0.0f;
    m_heldValue = 0.0f;
    m_first = true;
    m_triggered = false;
}

void TriggerSmootherModulation::process (int numSamples, bool triggerSmoothing, int autoSuspendLevel) noexcept
{
    if (autoSuspendLevel == 1)
        return;
    if (! triggerSmoothing)
    {
        reset();
        return;
    }

    const int n = std::clamp (numSamples, 0, MonoPort::size);
    if (n == 0)
        return;

    if (m_first)
    {
        m_fade = 0.0f;
        m_lastOutput = m_lane[0];
        m_first = false;
    }

    if (m_triggered)
    {
        if (std::abs (m_lane[0] - m_lastOutput) > 1e-6f)
        {
            m_fade = 1.0f;
            m_heldValue = m_lastOutput;
        }
        m_triggered = false;
    }

    const double sampleRate = m_transport.sampleRate;
    const float decrement =
        static_cast<float> (1.0 / (std::max (1.0 / sampleRate, static_cast<double> (m_time)) * sampleRate));

    if (! m_lane.isVarying())
    {
        if (m_fade > 0.0f && m_heldValue != m_lane[0])
            m_lane.expand (n);
        else
        {
            // Nothing to bridge: a constant lane equal to the held value leaves the fade where it is, so a later
            // jump away from it is still bridged from the held value.
            m_lastOutput = m_lane[0];
            return;
        }
    }

    float* values = m_lane.data();
    if (m_fade > 0.0f)
    {
        for (int i = 0; i < n; ++i)
        {
            m_fade = std::max (0.0f, m_fade - decrement);
            const float input = values[i];
            values[i] = (m_heldValue - input) * m_fade + input;
        }
    }
    m_lastOutput = values[n - 1];
}
