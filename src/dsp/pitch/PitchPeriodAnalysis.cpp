#include "dsp/pitch/PitchPeriodAnalysis.h"

#include "dsp/FftPffft.h"
#include "dsp/InterpolationKernels.h"
#include "dsp/RingBuffer.h"
#include "dsp/analysis/PitchDetector.h"

#include <algorithm>
#include <cmath>

#if defined(__SSE2__) || defined(_M_X64)
    #include <emmintrin.h>
#endif

namespace PitchPeriodAnalysisDetail
{
constexpr int half = PitchPeriodAnalysis::frameLength / 2;
constexpr double analysisRate = 11025.0;

double semitonesOf (double frequency) noexcept
{
    return 12.0 * std::log2 (frequency / 440.0);
}

/** 4-point Catmull-Rom read of a 256-bin spectrum at a fractional bin, neighbours clamped. */
inline float catmullRom (const float* values, double position) noexcept
{
    // The position is never negative: truncation is the floor.
    const auto i = (int) position;
    const auto t = (float) (position - i);
    const auto at = [values] (int index) { return values[std::clamp (index, 0, half - 1)]; };
    const float y0 = at (i - 1), y1 = at (i), y2 = at (i + 1), y3 = at (i + 2);
    return y1 + 0.5f * t * (y2 - y0 + t * (2.0f * y0 - 5.0f * y1 + 4.0f * y2 - y3 + t * (3.0f * (y1 - y2) + y3 - y0)));
}

constexpr int numTaps = PitchSincReader::numTaps;
constexpr int numPhases = PitchSincReader::numPhases;

/** One 16-tap read: the weights (weights + t x steps) times the 16 samples from x, summed pairwise (lanes k and
    k + 8, then k + 4, k + 2, k + 1), the order of the sinc reader's tabulated read, so both give the same bits. */
inline float kernelDot (const float* weights, float t, const float* x) noexcept
{
    const float* steps = weights + numTaps;
#if defined(__SSE2__) || defined(_M_X64)
    const __m128 tv = _mm_set1_ps (t);
    const auto w = [weights, steps, tv] (int q)
    { return _mm_add_ps (_mm_loadu_ps (weights + 4 * q), _mm_mul_ps (tv, _mm_loadu_ps (steps + 4 * q))); };
    const __m128 low = _mm_add_ps (_mm_mul_ps (w (0), _mm_loadu_ps (x)), _mm_mul_ps (w (2), _mm_loadu_ps (x + 8)));
    const __m128 high =
        _mm_add_ps (_mm_mul_ps (w (1), _mm_loadu_ps (x + 4)), _mm_mul_ps (w (3), _mm_loadu_ps (x + 12)));
    const __m128 four = _mm_add_ps (low, high);
    const __m128 two = _mm_add_ps (four, _mm_movehl_ps (four, four));
    return _mm_cvtss_f32 (_mm_add_ss (two, _mm_shuffle_ps (two, two, 1)));
#else
    float products[numTaps];
    for (int k = 0; k < numTaps; ++k)
        products[k] = (weights[k] + t * steps[k]) * x[k];
    for (int width = numTaps / 2; width > 0; width /= 2)
        for (int k = 0; k < width; ++k)
            products[k] += products[k + width];
    return products[0];
#endif
}
} // namespace PitchPeriodAnalysisDetail

PitchPeriodAnalysis::PitchPeriodAnalysis (PitchDetector& detector)
    : m_detector (detector)
    , m_frameKernel ((size_t) (PitchPeriodAnalysisDetail::numPhases * 2 * PitchPeriodAnalysisDetail::numTaps), 0.0f)
    , m_frameWeights ((size_t) (frameLength * PitchPeriodAnalysisDetail::numTaps), 0.0f)
{
    m_frameWeightKeys.fill (-1);
    for (int t = 0; t < frameLength / 2; ++t)
        m_lagWeights[(size_t) t] = 1.0 - 0.2 * t / frameLength;
}

float* PitchPeriodAnalysis::buffer (Buffer which) noexcept
{
    // The detector's frame, spectrum and work buffers (sized with its history).
    switch (which)
    {
        case Buffer::frame:
            return m_detector.getFrame().data();
        case Buffer::padded:
            return m_detector.getSpectrum (1).data();
        case Buffer::spectrum:
            return m_detector.getSpectrum (0).data();
        case Buffer::magnitudes:
            return m_detector.getWork (0).data();
        case Buffer::nsdf:
            return m_detector.getWork (1).data();
        case Buffer::smoothed:
            return m_detector.getWork (2).data();
        case Buffer::cepstrum:
            return m_detector.getWork (3).data();
    }
    return nullptr;
}

