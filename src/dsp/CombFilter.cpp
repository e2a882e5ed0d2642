#include "dsp/CombFilter.h"

#include "core/CpuFeatures.h"
#include "dsp/CutoffRatios.h"
#include "dsp/LanePair.h"

#include <cstdint>
#include <cstring>
#include <type_traits>

// The lane steps of the wide form below pass eight-lane vectors among themselves; they are all inlined into the one
// function built for wide registers, so no call between differently built code passes them.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wpsabi"

CombFilter::CombFilter (const AudioNode* parent, const FilterLaws::FilterModelPorts& ports)
    : AudioNode (parent)
    , m_ports (ports)
{
}

int CombFilter::lineSizeFor (float sampleRate) noexcept
{
    const auto period = static_cast<int> (std::ceil (static_cast<double> (sampleRate) / FilterLaws::baseFrequency));
    int size = 1;
    while (size <= period + 511)
        size <<= 1;
    return size;
}

void CombFilter::sampleRateChanged (float sampleRate)
{
    const int size = lineSizeFor (sampleRate);
    for (auto* line : { &m_lineLeft, &m_lineRight })
    {
        if (line->storage.size() != size && ! line->storage.allocate (size))
        {
            line->size = 0;
            line->mask = 0;
            line->writePosition = 0;
            continue;
        }
        line->size = size;
        line->mask = size - 1;
        std::memset (line->storage.data(), 0, sizeof (float) * static_cast<std::size_t> (size));
        line->writePosition = 0;
    }
    // The damping values, delays and gains stay: the next chunk sets the delays and gains for the new rate, and the
    // damping low-pass settles from where it was.
}

template <bool Positive>
float CombFilter::tickChannel (float x, float delay, CombDelayLine& line, Damping& damping) noexcept
{
    const int w = line.writePosition;
    const int i = static_cast<int> (delay);
    const int j = std::min (i + 1, line.size - 1);
    const float a0 = line.storage[(w - i) & line.mask];
    const float a1 = line.storage[(w - j) & line.mask];
    const float y = a1 + (a0 - a1) * (static_cast<float> (i) - delay + 1.0f);

    const float v = m_dampingCoefficient * (y - damping.state);
    const float q = damping.state + v;
    damping.state = q + v;
    damping.delayed = y;
    damping.low = q;
    const float h = y - q;

    const float e = Positive ? x + m_feedbackGain * h : x - m_feedbackGain * h;
    const float out = (Positive ? e + h : e - h) * m_outputGain;

    line.storage[w] = FilterLaws::halfSoftClip (e);
    line.writePosition = (w + 1) & line.mask;
    return out;
}

/** What a chunk's ticks change and read, held in locals for the chunk: the audio it writes could otherwise be
    taken to alias the filter's members, which would then be stored and read back every sample. */
struct CombFilter::Running
{
    using V = LanePair::Of<float>;
    float* storage[2]{};
    int write[2]{};
    int mask[2]{};
    int last[2]{};
    V delay{};
    V state{};
    V delayed{};
    V low{};
    float feedbackGain = 0.0f;
    float outputGain = 0.0f;
    float dampingCoefficient = 0.0f;
};

template <bool Positive>
void CombFilter::tickBoth (Running& r, float& left, float& right) noexcept
{
    using V = LanePair::Of<float>;
    using LanePair::choose;
    using LanePair::splat;
    const V delay = r.delay;
    V a0{}, a1{}, whole{};
    for (int c = 0; c < 2; ++c)
    {
        const int w = r.write[c];
        const int i = static_cast<int> (delay[c]);
        const int j = std::min (i + 1, r.last[c]);
        a0[c] = r.storage[c][(w - i) & r.mask[c]];
        a1[c] = r.storage[c][(w - j) & r.mask[c]];
        whole[c] = static_cast<float> (i);
    }
    const V y = a1 + (a0 - a1) * (whole - delay + splat<V> (1.0f));

    const V state = r.state;
    const V v = splat<V> (r.dampingCoefficient) * (y - state);
    const V q = state + v;
    r.state = q + v;
    r.delayed = y;
    r.low = q;
    const V h = y - q;

    const V x{ left, right };
    const V gain = splat<V> (r.feedbackGain);
    const V e = Positive ? x + gain * h : x - gain * h;
    const V out = (Positive ? e + h : e - h) * splat<V> (r.outputGain);

    // FilterLaws::halfSoftClip lane by lane.
    const V limited = choose (e < splat<V> (-3.0f), splat<V> (-3.0f), choose (e > splat<V> (3.0f), splat<V> (3.0f), e));
    V clipped =
        limited * (limited * limited + splat<V> (27.0f)) / (splat<V> (9.0f) * limited * limited + splat<V> (27.0f));
    clipped = choose (clipped < splat<V> (-1.0f),
                      splat<V> (-1.0f),
                      choose (clipped > splat<V> (1.0f), splat<V> (1.0f), clipped));
    const V written = splat<V> (0.5f) * clipped + splat<V> (0.5f) * e;
    for (int c = 0; c < 2; ++c)
    {
        r.storage[c][r.write[c]] = written[c];
        r.write[c] = (r.write[c] + 1) & r.mask[c];
    }
    left = out[0];
    right = out[1];
}

