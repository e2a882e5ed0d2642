#include "dsp/pitch/PitchShifterPsola.h"

#include "core/CpuFeatures.h"
#include "state/ValueAdapter.h"

#include <algorithm>
#include <cmath>
#include <limits>

#if defined(__SSE2__) || defined(_M_X64)
    #include <emmintrin.h>
#endif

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
inline RingBuffer::Stereo
readGrain (PitchSincReader& reader, const RingBuffer& input, int k, float delay, float rate, float& tableRate) noexcept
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
    setReadsInEightLanes (true);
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

int PitchShifterPsola::getLatencyFor (int lookAhead) const noexcept
{
    const int b = lookAhead;
    return std::max (b + (int) std::ceil (2.0f * m_defaultPeriod), b + m_window + m_onsetLead + 7);
}

void PitchShifterPsola::updateDelays (int lookAhead) noexcept
{
    m_lookAhead = lookAhead;
    m_delay = getLatencyFor (lookAhead);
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
    m_historiesSilent = true;
    restartState();
}

void PitchShifterPsola::restartSpread() noexcept
{
    // Histories that nothing was written into since they were zeroed are left as they are: the engine plays at once.
    m_spreadFill.reset();
    for (auto* ring : { m_input.get(), m_detector->getHistory() })
        if (ring != nullptr)
        {
            if (! m_historiesSilent)
            {
                m_spreadFill.add (ring->getLeft(), ring->getSize(), 0.0f);
                m_spreadFill.add (ring->getRight(), ring->getSize(), 0.0f);
            }
            ring->restart();
        }
    if (! m_historiesSilent)
    {
        m_spreadFill.add (m_pitchRing.data(), m_pitchRing.size(), 1.0f);
        m_spreadFill.add (m_formantRing.data(), m_formantRing.size(), 1.0f);
    }
    m_pitchHeld.fill (1.0f);
    m_formantHeld.fill (1.0f);
    restartState();
}

void PitchShifterPsola::finishRestart() noexcept
{
    if (! m_spreadFill.isPending())
        return;
    m_spreadFill.finish();
    m_historiesSilent = true;
}