void PitchPeriodAnalysis::smooth (const float* input, float* output) noexcept
{
    using PitchPeriodAnalysisDetail::half;
    const auto at = [input] (int index) { return input[std::clamp (index, 0, half - 1)]; };
    const auto edge = [&at, output] (int t)
    { output[t] = (at (t - 2) + 2.0f * at (t - 1) + 3.0f * at (t) + 2.0f * at (t + 1) + at (t + 2)) / 9.0f; };
    edge (0);
    edge (1);
    // Inside the range no index needs clamping; four outputs at a time, each summed in the same order.
    int t = 2;
#if defined(__SSE2__) || defined(_M_X64)
    const __m128 two = _mm_set1_ps (2.0f), three = _mm_set1_ps (3.0f), nine = _mm_set1_ps (9.0f);
    for (; t + 4 <= half - 2; t += 4)
    {
        __m128 sum = _mm_add_ps (_mm_loadu_ps (input + t - 2), _mm_mul_ps (two, _mm_loadu_ps (input + t - 1)));
        sum = _mm_add_ps (sum, _mm_mul_ps (three, _mm_loadu_ps (input + t)));
        sum = _mm_add_ps (sum, _mm_mul_ps (two, _mm_loadu_ps (input + t + 1)));
        sum = _mm_add_ps (sum, _mm_loadu_ps (input + t + 2));
        _mm_storeu_ps (output + t, _mm_div_ps (sum, nine));
    }
#endif
    for (; t < half - 2; ++t)
        output[t] = (input[t - 2] + 2.0f * input[t - 1] + 3.0f * input[t] + 2.0f * input[t + 1] + input[t + 2]) / 9.0f;
    edge (half - 2);
    edge (half - 1);
}

int PitchPeriodAnalysis::pickPeaks (const float* y,
                                    float threshold,
                                    std::array<PitchDetector::Peak, maxPeaks>& peaks) noexcept
{
    using PitchPeriodAnalysisDetail::half;
    int count = 0;
    int t = 2;
    while (t < half && y[t] > 0.0f)
        ++t;
    while (t < half && ! (y[t] > 0.0f))
        ++t;

    const auto record = [&] (int best)
    {
        if (best < 0 || y[best] < threshold || count >= maxPeaks)
            return;
        auto lag = (float) best;
        auto value = y[best];
        if (best > 0 && best < half - 1)
        {
            const float e = y[best + 1] + y[best - 1] - 2.0f * y[best];
            if (e != 0.0f)
            {
                const float d = y[best - 1] - y[best + 1];
                lag = (float) best + d / (2.0f * e);
                value = y[best] + d * d / (-8.0f * e);
            }
        }
        peaks[(size_t) count++] = { (double) lag, (double) value };
    };

    while (t < half)
    {
        // One positive region.
        int best = -1;
        while (t < half && y[t] > 0.0f)
        {
            const bool localMaximum = t < half - 1 && y[t] > y[t - 1] && y[t] >= y[t + 1];
            if (localMaximum && (best < 0 || y[t] > y[best]))
                best = t;
            ++t;
        }
        record (best);
        while (t < half && ! (y[t] > 0.0f))
            ++t;
    }
    return count;
}

void PitchPeriodAnalysis::tabulateFrameKernel (float cut, float gain) noexcept
{
    using namespace PitchPeriodAnalysisDetail;
    // The windowed sinc of the history's 16-tap read at the frame's cutoff, for fractions j / 256 (j = 0..256): the
    // sinc reader's own rows.
    float previous[numTaps] = {};
    for (int j = 0; j <= numPhases; ++j)
    {
        float row[numTaps];
        PitchSincReader::kernelRow (cut, gain, j, row);
        if (j > 0)
        {
            float* entry = m_frameKernel.data() + (size_t) ((j - 1) * 2 * numTaps);
            for (int k = 0; k < numTaps; ++k)
            {
                entry[k] = previous[k];
                entry[numTaps + k] = row[k] - previous[k];
            }
        }
        std::copy_n (row, numTaps, previous);
    }
    m_frameKernelCut = cut;
    m_frameKernelGain = gain;
    m_frameWeightKeys.fill (-1);
}

