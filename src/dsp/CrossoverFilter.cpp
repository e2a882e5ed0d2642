#include "dsp/CrossoverFilter.h"

#include "dsp/FilterLaws.h"
#include "dsp/LanePair.h"
#include "dsp/TransportInputs.h"
#include "state/ValueAdapter.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>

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

namespace CrossoverFilterDetail
{
/** One topology-preserving one-pole step on a state held in a register (a float, or both channels' as a
    `LanePair`): returns the lowpass output. The same operations as `OnePole::lowpass`. */
template <typename V>
inline V onePoleStep (V& state, V x, V G) noexcept
{
    const V t = (x - state) * G;
    const V lp = state + t;
    state = lp + t;
    return lp;
}

/** A biquad's coefficients and one channel's history in registers; `tick` is `Biquad::tick`'s expression. */
struct BiquadLane
{
    float x1, x2, y1, y2;

    float tick (const CrossoverFilter::Biquad& k, float x) noexcept
    {
        const float y = k.b0 * x + k.b1 * x1 + k.b2 * x2 - k.a1 * y1 - k.a2 * y2;
        x2 = x1;
        x1 = x;
        y2 = y1;
        y1 = y;
        return y;
    }
};

inline BiquadLane loadLane (const CrossoverFilter::Biquad& b, int c) noexcept
{
    return { b.x1[c], b.x2[c], b.y1[c], b.y2[c] };
}

inline void storeLane (CrossoverFilter::Biquad& b, int c, const BiquadLane& lane) noexcept
{
    b.x1[c] = lane.x1;
    b.x2[c] = lane.x2;
    b.y1[c] = lane.y1;
    b.y2[c] = lane.y2;
}

/** The four 6 dB filters of a two-split band division (low split lowpass, high split lowpass, high split highpass,
    low split highpass), per channel: stage state, and input and lowpass output at the latest sample. */
struct SixDbLanes
{
    float state[4][2];
    float input[4][2];
    float output[4][2];
};

/** One channel's sample through the four filters: low = the two lowpasses in turn, high = the two highpasses in
    turn, mid = v - low - high. With `Record` the filters' history of this sample is kept. */
template <bool Record>
inline void sixDbSample (SixDbLanes& lanes, int c, float v, float Gl, float Gh, float& l, float& m, float& h) noexcept
{
    const float a = onePoleStep (lanes.state[0][c], v, Gl);
    l = onePoleStep (lanes.state[1][c], a, Gh);
    const float lp2 = onePoleStep (lanes.state[2][c], v, Gh);
    const float h1 = v - lp2;
    const float lp3 = onePoleStep (lanes.state[3][c], h1, Gl);
    h = h1 - lp3;
    m = v - l - h;
    if constexpr (Record)
    {
        lanes.input[0][c] = v;
        lanes.output[0][c] = a;
        lanes.input[1][c] = a;
        lanes.output[1][c] = l;
        lanes.input[2][c] = v;
        lanes.output[2][c] = lp2;
        lanes.input[3][c] = h1;
        lanes.output[3][c] = lp3;
    }
}

/** Everything a pass of the 6 dB band division reads and writes. */
struct SixDbSplit
{
    SixDbLanes lanes;
    const float* in[2];
    float* low[2];
    float* mid[2];
    float* high[2];
    const float* lowPosition;
    const float* highPosition;
    float rate;
    float Gl;
    float Gh;
};

template <bool LowMoving, bool HighMoving>
void runSixDbSplit (SixDbSplit& split, int n) noexcept
{
    // Register copies: the band buffers cannot alias them, so the recursions stay in registers.
    SixDbLanes lanes = split.lanes;
    float Gl = split.Gl;
    float Gh = split.Gh;
    const auto frame = [&]<bool Record> (int i) noexcept
    {
        if constexpr (LowMoving)
            Gl = CrossoverFilter::onePoleCoefficient (split.lowPosition[i], split.rate);
        if constexpr (HighMoving)
            Gh = CrossoverFilter::onePoleCoefficient (split.highPosition[i], split.rate);
        for (int c = 0; c < 2; ++c)
        {
            float l, m, h;
            sixDbSample<Record> (lanes, c, split.in[c][i], Gl, Gh, l, m, h);
            split.low[c][i] = l;
            split.mid[c][i] = m;
            split.high[c][i] = h;
        }
    };

    // All but the last sample step the four filters of both channels as the lanes of two vectors: first the low
    // split's lowpass and the high split's highpass (its lowpass stage), then the high split's lowpass and the low
    // split's highpass. Each lane does exactly its filter's steps.
    using Quad = float __attribute__ ((vector_size (16)));
    Quad first{ lanes.state[0][0], lanes.state[0][1], lanes.state[2][0], lanes.state[2][1] };
    Quad second{ lanes.state[1][0], lanes.state[1][1], lanes.state[3][0], lanes.state[3][1] };
    const auto coefficients = [&] (int i, Quad& firstG, Quad& secondG) noexcept
    {
        if constexpr (LowMoving)
            Gl = CrossoverFilter::onePoleCoefficient (split.lowPosition[i], split.rate);
        if constexpr (HighMoving)
            Gh = CrossoverFilter::onePoleCoefficient (split.highPosition[i], split.rate);
        firstG = Quad{ Gl, Gl, Gh, Gh };
        secondG = Quad{ Gh, Gh, Gl, Gl };
    };
    // One sample, x = { left, right, left, right }: gives { low left, low right, high left, high right }.
    const auto step = [&] (Quad x, Quad firstG, Quad secondG) noexcept
    {
        const Quad t1 = (x - first) * firstG;
        const Quad lp1 = first + t1;
        first = lp1 + t1;
        const Quad highpassed = x - lp1;
        const Quad input = __builtin_shufflevector (lp1, highpassed, 0, 1, 6, 7);
        const Quad t2 = (input - second) * secondG;
        const Quad lp2 = second + t2;
        second = lp2 + t2;
        const Quad high = input - lp2;
        return __builtin_shufflevector (lp2, high, 0, 1, 6, 7);
    };
    const auto load = [] (const float* from) noexcept
    {
        Quad v;
        std::memcpy (&v, from, sizeof (v));
        return v;
    };
    const auto store = [] (float* to, Quad v) noexcept { std::memcpy (to, &v, sizeof (v)); };

    // Four samples at a time: the channels are read and the bands written four samples to a vector, the samples
    // gathered into and out of the filters' lanes by shuffles. The mid band is (x - low) - high as below.
    Quad firstG = Quad{ Gl, Gl, Gh, Gh }, secondG = Quad{ Gh, Gh, Gl, Gl };
    int i = 0;
    for (; i + 4 <= n - 1; i += 4)
    {
        const Quad left = load (split.in[0] + i);
        const Quad right = load (split.in[1] + i);
        const Quad front = __builtin_shufflevector (left, right, 0, 4, 1, 5);
        const Quad back = __builtin_shufflevector (left, right, 2, 6, 3, 7);
        coefficients (i, firstG, secondG);
        const Quad r0 = step (__builtin_shufflevector (front, front, 0, 1, 0, 1), firstG, secondG);
        coefficients (i + 1, firstG, secondG);
        const Quad r1 = step (__builtin_shufflevector (front, front, 2, 3, 2, 3), firstG, secondG);
        coefficients (i + 2, firstG, secondG);
        const Quad r2 = step (__builtin_shufflevector (back, back, 0, 1, 0, 1), firstG, secondG);
        coefficients (i + 3, firstG, secondG);
        const Quad r3 = step (__builtin_shufflevector (back, back, 2, 3, 2, 3), firstG, secondG);

        const Quad lowPairs = __builtin_shufflevector (r0, r1, 0, 4, 1, 5);
        const Quad lowPairsBack = __builtin_shufflevector (r2, r3, 0, 4, 1, 5);
        const Quad highPairs = __builtin_shufflevector (r0, r1, 2, 6, 3, 7);
        const Quad highPairsBack = __builtin_shufflevector (r2, r3, 2, 6, 3, 7);
        const Quad lowLeft = __builtin_shufflevector (lowPairs, lowPairsBack, 0, 1, 4, 5);
        const Quad lowRight = __builtin_shufflevector (lowPairs, lowPairsBack, 2, 3, 6, 7);
        const Quad highLeft = __builtin_shufflevector (highPairs, highPairsBack, 0, 1, 4, 5);
        const Quad highRight = __builtin_shufflevector (highPairs, highPairsBack, 2, 3, 6, 7);
        store (split.low[0] + i, lowLeft);
        store (split.low[1] + i, lowRight);
        store (split.high[0] + i, highLeft);
        store (split.high[1] + i, highRight);
        store (split.mid[0] + i, (left - lowLeft) - highLeft);
        store (split.mid[1] + i, (right - lowRight) - highRight);
    }
    for (; i < n - 1; ++i)
    {
        const float left = split.in[0][i];
        const float right = split.in[1][i];
        coefficients (i, firstG, secondG);
        const Quad r = step (Quad{ left, right, left, right }, firstG, secondG);
        split.low[0][i] = r[0];
        split.low[1][i] = r[1];
        split.high[0][i] = r[2];
        split.high[1][i] = r[3];
        split.mid[0][i] = (left - r[0]) - r[2];
        split.mid[1][i] = (right - r[1]) - r[3];
    }
    for (int c = 0; c < 2; ++c)
    {
        lanes.state[0][c] = first[c];
        lanes.state[2][c] = first[2 + c];
        lanes.state[1][c] = second[c];
        lanes.state[3][c] = second[2 + c];
    }

    // The last sample keeps the filters' history as well.
    if (n > 0)
        frame.template operator()<true> (n - 1);
    split.lanes = lanes;
}

/** Everything a pass of the six 6 dB filters of a split-after-processing band division reads and writes. Lanes 0..5
    are band 0 left, band 0 right, band 1 left, band 1 right, band 2 left, band 2 right; lanes 6 and 7 stay silent.
    The first stage of every lane is the low split's side, the second the high split's. */
struct SixDbBandFilter
{
    using Lanes = float __attribute__ ((vector_size (32)));
    using Mask = std::int32_t __attribute__ ((vector_size (32)));

