#include "dsp/pitch/PitchShifterWsola.h"

#include "dsp/FftPffft.h"
#include "state/ValueAdapter.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace PitchShifterWsolaDetail
{
constexpr int sinceStartCap = 2097152;
constexpr int onsetAgeCap = std::numeric_limits<int>::max();

float snapRatio (float ratio) noexcept
{
    return PitchShifterMath::snapRatio (ratio, 1.0e-5f);
}
} // namespace PitchShifterWsolaDetail

PitchShifterWsola::PitchShifterWsola (const AudioNode* parent,
                                      const Inputs& inputs,
                                      double sampleRate,
                                      double maxLookAheadSeconds)
    : AudioClient (parent, Ports{ inputs.band })
    , m_band (*inputs.band)
    , m_pitchRatios (*inputs.pitchRatios)
    , m_grainSize (*inputs.grainSize)
    , m_transitionMode (*inputs.transitionMode)
    , m_transients (*inputs.transients)
    , m_maxLookAheadSeconds (maxLookAheadSeconds)
{
    sampleRateChanged (sampleRate >= 1000.0 ? sampleRate : 44100.0);
}

PitchShifterWsola::~PitchShifterWsola() = default;

int PitchShifterWsola::maxLatencyFor (double sampleRate) noexcept
{
    return (int) std::ceil (0.035 * sampleRate) + 7;
}

int PitchShifterWsola::grainLengthFor (int grainSize) const noexcept
{
    const double seconds = grainSize == 1 ? 0.032 : grainSize == 2 ? 0.038 : 0.026;
    return ((int) (seconds * m_rate)) & ~1;
}

int PitchShifterWsola::searchRangeFor (int grainLength) const noexcept
{
    return std::min (grainLength - m_fadeLength, (int) (0.75 * grainLength));
}

int PitchShifterWsola::analysisDelayFor (int lookAhead) const noexcept
{
    const int b = lookAhead;
    return b > 0 ? b + std::max (m_longLength / 2, 2 * m_halfWindow - m_longLength / 2) + 7 : m_longLength / 2 + 7;
}

int PitchShifterWsola::getLatencyFor (int lookAhead) const noexcept
{
    return analysisDelayFor (std::clamp (lookAhead, 0, (int) std::ceil (m_maxLookAheadSeconds * m_rate)))
           + m_fadeLength;
}

void PitchShifterWsola::computeLengths() noexcept
{
    m_longLength = (int) (0.038 * m_rate);
    m_fadeLength = (int) (0.004 * m_rate);
    m_halfWindow = (int) (0.02 * m_rate);
    m_analysisDelay = analysisDelayFor (m_lookAhead);
    m_resyncLength = std::max (1, (int) (0.01 * m_rate));
}

void PitchShifterWsola::sampleRateChanged (double sampleRate)
{
    // A clock not yet prepared reports a rate of 1: the sizes of the last real rate stay.
    if (! (sampleRate >= 1000.0))
        return;
    m_rate = sampleRate;

    // Sized for the largest look-ahead, so that the processor's look-ahead changes never allocate.
    const int lookAhead = m_lookAhead;
    m_lookAhead = (int) std::ceil (m_maxLookAheadSeconds * sampleRate);
    computeLengths();
    const int size = PitchShifterMath::powerOfTwoAtLeast (8 * (m_analysisDelay + m_fadeLength));
    m_lookAhead = std::min (lookAhead, (int) std::ceil (m_maxLookAheadSeconds * sampleRate));
    computeLengths();

    m_input = std::make_unique<RingBuffer> (size, 2);
    m_input->taps = 15;
    m_input->gain = RingBuffer::computeGain (15);
    m_lowpassed = std::make_unique<RingBuffer> (size, 2);
    m_ratios.resize (size);
    m_lowpassGain = PitchShifterMath::onePoleGain (200.0, sampleRate);

    const int longestGrain = grainLengthFor (2);
    m_searchReference.assign ((size_t) (2 * std::max (1, m_fadeLength)), 0.0f);
    const int longestRange = searchRangeFor (longestGrain);
    m_searchSpan.assign ((size_t) (2 * (longestRange + m_fadeLength + 1)), 0.0f);
    const int fftSize = std::max (32, PitchShifterMath::powerOfTwoAtLeast (longestRange + m_fadeLength + 1));
    m_searchFft = std::make_unique<FftPffft> (fftSize);
    m_searchTime = FftPffft::allocate (fftSize);
    m_searchReferenceTime = FftPffft::allocate (fftSize);
    m_searchSpanTime = FftPffft::allocate (fftSize);
    m_searchReferenceSpectrum = FftPffft::allocate (fftSize);
    m_searchSpanSpectrum = FftPffft::allocate (fftSize);
    m_searchProduct = FftPffft::allocate (fftSize);
    m_searchCosts.assign ((size_t) std::max (1, longestRange), 0.0);
    m_searchLower.assign ((size_t) std::max (1, longestRange), 0.0);
    reset();
}

