#include "dsp/ResonantOnePole.h"

#include "core/ServiceProvider.h"
#include "dsp/FilterAudioMath.h"

ResonantOnePole::ResonantOnePole (const AudioNode* parent, const FilterLaws::FilterModelPorts& ports)
    : AudioNode (parent)
    , m_ports (ports)
    , m_filterAudioMath (getServiceProvider().getService<FilterAudioMath> (ServiceDomain::shared))
{
}

float ResonantOnePole::resonanceFactor (float r) noexcept
{
    return std::cbrt (FilterLaws::clampUnit (r)) * 1.995f;
}

float ResonantOnePole::subStep (float x, float g, float k, Channel& state) noexcept
{
    // Saturation of the loop from its state difference: 1 for small signals, towards 0.5 for large ones.
    float sigma = 1.0f;
    const float delta = state.s2 - state.s1;
    if (delta != 0.0f)
    {
        const float v = std::clamp (0.5f * delta, -3.0f, 3.0f);
        const float t = std::clamp (((v * v + 27.0f) * v) / ((9.0f * v) * v + 27.0f), -1.0f, 1.0f);
        sigma = ((2.0f * t - delta) * 0.5f + delta) / delta;
    }

    const float l = 1.0f / (g + 1.0f);
    const float a = (l - g * (l * l)) * state.s1 - state.s2 * l;
    const float m = (g * g) * (l * l) - g * l;
    const float u = (x + (sigma * k) * a) / (1.0f + (m * k) * sigma);
    const float y1 = (g * u + state.s1) * l;
    const float y2 = (g * y1 + state.s2) * l;
    state.s1 = (u - y1) * (2.0f * g) + state.s1;
    state.s2 = (y1 - y2) * (2.0f * g) + state.s2;

    const float p = (g * x + state.s3) * l;
    state.s3 = (x - p) * (2.0f * g) + state.s3;
    return (y1 - p) * 0.6666667f + p;
}

void ResonantOnePole::tickLowPass (float gL, float gR, float k, float& left, float& right) noexcept
{
    subStep (left, gL, k, m_left);
    left = subStep (left, gL, k, m_left);
    subStep (right, gR, k, m_right);
    right = subStep (right, gR, k, m_right);
}

void ResonantOnePole::tickHighPass (float gL, float gR, float k, float& left, float& right) noexcept
{
    subStep (left, gL, k, m_left);
    left -= subStep (left, gL, k, m_left);
    subStep (right, gR, k, m_right);
    right -= subStep (right, gR, k, m_right);
}

void ResonantOnePole::runLowPass (int n) noexcept
{
    run<false, 1> (n);
}

void ResonantOnePole::runHighPass (int n) noexcept
{
    run<true, 1> (n);
}

template <bool HighPass, int Factor>
void ResonantOnePole::run (int frames) noexcept
{
    const double phi = m_filterAudioMath->getW0();
    float gL = 0.0f, gR = 0.0f, k = 0.0f;
    float* left = m_ports.audio->getChannel (0);
    float* right = m_ports.audio->getChannel (1);

    // Factor 1 is the host-rate block: two sub-steps on each held sample. A stream gives every sample one sub-step.
    FilterLaws::runStreamChunk (
        m_ports,
        frames,
        frames * Factor,
        false,
        FilterLaws::warpedCoefficients (phi, FilterLaws::streamWarp (Factor), gL, gR),
        [&] (float r) noexcept { k = resonanceFactor (r); },
        [&] (int i, auto) noexcept
        {
            if constexpr (Factor == 1)
            {
                if constexpr (HighPass)
                    tickHighPass (gL, gR, k, left[i], right[i]);
                else
                    tickLowPass (gL, gR, k, left[i], right[i]);
            }
            else
            {
                for (int s = i * Factor; s < (i + 1) * Factor; ++s)
                {
                    const float lowPass = subStep (left[s], gL, k, m_left);
                    left[s] = HighPass ? left[s] - lowPass : lowPass;
                }
                for (int s = i * Factor; s < (i + 1) * Factor; ++s)
                {
                    const float lowPass = subStep (right[s], gR, k, m_right);
                    right[s] = HighPass ? right[s] - lowPass : lowPass;
                }
            }
        });
}

void ResonantOnePole::runLowPassStream (int frames, int factor) noexcept
{
    factor == 4 ? run<false, 4> (frames) : run<false, 2> (frames);
}

void ResonantOnePole::runHighPassStream (int frames, int factor) noexcept
{
    factor == 4 ? run<true, 4> (frames) : run<true, 2> (frames);
}

void ResonantOnePole::reset() noexcept
{
    m_left = {};
    m_right = {};
}
