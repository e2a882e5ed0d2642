#include "dsp/Phaser.h"

#include "core/CpuFeatures.h"
#include "core/ServiceProvider.h"
#include "dsp/CutoffRatios.h"
#include "dsp/FilterAudioMath.h"
#include "dsp/LanePair.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>

// The chain steps of the wide form below pass eight-lane vectors among themselves; they are all inlined into the one
// function built for wide registers, so no call between differently built code passes them.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wpsabi"

namespace
{
/** Both channels in one SSE register: lane 0 left, lane 1 right, lanes 2 and 3 copies of them, so that every lane
    holds an ordinary value (no zero divided by zero) and no step narrows the register. */
typedef float ChannelQuad __attribute__ ((vector_size (16)));

inline ChannelQuad channelQuad (float left, float right) noexcept
{
    return ChannelQuad{ left, right, left, right };
}

/** The all-pass coefficients (t - 1) / (t + 1) of warped angles w, t their rational tangent. */
inline ChannelQuad coefficientsOfAngles (ChannelQuad w) noexcept
{
    const auto x = w * w;
    const auto numerator = (((x - 378.0f) * x + 17325.0f) * x - 135135.0f) * w;
    const auto denominator = ((28.0f * x - 3150.0f) * x + 62370.0f) * x - 135135.0f;
    const auto t = numerator / denominator;
    return (2.0f * t - 2.0f) / (2.0f * t + 2.0f);
}

/** The all-pass coefficients of the left and right cutoff values, as `Phaser::allpassCoefficient` computes each,
    in the lanes of one register. */
inline ChannelQuad allpassCoefficients (float left, float right, double phi, float warp) noexcept
{
    CutoffRatios::DoublePair theta = CutoffRatios::of (left, right) * phi;
    theta = theta < 0.0 ? CutoffRatios::DoublePair{} : theta;
    theta = theta > 1.5704821675295375 ? CutoffRatios::DoublePair{} + 1.5704821675295375 : theta;
    return coefficientsOfAngles (channelQuad (static_cast<float> (theta[0]), static_cast<float> (theta[1])) * warp);
}

typedef std::int32_t IntegerQuad __attribute__ ((vector_size (16)));

/** The all-pass coefficients of four cutoff values at once (two frames of both channels), in single precision
    throughout, for a cutoff that moves every frame: 2^(10 v) as 2^n times e^(f ln 2) with n the integer nearest to
    10 v (limited to +-100, where the angle's limits already hold) and the exponential's Taylor series up to the 7th
    power (relative error below 1e-8), then the angle's limits, the rational tangent and the coefficient as
    `allpassCoefficients` takes them. Within a few units of the last place of the double law. */
inline ChannelQuad sweptCoefficients (ChannelQuad values, float phi, float warp) noexcept
{
    constexpr float roundingShift = 12582912.0f;
    ChannelQuad shifted, x;
    CutoffRatios::splitExponent (values, 100.0f, roundingShift, shifted, x);
    ChannelQuad p = x * (1.0f / 5040.0f) + (1.0f / 720.0f);
    p = p * x + (1.0f / 120.0f);
    p = p * x + (1.0f / 24.0f);
    p = p * x + (1.0f / 6.0f);
    p = p * x + 0.5f;
    p = p * x + 1.0f;
    p = p * x + 1.0f;
    const IntegerQuad exponent = ((IntegerQuad) shifted - (IntegerQuad) (ChannelQuad{} + roundingShift)) + 127;
    ChannelQuad theta = p * (ChannelQuad) (exponent << 23) * phi;
    theta = theta < 0.0f ? ChannelQuad{} : theta;
    theta = theta > 1.5704821675295375f ? ChannelQuad{} + 1.5704821675295375f : theta;
    return coefficientsOfAngles (theta * warp);
}

/** `sweptCoefficients` of every frame: the left and right coefficients of frame i into left[i] and right[i]. */
inline void sweptCoefficients (const float* leftValues,
                               const float* rightValues,
                               int frames,
                               double phi,
                               float warp,
                               float* left,
                               float* right) noexcept
{
    const auto phase = static_cast<float> (phi);
    int i = 0;
    for (; i + 2 <= frames; i += 2)
    {
        const auto q =
            sweptCoefficients (ChannelQuad{ leftValues[i], rightValues[i], leftValues[i + 1], rightValues[i + 1] },
                               phase,
                               warp);
        left[i] = q[0];
        right[i] = q[1];
        left[i + 1] = q[2];
        right[i + 1] = q[3];
    }
    if (i < frames)
    {
        const auto q = sweptCoefficients (channelQuad (leftValues[i], rightValues[i]), phase, warp);
        left[i] = q[0];
        right[i] = q[1];
    }
}

#if (defined(__x86_64__) || defined(__i386__)) && (defined(__clang__) || defined(__GNUC__))
    #define KESTRELON_PHASER_WIDE 1
/** Eight lanes: three bands' left and right chains in one register, where the processor has 256-bit registers. */
typedef float ChannelOctet __attribute__ ((vector_size (32)));

/** The chain states of three bands, lanes (left, right) of band 0, 1, 2 and band 2 again. */
struct ChainOctet
{
    ChannelOctet states[16]{};
    ChannelOctet previousOutput{};
};

/** Whether this processor and its system run 256-bit registers; asked once, when the library loads. */
const bool wideRegisters = CpuFeatures::hasAvx();
#endif
} // namespace

