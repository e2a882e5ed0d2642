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
    // The loop's saturation from the state difference d, sigma = (t + d / 2) / d with t the rational tanh of d / 2
    // limited to +-3 (1 at d = 0; towards 0.5 for large d), is kept as a fraction S / T so that the loop
    // u = (x + sigma k a) / (1 + m k sigma) is solved with one division: with v = d / 2 inside |v| <= 3,
    // S = 10 v^2 + 54 and T = 18 v^2 + 54; beyond, where t is +-1, S = |d| + 2 and T = 2 |d|.
    const float delta = state.s2 - state.s1;
    float numerator, denominator;
    if (std::abs (delta) <= 6.0f)
    {
        const float vv = (0.25f * delta) * delta;
        numerator = 10.0f * vv + 54.0f;
        denominator = 18.0f * vv + 54.0f;
    }
    else
    {
        const float magnitude = std::abs (delta);
        numerator = magnitude + 2.0f;
        denominator = magnitude + magnitude;
    }

    const float l = 1.0f / (g + 1.0f);
    const float a = (l - g * (l * l)) * state.s1 - state.s2 * l;
    const float m = (g * g) * (l * l) - g * l;
    const float u = (x * denominator + (k * a) * numerator) / (denominator + (m * k) * numerator);
    // The two stages, y1 = (g u + s1) l and y2 = (g y1 + s2) l, each update their state s to 2 g (in - y) + s; with
    // 1 - g l = l that is 2 g l in + (1 - g) l s, which leaves the next step fewer operations to wait for.
    const float gl = g * l;
    const float inputFactor = 2.0f * gl;
    const float stateFactor = (1.0f - g) * l;
    const float y1 = gl * u + l * state.s1;
    state.s1 = inputFactor * u + stateFactor * state.s1;
    state.s2 = inputFactor * y1 + stateFactor * state.s2;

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

    // At the host rate with constant ports the chunk frame only sets the coefficients and the resonance, once,
    // before the first sample (a frame of no samples does just that); the samples then run in the loop below, on
    // copies of the channel states that the compiler can keep in registers.
    const bool constantPorts = Factor == 1 && frames <= maxBlockSize && ! m_ports.cutoff->isVarying()
                               && ! m_ports.stereoOffset->isVarying() && ! m_ports.resonance->isVarying();
    if (constantPorts)
        m_ports.audio->expand (frames);

    // Factor 1 is the host-rate block: two sub-steps on each held sample. A stream gives every sample one sub-step.
    FilterLaws::runStreamChunk (
        m_ports,
        constantPorts ? 0 : frames,
        constantPorts ? 0 : frames * Factor,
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

    if (constantPorts)
    {
        // The ticks' steps, on the local states.
        auto leftState = m_left, rightState = m_right;
        for (int i = 0; i < frames; ++i)
        {
            const float l = left[i], r = right[i];
            subStep (l, gL, k, leftState);
            const float lowLeft = subStep (l, gL, k, leftState);
            subStep (r, gR, k, rightState);
            const float lowRight = subStep (r, gR, k, rightState);
            left[i] = HighPass ? l - lowLeft : lowLeft;
            right[i] = HighPass ? r - lowRight : lowRight;
        }
        m_left = leftState;
        m_right = rightState;
    }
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