void PitchPeriodAnalysis::readFrame (int k, int offset) noexcept
{
    using namespace PitchPeriodAnalysisDetail;
    const auto* history = m_detector.getHistory();
    const double a = m_detector.getRateRatio();
    const int delay = k + std::max (7, offset + m_readOffset);
    const double span = (double) (int) (frameLength / a);
    const double rate = 1.0 / a;
    float* frame = buffer (Buffer::frame);

    // Frame sample i lies span - i / a samples before the frame's end. The sinc reader takes its first reads at a
    // new rate from the ring's own read until it has tabulated that rate; until then it reads the whole frame.
    const float cut = RingBuffer::cutoffFor (rate);
    if (history->taps != numTaps - 1 || m_reader.getTabulatedCutoff() != cut)
    {
        m_reader.readLeft (*history, delay, span, a, rate, frame, frameLength);
        return;
    }
    if (cut != m_frameKernelCut || history->gain != m_frameKernelGain)
        tabulateFrameKernel (cut, history->gain);

    // Then every read is the reader's tabulated read (its weights for the fraction, interpolated linearly between
    // the 256 tabulated fractions), done here with the position arithmetic and the kernel lookup in one loop.
    if (a != m_frameDelaysRatio)
    {
        for (int i = 0; i < frameLength; ++i)
            m_frameDelays[(size_t) i] = span - i / a;
        m_frameDelaysRatio = a;
    }
    constexpr int halfTaps = (numTaps - 1) / 2;
    const int size = history->getSize();
    const int mask = history->getMask();
    const float* left = history->getLeft();
    const float* kernel = m_frameKernel.data();
    const auto end = (double) (history->writePosition - delay);
    const double* delays = m_frameDelays.data();

    // One read, as the reader does it.
    const auto readOne = [&] (int i) noexcept
    {
        const double d = delays[i];
        // Reads closer than this to the frame's end go through the ring's own read (the taps beyond it).
        if (d < (double) (halfTaps + 2))
            return history->readResampled (delay, d, rate).left;
        double where = end - d;
        while (where < 0.0)
            where += (double) size;
        const auto whole = (int) where;
        const auto fraction = (float) (where - (double) whole);
        const float p = fraction * (float) numPhases;
        const int j = std::min ((int) p, numPhases - 1);
        const float t = p - (float) j;
        const float* weights = kernel + (size_t) (j * 2 * numTaps);
        const int base = (whole & mask) - halfTaps;
        if (base >= 0 && base + numTaps <= size)
            return kernelDot (weights, t, left + base);
        // Taps that wrap around the ring's end are gathered first.
        float wrapped[numTaps];
        for (int tap = 0; tap < numTaps; ++tap)
            wrapped[tap] = left[(base + tap) & mask];
        return kernelDot (weights, t, wrapped);
    };

    int i = 0;
#if defined(__SSE2__) || defined(_M_X64)
    // Four reads at a time: the same position arithmetic in vector lanes (double where the reader computes in
    // double), and the four dot products reduced together in the reader's pairwise order.
    const __m128d endVector = _mm_set1_pd (end), nearest = _mm_set1_pd ((double) (halfTaps + 2));
    const __m128d sizeVector = _mm_set1_pd ((double) size);
    const __m128 phases = _mm_set1_ps ((float) numPhases), lastPhase = _mm_set1_ps ((float) (numPhases - 1));
    const __m128i maskVector = _mm_set1_epi32 (mask), halfVector = _mm_set1_epi32 (halfTaps);
    const __m128i lastStart = _mm_set1_epi32 (size - numTaps);
    for (; i + 4 <= frameLength; i += 4)
    {
        const __m128d d01 = _mm_loadu_pd (delays + i), d23 = _mm_loadu_pd (delays + i + 2);
        const __m128d zero = _mm_setzero_pd();
        // A position before the ring's start goes round once (the reader adds the size while it is negative).
        const auto wrapped = [zero, sizeVector] (__m128d where)
        { return _mm_add_pd (where, _mm_and_pd (_mm_cmplt_pd (where, zero), sizeVector)); };
        const __m128d w01 = wrapped (_mm_sub_pd (endVector, d01)), w23 = wrapped (_mm_sub_pd (endVector, d23));
        const __m128d unusual = _mm_or_pd (_mm_or_pd (_mm_cmplt_pd (d01, nearest), _mm_cmplt_pd (d23, nearest)),
                                           _mm_or_pd (_mm_cmplt_pd (w01, zero), _mm_cmplt_pd (w23, zero)));
        const __m128i whole01 = _mm_cvttpd_epi32 (w01), whole23 = _mm_cvttpd_epi32 (w23);
        const __m128 f01 = _mm_cvtpd_ps (_mm_sub_pd (w01, _mm_cvtepi32_pd (whole01)));
        const __m128 f23 = _mm_cvtpd_ps (_mm_sub_pd (w23, _mm_cvtepi32_pd (whole23)));
        const __m128 p = _mm_mul_ps (_mm_movelh_ps (f01, f23), phases);
        // min (trunc (p), 255) = trunc (min (p, 255)) for p >= 0.
        const __m128i j = _mm_cvttps_epi32 (_mm_min_ps (p, lastPhase));
        const __m128 t = _mm_sub_ps (p, _mm_cvtepi32_ps (j));
        const __m128i base =
            _mm_sub_epi32 (_mm_and_si128 (_mm_unpacklo_epi64 (whole01, whole23), maskVector), halfVector);
        const __m128i outside =
            _mm_or_si128 (_mm_cmplt_epi32 (base, _mm_setzero_si128()), _mm_cmpgt_epi32 (base, lastStart));
        if (_mm_movemask_pd (unusual) != 0 || _mm_movemask_epi8 (outside) != 0)
        {
            for (int lane = 0; lane < 4; ++lane)
                frame[i + lane] = readOne (i + lane);
            continue;
        }

        float* cached = m_frameWeights.data() + (size_t) (i * numTaps);
        const __m128i keys = _mm_castps_si128 (p);
        auto* storedKeys = reinterpret_cast<__m128i*> (m_frameWeightKeys.data() + i);
        if (_mm_movemask_epi8 (_mm_cmpeq_epi32 (keys, _mm_loadu_si128 (storedKeys))) != 0xffff)
        {
            // New fractions: the weights (weights + t x steps) of the four reads.
            alignas (16) int rows[4];
            alignas (16) float fractions[4];
            _mm_store_si128 ((__m128i*) rows, _mm_slli_epi32 (j, 5)); // 2 x numTaps floats per row
            _mm_store_ps (fractions, t);
            for (int lane = 0; lane < 4; ++lane)
            {
                const float* weights = kernel + rows[lane];
                const __m128 tv = _mm_set1_ps (fractions[lane]);
                for (int q = 0; q < 4; ++q)
                    _mm_storeu_ps (cached + lane * numTaps + 4 * q,
                                   _mm_add_ps (_mm_loadu_ps (weights + 4 * q),
                                               _mm_mul_ps (tv, _mm_loadu_ps (weights + numTaps + 4 * q))));
            }
            _mm_storeu_si128 (storedKeys, keys);
        }

        alignas (16) int starts[4];
        _mm_store_si128 ((__m128i*) starts, base);
        __m128 four[4];
        for (int lane = 0; lane < 4; ++lane)
        {
            const float* w = cached + lane * numTaps;
            const float* x = left + starts[lane];
            const __m128 low = _mm_add_ps (_mm_mul_ps (_mm_loadu_ps (w), _mm_loadu_ps (x)),
                                           _mm_mul_ps (_mm_loadu_ps (w + 8), _mm_loadu_ps (x + 8)));
            const __m128 high = _mm_add_ps (_mm_mul_ps (_mm_loadu_ps (w + 4), _mm_loadu_ps (x + 4)),
                                            _mm_mul_ps (_mm_loadu_ps (w + 12), _mm_loadu_ps (x + 12)));
            four[lane] = _mm_add_ps (low, high);
        }
        // Lane k of row r = four[k][r]: (row 0 + row 2) + (row 1 + row 3) is each read's pairwise sum.
        _MM_TRANSPOSE4_PS (four[0], four[1], four[2], four[3]);
        _mm_storeu_ps (frame + i, _mm_add_ps (_mm_add_ps (four[0], four[2]), _mm_add_ps (four[1], four[3])));
    }
#endif
    for (; i < frameLength; ++i)
        frame[i] = readOne (i);
}