void CombFilter::tickPositiveFeedback (float& left, float& right) noexcept
{
    left = tickChannel<true> (left, m_delayLeft, m_lineLeft, m_dampingLeft);
    right = tickChannel<true> (right, m_delayRight, m_lineRight, m_dampingRight);
}

void CombFilter::tickNegativeFeedback (float& left, float& right) noexcept
{
    left = tickChannel<false> (left, m_delayLeft, m_lineLeft, m_dampingLeft);
    right = tickChannel<false> (right, m_delayRight, m_lineRight, m_dampingRight);
}

float CombFilter::prepareChunk (float sampleRate) noexcept
{
    const float ratio = 100.0f / sampleRate;
    const float angle = ratio < 0.0f ? 0.0f : std::min (0.4999f, ratio) * 3.1415927f;
    m_dampingTan = std::max (0.0f, std::tan (angle));
    m_dampingCoefficient = m_dampingTan / (1.0f + m_dampingTan);
    // The tick reads up to delay + 1 samples back; keep that inside the line. The lines are sized for the host
    // rate, so on a faster stream the longest delays (the lowest cutoffs) stop at the line's end.
    return static_cast<float> (std::min (m_lineLeft.size, m_lineRight.size) - 2);
}

void CombFilter::delaysOf (
    float streamRate, float longest, float leftValue, float rightValue, float& leftDelay, float& rightDelay) noexcept
{
    // Both channels' frequencies from one pair of ratios (the library's exponential to within 1e-15).
    const auto ratios = CutoffRatios::of (FilterLaws::clampUnit (leftValue), FilterLaws::clampUnit (rightValue))
                        * FilterLaws::baseFrequency;
    leftDelay = std::min (longest, std::max (1.0f, streamRate / static_cast<float> (ratios[0])));
    rightDelay = std::min (longest, std::max (1.0f, streamRate / static_cast<float> (ratios[1])));
}

void CombFilter::gainsOf (float control, float& feedbackGain, float& outputGain) noexcept
{
    feedbackGain = std::sqrt (FilterLaws::clampUnit (control)) * 0.99f;
    outputGain = 0.75f / (feedbackGain * 0.75f + 1.0f);
}