    Lanes first, second;
    /** Each stage's input and lowpass output at the latest sample. */
    Lanes firstInput, firstOutput, secondInput, secondOutput;
    /** All bits set in the lanes of the bands that are summed. */
    Mask summed;
    float* band[6];
    float* sum[2];
    const float* lowPosition;
    const float* highPosition;
    float rate;
    float Gl;
    float Gh;
};

template <bool LowMoving, bool HighMoving>
void runSixDbBandFilter (SixDbBandFilter& f, int n) noexcept
{
    using Lanes = SixDbBandFilter::Lanes;
    using Mask = SixDbBandFilter::Mask;
    // Register copies: the band buffers cannot alias them, so the recursions stay in registers.
    Lanes first = f.first, second = f.second;
    Lanes firstInput = f.firstInput, firstOutput = f.firstOutput;
    Lanes secondInput = f.secondInput, secondOutput = f.secondOutput;
    const Mask summed = f.summed;
    float Gl = f.Gl, Gh = f.Gh;
    float* const b0 = f.band[0];
    float* const b1 = f.band[1];
    float* const b2 = f.band[2];
    float* const b3 = f.band[3];
    float* const b4 = f.band[4];
    float* const b5 = f.band[5];
    float* const sumLeft = f.sum[0];
    float* const sumRight = f.sum[1];
    Lanes gl, gh;
    const auto setCoefficients = [&] (float low, float high) noexcept
    {
        gl = Lanes{ low, low, low, low, low, low, low, low };
        gh = Lanes{ high, high, high, high, high, high, high, high };
    };
    setCoefficients (Gl, Gh);

    for (int i = 0; i < n; ++i)
    {
        if constexpr (LowMoving)
            Gl = CrossoverFilter::onePoleCoefficient (f.lowPosition[i], f.rate);
        if constexpr (HighMoving)
            Gh = CrossoverFilter::onePoleCoefficient (f.highPosition[i], f.rate);
        if constexpr (LowMoving || HighMoving)
            setCoefficients (Gl, Gh);

        // The low split's side: a lowpass for the low band, a highpass for the mid and high bands.
        const Lanes x{ b0[i], b1[i], b2[i], b3[i], b4[i], b5[i], 0.0f, 0.0f };
        const Lanes t1 = (x - first) * gl;
        const Lanes lp1 = first + t1;
        first = lp1 + t1;
        const Lanes y = __builtin_shufflevector (lp1, x - lp1, 0, 1, 10, 11, 12, 13, 14, 15);

        // The high split's side: a lowpass for the low and mid bands, a highpass for the high band.
        const Lanes t2 = (y - second) * gh;
        const Lanes lp2 = second + t2;
        second = lp2 + t2;
        const Lanes z = __builtin_shufflevector (lp2, y - lp2, 0, 1, 2, 3, 12, 13, 14, 15);

        b0[i] = z[0];
        b1[i] = z[1];
        b2[i] = z[2];
        b3[i] = z[3];
        b4[i] = z[4];
        b5[i] = z[5];
        // A band left out adds +0, which leaves the running sum as it is: the sum starts at +0 and so never
        // holds -0.
        const Lanes picked = (Lanes) ((Mask) z & summed);
        sumLeft[i] = ((0.0f + picked[0]) + picked[2]) + picked[4];
        sumRight[i] = ((0.0f + picked[1]) + picked[3]) + picked[5];

        firstInput = x;
        firstOutput = lp1;
        secondInput = y;
        secondOutput = lp2;
    }

    f.first = first;
    f.second = second;
    f.firstInput = firstInput;
    f.firstOutput = firstOutput;
    f.secondInput = secondInput;
    f.secondOutput = secondOutput;
}

inline void copyCoefficients (CrossoverFilter::Biquad& to, const CrossoverFilter::Biquad& from) noexcept
{
    to.b0 = from.b0;
    to.b1 = from.b1;
    to.b2 = from.b2;
    to.a1 = from.a1;
    to.a2 = from.a2;
}
} // namespace CrossoverFilterDetail