Phaser::Phaser (const AudioNode* parent, const FilterLaws::FilterModelPorts& ports)
    : AudioNode (parent)
    , m_ports (ports)
    , m_filterAudioMath (getServiceProvider().getService<FilterAudioMath> (ServiceDomain::shared))
{
}

float Phaser::allpassCoefficient (float cutoff, double phi, float warp) noexcept
{
    const double theta = std::clamp (FilterLaws::cutoffRatio (cutoff) * phi, 0.0, 1.5704821675295375);
    const float t = FilterLaws::rationalTan (static_cast<float> (theta) * warp);
    return (2.0f * t - 2.0f) / (2.0f * t + 2.0f);
}

template <typename V>
V Phaser::feedbackGainOf (V v) noexcept
{
    using namespace LanePair;
    // (0.5 softclip (v) + 0.5 v) / v without dividing by v: inside +-3 the soft clip is v (v^2 + 27) / (9v^2 + 27),
    // which is 1 at v = 0; beyond, it is +-1. Either way the gain is a quotient plus 0.5.
    const V magnitude = absolute (v);
    const auto outside = magnitude > splat<V> (3.0f);
    const V square = v * v;
    const V numerator = choose (outside, splat<V> (0.5f), splat<V> (0.5f) * (square + splat<V> (27.0f)));
    const V denominator = choose (outside, magnitude, splat<V> (9.0f) * square + splat<V> (27.0f));
    return numerator / denominator + splat<V> (0.5f);
}

float Phaser::feedbackGain (float v) noexcept
{
    return feedbackGainOf (v);
}

float Phaser::feedbackAmount (float r, int mode) noexcept
{
    return mode == 1 ? 0.55f * FilterLaws::clampUnit (1.0f - r) : 0.99f * FilterLaws::clampUnit (r);
}

/** Both channels' chain states and previous outputs, lane 0 left and lane 1 right (lanes 2 and 3 repeat them). */
struct Phaser::ChainPair
{
    using V = ChannelQuad;
    V states[16]{};
    V previousOutput{};

    ChainPair (const PhaserAllpassChain& left, const PhaserAllpassChain& right) noexcept
    {
        for (int i = 0; i < 16; ++i)
            states[i] = channelQuad (left.states[i], right.states[i]);
        previousOutput = channelQuad (left.previousOutput, right.previousOutput);
    }

    /** Two bands' chains: lanes 0 and 1 the first band's, 2 and 3 the second's. */
    ChainPair (const PhaserAllpassChain& left,
               const PhaserAllpassChain& right,
               const PhaserAllpassChain& secondLeft,
               const PhaserAllpassChain& secondRight) noexcept
    {
        for (int i = 0; i < 16; ++i)
            states[i] = V{ left.states[i], right.states[i], secondLeft.states[i], secondRight.states[i] };
        previousOutput =
            V{ left.previousOutput, right.previousOutput, secondLeft.previousOutput, secondRight.previousOutput };
    }

    void store (PhaserAllpassChain& left,
                PhaserAllpassChain& right,
                PhaserAllpassChain& secondLeft,
                PhaserAllpassChain& secondRight) const noexcept
    {
        store (left, right);
        for (int i = 0; i < 16; ++i)
        {
            secondLeft.states[i] = states[i][2];
            secondRight.states[i] = states[i][3];
        }
        secondLeft.previousOutput = previousOutput[2];
        secondRight.previousOutput = previousOutput[3];
    }