int PitchPeriodAnalysis::normalisedSquareDifference() noexcept
{
    using PitchPeriodAnalysisDetail::half;
    constexpr int N = frameLength;
    auto* fft = m_detector.getFft (true);
    const float* frame = buffer (Buffer::frame);
    float* padded = buffer (Buffer::padded);
    float* spectrum = buffer (Buffer::spectrum);
    float* nsdf = buffer (Buffer::nsdf);
    float* smoothed = buffer (Buffer::smoothed);

    std::copy_n (frame, N, padded);
    std::fill_n (padded + N, N, 0.0f);
#if defined(__SSE2__) || defined(_M_X64)
    // In pffft's own spectrum layout (no reordering either way): blocks of four real parts, then their four
    // imaginary parts; the first block's first lanes hold the zero-frequency and half-rate terms.
    fft->forward (padded, spectrum);
    const __m128 cleared = _mm_setzero_ps();
    for (int block = 0; block < 2 * N; block += 8)
    {
        const __m128 re = _mm_loadu_ps (spectrum + block), im = _mm_loadu_ps (spectrum + block + 4);
        _mm_storeu_ps (spectrum + block, _mm_add_ps (_mm_mul_ps (re, re), _mm_mul_ps (im, im)));
        _mm_storeu_ps (spectrum + block + 4, cleared);
    }
    spectrum[0] = 0.0f;
    fft->inverse (spectrum, spectrum);
#else
    fft->forwardOrdered (padded, spectrum);
    spectrum[0] = 0.0f;
    spectrum[1] = 0.0f;
    for (int j = 1; j < N; ++j)
    {
        const float re = spectrum[2 * j], im = spectrum[2 * j + 1];
        spectrum[2 * j] = re * re + im * im;
        spectrum[2 * j + 1] = 0.0f;
    }
    fft->transform (spectrum, spectrum, true, FftPffft::ordered);
#endif

    double energy = 0.0;
    for (int i = 0; i < N; ++i)
        energy += (double) frame[i] * frame[i];
    // The smoothing reads the lags below N / 2 only.
    alignas (16) double m[half];
    m[0] = 2.0 * energy;
    for (int t = 1; t < half; ++t)
        m[t] = m[t - 1] - ((double) frame[t - 1] * frame[t - 1] + (double) frame[N - t] * frame[N - t]);
    int lag = 0;
#if defined(__SSE2__) || defined(_M_X64)
    // Two lags at a time, with the same double arithmetic.
    const __m128d scale = _mm_set1_pd (2.0 * N), two = _mm_set1_pd (2.0), least = _mm_set1_pd (0.25);
    for (; lag < half; lag += 2)
    {
        const __m128d r = _mm_div_pd (_mm_cvtps_pd (_mm_castsi128_ps (_mm_loadl_epi64 (
                                          static_cast<const __m128i*> (static_cast<const void*> (spectrum + lag))))),
                                      scale);
        // max (m, 0.25) as std::max (0.25, m) picks it: m when 0.25 < m, else 0.25.
        const __m128d v = _mm_mul_pd (_mm_div_pd (_mm_mul_pd (two, r), _mm_max_pd (_mm_load_pd (m + lag), least)),
                                      _mm_loadu_pd (m_lagWeights.data() + lag));
        _mm_storel_pi (static_cast<__m64*> (static_cast<void*> (nsdf + lag)), _mm_cvtpd_ps (v));
    }
#endif
    for (; lag < half; ++lag)
    {
        const double r = spectrum[lag] / (2.0 * N);
        nsdf[lag] = (float) (2.0 * r / std::max (0.25, m[lag]) * m_lagWeights[(size_t) lag]);
    }

    smooth (nsdf, smoothed);
    int zero = half;
    for (int t = 0; t < half; ++t)
        if (smoothed[t] <= 0.0f)
        {
            zero = t;
            break;
        }
    const float norm = std::max (1.0e-9f, smoothed[0]);
    for (int t = 0; t < half; ++t)
        smoothed[t] /= norm;
    return zero;
}

