#include "modules/time/TimeFlexerModulation.h"

#include "dsp/RingBuffer.h"
#include "dsp/TransportInputs.h"
#include "dsp/WaveData.h"
#include "dsp/WaveOsc.h"
#include "engine/AudioMath.h"
#include "engine/RecentInput.h"
#include "model/FlexerLfoState.h"
#include "model/TimeFlexerState.h"

#include <algorithm>
#include <cmath>

namespace TimeFlexerModulationDetail
{
constexpr int waveUnits = 8192;
constexpr float silenceLimit = 1.0e-12f;

bool isSilent (const StereoPort& block, int n) noexcept
{
    for (int c = 0; c < 2; ++c)
    {
        const float* samples = block.getChannel (c);
        for (int i = 0; i < n; ++i)
            if (std::abs (samples[i]) > silenceLimit)
                return false;
    }
    return true;
}
} // namespace TimeFlexerModulationDetail

TimeFlexerModulation::TimeFlexerModulation (const AudioNode* parent,
                                            const Ports& ports,
                                            TimeFlexerBandState& state,
                                            const Lfo& lfo,
                                            const AudioMath& audioMath,
                                            const TransportInputs& transport)
    : AudioClient (parent, AudioClient::Ports{ ports.band })
    , m_bandPorts (ports)
    , m_state (state)
    , m_lfo (lfo)
    , m_audioMath (audioMath)
    , m_transport (transport)
{
    m_hold.setConstant (0.0f);
    Delay::Ports delayPorts;
    delayPorts.time = ports.delayTimes;
    m_delay = std::make_unique<Delay> (this, AudioClient::Ports{ ports.band }, delayPorts, transport);
    m_delay->getReader().sincWeights = ports.sincWeights;

    // The ring follows the band's transfer state: the listener takes over whatever the product context hands over
    // (or its removal); the previous ring is released by whichever side drops it last.
    auto& container = state.ringBufferContainer;
    m_listeners.push_back (
        container.createFunctionListener ([this, &container] { m_delay->setRing (container.getValue()); }));
    m_delay->setRing (container.getValue());
}

TimeFlexerModulation::~TimeFlexerModulation()
{
    m_listeners.clear();
    m_delay.reset();
}

float TimeFlexerModulation::halfSpanSeconds (int maxOffset, double tempo, double lfoRate) noexcept
{
    const double beats = std::max (1.0, tempo);
    const auto bar = (float) (120.0 / beats);
    float t = 0.0f;
    switch (maxOffset)
    {
        case 0:
            // A rate of zero or below (or not a number) has no cycle: no offset rather than an endless one.
            if (lfoRate > 0.0 && std::isfinite (lfoRate))
                t = 1.0f / (2.0f * (float) lfoRate);
            break;
        case 1:
            t = bar;
            break;
        case 2:
            t = 2.0f * bar;
            break;
        case 3:
            t = 4.0f * bar;
            break;
        case 4:
            t = 8.0f * bar;
            break;
        case 5:
            t = 0.0025f;
            break;
        case 6:
            t = 0.01f;
            break;
        case 7:
            t = 0.02f;
            break;
        default:
            break;
    }
    return std::isfinite (t) ? t : 0.0f;
}

int TimeFlexerModulation::crossFadeLength (double sampleRate) noexcept
{
    return (int) (0.004f * (float) sampleRate);
}

float TimeFlexerModulation::currentHalfSpan() const noexcept
{
    const double rate = m_lfo.osc != nullptr ? m_lfo.osc->getFrequency() : 0.0;
    return halfSpanSeconds (m_state.delayTimeMax.getValueIndex(), m_audioMath.getTempo(), rate);
}

bool TimeFlexerModulation::playsOneShot() const noexcept
{
    return m_lfo.state != nullptr && m_lfo.state->triggerMode.getValue() == LfoTriggerMode::OneShot
           && m_lfo.state->timingMode.getValue() != LfoTimingMode::Note;
}

void TimeFlexerModulation::reset() noexcept
{
    m_active = false;
    m_hold.setConstant (0.0f);
    std::fill_n (m_hold.getChannel (0), maxBlockSize, 0.0f);
    std::fill_n (m_hold.getChannel (1), maxBlockSize, 0.0f);
}

bool TimeFlexerModulation::hasTail() const noexcept
{
    if (! m_audioMath.isPlaying())
        return false;
    const auto* ring = m_delay->getRing();
    if (ring == nullptr)
        return false;
    const double reach = 2.0 * std::ceil ((double) currentHalfSpan() * m_transport.sampleRate);
    const auto held = (double) std::min ((std::uint32_t) ring->getSize(), ring->silentCount);
    return held < reach;
}

