#include "dsp/analysis/EnvelopeFollowerCore.h"

#include "dsp/analysis/LevelFloor.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <iterator>
#include <type_traits>

#if defined(__SSE2__) || defined(_M_X64)
    #include <emmintrin.h>
#endif

namespace EnvelopeFollowerCoreDetail
{
/** The rational tanh on u clamped to [-3, 3]. */
inline float softClip (float u) noexcept
{
    u = std::clamp (u, -3.0f, 3.0f);
    return u * (27.0f + u * u) / (27.0f + 9.0f * u * u);
}

inline float smootherstep (float t) noexcept
{
    return t * t * t * (t * (6.0f * t - 15.0f) + 10.0f);
}
} // namespace EnvelopeFollowerCoreDetail

//==============================================================================
EnvelopeFollowerCore::EnvelopeFollowerCore (const AudioNode* parent, const Ports& ports, double sampleRate)
    : AudioNode (parent)
    , m_ports (ports)
    , m_sampleRate (static_cast<float> (sampleRate > 0.0 ? sampleRate : 44100.0))
{
}

EnvelopeFollowerCore::~EnvelopeFollowerCore() = default;

void EnvelopeFollowerCore::clearTail() noexcept
{
    // Emptied and put aside, not freed: this runs on the audio thread.
    if (m_holdWindow != nullptr)
    {
        m_holdWindow->clear();
        m_spareHoldWindow = std::move (m_holdWindow);
    }
}

float EnvelopeFollowerCore::coefficient (float k, float m, float seconds, float sampleRate, float previous) noexcept
{
    const auto samples = seconds * sampleRate;
    if (! (samples > 0.0f))
        return previous;
    return 1.0f - std::exp2 (k / (m * samples));
}

int EnvelopeFollowerCore::prepareHold() noexcept
{
    // The window is made with the sample rate, off the audio thread; a hold takes it into use without allocating.
    const auto samples = static_cast<int> (*m_ports.hold * m_sampleRate);
    if (samples >= 1 && m_holdWindow == nullptr)
        m_holdWindow = std::move (m_spareHoldWindow);
    return samples;
}

void EnvelopeFollowerCore::replaceHoldWindow()
{
    auto window = std::make_unique<SlidingMaximum>();
    window->setSize (static_cast<int> (0.51f * m_sampleRate));
    if (m_holdWindow != nullptr)
        m_holdWindow = std::move (window);
    else
        m_spareHoldWindow = std::move (window);
}

//==============================================================================
EnvelopeFollowerCoreAnalog::EnvelopeFollowerCoreAnalog (const AudioNode* parent, const Ports& ports, double sampleRate)
    : EnvelopeFollowerCore (parent, ports, sampleRate)
{
    sampleRateChanged (sampleRate);
}

void EnvelopeFollowerCoreAnalog::sampleRateChanged (double sampleRate)
{
    if (sampleRate > 0.0)
        m_sampleRate = static_cast<float> (sampleRate);
    replaceHoldWindow();
    m_lastAttack = *m_ports.attack;
    m_lastRelease = *m_ports.release;
    m_attackCoefficient = coefficient (k, m, m_lastAttack, m_sampleRate, m_attackCoefficient);
    m_releaseCoefficient = coefficient (k, m, m_lastRelease, m_sampleRate, m_releaseCoefficient);
    m_longReleaseCoefficient = coefficient (k, m, 0.7f, m_sampleRate, m_longReleaseCoefficient);
    m_lastAutoRelease = *m_ports.autoRelease;
}

void EnvelopeFollowerCoreAnalog::followSettings() noexcept
{
    if (*m_ports.attack != m_lastAttack)
    {
        m_lastAttack = *m_ports.attack;
        m_attackCoefficient = coefficient (k, m, m_lastAttack, m_sampleRate, m_attackCoefficient);
    }
    if (*m_ports.release != m_lastRelease)
    {
        m_lastRelease = *m_ports.release;
        m_releaseCoefficient = coefficient (k, m, m_lastRelease, m_sampleRate, m_releaseCoefficient);
    }
    if (*m_ports.autoRelease != m_lastAutoRelease)
    {
        m_lastAutoRelease = *m_ports.autoRelease;
        // The second envelope starts where the output stands, so switching on does not jump.
        if (m_lastAutoRelease)
            m_envelope2 = m_outputLevel;
    }
}

void EnvelopeFollowerCoreAnalog::reset() noexcept
{
    m_outputLevel = m_envelope1 = m_envelope2 = 0.0f;
    for (auto& channel : m_filter)
        std::fill (std::begin (channel), std::end (channel), 0.0f);
    if (m_holdWindow != nullptr)
        m_holdWindow->clear();
}

/** One core's block: its settings and ports for the block, and its running state held in locals while the samples
    are stepped. */
struct EnvelopeFollowerCoreAnalog::Run
{
    const float* in[2]{};
    float* out = nullptr;
    const float* threshold = nullptr;
    const float* slope = nullptr;
    /** All ones for a per-sample port, zero for a constant one (element 0 for every sample). */
    int thresholdMask = 0, slopeMask = 0;
    float b = 0.0f;
    float attack = 0.0f, release = 0.0f, longRelease = 0.0f;
    int hold = 0;
    SlidingMaximum* window = nullptr;
    bool autoRelease = false;
    float level = 0.0f, envelope1 = 0.0f, envelope2 = 0.0f;
    float x[2]{}, y[2]{}, s[2]{};
};

