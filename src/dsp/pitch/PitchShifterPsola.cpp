#include "dsp/pitch/PitchShifterPsola.h"

#include "state/ValueAdapter.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace PitchShifterPsolaDetail
{
constexpr int counterCap = 1 << 24;
constexpr float lowest = std::numeric_limits<float>::lowest();

float snapRatio (float ratio) noexcept
{
    return PitchShifterMath::snapRatio (ratio, 1.0e-4f);
}

/** A grain's read of the input history at a formant rate: band-limited sinc above 1, cubic below, the whole sample
    at 1. tableRate is a rate above 1 that the sinc reader's table is known to hold (else -1): the table is checked
    once per rate, since only a read outside the table can change what it holds. Inlined into the grain sum. */
#if defined(__GNUC__)
[[gnu::always_inline]]
#endif
inline RingBuffer::Stereo readGrain (
    PitchSincReader& reader, const RingBuffer& input, int k, float delay, float rate, float& tableRate) noexcept
{
    if (rate == tableRate && delay >= PitchSincReader::minimumTabulatedDelay)
        return reader.readFromTable (input, k, delay);
    if (rate > 1.0f)
    {
        const auto sample = reader.read (input, k, delay, rate);
        tableRate = reader.holdsTableForRate (input, rate) ? rate : -1.0f;
        return sample;
    }
    if (rate < 1.0f)
        return input.readCubic (k, delay);
    return input.readDirect (k, std::trunc (delay));
}
} // namespace PitchShifterPsolaDetail

PitchShifterPsola::PitchShifterPsola (const AudioNode* parent, const Inputs& inputs, double sampleRate)
    : AudioClient (parent, Ports{ inputs.band })
    , m_band (*inputs.band)
    , m_pitchRatios (*inputs.pitchRatios)
    , m_formantRatios (*inputs.formantRatios)
    , m_linkFormant (*inputs.linkFormant)
    , m_fillGaps (*inputs.fillGaps)
    , m_transients (*inputs.transients)
    , m_detector (std::make_unique<PitchDetector> (this, nullptr, 0.0))
    , m_analysis (*m_detector)
{
    sampleRateChanged (sampleRate >= 1000.0 ? sampleRate : 44100.0);
}

PitchShifterPsola::~PitchShifterPsola() = default;

int PitchShifterPsola::maxLatencyFor (double sampleRate) noexcept
{
    return (int) std::ceil (sampleRate * 0.05943990929705216) + 7;
}

void PitchShifterPsola::sampleRateChanged (double sampleRate)
{
    // A clock not yet prepared reports a rate of 1: the sizes of the last real rate stay.
    if (! (sampleRate >= 1000.0))
        return;
    m_rate = sampleRate;
    m_detector->sampleRateChanged (sampleRate);

    const auto r = (float) sampleRate;
    m_window = m_detector->getHostFrameLength();
    m_minimumPeriod = r / 5512.5f;
    m_defaultPeriod = (float) (m_window / 2);
    // A fresh period estimate at most every 10 ms (and never closer than four of the shortest periods): the 46 ms frame
    // barely moves in less, and high voices and unvoiced sound, whose marks come close together, would otherwise pay
    // for an analysis at nearly every mark.
    m_detectionInterval = std::max (1, std::max ((int) (m_minimumPeriod * 4.0f), (int) (r * 0.01f)));
    m_fallbackPeriod = r * 0.02f;
    m_onsetLead = (int) (r * 0.003f);

    const int size = PitchShifterMath::powerOfTwoAtLeast (8 * m_window);
    m_input = std::make_unique<RingBuffer> (size, 2);
    m_input->taps = 15;
    m_input->gain = RingBuffer::computeGain (15);
    m_pitchRing.resize (size);
    m_formantRing.resize (size);

    updateDelays (m_lookAhead);
    reset();
}