    void store (PhaserAllpassChain& left, PhaserAllpassChain& right) const noexcept
    {
        for (int i = 0; i < 16; ++i)
        {
            left.states[i] = states[i][0];
            right.states[i] = states[i][1];
        }
        left.previousOutput = previousOutput[0];
        right.previousOutput = previousOutput[1];
    }
};

template <int Stages, typename V>
void Phaser::chainPowers (V a, ChainPowers<V>& powers) noexcept
{
    powers.a = a;
    powers.a2 = a * a;
    powers.a3 = powers.a2 * a;
    powers.a4 = powers.a2 * powers.a2;
    powers.a8 = powers.a4 * powers.a4;
    powers.a12 = powers.a8 * powers.a4;
    if constexpr (Stages == 4)
        powers.gain = powers.a4;
    else if constexpr (Stages == 8)
        powers.gain = powers.a8;
    else if constexpr (Stages == 12)
        powers.gain = powers.a12;
    else
        powers.gain = powers.a8 * powers.a8;
}

template <typename V>
void Phaser::feedbackGainFraction (V p, V q, V& numerator, V& denominator) noexcept
{
    using namespace LanePair;
    // The gain at v = p / q (q > 0) as a quotient of two polynomials in p and q, so that no division is needed:
    // inside +-3 it is (5v^2 + 27) / (9v^2 + 27), beyond it (0.5 + 0.5 |v|) / |v|; both are 2/3 at |v| = 3.
    const V magnitude = absolute (p);
    const auto outside = magnitude > splat<V> (3.0f) * q;
    const V p2 = p * p;
    const V q2 = splat<V> (27.0f) * (q * q);
    numerator = choose (outside, splat<V> (0.5f) * (q + magnitude), splat<V> (5.0f) * p2 + q2);
    denominator = choose (outside, magnitude, splat<V> (9.0f) * p2 + q2);
}

template <int Stages, typename V, typename Chain>
V Phaser::processChain (Chain& chain, V x, V a, const ChainPowers<V>& powers, V k) noexcept
{
    using LanePair::splat;
    auto* states = chain.states;

    // The chain's output for a zero input, sum of a^(N - 1 - i) s[i]: per group of four stages
    // (a^3 s0 + a^2 s1) + (a s2 + s3), the groups then weighted by a^12, a^8, a^4 and 1 and summed pairwise, so that
    // the sum waits for the last group's states only briefly.
    const V a2 = powers.a2, a3 = powers.a3, a4 = powers.a4;
    constexpr std::size_t groups = Stages / 4;
    V groupSums[groups];
    for (int group = 0; group < static_cast<int> (groups); ++group)
    {
        const int i = 4 * group;
        groupSums[group] = (states[i] * a3 + states[i + 1] * a2) + (states[i + 2] * a + states[i + 3]);
    }
    V zeroInput = groupSums[0];
    if constexpr (Stages == 8)
        zeroInput = groupSums[0] * a4 + groupSums[1];
    else if constexpr (Stages == 12)
        zeroInput = (groupSums[0] * powers.a8 + groupSums[1] * a4) + groupSums[2];
    else if constexpr (Stages == 16)
        zeroInput = (groupSums[0] * powers.a12 + groupSums[1] * powers.a8) + (groupSums[2] * a4 + groupSums[3]);

    // The feedback loop solved with two secant estimates, each gain g = n / d kept as its fraction:
    //   first gain n1 / d1 at k y_prev; first estimate y1 = direct / (1 + G k n1 / d1) = direct d1 / q1,
    //   q1 = d1 + G k n1; second gain n2 / d2 at k y1 = p1 / q1 with p1 = k direct d1;
    //   y = direct / (1 + G k n2 / d2) = direct - G k n2 w, w = direct / (d2 + G k n2).
    // One division per sample; with k = 0 the output is the zero-feedback chain's output exactly.
    const V gain = powers.gain;
    const V gk = gain * k;
    const V direct = zeroInput + gain * x;
    V n1, d1;
    feedbackGainFraction (k * chain.previousOutput, splat<V> (1.0f), n1, d1);
    const V q1 = d1 + gk * n1;
    const V p1 = (k * direct) * d1;
    V n2, d2;
    feedbackGainFraction (p1, q1, n2, d2);
    const V w = direct / (d2 + gk * n2);
    const V y = direct - (gk * n2) * w;
    chain.previousOutput = y;

    // The chain's input x - k g2 y, and the stage outputs four at a time. Group g's input is a^(4g) u plus the
    // states' part, a^(4(g - 1)) H_0 + ... + H_(g - 1) with H the groups' terms of the zero-input sum, which is known
    // before u, so no group waits for the one before it. Within a group each output follows from the group's input
    // and its states; a group's last output takes its H, and the chain's last output is y itself.
    const V u = x - (k * n2) * w;
    V groupInputs[groups];
    groupInputs[0] = u;
    if constexpr (groups > 1)
        groupInputs[1] = a4 * u + groupSums[0];
    if constexpr (groups > 2)
        groupInputs[2] = powers.a8 * u + (a4 * groupSums[0] + groupSums[1]);
    if constexpr (groups > 3)
        groupInputs[3] = powers.a12 * u + (powers.a8 * groupSums[0] + (a4 * groupSums[1] + groupSums[2]));
    V outputs[Stages];
    for (int group = 0; group < Stages; group += 4)
    {
        const V input = groupInputs[group / 4];
        const V s0 = states[group], s1 = states[group + 1], s2 = states[group + 2];
        outputs[group] = a * input + s0;
        outputs[group + 1] = a * outputs[group] + s1;
        outputs[group + 2] = a * outputs[group + 1] + s2;
        outputs[group + 3] = a4 * input + groupSums[group / 4];
    }
    outputs[Stages - 1] = y;

    states[0] = u - a * outputs[0];
    for (int i = 1; i < Stages; ++i)
        states[i] = outputs[i - 1] - a * outputs[i];
    return y;
}