void EnvelopeFollowerCoreAnalog::beginRun (Run& run) noexcept
{
    followSettings();
    const auto two = 2.0f / m_sampleRate;
    const auto k2 = two < 0.0f ? 0.0f : std::max (0.0f, std::tan (3.14159265358979f * std::min (0.4999f, two)));
    run.b = k2 / (1.0f + k2);
    run.hold = prepareHold();
    run.window = run.hold >= 1 ? m_holdWindow.get() : nullptr;
    run.autoRelease = *m_ports.autoRelease;

    const auto& threshold = *m_ports.threshold;
    const auto& slope = *m_ports.slope;
    run.threshold = threshold.data();
    run.thresholdMask = threshold.isVarying() ? -1 : 0;
    run.slope = slope.data();
    run.slopeMask = slope.isVarying() ? -1 : 0;
    run.in[0] = m_ports.input->getChannel (0);
    run.in[1] = m_ports.input->getChannel (1);
    run.out = m_ports.output->data();
    run.attack = m_attackCoefficient;
    run.release = m_releaseCoefficient;
    run.longRelease = m_longReleaseCoefficient;
    run.level = m_outputLevel;
    run.envelope1 = m_envelope1;
    run.envelope2 = m_envelope2;
    for (int c = 0; c < 2; ++c)
    {
        run.x[c] = m_filter[c][0];
        run.y[c] = m_filter[c][1];
        run.s[c] = m_filter[c][2];
    }
}

void EnvelopeFollowerCoreAnalog::endRun (const Run& run) noexcept
{
    m_outputLevel = run.level;
    m_envelope1 = run.envelope1;
    m_envelope2 = run.envelope2;
    for (int c = 0; c < 2; ++c)
    {
        m_filter[c][0] = run.x[c];
        m_filter[c][1] = run.y[c];
        m_filter[c][2] = run.s[c];
    }
}

namespace EnvelopeFollowerCoreDetail
{
/** One envelope step towards the held level m with release coefficient r. */
inline float stepEnvelope (float e, float m, float attack, float release) noexcept
{
    const auto d = m - e;
    const auto w = std::max (0.0f, std::clamp (softClip (0.002f * d * d * d), -1.0f, 1.0f));
    return e + attack * w * d - release * e;
}
} // namespace EnvelopeFollowerCoreDetail

#if defined(__SSE2__) || defined(_M_X64)
namespace EnvelopeFollowerCoreDetail
{
// Lane-wise forms of the scalar steps: the same arithmetic, arranged so that the chain from one sample's level to
// the next is short (the loop is bound by it). Results may differ from the scalar forms in the last bits.
inline __m128 absLanes (__m128 v) noexcept
{
    return _mm_andnot_ps (_mm_set1_ps (-0.0f), v);
}

/** e + attack w d - release e, with w the cube-law attack weight of d = m - e (the arithmetic of stepEnvelope).
    Written for a short chain from e to the new e: with c = 0.002 d^3, w is 0 for c <= 0 and 1 for c >= 3 (where the
    clamped soft clip gives exactly those), else R(c) = c (27 + c^2) / (27 + 9 c^2), whose numerator is scaled by
    attack d while its denominator is formed, so that one division ends the step. `increment`: the new e less e,
    formed as early as the new e (the detector's next sample starts from it). */
inline __m128 stepEnvelopeLanes (__m128 e, __m128 m, __m128 attack, __m128 release, __m128& increment) noexcept
{
    const auto d = _mm_sub_ps (m, e);
    const auto dd = _mm_mul_ps (d, d);
    const auto c = _mm_mul_ps (_mm_mul_ps (_mm_set1_ps (0.002f), d), dd);
    const auto c3 = _mm_mul_ps (_mm_mul_ps (_mm_set1_ps (0.006f), d), dd);
    const auto denominator = _mm_add_ps (_mm_set1_ps (27.0f), _mm_mul_ps (c3, c3));
    const auto attackD = _mm_mul_ps (attack, d);
    const auto numerator = _mm_mul_ps (attackD, _mm_mul_ps (c, _mm_add_ps (_mm_set1_ps (27.0f), _mm_mul_ps (c, c))));
    const auto rising = _mm_cmpgt_ps (c, _mm_setzero_ps());
    const auto full = _mm_cmpge_ps (c, _mm_set1_ps (3.0f));
    // The step is 0, attack d or the knee's quotient: the first two are added before the quotient is ready, so that
    // only a mask and a sum follow the division.
    const auto base = _mm_sub_ps (_mm_and_ps (_mm_and_ps (rising, full), attackD), _mm_mul_ps (release, e));
    const auto knee = _mm_div_ps (numerator, denominator);
    increment = _mm_add_ps (base, _mm_and_ps (_mm_andnot_ps (full, rising), knee));
    return _mm_add_ps (e, increment);
}

/** 2^f lane by lane for |f| <= 1/2, from its series to the 7th power (truncated below 1e-8), evaluated in pairs so
    that its chain stays short. */
inline __m128 exp2Series (__m128 f) noexcept
{
    const auto f2 = _mm_mul_ps (f, f);
    const auto pair = [&f] (float c0, float c1) noexcept
    { return _mm_add_ps (_mm_set1_ps (c0), _mm_mul_ps (_mm_set1_ps (c1), f)); };
    const auto p01 = pair (1.0f, 0.693147180559945f);
    const auto p23 = pair (0.240226506959101f, 0.0555041086648216f);
    const auto p45 = pair (0.00961812910762848f, 0.00133335581464284f);
    const auto p67 = pair (0.000154035303933816f, 1.52527338040598e-05f);
    const auto low = _mm_add_ps (p01, _mm_mul_ps (f2, p23));
    const auto high = _mm_add_ps (p45, _mm_mul_ps (f2, p67));
    return _mm_add_ps (low, _mm_mul_ps (_mm_mul_ps (f2, f2), high));
}

/** 2^x lane by lane: 2^n x 2^f with n the nearest integer and |f| <= 1/2 (for |x| <= 1/2 exactly exp2Series (x)).
    x is held to [-125, 127]; NaN stays NaN. Within two units in the last place of the correctly rounded value. */
inline __m128 exp2Lanes (__m128 x) noexcept
{
    x = _mm_min_ps (_mm_set1_ps (127.0f), _mm_max_ps (_mm_set1_ps (-125.0f), x));
    const auto n = _mm_cvtps_epi32 (x);
    const auto p = exp2Series (_mm_sub_ps (x, _mm_cvtepi32_ps (n)));
    return _mm_castsi128_ps (_mm_add_epi32 (_mm_castps_si128 (p), _mm_slli_epi32 (n, 23)));
}

/** log2 (v) lane by lane for positive normal v (the callers floor it): v = 2^E m with m in [sqrt 1/2, sqrt 2), and
    log2 m = 2 atanh (z) / ln 2 with z = (m - 1) / (m + 1), |z| < 0.172, from its series to z^9 (truncated below
    1e-9). Within two units in the last place for |log2 v| above 1/2, within 1e-7 below. */
inline __m128 log2Lanes (__m128 v) noexcept
{
    const auto bits = _mm_castps_si128 (v);
    auto mantissa = _mm_or_si128 (_mm_and_si128 (bits, _mm_set1_epi32 (0x007fffff)), _mm_set1_epi32 (0x3f800000));
    auto exponent = _mm_sub_epi32 (_mm_srli_epi32 (bits, 23), _mm_set1_epi32 (127));
    // m above sqrt 2 (bits 0x3fb504f3): halve it and count one more in the exponent.
    const auto above = _mm_cmpgt_epi32 (mantissa, _mm_set1_epi32 (0x3fb504f3));
    mantissa = _mm_sub_epi32 (mantissa, _mm_and_si128 (above, _mm_set1_epi32 (0x00800000)));
    exponent = _mm_sub_epi32 (exponent, above);
    const auto m = _mm_castsi128_ps (mantissa);
    const auto z = _mm_div_ps (_mm_sub_ps (m, _mm_set1_ps (1.0f)), _mm_add_ps (m, _mm_set1_ps (1.0f)));
    const auto w = _mm_mul_ps (z, z);
    const auto pair = [&w] (float c0, float c1) noexcept
    { return _mm_add_ps (_mm_set1_ps (c0), _mm_mul_ps (_mm_set1_ps (c1), w)); };
    const auto q13 = pair (2.88539008177793f, 0.961796693925976f);
    const auto q57 = pair (0.577078016355585f, 0.412198583111132f);
    const auto w2 = _mm_mul_ps (w, w);
    const auto q =
        _mm_add_ps (q13, _mm_mul_ps (w2, _mm_add_ps (q57, _mm_mul_ps (w2, _mm_set1_ps (0.320598897975325f)))));
    return _mm_add_ps (_mm_cvtepi32_ps (exponent), _mm_mul_ps (z, q));
}
} // namespace EnvelopeFollowerCoreDetail