template <bool Positive, int Factor>
void CombFilter::run (int frames, float sampleRate) noexcept
{
    auto& audio = *m_ports.audio;
    if (frames * Factor > maxBlockSize)
        return;
    audio.expand (frames * Factor);
    if (m_lineLeft.size < 4 || m_lineRight.size < 4)
        return;

    float* left = audio.getChannel (0);
    float* right = audio.getChannel (1);
    if (Factor == 1 && frames >= 1 && hasConstantPorts())
    {
        // Constant ports: the settled lanes (the same steps as tickBoth, lane by lane) with the chunk's one frame.
        BandRun band{ this, { left, right }, { left, right } };
        runLanes (&band, 1, frames, Positive, sampleRate);
        return;
    }

    const float longest = prepareChunk (sampleRate);
    const float streamRate = static_cast<float> (Factor) * sampleRate;

    Running running;
    CombDelayLine* lines[2] = { &m_lineLeft, &m_lineRight };
    for (int c = 0; c < 2; ++c)
    {
        running.storage[c] = lines[c]->storage.data();
        running.write[c] = lines[c]->writePosition;
        running.mask[c] = lines[c]->mask;
        running.last[c] = lines[c]->size - 1;
    }
    running.delay = Running::V { m_delayLeft, m_delayRight };
    running.state = Running::V { m_dampingLeft.state, m_dampingRight.state };
    running.delayed = Running::V { m_dampingLeft.delayed, m_dampingRight.delayed };
    running.low = Running::V { m_dampingLeft.low, m_dampingRight.low };
    running.feedbackGain = m_feedbackGain;
    running.outputGain = m_outputGain;
    running.dampingCoefficient = m_dampingCoefficient;

    // No linked path: the delays always come from the spread pair.
    FilterLaws::runStreamChunk (
        m_ports,
        frames,
        frames * Factor,
        true,
        [&] (auto, float leftValue, float rightValue) noexcept
        {
            float leftDelay = 0.0f, rightDelay = 0.0f;
            delaysOf (streamRate, longest, leftValue, rightValue, leftDelay, rightDelay);
            running.delay = Running::V { leftDelay, rightDelay };
        },
        [&] (float r) noexcept { gainsOf (r, running.feedbackGain, running.outputGain); },
        [&] (int i, auto) noexcept
        {
            for (int s = i * Factor; s < (i + 1) * Factor; ++s)
            {
                tickBoth<Positive> (running, left[s], right[s]);
            }
        });

    for (int c = 0; c < 2; ++c)
        lines[c]->writePosition = running.write[c];
    m_delayLeft = running.delay[0];
    m_delayRight = running.delay[1];
    m_dampingLeft = { running.delayed[0], running.low[0], running.state[0] };
    m_dampingRight = { running.delayed[1], running.low[1], running.state[1] };
    m_feedbackGain = running.feedbackGain;
    m_outputGain = running.outputGain;
}

bool CombFilter::hasConstantPorts() const noexcept
{
    return ! m_ports.cutoff->isVarying() && ! m_ports.stereoOffset->isVarying() && ! m_ports.resonance->isVarying();
}

void CombFilter::collectFrames (
    int n, int frames, float sampleRate, float* delays, float* feedbackGains, float* outputGains, int stride) noexcept
{
    const float longest = prepareChunk (sampleRate);
    float leftDelay = m_delayLeft, rightDelay = m_delayRight;
    float feedbackGain = m_feedbackGain, outputGain = m_outputGain;
    FilterLaws::runStreamChunk (
        m_ports,
        std::min (frames, n),
        n,
        true,
        [&] (auto, float leftValue, float rightValue) noexcept
        { delaysOf (sampleRate, longest, leftValue, rightValue, leftDelay, rightDelay); },
        [&] (float r) noexcept { gainsOf (r, feedbackGain, outputGain); },
        [&] (int i, auto) noexcept
        {
            const int at = i * stride;
            delays[at] = leftDelay;
            delays[at + 1] = rightDelay;
            feedbackGains[at] = feedbackGains[at + 1] = feedbackGain;
            outputGains[at] = outputGains[at + 1] = outputGain;
        });
    m_delayLeft = leftDelay;
    m_delayRight = rightDelay;
    m_feedbackGain = feedbackGain;
    m_outputGain = outputGain;
}

namespace
{
#if (defined(__x86_64__) || defined(__i386__)) && (defined(__clang__) || defined(__GNUC__))
    #define KESTRELON_COMB_WIDE 1
/** Whether this processor and its system run 256-bit registers; asked once, when the library loads. */
const bool combWideRegisters = CpuFeatures::hasAvx();
#endif

typedef float CombQuad __attribute__ ((vector_size (16)));
typedef float CombOctet __attribute__ ((vector_size (32)));
} // namespace

/** The channels of up to eight flangers' chunks side by side: per lane the line it reads and writes, where its
    input and output samples are, its damping values, and per sample (lanes interleaved, `count` floats a sample)
    the delay, feedback gain and output gain of its frame. */
struct CombFilter::Lanes
{
    static constexpr int count = 8;
    float* storage[count]{};
    int write[count]{};
    int mask[count]{};
    int last[count]{};
    const float* input[count]{};
    float* output[count]{};
    float state[count]{};
    float delayed[count]{};
    float low[count]{};
    const float* delays = nullptr;
    const float* feedbackGains = nullptr;
    const float* outputGains = nullptr;
    float dampingCoefficient = 0.0f;
    /** Every flanger's ports are constant over the chunk: the arrays hold frame 0 only, which every sample uses. */
    bool settled = false;
    /** The lanes that hold a band's channel (the first ones); the others repeat them and are not ticked through the
        lines. */
    int active = count;
};