void CrossoverFilter::enterSlope (int slope) noexcept
{
    if (m_lastSlope == slope)
        return;
    if (slope == 0)
        m_onePoles[0].clear();
    else if (slope == 1)
        for (auto& stage : m_onePoles)
            stage.clear();
    else
        for (auto& stage : m_biquads)
            stage.clear();
    m_lastSlope = slope;
}

void CrossoverFilter::process (int numSamples) noexcept
{
    if (! hasPorts())
        return;

    const int n = std::clamp (numSamples, 0, maxBlockSize);
    switch (const int slope = m_ports.slope->getValueIndex())
    {
        case 0:
            enterSlope (slope);
            processOnePoles<1, false> (n);
            break;
        case 1:
            enterSlope (slope);
            processOnePoles<2, true> (n);
            break;
        case 2:
            enterSlope (slope);
            if (m_ports.frequency->isVarying())
                runBiquads<true> (n);
            else
                runBiquads<false> (n);
            break;
        default:
            break;
    }
}

template <int NumStages, bool WithAllpass>
void CrossoverFilter::processOnePoles (int n) noexcept
{
    const bool moving = m_ports.frequency->isVarying();
    if (m_kind == Kind::lowpass)
        moving ? runOnePoles<true, NumStages, WithAllpass, true> (n)
               : runOnePoles<true, NumStages, WithAllpass, false> (n);
    else
        moving ? runOnePoles<false, NumStages, WithAllpass, true> (n)
               : runOnePoles<false, NumStages, WithAllpass, false> (n);
}