void PitchShifterPsola::restartState() noexcept
{
    m_analysis.restartTracking();
    m_lastPeriodValid = false;
    m_lastPeriod = 0.0f;
    m_period = m_defaultPeriod;
    m_markHead = m_markCount = 0;
    m_grainFirst = grainLead;
    m_grainCount = 0;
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
    if (m_grainCount == maxGrains)
        dropOldestGrains (1);
    auto& f = m_grains;
    if (m_grainFirst + m_grainCount == grainSlots)
    {
        // Back to the start: at most 127 grains move, once every 129 or more appended grains.
        const auto move = [this] (auto& field)
        { std::copy_n (field.begin() + m_grainFirst, m_grainCount, field.begin() + grainLead); };
        move (f.p0);
        move (f.p1);
        move (f.p2);
        move (f.period);
        move (f.readOffset);
        move (f.phase);
        move (f.floor);
        move (f.g1);
        move (f.g2);
        move (f.onset);
        move (f.onsetLength);
        move (f.age);
        move (f.repeats);
        move (f.finished);
        m_grainFirst = grainLead;
    }
    const auto slot = grainSlot (m_grainCount);
    f.p0[slot] = g.p0;
    f.p1[slot] = g.p1;
    f.p2[slot] = g.p2;
    f.period[slot] = g.period;
    f.readOffset[slot] = g.readOffset;
    f.phase[slot] = g.phase;
    f.floor[slot] = g.floor;
    f.g1[slot] = g.g1;
    f.g2[slot] = g.g2;
    f.onset[slot] = g.onset ? -1 : 0;
    f.onsetLength[slot] = g.onsetLength;
    f.age[slot] = g.age;
    f.repeats[slot] = g.repeats;
    f.finished[slot] = g.finished ? -1 : 0;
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
    m_grainFirst += count;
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
        m_historiesSilent = m_spreadFill.step();
        m_band.setConstant (0.0f);
        return;
    }

    // Block preparation.
    if (m_transientHandling)
        m_pending.take (m_transients, m_lookAhead);
    else
        m_pending.clear();

    m_band.expand (n);
    m_historiesSilent = false;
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
    // An onset reported too late to reach its mark at RP is dropped (a waking detection reports late).
    while (! m_pending.empty() && m_pending.oldest() > RP)
        m_pending.popOldest();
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
                const auto newest = grainSlot (m_grainCount - 1);
                if (m_grains.onset[newest] != 0 && m_grains.age[newest] >= m_grains.onsetLength[newest])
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
            const float newestPeriod = m_grainCount > 0 ? m_grains.period[grainSlot (m_grainCount - 1)] : m_period;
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
            while (m_grainCount > 1 && m_grains.finished[grainSlot (0)] != 0)
                dropOldestGrains (1);

            // 10. Grain sum, newest first.
            if (m_grainCount > 0)
            {
                const float newestT = m_grains.period[grainSlot (m_grainCount - 1)];
                const float boundL = m_formantBound && L > M ? M : L;
                GrainStep step;
                step.k = k;
                step.M = M;
                step.limit = limit;
                step.openFloor = -m_defaultPeriod;
                step.phaseStep = (M + (boundL - M) * fillStrength) / (2.0f * newestT);
                // Only the repeat shifts by it.
                step.repeatShift = repeatEnabled ? std::min (1.0f, L / M) : 1.0f;
                step.repeatEnabled = repeatEnabled;
                bool fourAtATime = false;
#if defined(__SSE2__) || defined(_M_X64)
                fourAtATime = m_grainVectors && ! repeatEnabled && m_grainCount >= fewestGrainsForVectors;
                if (fourAtATime)
                    sumGrainsFourAtATime (step);
#endif
                if (! fourAtATime)
                {
                    if (repeatEnabled)
                        sumGrains<true> (step);
                    else
                        sumGrains<false> (step);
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

template <bool repeatEnabled>
#if defined(__GNUC__)
[[gnu::always_inline]]
#endif
inline void
PitchShifterPsola::sumGrains (const GrainStep& step) noexcept
{
    using namespace PitchShifterMath;
    auto& f = m_grains;
    auto& reads = m_grainReads;
    const float M = step.M;
    const float limit = step.limit;
    float budget = 1.0f;
    // The read count is kept in a local: the stores through `reads` would otherwise make it a reload per grain.
    int readCount = m_grainReadCount;
    for (int index = m_grainCount - 1; index >= 0; --index)
    {
        // The grain's moving fields are kept in locals: the fields written below would otherwise make every one
        // of them a reload.
        const auto slot = grainSlot (index);
        const bool onset = f.onset[slot] != 0;
        const float T = f.period[slot];
        const int age = f.age[slot];
        const int onsetLength = f.onsetLength[slot];
        float p1 = f.p1[slot];
        float p2 = f.p2[slot];
        float readOffset = f.readOffset[slot];
        float phase = f.phase[slot];
        const float floor = std::max (f.floor[slot], f.p0[slot] > limit ? limit : step.openFloor);

        // An onset grain plays its lead-in unshifted and holds its window until it has aged n samples.
        float lead = 0.0f;
        bool young = false;
        float h;
        if (onset)
        {
            lead = (float) std::min (age - onsetLength, 0) * M;
            young = age < onsetLength;
            h = std::max (phase, std::min (0.5f, (float) age / (float) onsetLength * 0.5f));
        }
        else
            h = std::max (phase, 0.0f);

        const auto job = (size_t) readCount++;
        reads.offset[job] = step.k;
        reads.delay[job] = std::max (1.0f, p1 - (readOffset + lead));
        reads.rate[job] = M;
        // Fully open once a quarter period from the floor: the division only where the fade is partial.
        const float fadeRoom = std::max (0.0f, p1 - floor) - readOffset;
        const float fadeLength = T / 4.0f;
        reads.fade[job] = fadeRoom >= fadeLength && fadeLength > 0.0f ? 1.0f : smoothstep (fadeRoom / fadeLength);
        const bool repeat = repeatEnabled && readOffset >= T;
        reads.repeat[job] = repeat ? 1 : 0;
        if (repeat)
        {
            if (f.repeats[slot] == 0)
            {
                f.g2[slot] = f.g1[slot];
                p2 = p1 - T * step.repeatShift;
                f.repeats[slot] = 1;
            }
            reads.secondDelay[job] = std::max (1.0f, p2 - (lead + readOffset - T));
            reads.secondFade[job] = smoothstep ((std::max (0.0f, p2 - floor + T) - readOffset) / (T / 4.0f));
            reads.blend[job] = smootherstep ((readOffset - T) / T);
            reads.g1[job] = f.g1[slot];
            reads.g2[job] = f.g2[slot];
        }

        const float v = std::clamp (1.0f - std::abs (2.0f * h - 1.0f), 0.0f, 1.0f);
        const float weight = std::min (smootherstep (v), budget);
        reads.weight[job] = weight;

        p1 += 1.0f;
        p2 += 1.0f;
        if (! young)
            readOffset += M;
        if (repeatEnabled && readOffset >= 2.0f * T)
        {
            readOffset -= T;
            f.g1[slot] = f.g2[slot];
            if ((f.repeats[slot] & 1) != 0)
                f.g2[slot] = -f.g2[slot];
            p2 = p1 - T * step.repeatShift;
            ++f.repeats[slot];
        }
        if (! young)
            phase += step.phaseStep;

        f.p1[slot] = p1;
        f.p2[slot] = p2;
        f.readOffset[slot] = readOffset;
        f.phase[slot] = phase;
        f.finished[slot] = phase >= 1.0f ? -1 : 0;
        f.age[slot] = age + 1;
        f.floor[slot] = floor + 1.0f;
        f.p0[slot] += 1.0f;

        const bool nextIsOnset = index > 0 && f.onset[slot - 1] != 0;
        if (onset || nextIsOnset)
        {
            budget -= weight;
            if (budget < 1.0e-4f)
            {
                // Everything older is covered.
                dropOldestGrains (index);
                break;
            }
        }
    }
    m_grainReadCount = readCount;
}

void PitchShifterPsola::applyOnsetBudget (int firstRead) noexcept
{
    // The reads of the sample hold min (w, 1) for each grain's window weight w, newest first; while the budget is
    // 1 that is the weight itself, and min (min (w, 1), b) = min (w, b) for the budgets b below 1.
    auto& weights = m_grainReads.weight;
    const auto& onsets = m_grains.onset;
    float budget = 1.0f;
    for (int index = m_grainCount - 1, job = firstRead; index >= 0; --index, ++job)
    {
        const auto slot = grainSlot (index);
        const float weight = std::min (weights[(size_t) job], budget);
        weights[(size_t) job] = weight;
        const bool nextIsOnset = index > 0 && onsets[slot - 1] != 0;
        if (onsets[slot] != 0 || nextIsOnset)
        {
            budget -= weight;
            if (budget < 1.0e-4f)
            {
                // Everything older is covered: its reads go, and so does it.
                m_grainReadCount = job + 1;
                dropOldestGrains (index);
                return;
            }
        }
    }
}

#if defined(__SSE2__) || defined(_M_X64)
void PitchShifterPsola::sumGrainsFourAtATime (const GrainStep& step) noexcept
{
    // The arithmetic of `sumGrains` without the repeat, lane by lane, in the same order, so that both give the same
    // bits: std::min (a, b) is _mm_min_ps (b, a) and std::max (a, b) is _mm_max_ps (b, a) (the second operand on
    // ties and NaNs, as the standard functions give the first). Four neighbouring slots, newest lane last; the reads
    // go in newest first, lanes in reverse. Lanes below the oldest grain work on spare slots and give no read.
    auto& f = m_grains;
    auto& reads = m_grainReads;
    const __m128 zero = _mm_setzero_ps(), one = _mm_set1_ps (1.0f), half = _mm_set1_ps (0.5f);
    const __m128 two = _mm_set1_ps (2.0f), three = _mm_set1_ps (3.0f), six = _mm_set1_ps (6.0f);
    const __m128 fifteen = _mm_set1_ps (15.0f), ten = _mm_set1_ps (10.0f), quarter = _mm_set1_ps (0.25f);
    const __m128 signBit = _mm_set1_ps (-0.0f);
    const __m128 M = _mm_set1_ps (step.M), limit = _mm_set1_ps (step.limit);
    const __m128 openFloor = _mm_set1_ps (step.openFloor), phaseStep = _mm_set1_ps (step.phaseStep);
    const __m128i oneInt = _mm_set1_epi32 (1), zeroInt = _mm_setzero_si128();
    const auto select = [] (__m128 mask, __m128 a, __m128 b) noexcept
    { return _mm_or_ps (_mm_and_ps (mask, a), _mm_andnot_ps (mask, b)); };
    const auto clampUnit = [zero, one] (__m128 x) noexcept { return _mm_max_ps (zero, _mm_min_ps (one, x)); };
    const auto reversed = [] (__m128 x) noexcept { return _mm_shuffle_ps (x, x, _MM_SHUFFLE (0, 1, 2, 3)); };

    const int firstRead = m_grainReadCount;
    int onsetLanes = 0;
    const __m128i offsets = _mm_set1_epi32 (step.k);
    const __m128 rates = _mm_set1_ps (step.M);
    for (int top = m_grainCount - 1; top >= 0; top -= 4)
    {
        const auto s = grainSlot (top - 3);
        const __m128 onset = _mm_loadu_ps (reinterpret_cast<const float*> (f.onset.data() + s));
        const __m128i age = _mm_loadu_si128 (reinterpret_cast<const __m128i*> (f.age.data() + s));
        const __m128i onsetLength = _mm_loadu_si128 (reinterpret_cast<const __m128i*> (f.onsetLength.data() + s));
        const __m128 T = _mm_loadu_ps (f.period.data() + s);
        const __m128 p0 = _mm_loadu_ps (f.p0.data() + s);
        const __m128 p1 = _mm_loadu_ps (f.p1.data() + s);
        const __m128 p2 = _mm_loadu_ps (f.p2.data() + s);
        const __m128 readOffset = _mm_loadu_ps (f.readOffset.data() + s);
        const __m128 phase = _mm_loadu_ps (f.phase.data() + s);
        const __m128 floor =
            _mm_max_ps (select (_mm_cmpgt_ps (p0, limit), limit, openFloor), _mm_loadu_ps (f.floor.data() + s));

        // Onset lanes: the lead-in, the hold and the opening window.
        const __m128i sinceHold = _mm_sub_epi32 (age, onsetLength);
        const __m128i negative = _mm_cmplt_epi32 (sinceHold, zeroInt);
        const __m128 lead = _mm_and_ps (onset, _mm_mul_ps (_mm_cvtepi32_ps (_mm_and_si128 (negative, sinceHold)), M));
        const __m128 young = _mm_and_ps (onset, _mm_castsi128_ps (_mm_cmplt_epi32 (age, onsetLength)));
        const __m128 opening =
            _mm_min_ps (_mm_mul_ps (_mm_div_ps (_mm_cvtepi32_ps (age), _mm_cvtepi32_ps (onsetLength)), half), half);
        const __m128 h = select (onset, _mm_max_ps (opening, phase), _mm_max_ps (zero, phase));

        const __m128 delay = _mm_max_ps (_mm_sub_ps (p1, _mm_add_ps (readOffset, lead)), one);
        const __m128 fadeRoom = _mm_sub_ps (_mm_max_ps (_mm_sub_ps (p1, floor), zero), readOffset);
        const __m128 fadeLength = _mm_mul_ps (T, quarter);
        const __m128 open = _mm_and_ps (_mm_cmpge_ps (fadeRoom, fadeLength), _mm_cmpgt_ps (fadeLength, zero));
        const __m128 x = clampUnit (_mm_div_ps (fadeRoom, fadeLength));
        const __m128 fade = select (open, one, _mm_mul_ps (_mm_mul_ps (_mm_sub_ps (three, _mm_mul_ps (two, x)), x), x));

        const __m128 v = clampUnit (_mm_sub_ps (one, _mm_andnot_ps (signBit, _mm_sub_ps (_mm_mul_ps (two, h), one))));
        const __m128 w = clampUnit (v);
        const __m128 curve = _mm_add_ps (_mm_mul_ps (w, _mm_sub_ps (_mm_mul_ps (six, w), fifteen)), ten);
        const __m128 weight = _mm_min_ps (one, _mm_mul_ps (_mm_mul_ps (_mm_mul_ps (w, w), w), curve));

        const __m128 nextPhase = select (young, phase, _mm_add_ps (phase, phaseStep));
        _mm_storeu_ps (f.p1.data() + s, _mm_add_ps (p1, one));
        _mm_storeu_ps (f.p2.data() + s, _mm_add_ps (p2, one));
        _mm_storeu_ps (f.readOffset.data() + s, select (young, readOffset, _mm_add_ps (readOffset, M)));
        _mm_storeu_ps (f.phase.data() + s, nextPhase);
        _mm_storeu_ps (reinterpret_cast<float*> (f.finished.data() + s), _mm_cmpge_ps (nextPhase, one));
        _mm_storeu_si128 (reinterpret_cast<__m128i*> (f.age.data() + s), _mm_add_epi32 (age, oneInt));
        _mm_storeu_ps (f.floor.data() + s, _mm_add_ps (floor, one));
        _mm_storeu_ps (f.p0.data() + s, _mm_add_ps (p0, one));

        const auto job = (size_t) m_grainReadCount;
        _mm_storeu_si128 (reinterpret_cast<__m128i*> (reads.offset.data() + job), offsets);
        _mm_storeu_ps (reads.rate.data() + job, rates);
        _mm_storeu_si128 (reinterpret_cast<__m128i*> (reads.repeat.data() + job), zeroInt);
        _mm_storeu_ps (reads.delay.data() + job, reversed (delay));
        _mm_storeu_ps (reads.fade.data() + job, reversed (fade));
        _mm_storeu_ps (reads.weight.data() + job, reversed (weight));
        const int lanes = std::min (4, top + 1);
        m_grainReadCount += lanes;
        onsetLanes |= _mm_movemask_ps (onset) >> (4 - lanes);
    }
    if (onsetLanes != 0)
        applyOnsetBudget (firstRead);
}
#endif

void PitchShifterPsola::makeGrainReads() noexcept
{
    using PitchShifterPsolaDetail::readGrain;
    const RingBuffer& input = *m_input;
    const auto& reads = m_grainReads;
    // A rate above 1 that the sinc reader's table holds, or -1.
    float tableRate = -1.0f;
    const auto fromTable = [&tableRate, &reads] (size_t job, float delay) noexcept
    { return reads.rate[job] == tableRate && delay >= PitchSincReader::minimumTabulatedDelay; };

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
#if defined(__SSE2__) || defined(_M_X64)
            // Four reads without the repeat, all from the table, are located together.
            if (m_locateInFours && index + 4 <= m_grainReadCount && located + 4 <= batch)
            {
                const auto job = (size_t) index;
                const __m128 fromTableLanes =
                    _mm_and_ps (_mm_cmpeq_ps (_mm_loadu_ps (reads.rate.data() + job), _mm_set1_ps (tableRate)),
                                _mm_cmpge_ps (_mm_loadu_ps (reads.delay.data() + job),
                                              _mm_set1_ps (PitchSincReader::minimumTabulatedDelay)));
                const __m128i noRepeat =
                    _mm_cmpeq_epi32 (_mm_loadu_si128 (reinterpret_cast<const __m128i*> (reads.repeat.data() + job)),
                                     _mm_setzero_si128());
                if (_mm_movemask_ps (_mm_and_ps (fromTableLanes, _mm_castsi128_ps (noRepeat))) == 15)
                {
                    m_reader.locateFourFromTable (input,
                                                  reads.offset.data() + job,
                                                  reads.delay.data() + job,
                                                  positions + located);
                    for (int q = 0; q < 4; ++q)
                        targets[located + q] = &m_firstReads[job + (size_t) q];
                    located += 4;
                    index += 4;
                    continue;
                }
            }
#endif
            const auto job = (size_t) index;
            const bool repeat = reads.repeat[job] != 0;
            if (! fromTable (job, reads.delay[job]) || (repeat && ! fromTable (job, reads.secondDelay[job])))
                break;
            positions[located] = m_reader.locateFromTable (input, reads.offset[job], reads.delay[job]);
            targets[located++] = &m_firstReads[job];
            if (repeat)
            {
                positions[located] = m_reader.locateFromTable (input, reads.offset[job], reads.secondDelay[job]);
                targets[located++] = &m_secondReads[job];
            }
            ++index;
        }
#if PITCH_SINC_READER_EIGHT_LANES
        if (m_readsInEightLanes)
            m_reader.readLocatedInEightLanes (input, positions, targets, located);
        else
#endif
            for (int q = 0; q < located; ++q)
                *targets[q] = m_reader.readLocated<true> (input, positions[q]);
        if (located > batch - 2 || index == m_grainReadCount)
            continue;

        // A read outside the table (or at a new rate), made in its place.
        const auto job = (size_t) index;
        m_firstReads[job] =
            readGrain (m_reader, input, reads.offset[job], reads.delay[job], reads.rate[job], tableRate);
        if (reads.repeat[job] != 0)
            m_secondReads[job] =
                readGrain (m_reader, input, reads.offset[job], reads.secondDelay[job], reads.rate[job], tableRate);
        ++index;
    }
}

void PitchShifterPsola::setReadsInEightLanes (bool on) noexcept
{
    m_readsInEightLanes = on && PITCH_SINC_READER_EIGHT_LANES && CpuFeatures::hasAvx();
}

void PitchShifterPsola::sumGrainReads (int first, int end) noexcept
{
    makeGrainReads();
    const auto& reads = m_grainReads;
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
            const auto job = (size_t) index;
            const float fade = reads.fade[job];
            const auto& sample = m_firstReads[job];
            RingBuffer::Stereo s{ fade * sample.left, fade * sample.right };
            if (reads.repeat[job] != 0)
            {
                // The fill-gaps repeat: the second read blended in over the grain's second period.
                const auto& second = m_secondReads[job];
                const float g1 = reads.g1[job], g2 = reads.g2[job];
                const float blend = reads.blend[job], secondFade = reads.secondFade[job];
                s.left = g1 * s.left;
                s.right = g1 * s.right;
                s.left += blend * (g2 * secondFade * second.left - s.left);
                s.right += blend * (g2 * secondFade * second.right - s.right);
            }
            const float weight = reads.weight[job];
            out.left += weight * s.left;
            out.right += weight * s.right;
        }
        left[i] = out.left;
        right[i] = out.right;
    }
}
