#include "dsp/CombFilter.h"

#include "dsp/CutoffRatios.h"
#include "dsp/LanePair.h"

#include <cstring>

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

template <bool Positive, int Factor>
void CombFilter::run (int frames, float sampleRate) noexcept
{
    auto& audio = *m_ports.audio;
    if (frames * Factor > maxBlockSize)
        return;
    audio.expand (frames * Factor);
    if (m_lineLeft.size < 4 || m_lineRight.size < 4)
        return;

    const float ratio = 100.0f / sampleRate;
    const float angle = ratio < 0.0f ? 0.0f : std::min (0.4999f, ratio) * 3.1415927f;
    m_dampingTan = std::max (0.0f, std::tan (angle));
    m_dampingCoefficient = m_dampingTan / (1.0f + m_dampingTan);

    // The tick reads up to delay + 1 samples back; keep that inside the line. The lines are sized for the host
    // rate, so on a faster stream the longest delays (the lowest cutoffs) stop at the line's end.
    const float longest = static_cast<float> (std::min (m_lineLeft.size, m_lineRight.size) - 2);
    const float streamRate = static_cast<float> (Factor) * sampleRate;

    // Both channels' frequencies from one pair of ratios (the library's exponential to within 1e-15).
    auto delaysOf =
        [streamRate, longest] (float leftValue, float rightValue, float& leftDelay, float& rightDelay) noexcept
    {
        const auto ratios = CutoffRatios::of (FilterLaws::clampUnit (leftValue), FilterLaws::clampUnit (rightValue))
                            * FilterLaws::baseFrequency;
        leftDelay = std::min (longest, std::max (1.0f, streamRate / static_cast<float> (ratios[0])));
        rightDelay = std::min (longest, std::max (1.0f, streamRate / static_cast<float> (ratios[1])));
    };
    float* left = audio.getChannel (0);
    float* right = audio.getChannel (1);

    Running running;
    CombDelayLine* lines[2] = { &m_lineLeft, &m_lineRight };
    for (int c = 0; c < 2; ++c)
    {
        running.storage[c] = lines[c]->storage.data();
        running.write[c] = lines[c]->writePosition;
        running.mask[c] = lines[c]->mask;
        running.last[c] = lines[c]->size - 1;
    }
    running.delay = { m_delayLeft, m_delayRight };
    running.state = { m_dampingLeft.state, m_dampingRight.state };
    running.delayed = { m_dampingLeft.delayed, m_dampingRight.delayed };
    running.low = { m_dampingLeft.low, m_dampingRight.low };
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
            delaysOf (leftValue, rightValue, leftDelay, rightDelay);
            running.delay = { leftDelay, rightDelay };
        },
        [&] (float r) noexcept
        {
            running.feedbackGain = std::sqrt (FilterLaws::clampUnit (r)) * 0.99f;
            running.outputGain = 0.75f / (running.feedbackGain * 0.75f + 1.0f);
        },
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