void PitchShifterWsola::clearHistories() noexcept
{
    if (m_input != nullptr)
        m_input->clear();
    if (m_lowpassed != nullptr)
        m_lowpassed->clear();
    m_ratios.fill();
    m_neutralRun = neutralRunCap;
    m_historiesSilent = true;
}

bool PitchShifterWsola::setLookAhead (int samples) noexcept
{
    samples = std::clamp (samples, 0, (int) std::ceil (m_maxLookAheadSeconds * m_rate));
    if (samples == m_lookAhead)
        return false;
    m_lookAhead = samples;
    computeLengths();
    restartSpread();
    return true;
}

void PitchShifterWsola::restartSpread() noexcept
{
    // Histories that nothing was written into since they were zeroed are left as they are: the engine plays at once.
    m_spreadFill.reset();
    for (auto* ring : { m_input.get(), m_lowpassed.get() })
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
        m_spreadFill.add (m_ratios.data(), m_ratios.size(), 1.0f);
    // Silent until the ring holds nothing but 1.
    m_neutralRun = neutralRunCap;
    restartState();
}

void PitchShifterWsola::finishRestart() noexcept
{
    if (! m_spreadFill.isPending())
        return;
    m_spreadFill.finish();
    m_historiesSilent = true;
}

void PitchShifterWsola::reset() noexcept
{
    m_spreadFill.reset();
    clearHistories();
    restartState();
}

void PitchShifterWsola::restartState() noexcept
{
    m_lowpassState = {};
    m_pending.clear();
    m_onsetAge = PitchShifterWsolaDetail::onsetAgeCap;
    m_starting = true;
    m_sinceStart = 0;
    m_countdown = 0;
    m_numVoices = 0;
}

void PitchShifterWsola::addVoice (const Voice& voice) noexcept
{
    if (m_numVoices > 7)
    {
        const int drop = m_numVoices - 7;
        std::move (m_voices.begin() + drop, m_voices.begin() + m_numVoices, m_voices.begin());
        m_numVoices = 7;
    }
    m_voices[(size_t) m_numVoices++] = voice;
}

void PitchShifterWsola::startOnsetVoice (float position, float increment) noexcept
{
    addVoice ({ position, 0.0f, increment, true, 0.0f });
    m_onsetAge = (int) position;
}

void PitchShifterWsola::updateNeutralRun (int numSamples) noexcept
{
    using PitchShifterWsolaDetail::snapRatio;
    const float* ratios = m_pitchRatios.getChannel (0);
    int same = 0;
    if (m_pitchRatios.isVarying())
        while (same < numSamples && snapRatio (ratios[numSamples - 1 - same]) == 1.0f)
            ++same;
    else if (snapRatio (ratios[0]) == 1.0f)
        same = numSamples;
    m_neutralRun = same == numSamples ? std::min (m_neutralRun, neutralRunCap - numSamples) + numSamples : same;
}

bool PitchShifterWsola::playsCleanDelayAt (float ratio) const noexcept
{
    // An onset reported now reaches the analysis point within D samples, while the voice plays the input of at most
    // L2 samples before this block's end: a ratio of 1 over the latency before the block and through it keeps the
    // voice settled until then, and a settled voice drops each onset it meets.
    const int latency = m_analysisDelay + m_fadeLength;
    return ! m_spreadFill.isPending() && ! m_starting && m_numVoices == 1
           && std::abs (m_voices[0].position - (float) latency) <= 0.5f
           && PitchShifterWsolaDetail::snapRatio (ratio) == 1.0f && m_neutralRun >= latency;
}

float PitchShifterWsola::ratioAt (int back) const noexcept
{
    return PitchShifterWsolaDetail::snapRatio (m_ratios.back (back));
}