template <int count, bool withExtras, bool varyingPorts>
void EnvelopeFollowerCoreAnalog::runTogether (Run* runs, Extras* extras, int n) noexcept
{
    // The cores sit in lanes 0 .. count - 1; the other lanes run on silence and are never read. A core alone
    // ("narrow") holds its own values in every lane and its two channels side by side (left, right, left, right),
    // so that each channel step serves both channels; every lane still carries exactly its own arithmetic.
    using namespace EnvelopeFollowerCoreDetail;
    constexpr bool narrow = count == 1;
    constexpr int channels = narrow ? 1 : 2;
    alignas (16) float lanes[4]{};
    const auto load = [&] (auto member) noexcept
    {
        if constexpr (narrow)
            return _mm_set1_ps (runs[0].*member);
        for (int r = 0; r < count; ++r)
            lanes[r] = runs[r].*member;
        return _mm_load_ps (lanes);
    };
    /** A channel's values of the cores, or, alone, both channels' values side by side. */
    const auto loadChannels = [&] (auto value, int c) noexcept
    {
        if constexpr (narrow)
            return _mm_setr_ps (value (0, 0), value (0, 1), value (0, 0), value (0, 1));
        for (int r = 0; r < count; ++r)
            lanes[r] = value (r, c);
        return _mm_load_ps (lanes);
    };
    /** Stores a register of loadChannels' layout back. */
    const auto storeChannels = [&] (__m128 v, auto write, int c) noexcept
    {
        _mm_store_ps (lanes, v);
        if constexpr (narrow)
        {
            write (0, 0, lanes[0]);
            write (0, 1, lanes[1]);
            return;
        }
        for (int r = 0; r < count; ++r)
            write (r, c, lanes[r]);
    };
    /** The larger of the two channels in every lane (alone), or lane by lane of two registers. */
    const auto channelMaximum = [] (const __m128* v) noexcept
    {
        if constexpr (narrow)
            return _mm_max_ps (v[0], _mm_shuffle_ps (v[0], v[0], _MM_SHUFFLE (2, 3, 0, 1)));
        else
            return _mm_max_ps (v[0], v[1]);
    };
    const auto b = load (&Run::b);
    const auto attack = load (&Run::attack);
    const auto release = load (&Run::release);
    const auto longRelease = load (&Run::longRelease);
    auto level = load (&Run::level);
    auto envelope1 = load (&Run::envelope1);
    auto envelope2 = load (&Run::envelope2);
    __m128 x[2]{}, y[2]{}, s[2]{};
    for (int c = 0; c < channels; ++c)
    {
        x[c] = loadChannels ([&] (int r, int channel) noexcept { return runs[r].x[channel]; }, c);
        y[c] = loadChannels ([&] (int r, int channel) noexcept { return runs[r].y[channel]; }, c);
        s[c] = loadChannels ([&] (int r, int channel) noexcept { return runs[r].s[channel]; }, c);
    }
    alignas (16) std::int32_t autoReleaseLanes[4]{};
    bool anyWindow = false;
    for (int r = 0; r < count; ++r)
    {
        autoReleaseLanes[r] = runs[r].autoRelease ? -1 : 0;
        anyWindow = anyWindow || runs[r].window != nullptr;
    }
    if constexpr (narrow)
        std::fill (std::begin (autoReleaseLanes), std::end (autoReleaseLanes), autoReleaseLanes[0]);
    const auto autoRelease = _mm_load_ps (reinterpret_cast<const float*> (autoReleaseLanes));
    const bool anyAutoRelease = _mm_movemask_ps (autoRelease) != 0;
    const auto sign = _mm_set1_ps (-0.0f);

    __m128 peaks[2]{}, decay{};
    if constexpr (withExtras)
    {
        for (int c = 0; c < channels; ++c)
            peaks[c] = loadChannels ([&] (int r, int channel) noexcept { return extras[r].peaks[channel]; }, c);
        decay = _mm_set1_ps (extras[0].decay);
        if constexpr (! narrow)
        {
            for (int r = 0; r < count; ++r)
                lanes[r] = extras[r].decay;
            decay = _mm_load_ps (lanes);
        }
    }

    // Lanes are gathered into registers rather than written to memory and read back as a vector, which would stall
    // on the store forwarding of the separate writes.
    const auto gather = [&] (auto value) noexcept
    {
        if constexpr (narrow)
            return _mm_set1_ps (value (0));
        const float v0 = value (0);
        const float v1 = count > 1 ? value (1) : 0.0f;
        const float v2 = count > 2 ? value (2) : 0.0f;
        return _mm_setr_ps (v0, v1, v2, 0.0f);
    };
    // The level is f times the sum of the envelopes that count (f = 1/2 with auto release, where both count; 1
    // without, where the second is masked off). The sample's gain relative to the previous one's is
    // 2^(-0.02 f t / 6) = e^(c1 t) with t the step of the sum.
    const auto half = _mm_set1_ps (0.5f);
    const auto f = _mm_or_ps (_mm_and_ps (autoRelease, half), _mm_andnot_ps (autoRelease, _mm_set1_ps (1.0f)));
    const auto c1 = _mm_mul_ps (_mm_set1_ps (-0.02f / 6.0f * 0.693147180559945f), f);
    // The series below holds while |f t| <= 8 (|c1 t| <= 0.0185, where |e^(c1 t) - 1| <= 1.06 |c1 t|) and
    // |u| <= 1/64, which |r t| <= 1 / (64 x 1.06 |c1|) ensures.
    const auto stepBound = _mm_set1_ps (8.0f);
    const auto ratioStepBound = _mm_div_ps (_mm_set1_ps (1.0f / (64.0f * 1.06f)), absLanes (c1));
    const auto smallest = _mm_set1_ps (1.17549435e-38f);

    // Per block: what the steps need of the threshold and slope, so that the chain from one sample's level to the
    // next holds only what depends on the level. The detector's high-pass x - y equals (x - s)(1 - b), so its
    // log2 is that of max |x - s| plus log2 (1 - b), and the floor moves by the same factor.
    const auto oneMinusB = _mm_sub_ps (_mm_set1_ps (1.0f), b);
    const auto floor = _mm_div_ps (_mm_set1_ps (LevelFloor::value), oneMinusB);
    const auto log2Floor = log2Lanes (floor);
    const auto aboveOffset = _mm_add_ps (_mm_mul_ps (_mm_set1_ps (6.0f), log2Lanes (oneMinusB)), _mm_set1_ps (90.0f));

    struct PortTerms
    {
        __m128 gainScale, scale, offset, sign;
        /** a at the floor, and the factors of the series of a in the step of the sum (see lookAhead): e1 = L c1 and
            e2 = L c1^2 / 2 with L = scale / ln 2. */
        __m128 floorA, e1, e2;
    };
    const auto termsOf = [&] (__m128 threshold, __m128 slope) noexcept
    {
        // g = 2^(-0.02 level / 6) gainScale; a = log2 (max |x - s|) scale + offset.
        const auto magnitude = absLanes (slope);
        const auto scale = _mm_mul_ps (_mm_set1_ps (6.0f), magnitude);
        const auto offset = _mm_add_ps (_mm_mul_ps (aboveOffset, magnitude), _mm_set1_ps (1.0e-7f));
        const auto e1 = _mm_mul_ps (_mm_mul_ps (scale, _mm_set1_ps (1.44269504088896f)), c1);
        return PortTerms{ exp2Lanes (_mm_div_ps (_mm_sub_ps (_mm_set1_ps (-90.0f), threshold), _mm_set1_ps (6.0f))),
                          scale,
                          offset,
                          _mm_and_ps (sign, slope),
                          _mm_add_ps (_mm_mul_ps (log2Floor, scale), offset),
                          e1,
                          _mm_mul_ps (_mm_mul_ps (e1, c1), half) };
    };
    const auto termsAt = [&] (int i) noexcept
    {
        return termsOf (gather ([&] (int r) noexcept { return runs[r].threshold[i & runs[r].thresholdMask]; }),
                        gather ([&] (int r) noexcept { return runs[r].slope[i & runs[r].slopeMask]; }));
    };
    const auto inputAt = [&] (int c, int i) noexcept
    {
        if constexpr (narrow)
        {
            const auto pair = _mm_unpacklo_ps (_mm_load_ss (runs[0].in[0] + i), _mm_load_ss (runs[0].in[1] + i));
            return _mm_movelh_ps (pair, pair);
        }
        return gather ([&] (int r) noexcept { return runs[r].in[c][i]; });
    };

    /** The gain of a sample whose previous level is `previous`, before the port's scale: 2^(-0.02 level / 6), from
        feedback = -0.02 level / 6. The short series while every lane's level lies within 150 (a gain reduction of
        150 dB); the general form gives the same bits there. */
    const auto feedbackOf = [] (__m128 previous) noexcept
    { return _mm_mul_ps (_mm_set1_ps (-0.02f / 6.0f), previous); };
    // The same product from the sum (level = f x sum, f a power of two): one product fewer before the gain.
    const auto feedbackPerSum = _mm_mul_ps (_mm_set1_ps (-0.02f / 6.0f), f);
    const auto gainOf = [] (__m128 feedback) noexcept
    {
        const bool nearUnity = _mm_movemask_ps (_mm_cmple_ps (absLanes (feedback), _mm_set1_ps (0.5f))) == 15;
        return nearUnity ? exp2Series (feedback) : exp2Lanes (feedback);
    };

    // The chain from one level to the next would hold the gain's 2^x, the detector's log2 and two divisions before
    // the knee. Instead, each sample's detector is first taken with the gain of the level before the previous one
    // (a sample ahead, off the chain): per channel d = x - s there, its part p of the gained input, r = p / d, and
    // A = log2 |d| scale + offset. With the true gain the input part grows by 1 + q, q = e^(c1 t) - 1, so
    // |x - s| = |d| |1 + u| with u = r q, and a = max over the channels of A + L ln (1 + r q) and the floor's a
    // (L = scale / ln 2). As a series in t, L ln (1 + r (e^(c1 t) - 1)) = B1 t + B2 t^2 + O(t^3) with B1 = L c1 r and
    // B2 = L c1^2 (r - r^2) / 2: its factors are formed here, so that the chain holds two products and two sums.
    // Within the bounds above the rest stays below 4e-5 dB (it vanishes for r = 1, the input part alone).
    // Otherwise the sample takes the detector's own steps. The filter itself steps with each sample's exact gain.
    // The look ahead's d is written so that little lies between the gain and it: with the filter's step
    // s' = (1 - 2b) s + 2b x, the next sample's d = g p' - s' = g (p' - 2b p) - (1 - 2b) s, where p and p' are the
    // scaled inputs of this sample and the next (x = g p): the brackets are formed before g is known.
    const auto twoB = _mm_add_ps (b, b);
    const auto keptS = _mm_sub_ps (_mm_set1_ps (1.0f), twoB);
    __m128 ratio[2], partA[2], series1[2], series2[2];
    const auto lookAhead = [&] (__m128 part, __m128 distance, const PortTerms& t, int c) noexcept
    {
        const auto r = _mm_and_ps (_mm_cmpneq_ps (part, _mm_setzero_ps()), _mm_div_ps (part, distance));
        ratio[c] = r;
        const auto magnitude = _mm_max_ps (absLanes (distance), smallest);
        partA[c] = _mm_add_ps (_mm_mul_ps (log2Lanes (magnitude), t.scale), t.offset);
        series1[c] = _mm_mul_ps (t.e1, r);
        series2[c] = _mm_mul_ps (t.e2, _mm_sub_ps (r, _mm_mul_ps (r, r)));
    };

    alignas (16) float values[4]{};
    auto terms = termsAt (0);
    // The first sample's look ahead takes its own gain: its step is 0.
    auto step = _mm_setzero_ps();
    auto feedback = feedbackOf (level);
    if (n > 0)
    {
        const auto gain = _mm_mul_ps (gainOf (feedbackOf (level)), terms.gainScale);
        for (int c = 0; c < channels; ++c)
        {
            const auto part = _mm_mul_ps (gain, inputAt (c, 0));
            lookAhead (part, _mm_sub_ps (part, s[c]), terms, c);
        }
    }
    for (int i = 0; i < n; ++i)
    {
        // The chain: from the step of the sum to a.
        auto small = _mm_cmple_ps (absLanes (_mm_mul_ps (f, step)), stepBound);
        for (int c = 0; c < channels; ++c)
            small = _mm_and_ps (small, _mm_cmple_ps (absLanes (_mm_mul_ps (ratio[c], step)), ratioStepBound));
        const auto unscaledGain = gainOf (feedback);
        const auto gain = _mm_mul_ps (unscaledGain, terms.gainScale);
        __m128 input[2]{};
        for (int c = 0; c < channels; ++c)
            input[c] = inputAt (c, i);
        if constexpr (withExtras)
        {
            for (int c = 0; c < channels; ++c)
                peaks[c] = _mm_max_ps (_mm_mul_ps (peaks[c], decay), absLanes (input[c]));
        }

        __m128 a;
        if (_mm_movemask_ps (small) == 15) [[likely]]
        {
            __m128 above[2]{};
            const auto step2 = _mm_mul_ps (step, step);
            for (int c = 0; c < channels; ++c)
                above[c] =
                    _mm_add_ps (_mm_add_ps (partA[c], _mm_mul_ps (series1[c], step)), _mm_mul_ps (series2[c], step2));
            a = _mm_max_ps (channelMaximum (above), terms.floorA);
        }
        else
        {
            auto peak = _mm_setzero_ps();
            for (int c = 0; c < channels; ++c)
                peak = _mm_max_ps (absLanes (_mm_sub_ps (_mm_mul_ps (gain, input[c]), s[c])), peak);
            if constexpr (narrow)
                peak = _mm_max_ps (_mm_shuffle_ps (peak, peak, _MM_SHUFFLE (2, 3, 0, 1)), peak);
            a = _mm_add_ps (_mm_mul_ps (log2Lanes (_mm_max_ps (peak, floor)), terms.scale), terms.offset);
        }

        // Off the chain: the filter's step with the sample's gain, then the next sample's look ahead.
        const auto sampleTerms = terms;
        if (i + 1 < n)
        {
            if constexpr (varyingPorts)
                terms = termsAt (i + 1);
            for (int c = 0; c < channels; ++c)
            {
                const auto next = _mm_mul_ps (terms.gainScale, inputAt (c, i + 1));
                const auto bracket = _mm_sub_ps (next, _mm_mul_ps (twoB, _mm_mul_ps (sampleTerms.gainScale, input[c])));
                lookAhead (_mm_mul_ps (unscaledGain, next),
                           _mm_sub_ps (_mm_mul_ps (unscaledGain, bracket), _mm_mul_ps (keptS, s[c])),
                           terms,
                           c);
            }
        }
        for (int c = 0; c < channels; ++c)
        {
            const auto xc = _mm_mul_ps (gain, input[c]);
            const auto d = _mm_sub_ps (xc, s[c]);
            const auto v = _mm_mul_ps (d, b);
            const auto yc = _mm_add_ps (s[c], v);
            x[c] = xc;
            y[c] = yc;
            s[c] = _mm_add_ps (yc, v);
        }

        // The soft knee a - R (min (2a, 3)) / 2: 32 a^3 / (27 + 36 a^2) = (8/9) a^3 / (3/4 + a^2) up to a = 3/2,
        // a - 1/2 above (a >= 0 up to rounding).
        // A core alone that lies on the straight part (the usual case well above the threshold) leaves the division
        // off its chain. Cores side by side always take both parts: there, one of them near its threshold would make
        // the branch a guess that often fails.
        const auto straight = _mm_sub_ps (a, _mm_set1_ps (0.5f));
        const auto bent = _mm_cmple_ps (a, _mm_set1_ps (1.5f));
        auto knee = straight;
        if (! narrow || _mm_movemask_ps (bent) != 0)
        {
            const auto aa = _mm_mul_ps (a, a);
            const auto bend = _mm_div_ps (_mm_mul_ps (_mm_mul_ps (_mm_set1_ps (8.0f / 9.0f), a), aa),
                                          _mm_add_ps (_mm_set1_ps (0.75f), aa));
            knee = _mm_or_ps (_mm_and_ps (bent, bend), _mm_andnot_ps (bent, straight));
        }

        auto held = knee;
        if (anyWindow)
        {
            _mm_store_ps (values, knee);
            held = gather (
                [&] (int r) noexcept
                {
                    auto* window = runs[r].window;
                    if (window == nullptr)
                        return values[r];
                    window->push (values[r]);
                    return window->getMaximum (runs[r].hold + 1);
                });
        }

        __m128 increment1, increment2;
        envelope1 = stepEnvelopeLanes (envelope1, held, attack, release, increment1);
        __m128 sum;
        if (anyAutoRelease)
        {
            const auto stepped2 = stepEnvelopeLanes (envelope2, held, attack, longRelease, increment2);
            envelope2 = _mm_or_ps (_mm_and_ps (autoRelease, stepped2), _mm_andnot_ps (autoRelease, envelope2));
            sum = _mm_add_ps (envelope1, _mm_and_ps (autoRelease, stepped2));
            step = _mm_add_ps (increment1, _mm_and_ps (autoRelease, increment2));
        }
        else
        {
            // No lane has a second envelope: the sum is the first one alone (f = 1).
            sum = envelope1;
            step = increment1;
        }
        level = _mm_mul_ps (f, sum);
        feedback = _mm_mul_ps (feedbackPerSum, sum);

        _mm_store_ps (values, _mm_or_ps (_mm_andnot_ps (sign, level), sampleTerms.sign));
        for (int r = 0; r < count; ++r)
            runs[r].out[i] = values[r];
    }

    if constexpr (withExtras)
    {
        // Off the feedback chain, four samples at a time: the lowest -output and the lanes' gains 2^(-output / 6).
        for (int r = 0; r < count; ++r)
        {
            auto* out = runs[r].out;
            auto* lane = extras[r].gainLane;
            auto lowest = _mm_setzero_ps();
            const auto apply = [&] (const float* o, float* l) noexcept
            {
                const auto negated = _mm_xor_ps (_mm_loadu_ps (o), sign);
                lowest = _mm_min_ps (negated, lowest);
                if (l != nullptr)
                    _mm_storeu_ps (l,
                                   _mm_mul_ps (_mm_loadu_ps (l), exp2Lanes (_mm_div_ps (negated, _mm_set1_ps (6.0f)))));
            };
            int i = 0;
            for (; i + 4 <= n; i += 4)
                apply (out + i, lane != nullptr ? lane + i : nullptr);
            if (i < n)
            {
                alignas (16) float tailOut[4]{}, tailLane[4]{};
                std::copy (out + i, out + n, tailOut);
                if (lane != nullptr)
                    std::copy (lane + i, lane + n, tailLane);
                apply (tailOut, lane != nullptr ? tailLane : nullptr);
                if (lane != nullptr)
                    std::copy (tailLane, tailLane + (n - i), lane + i);
            }
            _mm_store_ps (lanes, lowest);
            extras[r].least = std::min ({ lanes[0], lanes[1], lanes[2], lanes[3] });
        }
    }

    if constexpr (withExtras)
    {
        for (int c = 0; c < channels; ++c)
            storeChannels (
                peaks[c],
                [&] (int r, int channel, float v) noexcept { extras[r].peaks[channel] = v; },
                c);
    }

    const auto store = [&] (__m128 v, auto member) noexcept
    {
        _mm_store_ps (lanes, v);
        for (int r = 0; r < count; ++r)
            runs[r].*member = lanes[r];
    };
    store (level, &Run::level);
    store (envelope1, &Run::envelope1);
    store (envelope2, &Run::envelope2);
    for (int c = 0; c < channels; ++c)
    {
        storeChannels (
            x[c],
            [&] (int r, int channel, float v) noexcept { runs[r].x[channel] = v; },
            c);
        storeChannels (
            y[c],
            [&] (int r, int channel, float v) noexcept { runs[r].y[channel] = v; },
            c);
        storeChannels (
            s[c],
            [&] (int r, int channel, float v) noexcept { runs[r].s[channel] = v; },
            c);
    }
}
#else
template <int count, bool withExtras, bool varyingPorts>
void EnvelopeFollowerCoreAnalog::runTogether (Run* runs, Extras* extras, int n) noexcept
{
    using namespace EnvelopeFollowerCoreDetail;
    for (int i = 0; i < n; ++i)
    {
        for (int r = 0; r < count; ++r)
        {
            auto& run = runs[r];
            if constexpr (withExtras)
            {
                auto& extra = extras[r];
                for (int c = 0; c < 2; ++c)
                    extra.peaks[c] = std::max (std::abs (run.in[c][i]), extra.peaks[c] * extra.decay);
            }
            const auto t = run.threshold[i & run.thresholdMask];
            const auto s = run.slope[i & run.slopeMask];
            const auto gain = std::exp2 ((-0.02f * run.level - 90.0f - t) / 6.0f);
            float peak = 0.0f;
            for (int c = 0; c < 2; ++c)
            {
                const auto x = gain * run.in[c][i];
                const auto v = (x - run.s[c]) * run.b;
                const auto y = run.s[c] + v;
                run.x[c] = x;
                run.y[c] = y;
                run.s[c] = y + v;
                peak = std::max (peak, std::abs (x - y));
            }
            const auto above = 6.0f * std::log2 (std::max (LevelFloor::value, peak)) + 90.0f;
            const auto a = above * std::abs (s) + 1.0e-7f;
            const auto knee = a - 0.5f * std::clamp (softClip (2.0f * a), -1.0f, 1.0f);

            auto held = knee;
            if (run.window != nullptr)
            {
                run.window->push (knee);
                held = run.window->getMaximum (run.hold + 1);
            }

            run.envelope1 = stepEnvelope (run.envelope1, held, run.attack, run.release);
            if (run.autoRelease)
            {
                run.envelope2 = stepEnvelope (run.envelope2, held, run.attack, run.longRelease);
                run.level = 0.5f * (run.envelope1 + run.envelope2);
            }
            else
            {
                run.level = run.envelope1;
            }
            run.out[i] = std::copysign (std::abs (run.level), s);
            if constexpr (withExtras)
            {
                auto& extra = extras[r];
                extra.least = std::min (extra.least, -run.out[i]);
                if (extra.gainLane != nullptr)
                    extra.gainLane[i] *= std::exp2 (-run.out[i] / 6.0f);
            }
        }
    }
}
#endif