void PitchShifterPsola::HeldRatio::write (const MonoPort& ratios, int numSamples) noexcept
{
    if (numSamples <= 0)
        return;
    const float* source = ratios.getChannel (0);
    constexpr int cap = 1 << 30;
    if (! ratios.isVarying())
    {
        run = source[0] == value ? std::min (run, cap - numSamples) + numSamples : numSamples;
        value = source[0];
        return;
    }
    const float newest = source[numSamples - 1];
    int same = 1;
    while (same < numSamples && source[numSamples - 1 - same] == newest)
        ++same;
    run = same == numSamples && newest == value ? std::min (run, cap - numSamples) + numSamples : same;
    value = newest;
}

void PitchShifterPsola::updateDelays (int lookAhead) noexcept
{
    m_lookAhead = lookAhead;
    const int b = lookAhead;
    m_delay = std::max (b + (int) std::ceil (2.0f * m_defaultPeriod), b + m_window + m_onsetLead + 7);
    m_analysis.setReadOffset (std::max (0, m_delay - (int) (m_window * 2.0 / 3.0)));
}

bool PitchShifterPsola::setLookAhead (int samples) noexcept
{
    if (samples == m_lookAhead)
        return false;
    updateDelays (samples);
    return true;
}

void PitchShifterPsola::setTransientHandling (bool on) noexcept
{
    if (on == m_transientHandling)
        return;
    m_transientHandling = on;
    updateDelays (m_lookAhead);
}

void PitchShifterPsola::reset() noexcept
{
    m_spreadFill.reset();
    if (m_input != nullptr)
        m_input->clear();
    if (auto* history = m_detector->getHistory())
        history->clear();
    m_pitchRing.fill();
    m_formantRing.fill();
    m_pitchHeld.fill (1.0f);
    m_formantHeld.fill (1.0f);
    restartState();
}

void PitchShifterPsola::restartSpread() noexcept
{
    m_spreadFill.reset();
    for (auto* ring : { m_input.get(), m_detector->getHistory() })
        if (ring != nullptr)
        {
            m_spreadFill.add (ring->getLeft(), ring->getSize(), 0.0f);
            m_spreadFill.add (ring->getRight(), ring->getSize(), 0.0f);
            ring->restart();
        }
    m_spreadFill.add (m_pitchRing.data(), m_pitchRing.size(), 1.0f);
    m_spreadFill.add (m_formantRing.data(), m_formantRing.size(), 1.0f);
    m_pitchHeld.fill (1.0f);
    m_formantHeld.fill (1.0f);
    restartState();
}

void PitchShifterPsola::restartState() noexcept
{
    m_analysis.restartTracking();
    m_lastPeriodValid = false;
    m_lastPeriod = 0.0f;
    m_period = m_defaultPeriod;
    m_markHead = m_markCount = 0;
    m_grainHead = m_grainCount = 0;
    m_markPosition = (float) m_delay;
    m_toNextMark = 0.0f;
    m_sinceAnalysis = m_detectionInterval;
    m_pending.clear();
    m_grainClock = 0.0;
    m_silence = PitchShifterPsolaDetail::counterCap;
    m_signal = 0;
    m_neutral = false;
}

void PitchShifterPsola::pushMark (float position, float period, bool onset) noexcept
{
    m_markHead = (m_markHead - 1) & 15;
    m_markPositions[(size_t) m_markHead] = position;
    m_markMoved[(size_t) m_markHead] = m_markClock;
    m_markPeriods[(size_t) m_markHead] = period;
    m_markOnsets[(size_t) m_markHead] = onset;
    m_markCount = std::min (m_markCount + 1, 16);
}

void PitchShifterPsola::appendGrain (const Grain& g) noexcept
{
    if (m_grainCount == 128)
        dropOldestGrains (1);
    m_grains[(size_t) ((m_grainHead + m_grainCount) & 127)] = g;
    ++m_grainCount;
}

