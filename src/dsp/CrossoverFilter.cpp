#include "dsp/CrossoverFilter.h"

#include "dsp/TransportInputs.h"
#include "state/ValueAdapter.h"

#include <algorithm>
#include <cmath>

CrossoverFilter::CrossoverFilter (const AudioNode* parent,
                                  const TransportInputs& transport,
                                  Kind kind,
                                  const Ports& ports) noexcept
    : AudioNode (parent)
    , m_transport (transport)
    , m_ports (ports)
    , m_kind (kind)
{
}

float CrossoverFilter::onePoleCoefficient (float position, float sampleRate) noexcept
{
    auto a = static_cast<float> (lowestFrequency) * std::exp2 (10.0f * position) / sampleRate;
    a = std::clamp (a, 0.0f, 0.4999f);
    const auto g = std::max (0.0f, std::tan (juce::MathConstants<float>::pi * a));
    return g / (1.0f + g);
}

void CrossoverFilter::Biquad::setCoefficients (Kind kind, float position, double sampleRate) noexcept
{
    const double f = std::min (sampleRate / 2.02, lowestFrequency * std::exp2 (10.0 * (double) position));
    const double w = 2.0 * juce::MathConstants<double>::pi * f / sampleRate;
    const double cosW = std::cos (w);
    const double alpha = std::sin (w) / 1.4142135623730951;
    const double a0 = 1.0 + alpha;
    if (kind == Kind::lowpass)
    {
        b0 = b2 = (float) ((1.0 - cosW) / 2.0 / a0);
        b1 = (float) ((1.0 - cosW) / a0);
    }
    else
    {
        b0 = b2 = (float) ((1.0 + cosW) / 2.0 / a0);
        b1 = (float) (-(1.0 + cosW) / a0);
    }
    a1 = (float) (-2.0 * cosW / a0);
    a2 = (float) ((1.0 - alpha) / a0);
}

void CrossoverFilter::clear() noexcept
{
    for (auto& stage : m_onePoles)
        stage.clear();
    for (auto& stage : m_biquads)
        stage.clear();
}

void CrossoverFilter::process (int numSamples) noexcept
{
    if (m_ports.audio == nullptr || m_ports.frequency == nullptr || m_ports.slope == nullptr)
        return;

    const int n = std::clamp (numSamples, 0, maxBlockSize);
    switch (m_ports.slope->getValueIndex())
    {
        case 0:
            if (m_lastSlope != 0)
            {
                m_onePoles[0].clear();
                m_lastSlope = 0;
            }
            processOnePoles (1, false, n);
            break;
        case 1:
            if (m_lastSlope != 1)
            {
                for (auto& stage : m_onePoles)
                    stage.clear();
                m_lastSlope = 1;
            }
            processOnePoles (2, true, n);
            break;
        case 2:
            if (m_lastSlope != 2)
            {
                for (auto& stage : m_biquads)
                    stage.clear();
                m_lastSlope = 2;
            }
            processBiquads (n);
            break;
        default:
            break;
    }
}

void CrossoverFilter::processOnePoles (int numStages, bool withAllpass, int n) noexcept
{
    auto& audio = *m_ports.audio;
    const auto& position = *m_ports.frequency;
    const auto rate = static_cast<float> (m_transport.sampleRate);
    const bool moving = position.isVarying();
    const bool low = m_kind == Kind::lowpass;
    float G = onePoleCoefficient (position[0], rate);

    for (int c = 0; c < 2; ++c)
    {
        float* samples = audio.getChannel (c);
        for (int i = 0; i < n; ++i)
        {
            if (moving)
                G = onePoleCoefficient (position[i], rate);

            float x = samples[i];
            for (int s = 0; s < numStages; ++s)
            {
                const float lp = m_onePoles[s].lowpass (c, x, G);
                x = low ? lp : x - lp;
            }
            if (withAllpass)
            {
                const float lp = m_onePoles[2].lowpass (c, x, G);
                x = low ? 2.0f * lp - x : x - 2.0f * lp;
            }
            samples[i] = x;
        }
    }
    audio.setVarying (true);
}

void CrossoverFilter::processBiquads (int n) noexcept
{
    auto& audio = *m_ports.audio;
    const auto& position = *m_ports.frequency;
    const double rate = m_transport.sampleRate;

    if (! position.isVarying())
    {
        m_biquads[0].setCoefficients (m_kind, position[0], rate);
        m_biquads[1].setCoefficients (m_kind, position[0], rate);
        for (int c = 0; c < 2; ++c)
        {
            float* samples = audio.getChannel (c);
            for (int i = 0; i < n; ++i)
                samples[i] = m_biquads[1].tick (c, m_biquads[0].tick (c, samples[i]));
        }
    }
    else
    {
        // Both channels share the per-sample coefficients, so run them side by side.
        float* left = audio.getChannel (0);
        float* right = audio.getChannel (1);
        for (int i = 0; i < n; ++i)
        {
            m_biquads[0].setCoefficients (m_kind, position[i], rate);
            m_biquads[1].setCoefficients (m_kind, position[i], rate);
            left[i] = m_biquads[1].tick (0, m_biquads[0].tick (0, left[i]));
            right[i] = m_biquads[1].tick (1, m_biquads[0].tick (1, right[i]));
        }
    }
    audio.setVarying (true);
}