void EnvelopeFollowerCoreAnalog::process (int numSamples) noexcept
{
    EnvelopeFollowerCoreAnalog* self = this;
    processTogether (&self, nullptr, 1, numSamples);
}

void EnvelopeFollowerCoreAnalog::processTogether (EnvelopeFollowerCoreAnalog* const* cores,
                                                  Extras* extras,
                                                  int count,
                                                  int numSamples) noexcept
{
    const auto n = std::clamp (numSamples, 0, maxBlockSize);
    for (int first = 0; first < count; first += 3)
    {
        const auto group = std::min (3, count - first);
        auto* groupExtras = extras != nullptr ? extras + first : nullptr;
        Run runs[3];
        for (int r = 0; r < group; ++r)
            cores[first + r]->beginRun (runs[r]);
        bool varyingPorts = false;
        for (int r = 0; r < group; ++r)
            varyingPorts = varyingPorts || runs[r].thresholdMask != 0 || runs[r].slopeMask != 0;
        if (groupExtras != nullptr)
            for (int r = 0; r < group; ++r)
                groupExtras[r].least = 0.0f;

        const auto runGroup = [&] (auto withExtras, auto varying) noexcept
        {
            constexpr bool e = decltype (withExtras)::value, v = decltype (varying)::value;
            if (group == 3)
                runTogether<3, e, v> (runs, groupExtras, n);
            else if (group == 2)
                runTogether<2, e, v> (runs, groupExtras, n);
            else
                runTogether<1, e, v> (runs, groupExtras, n);
        };
        using Yes = std::true_type;
        using No = std::false_type;
        if (groupExtras != nullptr)
            varyingPorts ? runGroup (Yes{}, Yes{}) : runGroup (Yes{}, No{});
        else
            varyingPorts ? runGroup (No{}, Yes{}) : runGroup (No{}, No{});
        for (int r = 0; r < group; ++r)
            cores[first + r]->endRun (runs[r]);
    }
}

