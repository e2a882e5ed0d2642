#include "dsp/LfoSmoothingFilter.h"

#include <algorithm>
#include <cmath>

LfoSmoothingFilter::LfoSmoothingFilter (const AudioNode* parent,
                                        MonoPort& lane,
                                        const float& smoothing,
                                        const TransportInputs& transport) noexcept
    : AudioNode (parent)
    , m_lane (lane)
    , m_smoothing (smoothing)
    , m_transport (transport)
{
}

double LfoSmoothingFilter::cutoffFor (float smoothing) noexcept
{
    return 2.5752152883817963 * std::exp ((1.0 - smoothing) * 9.010913347279288);
}

float LfoSmoothingFilter::coefficientFor (float smoothing, double sampleRate, int rateFactor) noexcept
{
    // The cutoff as a fraction of the lane's value rate, through a cubic fit of the stages' response.
    const double f = static_cast<float> (cutoffFor (smoothing)) * static_cast<float> (rateFactor) / sampleRate;
    return static_cast<float> (std::min (1.0, ((15.959062 * f - 11.969296) * f + 5.9948826) * f));
}

void LfoSmoothingFilter::process (int numSamples, int autoSuspendLevel) noexcept
{
    const float s = m_smoothing;
    if (s == 0.0f || (! m_lane.isVarying() && std::abs (m_stage2 - m_lane[0]) < 1e-4f))
        return;

    const int rate = autoSuspendLevel == 1 ? 32 : 1;
    const float g = coefficientFor (s, m_transport.sampleRate, rate);

    const int n = std::clamp (numSamples, 0, MonoPort::size);
    m_lane.expand (n);

    const int count = rate == 32 ? (n + 31) / 32 : n;
    float* values = m_lane.data();
    int i = 0;
    if (m_first && count > 0)
    {
        m_stage1 = m_stage2 = m_previousInput = values[0];
        m_first = false;
        i = 1;
    }
    // The stages in locals: the lane's values are floats too, and each write to them would otherwise reload the
    // members from memory.
    float stage1 = m_stage1, stage2 = m_stage2, previousInput = m_previousInput;
    for (; i < count; ++i)
    {
        const float x = values[i];
        const float stage1Before = stage1;
        stage1 += ((previousInput + x) * 0.5f - stage1) * g;
        stage2 += ((stage1Before + stage1) * 0.5f - stage2) * g;
        previousInput = x;
        values[i] = stage2;
    }
    m_stage1 = stage1;
    m_stage2 = stage2;
    m_previousInput = previousInput;
}