template <bool Low, int NumStages, bool WithAllpass, bool Moving>
void CrossoverFilter::runOnePoles (int n) noexcept
{
    // The allpass stage is the third one-pole, after the two lowpass or highpass stages.
    static_assert (! WithAllpass || NumStages == 2);
    constexpr int numPoles = NumStages + (WithAllpass ? 1 : 0);
    using CrossoverFilterDetail::onePoleStep;

    auto& audio = *m_ports.audio;
    const auto& position = *m_ports.frequency;
    const auto rate = static_cast<float> (m_transport.sampleRate);
    float G = onePoleCoefficient (position[0], rate);

    // Both channels step together as the lanes of one vector, from register copies of the states; each lane does
    // exactly its channel's steps.
    using Pair = LanePair::Of<float>;
    Pair state[numPoles], lastInput[numPoles], lastOutput[numPoles];
    for (int p = 0; p < numPoles; ++p)
    {
        const auto& pole = m_onePoles[p];
        state[p] = Pair{ pole.state[0], pole.state[1] };
        lastInput[p] = Pair{ pole.lastInput[0], pole.lastInput[1] };
        lastOutput[p] = Pair{ pole.lastOutput[0], pole.lastOutput[1] };
    }
    float* left = audio.getChannel (0);
    float* right = audio.getChannel (1);
    Pair g = LanePair::splat<Pair> (G);
    const Pair two = LanePair::splat<Pair> (2.0f);
    for (int i = 0; i < n; ++i)
    {
        if constexpr (Moving)
            g = LanePair::splat<Pair> (onePoleCoefficient (position[i], rate));

        Pair x{ left[i], right[i] };
        for (int s = 0; s < NumStages; ++s)
        {
            lastInput[s] = x;
            const Pair lp = onePoleStep (state[s], x, g);
            lastOutput[s] = lp;
            x = Low ? lp : x - lp;
        }
        if constexpr (WithAllpass)
        {
            lastInput[2] = x;
            const Pair lp = onePoleStep (state[2], x, g);
            lastOutput[2] = lp;
            x = Low ? two * lp - x : x - two * lp;
        }
        left[i] = x[0];
        right[i] = x[1];
    }

    for (int p = 0; p < numPoles; ++p)
        for (int c = 0; c < 2; ++c)
        {
            m_onePoles[p].state[c] = state[p][c];
            m_onePoles[p].lastInput[c] = lastInput[p][c];
            m_onePoles[p].lastOutput[c] = lastOutput[p][c];
        }
    audio.setVarying (true);
}