//==============================================================================
EnvelopeFollowerCoreProportional::EnvelopeFollowerCoreProportional (const AudioNode* parent,
                                                                    const Ports& ports,
                                                                    double sampleRate)
    : EnvelopeFollowerCore (parent, ports, sampleRate)
{
    sampleRateChanged (sampleRate);
}

float EnvelopeFollowerCoreProportional::fastLog2 (float value) noexcept
{
    const auto bits = std::bit_cast<std::uint32_t> (value);
    const auto mantissa = std::bit_cast<float> ((bits & 0x007fffffu) | 0x3f000000u);
    return static_cast<float> (bits) * 1.1920928955078125e-7f - 124.22552f - 1.4980303f * mantissa
           - 1.72588f / (0.35208872f + mantissa);
}

void EnvelopeFollowerCoreProportional::updateReleaseCoefficients() noexcept
{
    const auto r = *m_ports.release;
    m_lastRelease = r;
    m_coefficients[release] = coefficient (k, m, r, m_sampleRate, 1.0f);
    m_coefficients[fastRelease] = coefficient (k, m, std::max (r / 4.0f, 0.001f), m_sampleRate, 1.0f);
    m_coefficients[slowRelease] = coefficient (k, m, r + 0.5f, m_sampleRate, 1.0f);
}