int PitchShifterWsola::searchBestDelay (int k, float currentPosition, int oldestDelay, int range) noexcept
{
    const int L2 = m_fadeLength;
    if (range < 1 || L2 < 1)
        return oldestDelay;
    range = std::min (range, (int) m_searchSpan.size() / 2 - L2);

    const int mask = m_lowpassed->getMask();
    const int now = m_lowpassed->writePosition - k;
    const int reference = now - (int) currentPosition;
    const int start = now - oldestDelay;
    const int spanLength = range + L2;
    float* ref[2] = { m_searchReference.data(), m_searchReference.data() + L2 };
    float* span[2] = { m_searchSpan.data(), m_searchSpan.data() + spanLength };
    const float* channels[2] = { m_lowpassed->getLeft(), m_lowpassed->getRight() };
    for (int c = 0; c < 2; ++c)
    {
        for (int j = 0; j < L2; ++j)
            ref[c][j] = channels[c][(reference + j) & mask];
        for (int t = 0; t < spanLength; ++t)
            span[c][t] = channels[c][(start + t) & mask];
    }

    // The squared differences of one channel, in chunks of 32 with eight partial sums; a candidate stops as soon as
    // it cannot beat the best so far (the cost is the larger of the two channels').
    const auto channelCost = [L2] (const float* a, const float* b, float bound) noexcept
    {
        float total = 0.0f;
        int j = 0;
        while (j < L2)
        {
            const int end = std::min (L2, j + 32);
            float partial[8] = {};
            for (; j + 8 <= end; j += 8)
                for (int lane = 0; lane < 8; ++lane)
                {
                    const float d = a[j + lane] - b[j + lane];
                    partial[lane] += d * d;
                }
            for (; j < end; ++j)
            {
                const float d = a[j] - b[j];
                partial[0] += d * d;
            }
            total += ((partial[0] + partial[1]) + (partial[2] + partial[3]))
                     + ((partial[4] + partial[5]) + (partial[6] + partial[7]));
            if (total >= bound)
                return total;
        }
        return total;
    };

    int best = 0;
    float bestCost = std::numeric_limits<float>::max();
    const auto consider = [&] (int w) noexcept
    {
        const float left = channelCost (ref[0], span[0] + w, bestCost);
        if (left >= bestCost)
            return;
        const float cost = std::max (left, channelCost (ref[1], span[1] + w, bestCost));
        if (cost < bestCost)
        {
            bestCost = cost;
            best = w;
        }
    };

    // The costs of all candidates, from the channels' energies and their cross-correlation with the reference (by
    // FFT), each within a bound of the exact cost: only the candidates that can still be the cheapest are measured
    // exactly, so the search picks the same delay as measuring every candidate would.
    if (screenCandidates (ref, span, range))
    {
        const double* lower = m_searchLower.data();
        const double upper = m_searchUpper;
        for (int w = 0; w < range && bestCost > 0.0f; ++w)
            if (lower[w] <= upper)
                consider (w);
    }
    else
        for (int w = 0; w < range; ++w)
            consider (w);
    return oldestDelay - best;
}

bool PitchShifterWsola::screenCandidates (float* const* ref, float* const* span, int range) noexcept
{
    const int L2 = m_fadeLength;
    if (m_searchFft == nullptr || range < 64 || L2 < 32 || range + L2 > m_searchFft->getSize())
        return false;

    const int size = m_searchFft->getSize();
    const int spanLength = range + L2;
    float* time = m_searchTime.get();
    float* referenceTime = m_searchReferenceTime.get();
    float* spanTime = m_searchSpanTime.get();
    // Beyond the reference the transform's input stays zero (it has the same length until the rate changes). What
    // lies beyond the span does not matter: the correlations read never reach it.
    double* bounds = m_searchLower.data();
    double* costs = m_searchCosts.data();
    for (int c = 0; c < 2; ++c)
    {
        // Correlation as a convolution with the reversed reference: C(w) = conv[w + L2 - 1].
        double referenceEnergy = 0.0;
        for (int j = 0; j < L2; ++j)
        {
            referenceTime[L2 - 1 - j] = ref[c][j];
            referenceEnergy += (double) ref[c][j] * ref[c][j];
        }
        m_searchFft->forward (referenceTime, m_searchReferenceSpectrum.get());
        double spanEnergy = 0.0;
        for (int t = 0; t < spanLength; ++t)
        {
            spanTime[t] = span[c][t];
            spanEnergy += (double) span[c][t] * span[c][t];
        }
        m_searchFft->forward (spanTime, m_searchSpanSpectrum.get());
        std::fill_n (m_searchProduct.get(), size, 0.0f);
        m_searchFft->multiplySpectra (m_searchReferenceSpectrum.get(),
                                      m_searchSpanSpectrum.get(),
                                      m_searchProduct.get(),
                                      FftPffft::unordered);
        m_searchFft->inverse (m_searchProduct.get(), time);

        // Generous bounds: the transforms' rounding is far below 1e-4 of the norms' product, the exact sum's far
        // below 1e-5 of the energies.
        const double correlationSlack = 1.0e-4 * std::sqrt (referenceEnergy * spanEnergy);
        double window = 0.0;
        for (int j = 0; j < L2; ++j)
            window += (double) span[c][j] * span[c][j];
        for (int w = 0; w < range; ++w)
        {
            if (w > 0)
                window += (double) span[c][w + L2 - 1] * span[c][w + L2 - 1] - (double) span[c][w - 1] * span[c][w - 1];
            const double correlation = (double) time[w + L2 - 1] / (double) size;
            const double cost = referenceEnergy + std::max (0.0, window) - 2.0 * correlation;
            const double slack = correlationSlack + 1.0e-5 * (referenceEnergy + std::max (0.0, window));
            if (c == 0)
            {
                costs[w] = cost;
                bounds[w] = slack;
            }
            else
            {
                costs[w] = std::max (costs[w], cost);
                bounds[w] = std::max (bounds[w], slack);
            }
        }
        if (! std::isfinite (referenceEnergy) || ! std::isfinite (spanEnergy))
            return false;
    }

    double upper = std::numeric_limits<double>::infinity();
    for (int w = 0; w < range; ++w)
    {
        if (! std::isfinite (costs[w]))
            return false;
        upper = std::min (upper, costs[w] + bounds[w]);
        bounds[w] = costs[w] - bounds[w];
    }
    m_searchUpper = upper;
    return true;
}