float Phaser::processChain4 (PhaserAllpassChain& chain, float x, float a, float k) noexcept
{
    ChainPowers<float> powers;
    chainPowers<4> (a, powers);
    return processChain<4> (chain, x, a, powers, k);
}

float Phaser::processChain8 (PhaserAllpassChain& chain, float x, float a, float k) noexcept
{
    ChainPowers<float> powers;
    chainPowers<8> (a, powers);
    return processChain<8> (chain, x, a, powers, k);
}

float Phaser::processChain12 (PhaserAllpassChain& chain, float x, float a, float k) noexcept
{
    ChainPowers<float> powers;
    chainPowers<12> (a, powers);
    return processChain<12> (chain, x, a, powers, k);
}

float Phaser::processChain16 (PhaserAllpassChain& chain, float x, float a, float k) noexcept
{
    ChainPowers<float> powers;
    chainPowers<16> (a, powers);
    return processChain<16> (chain, x, a, powers, k);
}

template <int Stages, int Mode, typename V, typename Chain>
V Phaser::stepSample (Chain& chains, V x, V k, const ChainPowers<V>& powers) noexcept
{
    using LanePair::splat;
    const V inputScale = Mode == 0 ? splat<V> (1.0f) - splat<V> (0.5f) * k * k : splat<V> (1.0f);
    const V y = processChain<Stages> (chains, inputScale * x, powers.a, powers, k);
    if constexpr (Mode == 1)
    {
        const V wet = splat<V> (0.5f) * (splat<V> (1.0f) + k * k);
        return wet * y + splat<V> (0.5f) * x;
    }
    else
        return y;
}

template <int Mode, int Factor>
void Phaser::collectFrames (int frames, FrameValues& values) noexcept
{
    // Constant ports give every frame the values the chunk's set-up reads once: the frame loop only copies them.
    const bool settled = ! m_ports.cutoff->isVarying() && ! m_ports.stereoOffset->isVarying()
                         && ! m_ports.resonance->isVarying() && frames >= 1 && frames * Factor <= maxBlockSize;
    FilterLaws::runStreamChunk (
        m_ports,
        settled ? 0 : frames,
        frames * Factor,
        false,
        [&] (auto linked, float l, float r) noexcept
        {
            values.leftValue = l;
            values.rightValue = decltype (linked)::value ? l : r;
            ++values.coefficientUpdates;
        },
        [&] (float r) noexcept { m_feedback = feedbackAmount (r, Mode); },
        [&] (int i, auto) noexcept
        {
            values.left[i] = values.leftValue;
            values.right[i] = values.rightValue;
            values.feedback[i] = m_feedback;
            values.framesRun = i + 1;
        });
    if (settled)
    {
        std::fill_n (values.left, frames, values.leftValue);
        std::fill_n (values.right, frames, values.rightValue);
        std::fill_n (values.feedback, frames, m_feedback);
        values.framesRun = frames;
    }
}

