#include "modules/pitch/PitchShifterTransientDetector.h"

#include <algorithm>
#include <cmath>

#if defined(__SSE2__) || defined(_M_X64)
    #include <emmintrin.h>
#endif

PitchShifterTransientDetector::PitchShifterTransientDetector (const AudioNode* parent,
                                                              PitchTransientQueue& queue,
                                                              const PitchFlexerSettings::OnsetSettings& settings,
                                                              double sampleRate)
    : AudioNode (parent)
    , m_queue (queue)
    , m_settings (settings)
    , m_onsets (this, sampleRate >= 1000.0 ? sampleRate : 44100.0, settings.algorithm.getValueIndex())
{
    sampleRateChanged (sampleRate >= 1000.0 ? sampleRate : 44100.0);
}

void PitchShifterTransientDetector::sampleRateChanged (double sampleRate)
{
    // A clock not yet prepared reports a rate of 1: the sizes of the last real rate stay.
    if (! (sampleRate >= 1000.0))
        return;
    m_rate = sampleRate;
    m_highPassGain = PitchShifterMath::onePoleGain (82.4, sampleRate);
    m_envelope.sampleRateChanged (sampleRate);
    m_onsets.setAlgorithm (m_settings.algorithm.getValueIndex());
    m_onsets.sampleRateChanged (sampleRate);
    m_warmUpLength = (int) std::ceil (warmUpSeconds * sampleRate);
    // Room for the warm-up and the block that arrives on waking.
    const int size = PitchShifterMath::powerOfTwoAtLeast (m_warmUpLength + maxBlockSize);
    for (auto& channel : m_history)
        channel.assign ((size_t) size, 0.0f);
    m_historyMask = size - 1;
    reset();
}

void PitchShifterTransientDetector::resetDetection() noexcept
{
    m_highPass = {};
    m_envelope.reset();
    m_onsets.reset();
}

void PitchShifterTransientDetector::reset() noexcept
{
    resetDetection();
    m_historyWrite = 0;
    m_backlog = 0;
    m_unreported = 0;
    m_restart = false;
    m_raiseIn = -1;
    m_resting = false;
}

void PitchShifterTransientDetector::keep (const StereoPort& input, int n) noexcept
{
    if (m_history[0].empty())
        return;
    const int size = m_historyMask + 1;
    for (int done = 0; done < n;)
    {
        const int count = std::min (n - done, size - m_historyWrite);
        for (int c = 0; c < 2; ++c)
        {
            float* to = m_history[(size_t) c].data() + m_historyWrite;
            if (input.isVarying())
                std::copy_n (input.getChannel (c) + done, count, to);
            else
                std::fill_n (to, count, input.getChannel (c)[0]);
        }
        done += count;
        m_historyWrite = (m_historyWrite + count) & m_historyMask;
    }
    m_backlog += n;
}

void PitchShifterTransientDetector::rest (const StereoPort& input, int numSamples) noexcept
{
    const int n = std::clamp (numSamples, 0, maxBlockSize);
    m_queue.clear();
    m_flux.setConstant (0.0f);
    m_resting = true;
    if (m_history[0].empty())
        return;
    keep (input, n);
    m_unreported += n;
    if (m_backlog > m_warmUpLength)
    {
        // The oldest kept input is let go: the detection no longer adjoins what is kept and starts afresh on waking.
        m_backlog = m_unreported = m_warmUpLength;
        m_restart = true;
        m_raiseIn = -1;
    }
}

void PitchShifterTransientDetector::skipBacklog() noexcept
{
    m_backlog = 0;
    m_unreported = 0;
    m_restart = false;
    m_raiseIn = -1;
}

void PitchShifterTransientDetector::process (const StereoPort& input, int numSamples) noexcept
{
    const int n = std::clamp (numSamples, 0, maxBlockSize);
    m_queue.clear();
    m_resting = false;
    if (m_backlog == 0)
    {
        detect (input, n, 0, true);
        return;
    }
    keep (input, n);
    catchUp (n);
}