void PitchShifterWsola::process (int numSamples) noexcept
{
    using namespace PitchShifterWsolaDetail;
    const int n = std::clamp (numSamples, 0, maxBlockSize);
    if (n == 0 || m_input == nullptr)
        return;
    if (m_spreadFill.isPending())
    {
        m_historiesSilent = m_spreadFill.step();
        m_band.setConstant (0.0f);
        return;
    }

    const int D = m_analysisDelay;
    const int L2 = m_fadeLength;
    const int H = m_halfWindow;
    const int latency = D + L2;

    // 1.-3. Onsets, histories and the low-passed copy.
    m_pending.take (m_transients, m_lookAhead);
    writeHistories (n);

    const int grainLength = grainLengthFor (m_grainSize.getValueIndex());
    const int range = searchRangeFor (grainLength);

    float* left = m_band.getChannel (0);
    float* right = m_band.getChannel (1);
    int i = 0;

    // 4. Start-up silence.
    for (; m_starting && i < n; ++i)
    {
        left[i] = right[i] = 0.0f;
        m_sinceStart = std::min (m_sinceStart + 1, sinceStartCap);
        m_pending.age();
        if (m_sinceStart >= latency)
        {
            while (! m_pending.empty() && m_pending.oldest() >= D)
                m_pending.popOldest();
            addVoice ({ (float) latency, 1.0f, 0.0f, false, 0.0f });
            m_starting = false;
        }
    }

    while (i < n)
    {
        // A settled engine (one voice at the latency) plays the input delayed by the latency for as long as the
        // ratio stays exactly 1: the whole run is one copy, the onsets it passes are dropped and the counters move
        // on by its length.
        if (m_numVoices == 1 && std::abs (m_voices[0].position - (float) latency) <= 0.5f)
        {
            // The run reads back n - i + latency entries down to latency + 1: all 1 when the neutral run covers them.
            int run = m_neutralRun >= n - i + latency ? n - i : 0;
            while (i + run < n && ratioAt (n - i - run + latency) == 1.0f)
                ++run;
            if (run > 0)
            {
                playSettled (n - i, run, left + i, right + i);
                i += run;
                continue;
            }
        }

        const int k = n - i;

        // 5.
        const float ratio = ratioAt (k + latency);
        const auto isAligned = [&]
        { return m_numVoices == 1 && ratio == 1.0f && std::abs (m_voices[0].position - (float) latency) <= 0.5f; };
        const bool aligned = isAligned();

        // 6. Onsets reaching the analysis point.
        while (! m_pending.empty())
        {
            const int delay = m_pending.oldest();
            if (delay > D)
                m_pending.popOldest();
            else if (delay == D)
            {
                m_pending.popOldest();
                if (! aligned)
                    startOnsetVoice ((float) (D + (int) (ratio * (float) L2)), 1.0f / (float) L2);
            }
            else
                break;
        }
        m_pending.age();
        const int F = ! m_pending.empty() && ratio != 1.0f ? m_pending.oldest() : 0;

        // 7. A fully faded-in voice replaces all older ones.
        for (int v = m_numVoices - 1; v > 0; --v)
            if (m_voices[(size_t) v].fade == 1.0f)
            {
                std::move (m_voices.begin() + v, m_voices.begin() + m_numVoices, m_voices.begin());
                m_numVoices -= v;
                break;
            }

        // 8. Output.
        float outLeft = 0.0f, outRight = 0.0f;
        if (aligned)
        {
            const auto x = m_input->readDirect (k, (double) latency);
            outLeft = x.left;
            outRight = x.right;
        }
        else
        {
            for (int v = 0; v < m_numVoices; ++v)
            {
                auto& voice = m_voices[(size_t) v];
                const auto x = m_reader.read (*m_input, k, voice.position, ratio);
                voice.fade = std::clamp (voice.fade + (voice.onset ? voice.increment : ratio / (float) L2), 0.0f, 1.0f);
                voice.position -= ratio - 1.0f;
                voice.age += ratio;
                const float f = PitchShifterMath::smoothstep (voice.fade);
                outLeft += f * (x.left - outLeft);
                outRight += f * (x.right - outRight);
            }
        }

        // 9.
        if (m_onsetAge < onsetAgeCap)
            ++m_onsetAge;

        // 10. Voice change.
        const bool atRest = m_numVoices == 1 && ratio == 1.0f;
        if (! atRest && m_numVoices > 0)
        {
            const int base = std::max (F + 2 * L2, L2 + 7);
            const long long byOnset = (long long) m_onsetAge - L2 - H / 2;
            int M = (int) std::min<long long> (byOnset, D + grainLength / 2 + L2);
            M = std::max (M, base + grainLength);
            M = std::min (M, m_sinceStart);
            const int N = std::max (M - grainLength, base);
            const auto& newest = m_voices[(size_t) m_numVoices - 1];
            const bool stays =
                newest.onset ? newest.age <= (float) H : ((float) N <= newest.position && newest.position <= (float) M);
            if (! stays)
            {
                if (! newest.onset && newest.position >= (float) ((M + N) / 2))
                    M = N + range;
                // The transition mode is read at every placement; 0 (the only value in use) searches.
                const bool search = m_transitionMode.getValueIndex() == 0;
                const int delay = search ? searchBestDelay (k, newest.position, M, range) : M;
                addVoice ({ (float) delay, 0.0f, 0.0f, false, 0.0f });
            }
        }

        // 12. Re-sync to a clean delay once the ratio has settled at 1.
        m_sinceStart = std::min (m_sinceStart + 1, sinceStartCap);
        const bool wasLow = m_countdown < 2;
        m_countdown = std::max (0, m_countdown - 1);
        if (wasLow && m_numVoices == 1 && ratio == 1.0f && ! isAligned())
        {
            int firstOther = -1;
            for (int j = 0; j < m_resyncLength; ++j)
                if (ratioAt (k + latency - j) != 1.0f)
                {
                    firstOther = j;
                    break;
                }
            if (firstOther < 0)
                startOnsetVoice ((float) latency, 1.0f / (float) m_resyncLength);
            else
                m_countdown = firstOther;
        }

        // 13.
        left[i] = outLeft;
        right[i] = outRight;
        ++i;
    }
}