void EnvelopeFollowerCoreProportional::sampleRateChanged (double sampleRate)
{
    if (sampleRate > 0.0)
        m_sampleRate = static_cast<float> (sampleRate);
    replaceHoldWindow();
    m_lastAttack = *m_ports.attack;
    m_coefficients[attack] = coefficient (k, m, m_lastAttack, m_sampleRate, 1.0f);
    m_coefficients[fastAttack] = coefficient (k, m, 0.0005f, m_sampleRate, 1.0f);
    m_coefficients[peakRelease] = coefficient (k, m, 0.01f, m_sampleRate, 1.0f);
    m_coefficients[smoothing] = coefficient (k, m, 0.02f, m_sampleRate, 1.0f);
    updateReleaseCoefficients();
    m_lastAutoRelease = *m_ports.autoRelease;
}

void EnvelopeFollowerCoreProportional::followSettings() noexcept
{
    if (*m_ports.attack != m_lastAttack)
    {
        m_lastAttack = *m_ports.attack;
        m_coefficients[attack] = coefficient (k, m, m_lastAttack, m_sampleRate, 1.0f);
    }
    if (*m_ports.release != m_lastRelease)
        updateReleaseCoefficients();
    if (*m_ports.autoRelease != m_lastAutoRelease)
    {
        m_lastAutoRelease = *m_ports.autoRelease;
        if (m_lastAutoRelease)
        {
            std::fill (std::begin (m_chain), std::end (m_chain), m_outputLevel);
            m_u0 = m_u1 = m_outputLevel;
        }
    }
}

