#include "dsp/TriggerSmootherModulationCubic.h"

#include "dsp/WaveData.h"

#include <algorithm>
#include <cmath>

namespace
{
bool haveOppositeSigns (float a, float b) noexcept
{
    return (a < 0.0f && b > 0.0f) || (a > 0.0f && b < 0.0f);
}
} // namespace

TriggerSmootherModulationCubic::TriggerSmootherModulationCubic (const AudioNode* parent,
                                                                MonoPort& lane,
                                                                const TransportInputs& transport,
                                                                float timeSeconds) noexcept
    : AudioNode (parent)
    , m_lane (lane)
    , m_transport (transport)
    , m_time (timeSeconds)
{
}

TriggerSmootherModulationCubic::Target TriggerSmootherModulationCubic::targetAtWaveStart (const WaveData& wave,
                                                                                          double lfoFrequency,
                                                                                          double sampleRate) noexcept
{
    if (! wave.rendered || wave.samples == nullptr)
        return { wave.constantValue * 0.5f + 0.5f, 0.0f };

    const float h0 = wave.samples->data[0] * 0.5f + 0.5f;
    const float h1 = wave.samples->data[1] * 0.5f + 0.5f;
    const double samplesPerPeriod = std::max (1e-12, sampleRate / lfoFrequency);
    return { h0, static_cast<float> ((h1 - h0) * 8192.0 / samplesPerPeriod) };
}

void TriggerSmootherModulationCubic::trigger (const Target& target) noexcept
{
    m_targetValue = target.value;
    m_targetSlope = target.slope;
    m_triggered = true;
}

void TriggerSmootherModulationCubic::reset() noexcept
{
    m_fade = 0.0f;
    m_lastOutput = 0.0f;
    m_lastStep = 0.0f;
    m_first = true;
    m_triggered = false;
}

int TriggerSmootherModulationCubic::getTransitionLength() const noexcept
{
    const double sampleRate = m_transport.sampleRate;
    return std::max (1,
                     static_cast<int> (std::max (1.0 / sampleRate, static_cast<double> (m_time)) * sampleRate + 0.5));
}

void TriggerSmootherModulationCubic::process (int numSamples, bool triggerSmoothing, int autoSuspendLevel) noexcept
{
    if (autoSuspendLevel == 1)
        return;
    if (! triggerSmoothing)
    {
        m_first = true;
        m_triggered = false;
        return;
    }

    const int n = std::clamp (numSamples, 0, MonoPort::size);
    if (n == 0)
        return;

    if (m_first)
    {
        m_fade = 0.0f;
        m_lastOutput = m_lane[0];
        m_lastStep = 0.0f;
        m_first = false;
    }

    const int length = getTransitionLength();

    if (m_triggered)
    {
        m_fade = 1.0f;
        const float g = m_lastOutput;
        const float d = m_targetValue - g;
        const float endSlope = m_targetSlope * static_cast<float> (length);

        // Start and end slopes, limited so that the transition stays monotone.
        float m0 = 0.0f;
        float m1 = 0.0f;
        if (std::abs (d) >= 1e-6f)
        {
            if (std::abs (m_lastStep) >= 1e-6f && ! haveOppositeSigns (m_lastStep, d))
            {
                const float mean = (m_lastStep + d) * 0.5f;
                m0 = std::min ({ 1.0f, 3.0f * d / mean, 3.0f * m_lastStep / mean }) * mean;
            }
            if (std::abs (endSlope) >= 1e-6f && ! haveOppositeSigns (endSlope, d))
            {
                const float mean = (d + endSlope) * 0.5f;
                m1 = std::min ({ 1.0f, 3.0f * endSlope / mean, 3.0f * d / mean }) * mean;
            }
        }

        m_a3 = m0 + m1 - 2.0f * d;
        m_a2 = 3.0f * d - 2.0f * m0 - m1;
        m_a1 = m0;
        m_a0 = g;
        m_triggered = false;
    }

    if (! m_lane.isVarying())
    {
        if (m_fade > 0.0f)
            m_lane.expand (n);
        else
        {
            m_lastStep = m_lane[0] - m_lastOutput;
            m_lastOutput = m_lane[0];
            return;
        }
    }

    float* values = m_lane.data();
    if (m_fade <= 0.0f)
    {
        // Outside a glide the lane's change over the whole range is what a following glide starts from.
        m_lastStep = values[n - 1] - m_lastOutput;
        m_lastOutput = values[n - 1];
        return;
    }

    // Samples after the glide pass unchanged; the last value and change stay those of the glide's final sample.
    const float decrement = 1.0f / static_cast<float> (length);
    for (int i = 0; i < n && m_fade > 0.0f; ++i)
    {
        const float x = 1.0f - m_fade;
        const float k = ((m_a3 * x + m_a2) * x + m_a1) * x + m_a0;
        const float output = (values[i] - k) * m_fade + k;
        values[i] = output;
        m_lastStep = output - m_lastOutput;
        m_lastOutput = output;
        // Ends after exactly N samples, whatever the rounding of 1 / N.
        m_fade = m_fade - decrement > 0.5f * decrement ? m_fade - decrement : 0.0f;
    }
}