template <bool Moving>
void CrossoverFilter::runBiquads (int n) noexcept
{
    using namespace CrossoverFilterDetail;
    auto& audio = *m_ports.audio;
    const auto& position = *m_ports.frequency;
    const double rate = m_transport.sampleRate;
    auto& first = m_biquads[0];
    auto& second = m_biquads[1];

    // Both sections of a side share the position and so their coefficients.
    const auto setCoefficients = [&] (float value) noexcept
    {
        first.setCoefficients (m_kind, value, rate);
        copyCoefficients (second, first);
    };
    if constexpr (! Moving)
        setCoefficients (position[0]);

    BiquadLane lanes[2][2] = { { loadLane (first, 0), loadLane (first, 1) },
                               { loadLane (second, 0), loadLane (second, 1) } };
    float* samples[2] = { audio.getChannel (0), audio.getChannel (1) };
    for (int i = 0; i < n; ++i)
    {
        if constexpr (Moving)
            setCoefficients (position[i]);
        for (int c = 0; c < 2; ++c)
            samples[c][i] = lanes[1][c].tick (second, lanes[0][c].tick (first, samples[c][i]));
    }
    for (int c = 0; c < 2; ++c)
    {
        storeLane (first, c, lanes[0][c]);
        storeLane (second, c, lanes[1][c]);
    }
    audio.setVarying (true);
}