template <bool Positive, typename V>
void CombFilter::tickLanes (Lanes& lanes, int n) noexcept
{
    // Settled ports hold one frame for the whole chunk: its delays and gains stay in registers. The lanes past the
    // bands' channels (the eight-lane register holds six) read and write nothing.
    // (No lambda here: the eight-lane form must stay inlined into the function built for wide registers.)
    constexpr bool eight = sizeof (V) == 8 * sizeof (float);
    if (eight || lanes.active > 2)
    {
        constexpr int active = eight ? 6 : 4;
        if (lanes.settled)
            tickLanesOf<Positive, V, true, active> (lanes, n);
        else
            tickLanesOf<Positive, V, false, active> (lanes, n);
    }
    else
    {
        if (lanes.settled)
            tickLanesOf<Positive, V, true, 2> (lanes, n);
        else
            tickLanesOf<Positive, V, false, 2> (lanes, n);
    }
}

template <bool Positive, typename V, bool Settled, int Active>
void CombFilter::tickLanesOf (Lanes& lanes, int n) noexcept
{
    using LanePair::choose;
    using LanePair::splat;
    constexpr int width = static_cast<int> (sizeof (V) / sizeof (float));
    using Integers = decltype (V{} < V{});
    V state{}, delayed{}, low{};
    Integers write{}, mask{}, last{};
    std::memcpy (&state, lanes.state, sizeof (V));
    std::memcpy (&delayed, lanes.delayed, sizeof (V));
    std::memcpy (&low, lanes.low, sizeof (V));
    std::memcpy (&write, lanes.write, sizeof (V));
    std::memcpy (&mask, lanes.mask, sizeof (V));
    std::memcpy (&last, lanes.last, sizeof (V));
    const V dampingCoefficient = splat<V> (lanes.dampingCoefficient);
    V settledDelay{}, settledGain{}, settledOutputGain{};
    if constexpr (Settled)
    {
        std::memcpy (&settledDelay, lanes.delays, sizeof (V));
        std::memcpy (&settledGain, lanes.feedbackGains, sizeof (V));
        std::memcpy (&settledOutputGain, lanes.outputGains, sizeof (V));
    }
    // Lanes past `Active` keep zeros: ordinary values that no sample of theirs reaches.
    alignas (sizeof (V)) float nearerSamples[width]{}, fartherSamples[width]{}, inputs[width]{};
    for (int s = 0; s < n; ++s)
    {
        V delay = settledDelay, gain = settledGain, outputGain = settledOutputGain;
        if constexpr (! Settled)
        {
            std::memcpy (&delay, lanes.delays + s * Lanes::count, sizeof (V));
            std::memcpy (&gain, lanes.feedbackGains + s * Lanes::count, sizeof (V));
            std::memcpy (&outputGain, lanes.outputGains + s * Lanes::count, sizeof (V));
        }
        // The same steps as tickBoth, lane by lane: the whole part of the delay, the two samples around it.
        const Integers whole = __builtin_convertvector(delay, Integers);
        const Integers next = whole + 1;
        const Integers nearer = (write - whole) & mask;
        const Integers farther = (write - choose (next < last, next, last)) & mask;
        for (int l = 0; l < Active; ++l)
        {
            nearerSamples[l] = lanes.storage[l][nearer[l]];
            fartherSamples[l] = lanes.storage[l][farther[l]];
            inputs[l] = lanes.input[l][s];
        }
        V a0{}, a1{}, x{};
        std::memcpy (&a0, nearerSamples, sizeof (V));
        std::memcpy (&a1, fartherSamples, sizeof (V));
        std::memcpy (&x, inputs, sizeof (V));
        const V y = a1 + (a0 - a1) * (__builtin_convertvector(whole, V) - delay + splat<V> (1.0f));

        const V v = dampingCoefficient * (y - state);
        const V q = state + v;
        state = q + v;
        delayed = y;
        low = q;
        const V h = y - q;

        const V e = Positive ? x + gain * h : x - gain * h;
        const V out = (Positive ? e + h : e - h) * outputGain;

        const V limited =
            choose (e < splat<V> (-3.0f), splat<V> (-3.0f), choose (e > splat<V> (3.0f), splat<V> (3.0f), e));
        V clipped =
            limited * (limited * limited + splat<V> (27.0f)) / (splat<V> (9.0f) * limited * limited + splat<V> (27.0f));
        clipped = choose (clipped < splat<V> (-1.0f),
                          splat<V> (-1.0f),
                          choose (clipped > splat<V> (1.0f), splat<V> (1.0f), clipped));
        const V written = splat<V> (0.5f) * clipped + splat<V> (0.5f) * e;
        for (int l = 0; l < Active; ++l)
        {
            lanes.storage[l][write[l]] = written[l];
            lanes.output[l][s] = out[l];
        }
        write = (write + 1) & mask;
    }
    std::memcpy (lanes.state, &state, sizeof (V));
    std::memcpy (lanes.delayed, &delayed, sizeof (V));
    std::memcpy (lanes.low, &low, sizeof (V));
    std::memcpy (lanes.write, &write, sizeof (V));
}