void EnvelopeFollowerCoreProportional::reset() noexcept
{
    std::fill (std::begin (m_chain), std::end (m_chain), 0.0f);
    m_u0 = m_u1 = m_envelope = m_outputLevel = 0.0f;
    if (m_holdWindow != nullptr)
        m_holdWindow->clear();
}

void EnvelopeFollowerCoreProportional::process (int numSamples) noexcept
{
    using namespace EnvelopeFollowerCoreDetail;
    followSettings();
    const auto n = std::clamp (numSamples, 0, maxBlockSize);
    const auto hold = prepareHold();
    const bool autoRelease = *m_ports.autoRelease;
    const auto& threshold = *m_ports.threshold;
    const auto& slope = *m_ports.slope;
    const auto* left = m_ports.input->getChannel (0);
    const auto* right = m_ports.input->getChannel (1);
    auto* out = m_ports.output->data();
    // The state and the coefficients in locals for the block: the output is floats too, and each write to it would
    // otherwise reload them from the members.
    float c[numCoefficients];
    std::copy (std::begin (m_coefficients), std::end (m_coefficients), c);
    float ch[7];
    std::copy (std::begin (m_chain), std::end (m_chain), ch);
    float u0 = m_u0, u1 = m_u1, envelope = m_envelope;

    for (int i = 0; i < n; ++i)
    {
        const auto t = threshold.isVarying() ? threshold[i] : threshold[0];
        const auto s = slope.isVarying() ? slope[i] : slope[0];
        const auto x = std::max (0.0f, std::max (std::abs (left[i]), std::abs (right[i])) - t) * s;

        auto releaseNow = c[release];
        if (autoRelease)
        {
            ch[0] += std::max (0.0f, x - ch[0]) * c[fastAttack] + std::min (0.0f, x - ch[0]) * c[peakRelease];
            for (int stage = 1; stage < 7; ++stage)
            {
                const auto p = ch[stage - 1];
                const auto fall = stage < 4 ? c[peakRelease] : c[smoothing];
                ch[stage] += std::max (0.0f, p - ch[stage]) + std::min (0.0f, p - ch[stage]) * fall;
            }
            u0 += std::max (0.0f, ch[6] - u0) + std::min (0.0f, ch[6] - u0) * c[smoothing];
            u1 = ch[3];
            const auto d0 = 6.0f * fastLog2 (std::max (1.0e-12f, u0));
            const auto d1 = 6.0f * fastLog2 (std::max (1.0e-12f, u1));
            const auto g = std::clamp ((d0 - d1) * 0.1f, 0.0f, 1.0f);
            releaseNow = c[slowRelease] + (c[fastRelease] - c[slowRelease]) * smootherstep (g);
        }

        auto held = x;
        if (hold >= 1 && m_holdWindow != nullptr)
        {
            m_holdWindow->push (x);
            held = m_holdWindow->getMaximum (hold + 1);
        }
        const auto d = held - envelope;
        envelope += std::max (0.0f, d) * c[attack] - (d > 0.0f ? 0.0f : releaseNow) * envelope;
        out[i] = envelope;
    }
    std::copy (std::begin (ch), std::end (ch), m_chain);
    m_u0 = u0;
    m_u1 = u1;
    m_envelope = envelope;
    m_outputLevel = m_envelope;
}