void PitchPeriodAnalysis::magnitudeSpectrum() noexcept
{
    using PitchPeriodAnalysisDetail::half;
    constexpr int N = frameLength;
    const auto& window = m_detector.getWindow();
    const float* frame = buffer (Buffer::frame);
    float* padded = buffer (Buffer::padded);
    const float* spectrum = buffer (Buffer::spectrum);
    float* magnitudes = buffer (Buffer::magnitudes);
    double sum = 0.0;
    for (int i = 0; i < N; ++i)
    {
        padded[i] = frame[i] * window[(size_t) i];
        sum += (double) padded[i] * padded[i];
    }
    const auto scale = (float) (1.0 / std::max (1.0e-9, std::sqrt (sum / N)));
    for (int i = 0; i < N; ++i)
        padded[i] *= scale;
    m_detector.getFft (false)->forwardOrdered (padded, buffer (Buffer::spectrum));

    // |X| = sqrt (re^2 + im^2) in double, rounded to float: the C library's hypotf for finite parts.
    magnitudes[0] = 0.0f;
    int j = 1;
#if defined(__SSE2__) || defined(_M_X64)
    for (; j + 1 < half; j += 2)
    {
        const __m128 pair = _mm_loadu_ps (spectrum + 2 * j); // re j, im j, re j + 1, im j + 1
        const __m128d first = _mm_cvtps_pd (pair), second = _mm_cvtps_pd (_mm_movehl_ps (pair, pair));
        const __m128d squares1 = _mm_mul_pd (first, first), squares2 = _mm_mul_pd (second, second);
        const __m128d sums = _mm_add_pd (_mm_unpacklo_pd (squares1, squares2), _mm_unpackhi_pd (squares1, squares2));
        _mm_storel_pi (static_cast<__m64*> (static_cast<void*> (magnitudes + j)), _mm_cvtpd_ps (_mm_sqrt_pd (sums)));
    }
#endif
    for (; j < half; ++j)
    {
        const auto re = (double) spectrum[2 * j], im = (double) spectrum[2 * j + 1];
        magnitudes[j] = (float) std::sqrt (re * re + im * im);
    }
}