void CrossoverFilter::splitSixDb (CrossoverFilter& lowLowpass,
                                  CrossoverFilter& highLowpass,
                                  CrossoverFilter& highHighpass,
                                  CrossoverFilter& lowHighpass,
                                  const StereoPort& x,
                                  StereoPort& low,
                                  StereoPort& mid,
                                  StereoPort& high,
                                  int numSamples) noexcept
{
    using namespace CrossoverFilterDetail;
    const int n = std::clamp (numSamples, 0, maxBlockSize);
    CrossoverFilter* const filters[4] = { &lowLowpass, &highLowpass, &highHighpass, &lowHighpass };
    for (auto* filter : filters)
        filter->enterSlope (0);

    // The low split's filters share its position, the high split's theirs.
    const auto& lowPosition = *lowLowpass.m_ports.frequency;
    const auto& highPosition = *highLowpass.m_ports.frequency;
    SixDbSplit split;
    split.rate = static_cast<float> (lowLowpass.m_transport.sampleRate);
    split.lowPosition = lowPosition.data();
    split.highPosition = highPosition.data();
    split.Gl = onePoleCoefficient (lowPosition[0], split.rate);
    split.Gh = onePoleCoefficient (highPosition[0], split.rate);
    for (int c = 0; c < 2; ++c)
    {
        split.in[c] = x.getChannel (c);
        split.low[c] = low.getChannel (c);
        split.mid[c] = mid.getChannel (c);
        split.high[c] = high.getChannel (c);
    }
    for (int f = 0; f < 4; ++f)
    {
        const auto& stage = filters[f]->m_onePoles[0];
        for (int c = 0; c < 2; ++c)
        {
            split.lanes.state[f][c] = stage.state[c];
            split.lanes.input[f][c] = stage.lastInput[c];
            split.lanes.output[f][c] = stage.lastOutput[c];
        }
    }

    const bool lowMoving = lowPosition.isVarying();
    const bool highMoving = highPosition.isVarying();
    FilterLaws::withFlags ([&]<bool LowMoving, bool HighMoving>() noexcept
                           { runSixDbSplit<LowMoving, HighMoving> (split, n); },
                           lowMoving,
                           highMoving);

    for (int f = 0; f < 4; ++f)
    {
        auto& stage = filters[f]->m_onePoles[0];
        for (int c = 0; c < 2; ++c)
        {
            stage.state[c] = split.lanes.state[f][c];
            stage.lastInput[c] = split.lanes.input[f][c];
            stage.lastOutput[c] = split.lanes.output[f][c];
        }
    }
    low.setVarying (true);
    high.setVarying (true);
    mid.setVarying (true);
}

void CrossoverFilter::filterAndSumSixDb (CrossoverFilter* const (&stages)[3][2],
                                         StereoPort* const (&bands)[3],
                                         const bool (&summed)[3],
                                         StereoPort& sum,
                                         int numSamples) noexcept
{
    using namespace CrossoverFilterDetail;
    const int n = std::clamp (numSamples, 0, maxBlockSize);
    for (auto& band : stages)
        for (auto* filter : band)
            filter->enterSlope (0);

    const auto& lowPosition = *stages[0][0]->m_ports.frequency;
    const auto& highPosition = *stages[0][1]->m_ports.frequency;
    SixDbBandFilter f{};
    f.rate = static_cast<float> (stages[0][0]->m_transport.sampleRate);
    f.lowPosition = lowPosition.data();
    f.highPosition = highPosition.data();
    f.Gl = onePoleCoefficient (lowPosition[0], f.rate);
    f.Gh = onePoleCoefficient (highPosition[0], f.rate);
    f.sum[0] = sum.getChannel (0);
    f.sum[1] = sum.getChannel (1);
    for (int b = 0; b < 3; ++b)
        for (int c = 0; c < 2; ++c)
        {
            const int lane = 2 * b + c;
            const auto& low = stages[b][0]->m_onePoles[0];
            const auto& high = stages[b][1]->m_onePoles[0];
            f.first[lane] = low.state[c];
            f.firstInput[lane] = low.lastInput[c];
            f.firstOutput[lane] = low.lastOutput[c];
            f.second[lane] = high.state[c];
            f.secondInput[lane] = high.lastInput[c];
            f.secondOutput[lane] = high.lastOutput[c];
            f.summed[lane] = summed[b] ? -1 : 0;
            f.band[lane] = bands[b]->getChannel (c);
        }

    const bool lowMoving = lowPosition.isVarying();
    const bool highMoving = highPosition.isVarying();
    FilterLaws::withFlags ([&]<bool LowMoving, bool HighMoving>() noexcept
                           { runSixDbBandFilter<LowMoving, HighMoving> (f, n); },
                           lowMoving,
                           highMoving);

    for (int b = 0; b < 3; ++b)
    {
        for (int c = 0; c < 2; ++c)
        {
            const int lane = 2 * b + c;
            auto& low = stages[b][0]->m_onePoles[0];
            auto& high = stages[b][1]->m_onePoles[0];
            low.state[c] = f.first[lane];
            low.lastInput[c] = f.firstInput[lane];
            low.lastOutput[c] = f.firstOutput[lane];
            high.state[c] = f.second[lane];
            high.lastInput[c] = f.secondInput[lane];
            high.lastOutput[c] = f.secondOutput[lane];
        }
        bands[b]->setVarying (true);
    }
    sum.setVarying (true);
}