template <int Stages, int Mode, int Factor>
void Phaser::runChains (int frames) noexcept
{
    using V = ChannelQuad;
    const double phi = m_filterAudioMath->getW0();
    // One update per host sample takes the full angle; a stream of Factor samples per frame divides it.
    const float warp = 1.0f / static_cast<float> (Factor);

    // First every frame's cutoff values and feedback amount, then the coefficients in a loop of their own, then the
    // chains over the frames: the coefficients of a swept cutoff do not depend on the chains, and computed apart
    // they neither lengthen the chains' step nor wait in line with it.
    float leftValues[maxBlockSize];
    float rightValues[maxBlockSize];
    float feedback[maxBlockSize];
    FrameValues values;
    values.left = leftValues;
    values.right = rightValues;
    values.feedback = feedback;
    collectFrames<Mode, Factor> (frames, values);
    const int framesRun = values.framesRun;

    const bool varying = values.varying();
    // The swept coefficients overwrite the cutoff values they are made of; the last frame's, which the read-outs
    // show, follows the scalar law to the bit.
    V a{};
    if (varying)
    {
        a = allpassCoefficients (leftValues[framesRun - 1], rightValues[framesRun - 1], phi, warp);
        sweptCoefficients (leftValues, rightValues, framesRun, phi, warp, leftValues, rightValues);
    }
    else
        a = allpassCoefficients (values.leftValue, values.rightValue, phi, warp);
    if (values.coefficientUpdates > 0)
    {
        m_aL = a[0];
        m_aR = a[1];
    }

    ChainPair chains (m_left, m_right);
    float* left = m_ports.audio->getChannel (0);
    float* right = m_ports.audio->getChannel (1);
    ChainPowers<V> powers;
    chainPowers<Stages> (a, powers);
    for (int i = 0; i < framesRun; ++i)
    {
        if (varying)
            chainPowers<Stages> (channelQuad (leftValues[i], rightValues[i]), powers);
        const V k = LanePair::splat<V> (feedback[i]);
        for (int s = i * Factor; s < (i + 1) * Factor; ++s)
        {
            const V y = stepSample<Stages, Mode> (chains, channelQuad (left[s], right[s]), k, powers);
            left[s] = y[0];
            right[s] = y[1];
        }
    }
    chains.store (m_left, m_right);
}