void PitchPeriodAnalysis::cepstrum (int zeroCrossing) noexcept
{
    using PitchPeriodAnalysisDetail::half;
    constexpr int N = frameLength;
    // The log spectrum as a real, even spectrum; the half-rate bin has no magnitude.
    buffer (Buffer::spectrum)[0] = std::log2 (buffer (Buffer::magnitudes)[0] + 0.5f);
    buffer (Buffer::spectrum)[1] = std::log2 (0.5f);
    for (int j = 1; j < half; ++j)
    {
        buffer (Buffer::spectrum)[2 * j] = std::log2 (buffer (Buffer::magnitudes)[j] + 0.5f);
        buffer (Buffer::spectrum)[2 * j + 1] = 0.0f;
    }
    m_detector.getFft (false)->transform (buffer (Buffer::spectrum), buffer (Buffer::padded), true, FftPffft::ordered);
    const int first = std::max (2, std::min (zeroCrossing, 10));
    for (int t = 0; t < half; ++t)
    {
        const float c = buffer (Buffer::padded)[t] / (float) N;
        buffer (Buffer::nsdf)[t] = t < first || ! (buffer (Buffer::smoothed)[t] > 0.0f) ? 0.0f : std::max (0.0f, c);
    }
    smooth (buffer (Buffer::nsdf), buffer (Buffer::cepstrum));
}

int PitchPeriodAnalysis::choose() noexcept
{
    auto& tr = m_tracker;
    int chosen = 0;
    if (m_numCandidates == 1)
    {
        tr.confidence = std::min (1.0, tr.confidence + 0.1);
        if (tr.frameCount > 10)
            tr.confidence *= 0.95;
    }
    else
    {
        double bestTotal = -1.0e300;
        for (int i = 0; i < m_numCandidates; ++i)
        {
            const auto& c = m_candidates[(size_t) i];
            double total = c.rating;
            if (tr.frameCount > 0)
            {
                if (tr.lastFrequency > 0.0)
                {
                    const double g = std::abs (c.semitones - tr.lastSemitones);
                    const double d = std::min ({ g, std::abs (g - 12.0), std::abs (g - 24.0) });
                    total += std::exp (-d) * 0.7 * tr.confidence;
                }
                if (tr.frameCount >= 3 && tr.lastSemitones != 0.0)
                {
                    const double g = c.semitones - tr.lastSemitones;
                    for (double interval : { 12.0, 19.0, 24.0 })
                        if (const double u = std::abs (g - interval); u < 1.0)
                        {
                            total += (1.0 - u) * c.strength * c.cepstralSupport * c.harmonicSum * 0.1;
                            break;
                        }
                    for (double interval : { 12.0, 19.0, 24.0 })
                        if (const double u = std::abs (g + interval); u < 1.0)
                        {
                            total -= 0.2 * (1.0 - u);
                            break;
                        }
                }
            }
            if (total > bestTotal)
            {
                bestTotal = total;
                chosen = i;
            }
        }

        bool continues = false;
        if (tr.frameCount > 0 && tr.lastSemitones != 0.0)
        {
            const double g = std::abs (m_candidates[(size_t) chosen].semitones - tr.lastSemitones);
            continues = std::min ({ g, std::abs (g - 12.0), std::abs (g - 24.0) }) < 1.5;
        }
        tr.confidence = continues ? std::min (1.0, tr.confidence + 0.1) : std::max (0.0, tr.confidence - 0.15);
        if (tr.frameCount > 10)
            tr.confidence *= 0.95;
    }

    tr.lastFrequency = m_candidates[(size_t) chosen].frequency;
    tr.lastSemitones = m_candidates[(size_t) chosen].semitones;
    tr.frameCount = std::min (tr.frameCount + 1, 65536);
    return chosen;
}