template <bool Positive>
#if KESTRELON_COMB_WIDE
__attribute__ ((target ("avx")))
#endif
void CombFilter::tickEightLanes (Lanes& lanes, int n) noexcept
{
    tickLanes<Positive, CombOctet> (lanes, n);
}

template <bool Positive>
#if KESTRELON_COMB_WIDE
__attribute__ ((target ("avx")))
#endif
void CombFilter::tickFourLanes (Lanes& lanes, int n) noexcept
{
    tickLanes<Positive, CombQuad> (lanes, n);
}

bool CombFilter::fitsSettledBlocks() const noexcept
{
    return static_cast<int> (m_delayLeft) >= 4 && static_cast<int> (m_delayRight) >= 4;
}

template <bool Positive>
int CombFilter::runSettledBlocks (const BandRun& band, int n) noexcept
{
    using V = CombQuad;
    using LanePair::choose;
    using LanePair::splat;
    constexpr int channels = 2;
    auto& comb = *band.comb;
    float* storage[channels]{};
    const float* input[channels]{};
    float* output[channels]{};
    int write[channels]{}, mask[channels]{}, nearerBack[channels]{}, fartherBack[channels]{};
    float state[channels]{}, coefficient[channels]{};
    V fraction[channels]{}, gain[channels]{}, outputGain[channels]{};
    for (int c = 0; c < channels; ++c)
    {
        auto& line = c == 0 ? comb.m_lineLeft : comb.m_lineRight;
        const float delay = c == 0 ? comb.m_delayLeft : comb.m_delayRight;
        const int whole = static_cast<int> (delay);
        storage[c] = line.storage.data();
        input[c] = band.input[c];
        output[c] = band.output[c];
        write[c] = line.writePosition;
        mask[c] = line.mask;
        nearerBack[c] = whole;
        fartherBack[c] = std::min (whole + 1, line.size - 1);
        fraction[c] = splat<V> ((static_cast<float> (whole) - delay) + 1.0f);
        state[c] = (c == 0 ? comb.m_dampingLeft : comb.m_dampingRight).state;
        coefficient[c] = comb.m_dampingCoefficient;
        gain[c] = splat<V> (comb.m_feedbackGain);
        outputGain[c] = splat<V> (comb.m_outputGain);
    }

    // Four samples (lanes) from a ring at `from` on, wrapping at its end.
    const auto load = [] (const float* ring, int from, int ringMask) noexcept
    {
        V v{};
        if (from + 3 <= ringMask)
            std::memcpy (&v, ring + from, sizeof (V));
        else
            for (int t = 0; t < 4; ++t)
                v[t] = ring[(from + t) & ringMask];
        return v;
    };

    const int done = n - n % 4;
    V y[channels]{}, low[channels]{};
    for (int s = 0; s < done; s += 4)
    {
        V x[channels];
        for (int c = 0; c < channels; ++c)
        {
            const V a0 = load (storage[c], (write[c] - nearerBack[c]) & mask[c], mask[c]);
            const V a1 = load (storage[c], (write[c] - fartherBack[c]) & mask[c], mask[c]);
            y[c] = a1 + (a0 - a1) * fraction[c];
            std::memcpy (&x[c], input[c] + s, sizeof (V));
        }
        // The damping's recursion, both channels' chains side by side.
        for (int t = 0; t < 4; ++t)
            for (int c = 0; c < channels; ++c)
            {
                const float v = coefficient[c] * (y[c][t] - state[c]);
                const float q = state[c] + v;
                state[c] = q + v;
                low[c][t] = q;
            }
        for (int c = 0; c < channels; ++c)
        {
            const V h = y[c] - low[c];
            const V e = Positive ? x[c] + gain[c] * h : x[c] - gain[c] * h;
            const V out = (Positive ? e + h : e - h) * outputGain[c];
            const V limited =
                choose (e < splat<V> (-3.0f), splat<V> (-3.0f), choose (e > splat<V> (3.0f), splat<V> (3.0f), e));
            V clipped = limited * (limited * limited + splat<V> (27.0f))
                        / (splat<V> (9.0f) * limited * limited + splat<V> (27.0f));
            clipped = choose (clipped < splat<V> (-1.0f),
                              splat<V> (-1.0f),
                              choose (clipped > splat<V> (1.0f), splat<V> (1.0f), clipped));
            const V written = splat<V> (0.5f) * clipped + splat<V> (0.5f) * e;
            if (write[c] + 3 <= mask[c])
                std::memcpy (storage[c] + write[c], &written, sizeof (V));
            else
                for (int t = 0; t < 4; ++t)
                    storage[c][(write[c] + t) & mask[c]] = written[t];
            std::memcpy (output[c] + s, &out, sizeof (V));
            write[c] = (write[c] + 4) & mask[c];
        }
    }
    if (done > 0)
        for (int c = 0; c < channels; ++c)
        {
            (c == 0 ? comb.m_lineLeft : comb.m_lineRight).writePosition = write[c];
            (c == 0 ? comb.m_dampingLeft : comb.m_dampingRight) = { y[c][3], low[c][3], state[c] };
        }
    return done;
}