void PitchShifterPsola::appendOnsetGrain (float position, float period) noexcept
{
    Grain g;
    g.onset = true;
    g.p0 = g.p1 = g.p2 = position;
    g.period = period;
    g.onsetLength = std::max (1, m_onsetLead);
    g.floor = PitchShifterPsolaDetail::lowest;
    appendGrain (g);
}

void PitchShifterPsola::dropOldestGrains (int count) noexcept
{
    count = std::min (count, m_grainCount);
    m_grainHead = (m_grainHead + count) & 127;
    m_grainCount -= count;
}

void PitchShifterPsola::process (int numSamples) noexcept
{
    using namespace PitchShifterMath;
    using namespace PitchShifterPsolaDetail;
    const int n = std::clamp (numSamples, 0, maxBlockSize);
    if (n == 0 || m_input == nullptr)
        return;
    if (m_spreadFill.isPending())
    {
        m_spreadFill.step();
        m_band.setConstant (0.0f);
        return;
    }

    // Block preparation.
    if (m_transientHandling)
        m_pending.take (m_transients, m_lookAhead);
    else
        m_pending.clear();

    m_band.expand (n);
    m_input->write (m_band, n);
    m_pitchRing.write (m_pitchRatios, n);
    m_formantRing.write (m_formantRatios, n);
    m_pitchHeld.write (m_pitchRatios, n);
    m_formantHeld.write (m_formantRatios, n);
    {
        const float* left = m_band.getChannel (0);
        const float* right = m_band.getChannel (1);
        float* mono = m_detectorBlock.getChannel (0);
        for (int i = 0; i < n; ++i)
            mono[i] = left[i] + 0.001f * right[i];
        m_detectorBlock.setVarying (true);
        m_detector->getHistory()->write (m_detectorBlock, n);
    }

    const int R = m_delay;
    const int P = m_onsetLead;
    const int RP = R - P;
    if (m_markCount == 0)
    {
        m_period = m_defaultPeriod;
        m_markPosition = (float) R;
        pushMark ((float) R, m_defaultPeriod, false);
    }
    if (m_grainCount == 0)
        appendOnsetGrain (m_markPosition, m_period);

    const float fill = m_fillGaps.getValueNormalised();
    const bool linked = m_linkFormant.getValueIndex() != 0;
    const bool repeatEnabled = fill > 0.0f && ! linked;
    const float fillStrength = std::sqrt (std::max (0.0f, fill));

    // Ratios that have held one value over every delayed sample of this block are snapped once.
    const bool pitchHeld = m_pitchHeld.run >= n + R;
    const bool formantHeld = m_formantHeld.run >= n + R;
    const float heldL = snapRatio (m_pitchHeld.value);
    const float heldM = snapRatio (m_formantHeld.value);

    float* left = m_band.getChannel (0);
    float* right = m_band.getChannel (1);
    m_grainReadCount = 0;
    int runStart = 0;
    for (int i = 0; i < n; ++i)
    {
        const int k = n - i;
        if (m_grainReadCount > grainReadCapacity - 128)
        {
            sumGrainReads (runStart, i);
            runStart = i;
            m_grainReadCount = 0;
        }

        // 1. Ratios of the sample being played.
        const float L = pitchHeld ? heldL : snapRatio (m_pitchRing.back (k + R));
        const float M = linked ? L : formantHeld ? heldM : snapRatio (m_formantRing.back (k + R));

        // 2. Silence tracking.
        const float level = std::max (std::abs (left[i]), std::abs (right[i]));
        m_silence = level > 1.0e-6f ? 0 : std::min (m_silence + 1, counterCap);
        m_signal = m_silence < RP ? std::min (m_signal + 1, counterCap) : 0;

        // 3./4. Onset events.
        const bool fromOnset = ! m_pending.empty() && m_pending.oldest() == RP;
        const bool event = fromOnset || m_signal == RP;
        if (event)
        {
            m_analysis.restartTracking();
            m_lastPeriodValid = false;
            m_sinceAnalysis = m_detectionInterval;
            if (m_silence < RP)
            {
                const auto result = m_analysis.analyse (k, -((int) (m_window / 3) + P));
                if (result.valid)
                {
                    m_lastPeriod = result.period;
                    m_lastPeriodValid = true;
                    m_sinceAnalysis = 0;
                }
            }
            const float width = (float) P + (m_lastPeriodValid ? m_lastPeriod : m_fallbackPeriod);
            pushMark ((float) R, (float) P, false);
            pushMark ((float) RP, width, true);
            m_period = width;
            m_markPosition = (float) RP;
            if (! m_neutral)
                appendOnsetGrain ((float) RP, width);
            if (fromOnset)
                m_pending.popOldest();
            m_toNextMark = width;
            m_grainClock = 0.0;
        }
        else if (m_toNextMark < 1.0f)
        {
            // 5. The next analysis mark.
            const float K = m_toNextMark;
            if (m_silence >= RP)
                m_lastPeriodValid = false;
            else if (m_sinceAnalysis >= m_detectionInterval)
            {
                const auto result = m_analysis.analyse (k, 0);
                m_lastPeriodValid = result.valid;
                if (result.valid)
                    m_lastPeriod = result.period;
                m_sinceAnalysis = 0;
            }
            m_period = m_lastPeriodValid ? m_lastPeriod : m_defaultPeriod;
            m_markPosition = (float) R - K;
            pushMark (m_markPosition, m_period, false);
            m_toNextMark = K + (m_lastPeriodValid ? m_lastPeriod : (float) (m_rate / 440.0));
        }

        // 6.
        m_pending.age();
        m_toNextMark -= 1.0f;

        bool summed = true;

        // 7. Neutral pass-through.
        if (L == 1.0f && M == 1.0f)
        {
            if (event)
                m_neutral = true;
            if (m_neutral && m_grainCount > 0)
            {
                auto& newest = grain (m_grainCount - 1);
                if (newest.onset && newest.age >= newest.onsetLength)
                {
                    dropOldestGrains (m_grainCount - 1);
                    const auto out = m_input->readDirect (k, (double) R);
                    left[i] = out.left;
                    right[i] = out.right;
                    summed = false;
                }
            }
        }
        else
            m_neutral = false;

        if (summed)
        {
            // 8. The limit older grains must not read across.
            float limit = -m_defaultPeriod;
            if (! m_pending.empty() && (L > 1.0f || L < M))
                limit = (float) (P + m_pending.oldest());

            // 9. Grain start.
            const float newestPeriod = m_grainCount > 0 ? grain (m_grainCount - 1).period : m_period;
            m_grainClock += (double) (L / newestPeriod);
            if (m_grainClock >= 1.0)
            {
                float sourcePosition = m_markPosition;
                float sourceWidth = m_period;
                if (m_transientHandling)
                {
                    for (int index = 0; index < m_markCount; ++index)
                    {
                        const auto mk = mark (index);
                        const float S = mk.position;
                        const float U = mk.period;
                        if (mk.onset && S > (float) R)
                        {
                            const float position = S - U / 2.0f;
                            const float width = std::min (U, (position - limit) / 2.0f);
                            if (width >= m_minimumPeriod)
                            {
                                sourcePosition = position;
                                sourceWidth = width;
                                break;
                            }
                        }
                        sourcePosition = S;
                        sourceWidth = U;
                        if (limit < S - std::max (2.0f, M) * U)
                            break;
                    }
                }
                Grain g;
                g.p0 = g.p1 = g.p2 = sourcePosition;
                g.period = sourceWidth;
                g.readOffset = M * (float) ((m_grainClock - 1.0) / (double) (L / newestPeriod));
                g.phase = g.readOffset / (2.0f * sourceWidth);
                g.floor = lowest;
                appendGrain (g);
                m_grainClock -= 1.0;
            }
            while (m_grainCount > 1 && grain (0).finished)
                dropOldestGrains (1);

            // 10. Grain sum, newest first.
            if (m_grainCount > 0)
            {
                const float newestT = grain (m_grainCount - 1).period;
                const float boundL = m_formantBound && L > M ? M : L;
                const float phaseStep = (M + (boundL - M) * fillStrength) / (2.0f * newestT);
                const float repeatShift = std::min (1.0f, L / M);
                float budget = 1.0f;
                const float openFloor = -m_defaultPeriod;
                for (int index = m_grainCount - 1; index >= 0; --index)
                {
                    // The grain's moving fields are kept in locals: the record written below would otherwise make
                    // every one of them a reload.
                    auto& g = grain (index);
                    const bool onset = g.onset;
                    const float T = g.period;
                    const int age = g.age;
                    float p1 = g.p1;
                    float p2 = g.p2;
                    float readOffset = g.readOffset;
                    float phase = g.phase;
                    const float floor = std::max (g.floor, g.p0 > limit ? limit : openFloor);

                    // An onset grain plays its lead-in unshifted and holds its window until it has aged n samples.
                    float lead = 0.0f;
                    bool young = false;
                    float h;
                    if (onset)
                    {
                        lead = (float) std::min (age - g.onsetLength, 0) * M;
                        young = age < g.onsetLength;
                        h = std::max (phase, std::min (0.5f, (float) age / (float) g.onsetLength * 0.5f));
                    }
                    else
                        h = std::max (phase, 0.0f);

                    auto& job = m_grainReads[(size_t) m_grainReadCount++];
                    job.offset = k;
                    job.delay = std::max (1.0f, p1 - (readOffset + lead));
                    job.rate = M;
                    // Fully open once a quarter period from the floor: the division only where the fade is partial.
                    const float fadeRoom = std::max (0.0f, p1 - floor) - readOffset;
                    const float fadeLength = T / 4.0f;
                    job.fade = fadeRoom >= fadeLength && fadeLength > 0.0f ? 1.0f : smoothstep (fadeRoom / fadeLength);
                    job.repeat = repeatEnabled && readOffset >= T;
                    if (job.repeat)
                    {
                        if (g.repeats == 0)
                        {
                            g.g2 = g.g1;
                            p2 = p1 - T * repeatShift;
                            g.repeats = 1;
                        }
                        job.secondDelay = std::max (1.0f, p2 - (lead + readOffset - T));
                        job.secondFade = smoothstep ((std::max (0.0f, p2 - floor + T) - readOffset) / (T / 4.0f));
                        job.blend = smootherstep ((readOffset - T) / T);
                        job.g1 = g.g1;
                        job.g2 = g.g2;
                    }

                    const float v = std::clamp (1.0f - std::abs (2.0f * h - 1.0f), 0.0f, 1.0f);
                    const float weight = std::min (smootherstep (v), budget);
                    job.weight = weight;

                    p1 += 1.0f;
                    p2 += 1.0f;
                    if (! young)
                        readOffset += M;
                    if (repeatEnabled && readOffset >= 2.0f * T)
                    {
                        readOffset -= T;
                        g.g1 = g.g2;
                        if ((g.repeats & 1) != 0)
                            g.g2 = -g.g2;
                        p2 = p1 - T * repeatShift;
                        ++g.repeats;
                    }
                    if (! young)
                        phase += phaseStep;

                    g.p1 = p1;
                    g.p2 = p2;
                    g.readOffset = readOffset;
                    g.phase = phase;
                    g.finished = phase >= 1.0f;
                    g.age = age + 1;
                    g.floor = floor + 1.0f;
                    g.p0 += 1.0f;

                    const bool nextIsOnset = index > 0 && grain (index - 1).onset;
                    if (onset || nextIsOnset)
                    {
                        budget -= weight;
                        if (budget < 1.0e-4f)
                        {
                            // Everything older is covered.
                            const int older = index;
                            m_grainHead = (m_grainHead + older) & 127;
                            m_grainCount -= older;
                            break;
                        }
                    }
                }
            }
        }

        // 11. Output (the grain sum once the run's reads are done); every mark moves one sample further back.
        m_grainReadEnd[(size_t) i] = summed ? m_grainReadCount : -1;
        ++m_markClock;
        m_markPosition += 1.0f;
        m_sinceAnalysis = std::min (m_sinceAnalysis + 1, m_detectionInterval);
    }
    sumGrainReads (runStart, n);
}

