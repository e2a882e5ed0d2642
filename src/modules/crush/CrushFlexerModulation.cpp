#include "modules/crush/CrushFlexerModulation.h"

#include "engine/AudioMath.h"
#include "state/IntBasedState.h"

#include <algorithm>
#include <cmath>

namespace CrushFlexerModulationDetail
{
constexpr float pi = 3.14159265358979f;

/** tan (x) for x in 0 .. 0.4999 pi, as a rational function. */
inline float tanApprox (float x) noexcept
{
    const float x2 = x * x;
    const float x4 = x2 * x2;
    const float x6 = x4 * x2;
    return x * (x6 - 378.0f * x4 + 17325.0f * x2 - 135135.0f) / (28.0f * x6 - 3150.0f * x4 + 62370.0f * x2 - 135135.0f);
}

/** The one-pole coefficient G of a cut-off at a sample rate. */
inline float onePoleGain (float cutoff, float sampleRate) noexcept
{
    const float g = std::max (0.0f, std::tan (pi * std::clamp (cutoff / sampleRate, 0.0f, 0.4999f)));
    return g / (1.0f + g);
}
} // namespace CrushFlexerModulationDetail

CrushFlexerModulation::CrushFlexerModulation (const AudioNode* parent,
                                              const BandPorts& ports,
                                              const BoolState& dither,
                                              const BoolState& damp,
                                              const AudioMath& audioMath)
    : AudioClient (parent, Ports{ ports.signal })
    , m_bandPorts (ports)
    , m_dither (dither)
    , m_damp (damp)
    , m_audioMath (audioMath)
{
}

void CrushFlexerModulation::reset() noexcept
{
    m_channels = {};
}

float CrushFlexerModulation::stepsFor (float bitsLane) noexcept
{
    const float d = std::clamp (bitsLane, 0.0f, 1.0f);
    constexpr float linear = 7.0f / 16384.0f;
    const float d2 = d * d;
    const float d4 = d2 * d2;
    const float d8 = d4 * d4;
    const float d16 = d8 * d8;
    const float b = linear * d + (1.0f - linear) * (d16 * d16);
    return 32767.0f * b + 1.0f;
}

float CrushFlexerModulation::holdStepFor (float decimateLane, float sampleRate) noexcept
{
    const float t = std::clamp (decimateLane, 0.0f, 1.0f);
    if (t == 1.0f)
        return 1.0f;
    return std::max (1e-12f, std::exp (5.240677f * t + 5.4586487f) - 225.96f) / sampleRate;
}

inline void CrushFlexerModulation::draw (std::uint32_t& state, float& u1, float& u2) noexcept
{
    state = 214013u * state + 2531011u;
    u1 = static_cast<float> (static_cast<std::int32_t> (state)) * (1.0f / 2147483648.0f);
    state = 214013u * state + 2531011u;
    u2 = static_cast<float> (static_cast<std::int32_t> (state)) * (1.0f / 2147483648.0f);
}

inline float CrushFlexerModulation::staircase (Stage& stage, float value, float inv) noexcept
{
    // A value that stays where it was (the offset without dither) stays on its step.
    if (value == stage.value && inv == stage.inv)
        return stage.floor * inv;
    const float f = std::floor (value);
    float result = f * inv;
    if (f != stage.floor)
    {
        const bool rising = f > stage.floor;
        const float last = rising ? f : f + 1.0f;
        const float first = rising ? stage.floor + 1.0f : stage.floor;
        const float span = value - stage.value;
        const float rLast = span != 0.0f ? (last - stage.value) / span : 0.0f;
        const float rFirst = span != 0.0f ? (first - stage.value) / span : 0.0f;
        const float before = stage.floor * stage.inv;
        result = (1.0f - rLast) * f * inv + (rLast - rFirst) * (f * inv + before) * 0.5f + rFirst * before;
    }
    stage.value = value;
    stage.floor = f;
    stage.inv = inv;
    return result;
}

