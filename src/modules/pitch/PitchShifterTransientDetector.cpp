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
    reset();
}

void PitchShifterTransientDetector::reset() noexcept
{
    m_highPass = {};
    m_envelope.reset();
    m_onsets.reset();
}

void PitchShifterTransientDetector::process (const StereoPort& input, int numSamples) noexcept
{
    const int n = std::clamp (numSamples, 0, maxBlockSize);
    m_queue.clear();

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
    for (int i = 0; i < n; ++i)
        if (flux[i] > 0.0f)
            m_queue.push (i);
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