template <int Stages, int Mode, int Count>
void Phaser::runChainsTogether (BandRun* bands, int n) noexcept
{
    using V = ChannelQuad;
    // Bands 0 and 1 share the first register (lanes 0, 1 and 2, 3); band 2 fills the second, twice over, so that
    // every lane holds an ordinary value.
    float leftValues[maxBlockSize];
    float rightValues[maxBlockSize];
    float feedback[Count][maxBlockSize];
    // Per band and channel the coefficient of every frame (filled only when some band's coefficients vary).
    float coefficients[Count][2][maxBlockSize];
    V constants[Count];
    bool bandVaries[Count];
    bool varying = false;
    for (int b = 0; b < Count; ++b)
    {
        auto& phaser = *bands[b].phaser;
        FrameValues values;
        values.left = leftValues;
        values.right = rightValues;
        values.feedback = feedback[b];
        phaser.collectFrames<Mode, 1> (n, values);

        const double phi = phaser.m_filterAudioMath->getW0();
        bandVaries[b] = values.varying();
        varying = varying || bandVaries[b];
        V a{};
        if (bandVaries[b])
        {
            sweptCoefficients (leftValues, rightValues, n, phi, 1.0f, coefficients[b][0], coefficients[b][1]);
            a = allpassCoefficients (leftValues[n - 1], rightValues[n - 1], phi, 1.0f);
        }
        else
            a = allpassCoefficients (values.leftValue, values.rightValue, phi, 1.0f);
        constants[b] = a;
        if (values.coefficientUpdates > 0)
        {
            phaser.m_aL = a[0];
            phaser.m_aR = a[1];
        }
    }
    if (varying)
        for (int b = 0; b < Count; ++b)
            if (! bandVaries[b])
                for (int c = 0; c < 2; ++c)
                    std::fill_n (coefficients[b][c], n, constants[b][c]);

#if KESTRELON_PHASER_WIDE
    if constexpr (Count == 3)
    {
        if (wideRegisters)
        {
            float constantLanes[3][2];
            for (int b = 0; b < 3; ++b)
                for (int c = 0; c < 2; ++c)
                    constantLanes[b][c] = constants[b][c];
            runThreeBandsWide<Stages, Mode> (bands, n, coefficients, constantLanes, feedback, varying);
            return;
        }
    }
#endif

    const auto& b0 = bands[0];
    const auto& b1 = bands[1];
    const auto& b2 = bands[Count - 1];
    ChainPair first (b0.phaser->m_left, b0.phaser->m_right, b1.phaser->m_left, b1.phaser->m_right);
    ChainPair second (b2.phaser->m_left, b2.phaser->m_right, b2.phaser->m_left, b2.phaser->m_right);
    ChainPowers<V> firstPowers, secondPowers;
    chainPowers<Stages> (V{ constants[0][0], constants[0][1], constants[1][0], constants[1][1] }, firstPowers);
    chainPowers<Stages> (constants[Count - 1], secondPowers);
    for (int i = 0; i < n; ++i)
    {
        if (varying)
            chainPowers<Stages> (
                V{ coefficients[0][0][i], coefficients[0][1][i], coefficients[1][0][i], coefficients[1][1][i] },
                firstPowers);
        const V x0 = V{ b0.input[0][i], b0.input[1][i], b1.input[0][i], b1.input[1][i] };
        const V k0 = V{ feedback[0][i], feedback[0][i], feedback[1][i], feedback[1][i] };
        const V y0 = stepSample<Stages, Mode> (first, x0, k0, firstPowers);
        b0.output[0][i] = y0[0];
        b0.output[1][i] = y0[1];
        b1.output[0][i] = y0[2];
        b1.output[1][i] = y0[3];
        if constexpr (Count > 2)
        {
            if (varying)
                chainPowers<Stages> (channelQuad (coefficients[Count - 1][0][i], coefficients[Count - 1][1][i]),
                                     secondPowers);
            const V x1 = channelQuad (b2.input[0][i], b2.input[1][i]);
            const V y1 =
                stepSample<Stages, Mode> (second, x1, LanePair::splat<V> (feedback[Count - 1][i]), secondPowers);
            b2.output[0][i] = y1[0];
            b2.output[1][i] = y1[1];
        }
    }
    first.store (b0.phaser->m_left, b0.phaser->m_right, b1.phaser->m_left, b1.phaser->m_right);
    if constexpr (Count > 2)
        second.store (b2.phaser->m_left, b2.phaser->m_right);
}

template <int Stages, int Mode, typename V, typename Chain>
void Phaser::stepSampleInto (Chain& chains, const V& x, const V& k, const ChainPowers<V>& powers, V& y) noexcept
{
    y = stepSample<Stages, Mode> (chains, x, k, powers);
}

template <int Stages, typename V>
void Phaser::chainPowersOf (const V& a, ChainPowers<V>& powers) noexcept
{
    chainPowers<Stages> (a, powers);
}