void CrushFlexerModulation::process (int numSamples) noexcept
{
    using namespace CrushFlexerModulationDetail;
    auto& band = *m_ports.audio;
    const int n = std::clamp (numSamples, 0, maxBlockSize);
    band.expand (n);

    const auto& bits = *m_bandPorts.bits;
    const auto& push = *m_bandPorts.push;
    const auto& decimate = *m_bandPorts.decimate;
    const auto& jitter = *m_bandPorts.jitter;
    const auto& treble = *m_bandPorts.treble;
    const auto at = [] (const MonoPort& port, int i) { return port.isVarying() ? port[i] : port[0]; };

    const float rate = static_cast<float> (m_audioMath.getSampleRate());
    const bool dither = m_dither.getValue();
    const bool damp = m_damp.getValue();
    const bool holdActive = decimate.isVarying() || decimate[0] < 1.0f;
    const bool trebleActive = treble.isVarying() || treble[0] != 1.0f;
    const float trebleGain = onePoleGain (350.0f, rate);
    const float dcGain = onePoleGain (10.0f, rate);

    // Constant-lane hold settings, computed once.
    const float constantE = holdStepFor (decimate[0], rate);
    const auto filterGainOf = [damp] (float e)
    {
        if (! damp)
            return 0.0f;
        const float g = std::max (0.0f, tanApprox (pi * std::clamp (e, 0.0f, 0.4999f)));
        return g / (1.0f + g);
    };
    const float constantG = filterGainOf (constantE);
    const float constantSteps = stepsFor (bits[0]);

    // What the lanes make of each sample is the same for both channels: worked out once, before the channels run;
    // only for sample 0 when every lane it depends on is constant over the block.
    auto& lanes = m_laneValues;
    const bool lanesVarying = bits.isVarying() || push.isVarying() || decimate.isVarying() || treble.isVarying();
    const int laneCount = lanesVarying ? n : std::min (n, 1);
    const int laneMask = lanesVarying ? -1 : 0; // sample i reads lane entry i & laneMask
    for (int i = 0; i < laneCount; ++i)
    {
        const float bitsLane = at (bits, i);
        const float d = std::clamp (bitsLane, 0.0f, 1.0f);
        const float pushValue = at (push, i);
        const float steps = bits.isVarying() ? stepsFor (bitsLane) : constantSteps;
        lanes.steps[(size_t) i] = steps;
        lanes.inv[(size_t) i] = 1.0f / steps;
        const float a = (1.0f - d) * (1.0f - d) * (1.0f - d);
        lanes.level[(size_t) i] = 1.0f - 0.25f * (a + a * a * a * pushValue * pushValue * pushValue);
        if (holdActive)
        {
            const float e0 = decimate.isVarying() ? holdStepFor (decimate[i], rate) : constantE;
            lanes.holdStep[(size_t) i] = e0;
            lanes.filterGain[(size_t) i] = decimate.isVarying() ? filterGainOf (e0) : constantG;
        }
        if (trebleActive)
        {
            const float crushed = bitsLane * at (decimate, i);
            lanes.treble[(size_t) i] = crushed + (1.0f - crushed) * at (treble, i);
        }
    }

    // One sample of one channel. The two channels run side by side in one loop, on copies of their memory, so that
    // their two chains of dependent steps overlap.
    const auto step = [&](Channel & ch, float sample, int i) noexcept __attribute__ ((always_inline))
    {
        const float pushValue = at (push, i);
        const auto li = (size_t) (i & laneMask);

        // 1. Quantise.
        const float steps = lanes.steps[li];
        const float inv = lanes.inv[li];
        float q = 0.0f;
        if (dither)
        {
            float u1, u2;
            draw (ch.quantiserSeed, u1, u2);
            q = (u1 + u2) * 0.25f;
        }
        const float offset = 0.5f + 0.499f * pushValue + q;
        const float scaled = steps * sample + offset;
        const float offsetPart = staircase (ch.offsetStage, offset, inv);
        const float signalPart = staircase (ch.signalStage, scaled, inv);
        if (steps != 32768.0f)
            sample = signalPart - offsetPart;

        // 2. Level compensation.
        sample *= lanes.level[li];

        // 3. Hold.
        if (! holdActive)
        {
            ch.filterOut.fill (sample);
            ch.filterState.fill (sample);
            ch.held = sample;
            ch.previousInput = sample;
        }
        else
        {
            const float e0 = lanes.holdStep[li];
            const float g = lanes.filterGain[li];
            float filtered = sample;
            if (damp)
                for (size_t k = 0; k < 8; ++k)
                {
                    const float v = (filtered - ch.filterState[k]) * g;
                    const float out = ch.filterState[k] + v;
                    ch.filterState[k] = out + v;
                    ch.filterOut[k] = out;
                    filtered = out;
                }

            const float j = at (jitter, i) * at (jitter, i);
            float u1, u2;
            draw (ch.holdSeed, u1, u2);
            const float r = (u1 + u2) * 0.5f;
            const float e = std::clamp (e0 * (1.0f + 10.0f * (j * r - 0.27182817f * j * j)), 0.0f, 1.0f);

            float held = ch.held;
            if (ch.phase + e >= 1.0f)
            {
                const float u = std::clamp ((1.0f - ch.phase) / e, 0.0f, 1.0f);
                const float next = ch.previousInput + (filtered - ch.previousInput) * u;
                held = u * ch.held + (1.0f - u) * next;
                ch.held = next;
            }

            const float w = std::clamp (1.0f - 100.0f * (1.0f - e), 0.0f, 1.0f);
            const float fade = w * w * (3.0f - 2.0f * w);
            sample = held + (filtered - held) * fade;

            const float advanced = ch.phase + e;
            ch.phase = advanced - std::floor (advanced);
            ch.previousInput = filtered;
        }

        // 4. Treble.
        if (trebleActive)
        {
            const float v = (sample - ch.trebleState) * trebleGain;
            const float lp = ch.trebleState + v;
            ch.trebleState = lp + v;
            sample = lp + (sample - lp) * lanes.treble[li];
        }

        // 5. DC removal at 10 Hz.
        const float v = (sample - ch.dcState) * dcGain;
        const float lp = ch.dcState + v;
        ch.dcState = lp + v;
        return sample - lp;
    };

    Channel left = m_channels[0], right = m_channels[1];
    float* l = band.getChannel (0);
    float* r = band.getChannel (1);
    for (int i = 0; i < n; ++i)
    {
        l[i] = step (left, l[i], i);
        r[i] = step (right, r[i], i);
    }
    m_channels[0] = left;
    m_channels[1] = right;
}