void PitchShifterWsola::takeRatiosInFlight (int n) noexcept
{
    using PitchShifterWsolaDetail::snapRatio;
    const auto octavesOf = [] (float ratio) { return std::log2 (std::clamp ((double) ratio, 0.25, 4.0)); };
    const float* ratios = m_pitchRatios.getChannel (0);
    const double first = octavesOf (ratios[0]);
    // A lane that moves straight glides evenly in octaves: the ratios that would have been in flight had it played
    // all along are the block's carried back at its slope. A block that steps or turns says nothing of them: its
    // first ratio stands for them all.
    double slope = 0.0;
    if (m_pitchRatios.isVarying() && n >= 8)
    {
        const double even = (octavesOf (ratios[n - 1]) - first) / (double) (n - 1);
        double off = 0.0, previous = first;
        for (int i = 1; i < n; ++i)
        {
            const double now = octavesOf (ratios[i]);
            off = std::max (off, std::abs (now - previous - even));
            previous = now;
        }
        if (off <= 1.0e-6 + 0.25 * std::abs (even))
            slope = even;
    }
    // Only the newest latency and a block are read again before the ring is written over.
    const double factor = std::exp2 (-slope);
    m_ratios.fillBackwards (m_analysisDelay + m_fadeLength + maxBlockSize + 1, std::exp2 (first) * factor, factor);
    m_neutralRun = slope == 0.0 && snapRatio (ratios[0]) == 1.0f ? neutralRunCap : 0;
}