bool TimeFlexerModulation::continueFilledHistory (RingBuffer& ring) noexcept
{
    const auto* recent = m_bandPorts.recentInput;
    if (recent == nullptr || ring.filledFrom < 0 || ring.filledUpTo < ring.filledFrom)
        return false;
    // A stretch begun since the fill (a play from a stop, a reset) is a new start: the track starts with it.
    if (recent->getStart() > ring.filledFrom)
        return false;
    const int offset = m_bandPorts.rangeStart != nullptr ? *m_bandPorts.rangeStart : 0;
    return recent->append (ring, ring.filledUpTo, recent->getChunkStart() + offset);
}

void TimeFlexerModulation::process (int numSamples) noexcept
{
    using namespace TimeFlexerModulationDetail;
    const int n = std::clamp (numSamples, 0, maxBlockSize);
    auto* ring = m_delay->getRing();
    if (n == 0 || ring == nullptr || m_bandPorts.band == nullptr || m_bandPorts.delayTimes == nullptr)
        return;

    if (! m_audioMath.isPlaying())
    {
        m_active = false;
        return;
    }

    bool joined = false;
    if (! m_active)
    {
        // Playback from a stop starts with an empty history. The ring is restarted, not zeroed: zeroing 16 MiB here
        // would stall the audio thread, and the frames from before read as silence all the same. A ring filled for a
        // join mid-play goes on from its fill.
        joined = continueFilledHistory (*ring);
        if (! joined)
            ring->restart();
        ring->filledFrom = ring->filledUpTo = -1;
        m_delay->getReader().lastLeftDelay = 0.0;
        m_delay->getReader().lastRightDelay = 0.0;
        m_active = true;
    }

    auto& band = *m_bandPorts.band;
    if (m_bandPorts.pluginInput != nullptr && ! m_bandPorts.pluginInput->isVarying() && band.isVarying()
        && isSilent (band, n))
        band.setConstant (0.0f);

    const float t = currentHalfSpan();
    const float span = t + t;
    auto& times = *m_bandPorts.delayTimes;
    const auto& lane = *m_bandPorts.lane;
    if (span != 0.0f && lane.isVarying())
    {
        for (int j = 0; j < n; ++j)
            times[j] = span + (-span) * lane[j];
        times.setVarying (true);
    }
    else
    {
        times.setConstant (span != 0.0f ? span + (-span) * lane[0] : 0.0f);
    }
    // A joining band reads its history from where its lane stands, at the normal speed.
    if (joined)
        m_delay->getReader().lastLeftDelay = m_delay->getReader().lastRightDelay =
            std::max (0.0, (double) times[0] * m_transport.sampleRate);

    m_delay->writeInput (n);
    m_delay->process (n);

    m_numSegments = 0;
    if (m_state.stepMode.getValueIndex() != 0)
        return;
    // The reads of the wave as it stands and the cross-fades' reads each go on from where their own last sample left
    // the reader, whichever chunk that was in, so that a fade across a chunk's end sounds as one within a chunk.
    auto& reader = m_delay->getReader();
    const std::pair<double, double> read{ reader.lastLeftDelay, reader.lastRightDelay };
    crossFadeSteps (n, t);
    reader.lastLeftDelay = read.first;
    reader.lastRightDelay = read.second;
}