void PitchShifterPsola::makeGrainReads() noexcept
{
    using PitchShifterPsolaDetail::readGrain;
    const RingBuffer& input = *m_input;
    // A rate above 1 that the sinc reader's table holds, or -1.
    float tableRate = -1.0f;
    const auto fromTable = [&tableRate] (const GrainRead& job, float delay) noexcept
    { return job.rate == tableRate && delay >= PitchSincReader::minimumTabulatedDelay; };

    // Reads from the table are located a batch at a time before they are made, so that the products of one overlap
    // the position arithmetic of the next. Only a read outside the table can change the table, so the located reads
    // are made before any such read.
    constexpr int batch = 32;
    PitchSincReader::TablePosition positions[batch];
    RingBuffer::Stereo* targets[batch];
    int index = 0;
    while (index < m_grainReadCount)
    {
        int located = 0;
        while (index < m_grainReadCount && located <= batch - 2)
        {
            const auto& job = m_grainReads[(size_t) index];
            if (! fromTable (job, job.delay) || (job.repeat && ! fromTable (job, job.secondDelay)))
                break;
            positions[located] = m_reader.locateFromTable (input, job.offset, job.delay);
            targets[located++] = &m_firstReads[(size_t) index];
            if (job.repeat)
            {
                positions[located] = m_reader.locateFromTable (input, job.offset, job.secondDelay);
                targets[located++] = &m_secondReads[(size_t) index];
            }
            ++index;
        }
        for (int q = 0; q < located; ++q)
            *targets[q] = m_reader.readLocated<true> (input, positions[q]);
        if (located > batch - 2 || index == m_grainReadCount)
            continue;

        // A read outside the table (or at a new rate), made in its place.
        const auto& job = m_grainReads[(size_t) index];
        m_firstReads[(size_t) index] = readGrain (m_reader, input, job.offset, job.delay, job.rate, tableRate);
        if (job.repeat)
            m_secondReads[(size_t) index] =
                readGrain (m_reader, input, job.offset, job.secondDelay, job.rate, tableRate);
        ++index;
    }
}

void PitchShifterPsola::sumGrainReads (int first, int end) noexcept
{
    makeGrainReads();
    float* left = m_band.getChannel (0);
    float* right = m_band.getChannel (1);
    int index = 0;
    for (int i = first; i < end; ++i)
    {
        const int stop = m_grainReadEnd[(size_t) i];
        if (stop < 0)
            continue;
        RingBuffer::Stereo out;
        for (; index < stop; ++index)
        {
            const auto& job = m_grainReads[(size_t) index];
            const auto& sample = m_firstReads[(size_t) index];
            RingBuffer::Stereo s{ job.fade * sample.left, job.fade * sample.right };
            if (job.repeat)
            {
                // The fill-gaps repeat: the second read blended in over the grain's second period.
                const auto& second = m_secondReads[(size_t) index];
                s.left = job.g1 * s.left;
                s.right = job.g1 * s.right;
                s.left += job.blend * (job.g2 * job.secondFade * second.left - s.left);
                s.right += job.blend * (job.g2 * job.secondFade * second.right - s.right);
            }
            out.left += job.weight * s.left;
            out.right += job.weight * s.right;
        }
        left[i] = out.left;
        right[i] = out.right;
    }
}