void PitchShifterWsola::writeHistories (int n) noexcept
{
    m_historiesSilent = false;
    if (std::exchange (m_ratiosFromNextBlock, false))
        takeRatiosInFlight (n);
    m_band.expand (n);
    m_input->write (m_band, n);
    m_ratios.write (m_pitchRatios, n);
    updateNeutralRun (n);
    {
        // Both channels in one pass: their filters run side by side instead of waiting on one another.
        const float* x0 = m_band.getChannel (0);
        const float* x1 = m_band.getChannel (1);
        float* y0 = m_lowpassBlock.getChannel (0);
        float* y1 = m_lowpassBlock.getChannel (1);
        const float gain = m_lowpassGain;
        float s0 = m_lowpassState[0], s1 = m_lowpassState[1];
        for (int i = 0; i < n; ++i)
        {
            const float v0 = (x0[i] - s0) * gain;
            const float v1 = (x1[i] - s1) * gain;
            const float out0 = s0 + v0;
            const float out1 = s1 + v1;
            y0[i] = out0;
            y1[i] = out1;
            s0 = out0 + v0;
            s1 = out1 + v1;
        }
        m_lowpassState = { s0, s1 };
    }
    m_lowpassBlock.setVarying (true);
    m_lowpassed->write (m_lowpassBlock, n);
}

void PitchShifterWsola::listen (int numSamples) noexcept
{
    const int n = std::clamp (numSamples, 0, maxBlockSize);
    if (n == 0 || m_input == nullptr)
        return;
    if (m_spreadFill.isPending())
    {
        m_historiesSilent = m_spreadFill.step();
        return;
    }
    writeHistories (n);
    m_sinceStart = std::min (m_sinceStart + n, PitchShifterWsolaDetail::sinceStartCap);
}

void PitchShifterWsola::startWarm() noexcept
{
    // The voices read at most half the ring back (it is eight latencies long): that much must have been heard.
    if (m_spreadFill.isPending() || m_input == nullptr || m_input->validFrames < m_input->getSize() / 2)
    {
        restartSpread();
        return;
    }
    const auto lowpass = m_lowpassState;
    restartState();
    m_lowpassState = lowpass;
    m_starting = false;
    m_sinceStart = PitchShifterWsolaDetail::sinceStartCap;
    addVoice ({ (float) (m_analysisDelay + m_fadeLength), 1.0f, 0.0f, false, 0.0f });
    m_ratiosFromNextBlock = true;
}

void PitchShifterWsola::playSettled (int k, int run, float* left, float* right) noexcept
{
    using namespace PitchShifterWsolaDetail;
    const int D = m_analysisDelay;
    const int latency = D + m_fadeLength;

    // An onset is dropped at the sample where its delay reaches D; over the run that is every onset whose delay
    // gets there by the run's last sample (the oldest onset has the largest delay).
    while (! m_pending.empty() && m_pending.oldest() + (run - 1) >= D)
        m_pending.popOldest();
    m_pending.age (run);

    // The input `latency` samples back, from k samples before the write position on; frames from before the
    // history's last restart read as silence (the oldest ones, at the start of the run).
    const auto& input = *m_input;
    const int mask = input.getMask();
    const int oldestAge = k + latency;
    const int silent = std::clamp (oldestAge - input.validFrames, 0, run);
    std::fill_n (left, silent, 0.0f);
    std::fill_n (right, silent, 0.0f);
    int index = (input.writePosition - oldestAge + silent) & mask;
    for (int j = silent; j < run;)
    {
        const int count = std::min (run - j, mask + 1 - index);
        std::copy_n (input.getLeft() + index, count, left + j);
        std::copy_n (input.getRight() + index, count, right + j);
        j += count;
        index = (index + count) & mask;
    }

    if (m_onsetAge < onsetAgeCap)
        m_onsetAge = (int) std::min<long long> ((long long) m_onsetAge + run, onsetAgeCap);
    m_sinceStart = std::min (m_sinceStart + run, sinceStartCap);
    m_countdown = std::max (0, m_countdown - run);
}