template <int Stages, int Mode>
#if KESTRELON_PHASER_WIDE
__attribute__ ((target ("avx")))
#endif
void Phaser::runThreeBandsWide (BandRun* bands,
                                int n,
                                const float (&coefficients)[3][2][maxBlockSize],
                                const float (&constants)[3][2],
                                const float (&feedback)[3][maxBlockSize],
                                bool varying) noexcept
{
#if KESTRELON_PHASER_WIDE
    using W = ChannelOctet;
    const auto& b0 = bands[0];
    const auto& b1 = bands[1];
    const auto& b2 = bands[2];
    PhaserAllpassChain* chains[6] = { &b0.phaser->m_left,  &b0.phaser->m_right, &b1.phaser->m_left,
                                      &b1.phaser->m_right, &b2.phaser->m_left,  &b2.phaser->m_right };
    ChainOctet wide;
    for (int i = 0; i < 16; ++i)
        wide.states[i] = W{ chains[0]->states[i], chains[1]->states[i], chains[2]->states[i], chains[3]->states[i],
                            chains[4]->states[i], chains[5]->states[i], chains[4]->states[i], chains[5]->states[i] };
    wide.previousOutput =
        W{ chains[0]->previousOutput, chains[1]->previousOutput, chains[2]->previousOutput, chains[3]->previousOutput,
           chains[4]->previousOutput, chains[5]->previousOutput, chains[4]->previousOutput, chains[5]->previousOutput };
    ChainPowers<W> powers;
    {
        const W a{ constants[0][0], constants[0][1], constants[1][0], constants[1][1],
                   constants[2][0], constants[2][1], constants[2][0], constants[2][1] };
        chainPowersOf<Stages> (a, powers);
    }
    for (int i = 0; i < n; ++i)
    {
        if (varying)
        {
            const W a{ coefficients[0][0][i], coefficients[0][1][i], coefficients[1][0][i], coefficients[1][1][i],
                       coefficients[2][0][i], coefficients[2][1][i], coefficients[2][0][i], coefficients[2][1][i] };
            chainPowersOf<Stages> (a, powers);
        }
        const W x{ b0.input[0][i], b0.input[1][i], b1.input[0][i], b1.input[1][i],
                   b2.input[0][i], b2.input[1][i], b2.input[0][i], b2.input[1][i] };
        const W k{ feedback[0][i], feedback[0][i], feedback[1][i], feedback[1][i],
                   feedback[2][i], feedback[2][i], feedback[2][i], feedback[2][i] };
        W y;
        stepSampleInto<Stages, Mode> (wide, x, k, powers, y);
        b0.output[0][i] = y[0];
        b0.output[1][i] = y[1];
        b1.output[0][i] = y[2];
        b1.output[1][i] = y[3];
        b2.output[0][i] = y[4];
        b2.output[1][i] = y[5];
    }
    for (int c = 0; c < 6; ++c)
    {
        for (int i = 0; i < 16; ++i)
            chains[c]->states[i] = wide.states[i][c];
        chains[c]->previousOutput = wide.previousOutput[c];
    }
#else
    (void) bands;
    (void) n;
    (void) coefficients;
    (void) constants;
    (void) feedback;
    (void) varying;
#endif
}

bool Phaser::runTogether (BandRun* bands, int count, int n, int stages, int mode) noexcept
{
    if (bands == nullptr || (count != 2 && count != 3) || n < 1 || n > maxBlockSize || (mode != 0 && mode != 1))
        return false;
    const auto run = [&]<int Stages>() noexcept
    {
        if (count == 3)
            mode == 1 ? runChainsTogether<Stages, 1, 3> (bands, n) : runChainsTogether<Stages, 0, 3> (bands, n);
        else
            mode == 1 ? runChainsTogether<Stages, 1, 2> (bands, n) : runChainsTogether<Stages, 0, 2> (bands, n);
    };
    switch (stages)
    {
        case 4:
            run.template operator()<4>();
            return true;
        case 8:
            run.template operator()<8>();
            return true;
        case 12:
            run.template operator()<12>();
            return true;
        case 16:
            run.template operator()<16>();
            return true;
        default:
            return false;
    }
}

template <int Factor>
void Phaser::runFactor (int frames, int stages, int mode) noexcept
{
    const bool second = mode == 1;
    switch (stages)
    {
        case 4:
            second ? runChains<4, 1, Factor> (frames) : runChains<4, 0, Factor> (frames);
            break;
        case 8:
            second ? runChains<8, 1, Factor> (frames) : runChains<8, 0, Factor> (frames);
            break;
        case 12:
            second ? runChains<12, 1, Factor> (frames) : runChains<12, 0, Factor> (frames);
            break;
        case 16:
            second ? runChains<16, 1, Factor> (frames) : runChains<16, 0, Factor> (frames);
            break;
        default:
            break;
    }
}

void Phaser::run (int n, int stages, int mode) noexcept
{
    runFactor<1> (n, stages, mode);
}

void Phaser::runStream (int frames, int stages, int mode, int factor) noexcept
{
    factor == 4 ? runFactor<4> (frames, stages, mode) : runFactor<2> (frames, stages, mode);
}

void Phaser::reset() noexcept
{
    m_left = {};
    m_right = {};
}

#pragma GCC diagnostic pop