void PitchShifterTransientDetector::catchUp (int n) noexcept
{
    if (m_restart)
    {
        // The kept input joins the signal in the middle: the filters and the fast followers forget their start over
        // the first half of the warm-up, then the floors, which rise too slowly to catch up from below, start again
        // from above and fall onto the fast followers.
        resetDetection();
        m_restart = false;
        m_raiseIn = m_warmUpLength / 2;
    }
    // Up to five times the block: a full warm-up (100 ms) is worked off within 25 ms of input, before a band whose
    // ratio left 1 as the rest ended plays a shifted sample (the engine's latency, about 35 ms, later).
    int left = std::min (m_backlog, (1 + catchUpBlocks) * n);
    int read = (m_historyWrite - m_backlog) & m_historyMask;
    while (left > 0)
    {
        int count = std::min ({ left, maxBlockSize, m_historyMask + 1 - read });
        if (m_unreported > 0)
            count = std::min (count, m_unreported);
        if (m_raiseIn > 0)
            count = std::min (count, m_raiseIn);
        for (int c = 0; c < 2; ++c)
            std::copy_n (m_history[(size_t) c].data() + read, count, m_replay.getChannel (c));
        m_replay.setVarying (true);
        // The kept input of the rest reports nothing: every band played the clean delay over it. Later input
        // reports its onsets late, as offsets before this block's start.
        detect (m_replay, count, n - m_backlog, m_unreported == 0);
        m_backlog -= count;
        m_unreported = std::max (0, m_unreported - count);
        left -= count;
        read = (read + count) & m_historyMask;
        if (m_raiseIn > 0 && (m_raiseIn -= count) == 0)
        {
            m_envelope.raiseFloors();
            m_raiseIn = -1;
        }
    }
}

void PitchShifterTransientDetector::detect (const StereoPort& input, int n, int offset, bool report) noexcept
{
#if defined(__SSE2__) || defined(_M_X64)
    if (n > 0)
        highPassSkewed (input, n);
#else
    for (int c = 0; c < 2; ++c)
    {
        const float* x = input.getChannel (c);
        float* y = m_filtered.getChannel (c);
        auto& states = m_highPass[(size_t) c];
        for (int i = 0; i < n; ++i)
        {
            float v = input.isVarying() ? x[i] : x[0];
            for (auto& s : states)
            {
                const float d = (v - s) * m_highPassGain;
                const float low = s + d;
                s = low + d;
                v -= low;
            }
            y[i] = v;
        }
    }
#endif
    m_filtered.setVarying (true);

    m_envelope.process (m_filtered, m_flux, n);

    AudioTriggerOnsetDetector::Context context;
    context.sensitivity = m_settings.peakThreshold.getValue();
    context.threshold = m_settings.secondThreshold.getValue();
    context.delaySamples = (int) std::round (m_settings.outputDelay.getValue() * 0.008f * (float) m_rate);
    const auto rateScale = (float) (m_rate / 44100.0);
    float* flux = m_flux.getChannel (0);
    m_onsets.processBlock (context, flux, m_filtered.getChannel (0), m_filtered.getChannel (1), n, rateScale);
    if (report)
        for (int i = 0; i < n; ++i)
            if (flux[i] > 0.0f)
                m_queue.push (offset + i);
}