PitchPeriodAnalysis::Result PitchPeriodAnalysis::analyse (int k, int offset) noexcept
{
    using namespace PitchPeriodAnalysisDetail;
    if (m_detector.getHistory() == nullptr || (int) m_detector.getFrame().size() < frameLength)
        return {};

    readFrame (k, offset);
    const int zero = normalisedSquareDifference();

    const auto& settings = m_detector.settings;
    m_numCorrelationPeaks = pickPeaks (buffer (Buffer::smoothed), settings.peakThreshold, m_correlationPeaks);
    float largest = 0.0f;
    for (int i = 0; i < m_numCorrelationPeaks; ++i)
        largest = std::max (largest, (float) m_correlationPeaks[(size_t) i].strength);
    if (m_numCorrelationPeaks == 0 || largest < settings.minimumStrength)
    {
        m_tracker.frameCount = 0;
        m_tracker.confidence = 1.0;
        return {};
    }

    magnitudeSpectrum();
    cepstrum (zero);
    m_numCepstrumPeaks = pickPeaks (buffer (Buffer::cepstrum), 0.01f, m_cepstrumPeaks);

    m_numCandidates = 0;
    for (int i = 0; i < m_numCorrelationPeaks; ++i)
    {
        const auto& peak = m_correlationPeaks[(size_t) i];
        auto& c = m_candidates[(size_t) m_numCandidates++];
        c = {};
        c.lag = peak.lag;
        c.frequency = analysisRate / peak.lag;
        c.semitones = semitonesOf (c.frequency);
        c.strength = peak.strength;
    }
    for (int i = 0; i < m_numCepstrumPeaks; ++i)
    {
        const auto& peak = m_cepstrumPeaks[(size_t) i];
        const double semitones = semitonesOf (analysisRate / peak.lag);
        int nearest = -1;
        double distance = 12.0;
        for (int c = 0; c < m_numCandidates; ++c)
            if (const double d = std::abs (m_candidates[(size_t) c].semitones - semitones); d <= distance)
            {
                if (nearest < 0 || d < std::abs (m_candidates[(size_t) nearest].semitones - semitones))
                    nearest = c;
                distance = std::min (distance, d);
            }
        if (nearest >= 0)
            m_candidates[(size_t) nearest].cepstralSupport =
                std::max (m_candidates[(size_t) nearest].cepstralSupport, 2.0 * peak.strength);
    }

    static constexpr double harmonicWeights[] = { 1.0, 1.0, 0.666, 0.5, 0.4 };
    for (int c = 0; c < m_numCandidates; ++c)
    {
        auto& candidate = m_candidates[(size_t) c];
        const double x = candidate.frequency / analysisRate * frameLength;
        double sum = 0.0;
        for (int h = 1; h <= 5 && h * x >= 0.0 && h * x <= half - 1; ++h)
            sum += harmonicWeights[h - 1] * catmullRom (buffer (Buffer::magnitudes), h * x) / frameLength;
        candidate.harmonicSum = sum;
        candidate.rating = candidate.strength + settings.cepstralWeight * candidate.cepstralSupport
                           + settings.harmonicWeight * candidate.harmonicSum;
    }

    const int chosen = choose();
    return { (float) (m_candidates[(size_t) chosen].lag * m_detector.getSampleRate() / analysisRate), true };
}