bool CombFilter::runTogether (BandRun* bands, int count, int n, bool positive, float sampleRate) noexcept
{
    if (bands == nullptr || (count != 2 && count != 3) || n < 1 || n > maxBlockSize)
        return false;
    for (int b = 0; b < count; ++b)
        if (bands[b].comb == nullptr || bands[b].comb->m_lineLeft.size < 4 || bands[b].comb->m_lineRight.size < 4)
            return false;
    runLanes (bands, count, n, positive, sampleRate);
    return true;
}

void CombFilter::runLanes (BandRun* bands, int count, int n, bool positive, float sampleRate) noexcept
{
    // Lanes: left and right of band 0, 1 and 2, and band 2 (or 0) again, so that every lane holds ordinary values;
    // a lane repeating another reads and writes no line or sample.
    int bandOfLane[Lanes::count];
    for (int l = 0; l < Lanes::count; ++l)
        bandOfLane[l] = l / 2 < count ? l / 2 : (count == 3 ? 2 : 0);
    alignas (32) float delays[maxBlockSize * Lanes::count];
    alignas (32) float feedbackGains[maxBlockSize * Lanes::count];
    alignas (32) float outputGains[maxBlockSize * Lanes::count];
    // While every band's ports are constant each chunk's frames are all alike: the first one serves every sample.
    bool settled = true;
    for (int b = 0; b < count; ++b)
        settled = settled && bands[b].comb->hasConstantPorts();
    const int frames = settled ? 1 : n;
    for (int b = 0; b < count; ++b)
    {
        bands[b].comb->collectFrames (n,
                                      frames,
                                      sampleRate,
                                      delays + 2 * b,
                                      feedbackGains + 2 * b,
                                      outputGains + 2 * b,
                                      Lanes::count);
    }
    // A lone flanger on constant ports whose whole delays are four samples or more runs four samples of a channel
    // at a time; the lanes take the chunk's last samples. (Two or three bands gain nothing so: the lanes already
    // step their channels side by side.)
    BandRun lone;
    if (count == 1 && settled && bands[0].comb->fitsSettledBlocks())
    {
        const int done = positive ? runSettledBlocks<true> (bands[0], n) : runSettledBlocks<false> (bands[0], n);
        if (done == n)
            return;
        lone = bands[0];
        for (int c = 0; c < 2; ++c)
        {
            lone.input[c] += done;
            lone.output[c] += done;
        }
        bands = &lone;
        n -= done;
    }

    // With three bands the last two lanes repeat band 2's, with one band lanes 2 and 3 repeat its own (with two, only
    // the first four lanes run).
    if (count != 2)
        for (int s = 0; s < frames; ++s)
            for (float* values : { delays, feedbackGains, outputGains })
                std::memcpy (values + s * Lanes::count + 2 * count,
                             values + s * Lanes::count + 2 * count - 2,
                             2 * sizeof (float));

    Lanes lanes;
    lanes.delays = delays;
    lanes.feedbackGains = feedbackGains;
    lanes.outputGains = outputGains;
    lanes.dampingCoefficient = bands[0].comb->m_dampingCoefficient;
    lanes.settled = settled;
    lanes.active = 2 * count;
    for (int l = 0; l < Lanes::count; ++l)
    {
        auto& band = bands[bandOfLane[l]];
        auto& comb = *band.comb;
        const int c = l % 2;
        const auto& line = c == 0 ? comb.m_lineLeft : comb.m_lineRight;
        const auto& damping = c == 0 ? comb.m_dampingLeft : comb.m_dampingRight;
        lanes.storage[l] = const_cast<float*> (line.storage.data());
        lanes.write[l] = line.writePosition;
        lanes.mask[l] = line.mask;
        lanes.last[l] = line.size - 1;
        lanes.input[l] = band.input[c];
        lanes.output[l] = band.output[c];
        lanes.state[l] = damping.state;
        lanes.delayed[l] = damping.delayed;
        lanes.low[l] = damping.low;
    }

    const auto tick = [&] (auto positiveFeedback) noexcept
    {
        constexpr bool p = decltype (positiveFeedback)::value;
#if KESTRELON_COMB_WIDE
        if (count == 3 && combWideRegisters)
        {
            tickEightLanes<p> (lanes, n);
            return;
        }
#endif
        // Four lanes at a time: bands 0 and 1, then band 2 twice (a lone band: its channels, then the same again).
        // The processors that have wide registers also extract and insert lanes in fewer steps.
        const auto tickFour = [] (Lanes& four, int samples) noexcept
        {
#if KESTRELON_COMB_WIDE
            if (combWideRegisters)
            {
                tickFourLanes<p> (four, samples);
                return;
            }
#endif
            tickLanes<p, CombQuad> (four, samples);
        };
        tickFour (lanes, n);
        if (count == 3)
        {
            Lanes rest = lanes;
            for (int l = 0; l < 4; ++l)
            {
                rest.storage[l] = lanes.storage[l + 4];
                rest.write[l] = lanes.write[l + 4];
                rest.mask[l] = lanes.mask[l + 4];
                rest.last[l] = lanes.last[l + 4];
                rest.input[l] = lanes.input[l + 4];
                rest.output[l] = lanes.output[l + 4];
                rest.state[l] = lanes.state[l + 4];
                rest.delayed[l] = lanes.delayed[l + 4];
                rest.low[l] = lanes.low[l + 4];
            }
            rest.active = 2;
            rest.delays = delays + 4;
            rest.feedbackGains = feedbackGains + 4;
            rest.outputGains = outputGains + 4;
            tickFour (rest, n);
            for (int l = 0; l < 4; ++l)
            {
                lanes.write[l + 4] = rest.write[l];
                lanes.state[l + 4] = rest.state[l];
                lanes.delayed[l + 4] = rest.delayed[l];
                lanes.low[l + 4] = rest.low[l];
            }
        }
    };
    if (positive)
        tick (std::true_type{});
    else
        tick (std::false_type{});

    for (int l = 0; l < 2 * count; ++l)
    {
        auto& comb = *bands[l / 2].comb;
        const int c = l % 2;
        (c == 0 ? comb.m_lineLeft : comb.m_lineRight).writePosition = lanes.write[l];
        (c == 0 ? comb.m_dampingLeft : comb.m_dampingRight) = { lanes.delayed[l], lanes.low[l], lanes.state[l] };
    }
}

void CombFilter::runPositiveFeedback (int n, float sampleRate) noexcept
{
    run<true, 1> (n, sampleRate);
}

void CombFilter::runNegativeFeedback (int n, float sampleRate) noexcept
{
    run<false, 1> (n, sampleRate);
}

void CombFilter::runStream (bool positive, int frames, int factor, float sampleRate) noexcept
{
    if (factor == 4)
        positive ? run<true, 4> (frames, sampleRate) : run<false, 4> (frames, sampleRate);
    else
        positive ? run<true, 2> (frames, sampleRate) : run<false, 2> (frames, sampleRate);
}

void CombFilter::reset() noexcept
{
    for (auto* line : { &m_lineLeft, &m_lineRight })
        if (line->size > 0)
            std::memset (line->storage.data(), 0, sizeof (float) * static_cast<std::size_t> (line->size));
    m_dampingLeft = {};
    m_dampingRight = {};
}

#pragma GCC diagnostic pop