#if defined(__SSE2__) || defined(_M_X64)
void PitchShifterTransientDetector::highPassSkewed (const StereoPort& input, int n) noexcept
{
    // The eight one-poles (four stages, two channels) skewed by one sample per stage: at step t, stage j filters
    // sample t - j with what stage j - 1 gave at step t - 1, so that a step's eight one-poles are independent and
    // run as two four-lane vectors (stages 0 and 1, then 2 and 3, left and right each). Each one-pole does the same
    // arithmetic as one at a time. A lane whose sample lies outside the block keeps its state.
    const float* xl = input.getChannel (0);
    const float* xr = input.getChannel (1);
    const int step = input.isVarying() ? 1 : 0;
    float* yl = m_filtered.getChannel (0);
    float* yr = m_filtered.getChannel (1);
    const __m128 gain = _mm_set1_ps (m_highPassGain);
    __m128 s01 = _mm_setr_ps (m_highPass[0][0], m_highPass[1][0], m_highPass[0][1], m_highPass[1][1]);
    __m128 s23 = _mm_setr_ps (m_highPass[0][2], m_highPass[1][2], m_highPass[0][3], m_highPass[1][3]);
    __m128 out01 = _mm_setzero_ps();
    __m128 out23 = _mm_setzero_ps();
    const __m128i count = _mm_set1_epi32 (n);
    const __m128i offsets01 = _mm_setr_epi32 (0, 0, 1, 1);
    const __m128i offsets23 = _mm_setr_epi32 (2, 2, 3, 3);

    const auto run = [&] (int t, bool masked) noexcept
    {
        const __m128 x =
            t < n ? _mm_unpacklo_ps (_mm_load_ss (xl + t * step), _mm_load_ss (xr + t * step)) : _mm_setzero_ps();
        const __m128 in01 = _mm_shuffle_ps (x, out01, _MM_SHUFFLE (1, 0, 1, 0));
        const __m128 in23 = _mm_shuffle_ps (out01, out23, _MM_SHUFFLE (1, 0, 3, 2));
        const __m128 d01 = _mm_mul_ps (_mm_sub_ps (in01, s01), gain);
        const __m128 d23 = _mm_mul_ps (_mm_sub_ps (in23, s23), gain);
        const __m128 low01 = _mm_add_ps (s01, d01);
        const __m128 low23 = _mm_add_ps (s23, d23);
        const __m128 next01 = _mm_add_ps (low01, d01);
        const __m128 next23 = _mm_add_ps (low23, d23);
        out01 = _mm_sub_ps (in01, low01);
        out23 = _mm_sub_ps (in23, low23);
        if (masked)
        {
            const auto active = [&] (__m128i offsets) noexcept
            {
                const __m128i sample = _mm_sub_epi32 (_mm_set1_epi32 (t), offsets);
                return _mm_castsi128_ps (
                    _mm_andnot_si128 (_mm_cmpgt_epi32 (_mm_setzero_si128(), sample), _mm_cmpgt_epi32 (count, sample)));
            };
            const __m128 active01 = active (offsets01);
            const __m128 active23 = active (offsets23);
            s01 = _mm_or_ps (_mm_and_ps (active01, next01), _mm_andnot_ps (active01, s01));
            s23 = _mm_or_ps (_mm_and_ps (active23, next23), _mm_andnot_ps (active23, s23));
        }
        else
        {
            s01 = next01;
            s23 = next23;
        }
        if (t >= 3 && t - 3 < n)
        {
            const __m128 last = _mm_movehl_ps (out23, out23);
            _mm_store_ss (yl + t - 3, last);
            _mm_store_ss (yr + t - 3, _mm_shuffle_ps (last, last, _MM_SHUFFLE (1, 1, 1, 1)));
        }
    };
    const int rampEnd = std::min (3, n);
    for (int t = 0; t < rampEnd; ++t)
        run (t, true);
    for (int t = rampEnd; t < n; ++t)
        run (t, false);
    for (int t = std::max (rampEnd, n); t < n + 3; ++t)
        run (t, true);

    alignas (16) float states[8];
    _mm_store_ps (states, s01);
    _mm_store_ps (states + 4, s23);
    for (size_t j = 0; j < 4; ++j)
    {
        m_highPass[0][j] = states[2 * j];
        m_highPass[1][j] = states[2 * j + 1];
    }
}
#endif