void TimeFlexerModulation::findSegments (int n) noexcept
{
    using namespace TimeFlexerModulationDetail;
    m_numSegments = 0;
    if (m_lfo.osc == nullptr || m_lfo.wave == nullptr)
        return;

    const auto& osc = *m_lfo.osc;
    const auto& wave = *m_lfo.wave;
    const bool oneShot = playsOneShot();
    const std::vector<int>* steps = wave.jumpPositions.get();
    const bool noSteps = steps == nullptr || steps->empty();

    if (! oneShot && (! wave.rendered || wave.samples == nullptr || noSteps))
        return;
    if (oneShot && osc.wasFinishedAtBlockStart() && osc.isFinished())
        return;

    const double f = osc.getFrequency();
    const double rate = m_transport.sampleRate;
    if (! (f > 0.0) || ! std::isfinite (f) || ! (rate > 0.0))
        return;

    const double phase = osc.getBlockPhase();
    const int endUnit = oneShot ? (int) std::ceil (osc.getEndPhase() * waveUnits) % waveUnits : 0;
    const int fadeLength = crossFadeLength (rate);
    const float* table = wave.rendered && wave.samples != nullptr ? wave.samples->data : nullptr;

    // The first step after `after` within the cycle starting at `cycle`, among the steps up to `limit`; -1: none.
    const auto firstStepAfter = [steps, noSteps] (std::int64_t cycle, std::int64_t after, int limit) -> std::int64_t
    {
        if (noSteps)
            return -1;
        for (int s : *steps)
        {
            if (s > limit)
                break;
            if (cycle + s > after)
                return cycle + s;
        }
        return -1;
    };

    // A looping wave's steps are looked for from a fade's length before the chunk: a fade that began in an earlier
    // chunk ends in this one as it would have in one chunk.
    const double back = oneShot ? 0.0 : (double) (fadeLength + 2) * f / rate;
    auto position = (std::int64_t) std::floor (waveUnits * (phase - back));
    while (m_numSegments < maxSegments)
    {
        const std::int64_t cycle = waveUnits * (std::int64_t) std::floor ((double) position / waveUnits);
        std::int64_t event = -1;
        if (! oneShot)
        {
            event = firstStepAfter (cycle, position, waveUnits);
            if (event < 0)
                event = firstStepAfter (cycle + waveUnits, position, waveUnits);
        }
        else
        {
            for (std::int64_t c = cycle; c <= cycle + waveUnits && event < 0; c += waveUnits)
            {
                if (c + endUnit > position)
                {
                    event = firstStepAfter (c, position, endUnit);
                    if (event < 0)
                        event = c + endUnit;
                }
                else
                {
                    event = firstStepAfter (c, position, waveUnits);
                }
            }
        }
        if (event < 0)
            return;

        const double q = ((double) event / waveUnits - phase) * rate / f;
        if (! std::isfinite (q) || q > (double) (maxBlockSize + fadeLength + 2))
            return;
        const int end = (int) std::ceil (q) + 1;
        const int start = end - fadeLength;
        if (start >= n)
            return;
        if (end <= 0)
        {
            // Its fade ended before this chunk.
            position = event;
            continue;
        }

        const int unit = (int) (((event % waveUnits) + waveUnits) % waveUnits);
        const bool isEnd = oneShot && unit == endUnit;
        float u = 1.0f;
        float v = 1.0f;
        if (! isEnd)
        {
            u = table != nullptr ? table[unit] : wave.constantValue;
            v = table != nullptr ? table[(unit + 1) % waveUnits] : wave.constantValue;
        }
        const auto slope = (float) ((double) (v - u) * f * waveUnits / rate);
        const auto value = u + slope * (float) (2.0 - (q - std::floor (q)));
        m_segments[(std::size_t) m_numSegments++] = Segment{ start, end, value, slope };
        if (isEnd)
            return;
        position = event;
    }
}

void TimeFlexerModulation::crossFadeSteps (int n, float t) noexcept
{
    findSegments (n);
    if (m_numSegments == 0)
        return;

    auto& times = *m_bandPorts.delayTimes;
    if (! times.isVarying())
        times.expand (n);

    auto& band = *m_bandPorts.band;
    for (int k = 0; k < m_numSegments; ++k)
    {
        const auto& segment = m_segments[(std::size_t) k];
        const int s0 = std::max (segment.start, 0);
        const int e0 = std::min (segment.end, n);
        // The delay of the wave after the step, continued backwards over the cross-fade (t (1 - w) for a wave value
        // w in -1..1).
        const float base = (1.0f - (segment.value - (float) (segment.end - s0) * segment.slope)) * t;
        const float step = -segment.slope * t;
        for (int j = s0; j < e0; ++j)
            times[j] = std::max (0.0f, base + (float) (j - s0) * step);

        for (int c = 0; c < 2; ++c)
            std::copy_n (band.getChannel (c), n, m_hold.getChannel (c));
        m_hold.setVarying (true);

        // Only the samples whose read changed are read again: the cross-fade's, and the one after it, whose read
        // rate follows the changed delay before it; the others read as before. A fade that began in an earlier chunk
        // reads on from its own last read there.
        auto& reader = m_delay->getReader();
        if (s0 == 0 && segment.start < 0)
        {
            reader.lastLeftDelay = m_fadeRead.first;
            reader.lastRightDelay = m_fadeRead.second;
        }
        m_delay->processRange (n, s0, std::min (e0 + 1, n));
        if (segment.end >= n)
            m_fadeRead = { reader.lastLeftDelay, reader.lastRightDelay };

        if (e0 >= 1)
        {
            const auto width = (float) (segment.end - segment.start);
            for (int c = 0; c < 2; ++c)
            {
                float* out = band.getChannel (c);
                const float* held = m_hold.getChannel (c);
                for (int l = 0; l < e0; ++l)
                {
                    const float x = width > 0.0f ? std::clamp ((float) (l - segment.start) / width, 0.0f, 1.0f)
                                                 : (l >= segment.start ? 1.0f : 0.0f);
                    const float g = x * x * (3.0f - 2.0f * x);
                    out[l] = held[l] + (out[l] - held[l]) * g;
                }
            }
        }
    }
}
