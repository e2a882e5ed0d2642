#include "modules/crush/CrushFlexerModulation.h"

#include "core/CpuFeatures.h"
#include "engine/AudioMath.h"
#include "state/IntBasedState.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <utility>

#include <emmintrin.h>
#if defined(__x86_64__) && (defined(__clang__) || defined(__GNUC__))
    #include <immintrin.h>
    #define KESTRELON_CRUSH_WIDE_KERNELS 1
#endif

// The 8-lane kernels give the 4-lane ones' bits only if no product and sum are contracted into one rounding.
#if defined(__clang__)
    #pragma clang fp contract(off)
#endif

namespace CrushFlexerModulationDetail
{
constexpr float pi = 3.14159265358979f;

/** tan (x) for x in 0 .. 0.4999 pi, as a rational function. */
inline float tanApprox (float x) noexcept
{
    const float x2 = x * x;
    const float x4 = x2 * x2;
    const float x6 = x4 * x2;
    return x * (x6 - 378.0f * x4 + 17325.0f * x2 - 135135.0f) / (28.0f * x6 - 3150.0f * x4 + 62370.0f * x2 - 135135.0f);
}

/** The one-pole coefficient G of a cut-off at a sample rate. */
inline float onePoleGain (float cutoff, float sampleRate) noexcept
{
    const float g = std::max (0.0f, std::tan (pi * std::clamp (cutoff / sampleRate, 0.0f, 0.4999f)));
    return g / (1.0f + g);
}

/** The hold's pre-filter coefficient G for a hold step (0 without the pre-filter). */
inline float filterGainOf (float holdStep, bool damp) noexcept
{
    if (! damp)
        return 0.0f;
    const float g = std::max (0.0f, tanApprox (pi * std::clamp (holdStep, 0.0f, 0.4999f)));
    return g / (1.0f + g);
}

/** Four lane values from sample i on: the port's own, or its element 0 four times when the block is constant. */
inline __m128 lane4 (const MonoPort& port, int i) noexcept
{
    return port.isVarying() ? _mm_loadu_ps (port.data() + i) : _mm_set1_ps (port[0]);
}

/** std::clamp (v, lo, hi) on four values, NaN passing through as it does there. */
inline __m128 clamp4 (__m128 v, __m128 lo, __m128 hi) noexcept
{
    return _mm_min_ps (hi, _mm_max_ps (lo, v));
}

inline __m128 select4 (__m128 mask, __m128 whenSet, __m128 otherwise) noexcept
{
    return _mm_or_ps (_mm_and_ps (mask, whenSet), _mm_andnot_ps (mask, otherwise));
}

/** std::floor on four values, bit for bit (negative zero, values beyond 2^23 and NaN included). */
inline __m128 floor4 (__m128 v) noexcept
{
    const __m128 sign = _mm_set1_ps (-0.0f);
    const __m128 fractional = _mm_cmplt_ps (_mm_andnot_ps (sign, v), _mm_set1_ps (8388608.0f));
    __m128 t = _mm_cvtepi32_ps (_mm_cvttps_epi32 (v));
    t = _mm_sub_ps (t, _mm_and_ps (_mm_cmpgt_ps (t, v), _mm_set1_ps (1.0f)));
    t = _mm_or_ps (t, _mm_and_ps (v, sign));
    return select4 (fractional, t, v);
}

/** The floors of the samples before four consecutive ones: the last of the previous four's, then the first three of
    these. */
inline __m128 floorsBefore (__m128 previousFloors, __m128 floors) noexcept
{
    const __m128 lastAndFirst = _mm_shuffle_ps (previousFloors, floors, _MM_SHUFFLE (0, 0, 3, 3));
    return _mm_shuffle_ps (lastAndFirst, floors, _MM_SHUFFLE (2, 1, 2, 0));
}

/** One quantiser stage's band-limited staircase for four consecutive samples: `value`, its floor `f` and `inv` at
    each sample, `previous`, its floor and `previousInv` at the sample before. A sample whose floor stays where it
    was gives floor x inv; one that crosses steps gives the staircase averaged over the straight path from the
    previous value. */
inline __m128
staircase4 (__m128 value, __m128 previous, __m128 f, __m128 fPrevious, __m128 inv, __m128 previousInv) noexcept
{
    const __m128 onStep = _mm_mul_ps (f, inv);
    const __m128 moved = _mm_cmpneq_ps (f, fPrevious);
    if (_mm_movemask_ps (moved) == 0)
        return onStep;

    const __m128 one = _mm_set1_ps (1.0f);
    const __m128 rising = _mm_cmpgt_ps (f, fPrevious);
    const __m128 last = select4 (rising, f, _mm_add_ps (f, one));
    const __m128 first = select4 (rising, _mm_add_ps (fPrevious, one), fPrevious);
    const __m128 span = _mm_sub_ps (value, previous);
    const __m128 spanNonZero = _mm_cmpneq_ps (span, _mm_setzero_ps());
    const __m128 rLast = _mm_and_ps (spanNonZero, _mm_div_ps (_mm_sub_ps (last, previous), span));
    const __m128 rFirst = _mm_and_ps (spanNonZero, _mm_div_ps (_mm_sub_ps (first, previous), span));
    const __m128 before = _mm_mul_ps (fPrevious, previousInv);
    const __m128 after = _mm_mul_ps (_mm_mul_ps (_mm_sub_ps (one, rLast), f), inv);
    const __m128 between =
        _mm_mul_ps (_mm_mul_ps (_mm_sub_ps (rLast, rFirst), _mm_add_ps (onStep, before)), _mm_set1_ps (0.5f));
    const __m128 averaged = _mm_add_ps (_mm_add_ps (after, between), _mm_mul_ps (rFirst, before));
    return select4 (moved, averaged, onStep);
}

#ifdef KESTRELON_CRUSH_WIDE_KERNELS
/** Whether the processor (and the system) offers 8-lane float registers, and they are allowed. */
std::atomic<bool> wideKernelsAllowed{ true };

bool wideKernelsAvailable() noexcept
{
    return CpuFeatures::hasAvx();
}

/** Whether the processor offers 8-lane integer registers too (for the noise generators), and they are allowed. */
bool wideIntegerKernelsAvailable() noexcept
{
    return CpuFeatures::hasAvx2() && wideKernelsAllowed.load (std::memory_order_relaxed);
}

/** drawSums with eight draws a round: the states run in two 8-lane registers of eight consecutive ones each, moved
    on by sixteen steps at a time; each draw sums the same two values in the same order as the 4-lane form. */
__attribute__ ((target ("avx2"))) void drawSumsWide (std::uint32_t state, float* sums, int n) noexcept
{
    constexpr std::uint32_t a = 214013u, c = 2531011u;
    constexpr std::uint32_t a2 = a * a, a4 = a2 * a2, a8 = a4 * a4, a16 = a8 * a8;
    constexpr std::uint32_t c2 = c * (a + 1u), c4 = c2 * (a2 + 1u), c8 = c4 * (a4 + 1u), c16 = c8 * (a8 + 1u);
    alignas (32) std::uint32_t first[16];
    first[0] = a * state + c;
    for (int k = 1; k < 16; ++k)
        first[k] = a * first[k - 1] + c;
    __m256i low = _mm256_load_si256 (reinterpret_cast<const __m256i*> (first));
    __m256i high = _mm256_load_si256 (reinterpret_cast<const __m256i*> (first + 8));
    const __m256i multiplier = _mm256_set1_epi32 ((int) a16), increment = _mm256_set1_epi32 ((int) c16);
    const __m256 scale = _mm256_set1_ps (1.0f / 2147483648.0f);
    for (int i = 0; i < n; i += 8)
    {
        const __m256 u = _mm256_mul_ps (_mm256_cvtepi32_ps (low), scale);
        const __m256 v = _mm256_mul_ps (_mm256_cvtepi32_ps (high), scale);
        // Draws 0, 1, 4, 5 in the low half and 2, 3, 6, 7 in the high half, then put in order.
        const __m256 halves = _mm256_add_ps (_mm256_shuffle_ps (u, v, _MM_SHUFFLE (2, 0, 2, 0)),
                                             _mm256_shuffle_ps (u, v, _MM_SHUFFLE (3, 1, 3, 1)));
        const __m256 drawn =
            _mm256_castpd_ps (_mm256_permute4x64_pd (_mm256_castps_pd (halves), _MM_SHUFFLE (3, 1, 2, 0)));
        if (i + 8 <= n)
            _mm256_storeu_ps (sums + i, drawn);
        else
        {
            alignas (32) float rest[8];
            _mm256_store_ps (rest, drawn);
            std::copy_n (rest, n - i, sums + i);
        }
        low = _mm256_add_epi32 (_mm256_mullo_epi32 (low, multiplier), increment);
        high = _mm256_add_epi32 (_mm256_mullo_epi32 (high, multiplier), increment);
    }
}

/** The hold clock's steps under jitter and their fades, eight samples at a time, each lane as the 4-lane loops
    work it out: e = clamp (E (1 + 10 (j r - 0.27182817 j^2)), 0, 1) over `steps` (E in, e out), then the fade of
    each e into `fade`. Returns whether any of the first n samples fades. */
__attribute__ ((target ("avx"))) bool
jitteredStepsWide (float* steps, float* fade, const float* sums, const float* jitter, bool jitterVaries, int n) noexcept
{
    const __m256 zero = _mm256_setzero_ps(), one = _mm256_set1_ps (1.0f);
    const __m256 steadyJitter = _mm256_set1_ps (jitter[0]);
    int faded = 0;
    for (int i = 0; i < n; i += 8)
    {
        const __m256 jitterValue = jitterVaries ? _mm256_loadu_ps (jitter + i) : steadyJitter;
        const __m256 j = _mm256_mul_ps (jitterValue, jitterValue);
        const __m256 r = _mm256_mul_ps (_mm256_loadu_ps (sums + i), _mm256_set1_ps (0.5f));
        const __m256 slowed = _mm256_mul_ps (_mm256_mul_ps (_mm256_set1_ps (0.27182817f), j), j);
        const __m256 factor =
            _mm256_add_ps (one, _mm256_mul_ps (_mm256_set1_ps (10.0f), _mm256_sub_ps (_mm256_mul_ps (j, r), slowed)));
        const __m256 e = _mm256_min_ps (one, _mm256_max_ps (zero, _mm256_mul_ps (_mm256_loadu_ps (steps + i), factor)));
        _mm256_storeu_ps (steps + i, e);
        const __m256 w = _mm256_min_ps (
            one,
            _mm256_max_ps (zero, _mm256_sub_ps (one, _mm256_mul_ps (_mm256_set1_ps (100.0f), _mm256_sub_ps (one, e)))));
        const __m256 f =
            _mm256_mul_ps (_mm256_mul_ps (w, w),
                           _mm256_sub_ps (_mm256_set1_ps (3.0f), _mm256_mul_ps (_mm256_set1_ps (2.0f), w)));
        _mm256_storeu_ps (fade + i, f);
        faded |= _mm256_movemask_ps (_mm256_cmp_ps (f, zero, _CMP_NEQ_UQ)) & ((1 << std::min (8, n - i)) - 1);
    }
    return faded != 0;
}

/** floorsBefore for two groups of four side by side: each 128-bit half on its own, as the 4-lane form does it. */
__attribute__ ((target ("avx"))) inline __m256 floorsBefore8 (__m256 previousFloors, __m256 floors) noexcept
{
    const __m256 lastAndFirst = _mm256_shuffle_ps (previousFloors, floors, _MM_SHUFFLE (0, 0, 3, 3));
    return _mm256_shuffle_ps (lastAndFirst, floors, _MM_SHUFFLE (2, 1, 2, 0));
}

/** staircase4 on eight lanes: every lane does the same operations in the same order. */
__attribute__ ((target ("avx"))) inline __m256
staircase8 (__m256 value, __m256 previous, __m256 f, __m256 fPrevious, __m256 inv, __m256 previousInv) noexcept
{
    const __m256 onStep = _mm256_mul_ps (f, inv);
    const __m256 moved = _mm256_cmp_ps (f, fPrevious, _CMP_NEQ_UQ);
    if (_mm256_movemask_ps (moved) == 0)
        return onStep;

    const __m256 one = _mm256_set1_ps (1.0f);
    const __m256 rising = _mm256_cmp_ps (f, fPrevious, _CMP_GT_OS);
    const __m256 last = _mm256_blendv_ps (_mm256_add_ps (f, one), f, rising);
    const __m256 first = _mm256_blendv_ps (fPrevious, _mm256_add_ps (fPrevious, one), rising);
    const __m256 span = _mm256_sub_ps (value, previous);
    const __m256 spanNonZero = _mm256_cmp_ps (span, _mm256_setzero_ps(), _CMP_NEQ_UQ);
    const __m256 rLast = _mm256_and_ps (spanNonZero, _mm256_div_ps (_mm256_sub_ps (last, previous), span));
    const __m256 rFirst = _mm256_and_ps (spanNonZero, _mm256_div_ps (_mm256_sub_ps (first, previous), span));
    const __m256 before = _mm256_mul_ps (fPrevious, previousInv);
    const __m256 after = _mm256_mul_ps (_mm256_mul_ps (_mm256_sub_ps (one, rLast), f), inv);
    const __m256 between = _mm256_mul_ps (_mm256_mul_ps (_mm256_sub_ps (rLast, rFirst), _mm256_add_ps (onStep, before)),
                                          _mm256_set1_ps (0.5f));
    const __m256 averaged = _mm256_add_ps (_mm256_add_ps (after, between), _mm256_mul_ps (rFirst, before));
    return _mm256_blendv_ps (onStep, averaged, moved);
}

__attribute__ ((target ("avx"))) inline __m256 both (__m128 v) noexcept
{
    return _mm256_set_m128 (v, v);
}
#endif

/** Four 32-bit products modulo 2^32. */
inline __m128i multiply32 (__m128i x, __m128i y) noexcept
{
    const __m128i even = _mm_mul_epu32 (x, y);
    const __m128i odd = _mm_mul_epu32 (_mm_srli_epi64 (x, 32), _mm_srli_epi64 (y, 32));
    return _mm_unpacklo_epi32 (_mm_shuffle_epi32 (even, _MM_SHUFFLE (0, 0, 2, 0)),
                               _mm_shuffle_epi32 (odd, _MM_SHUFFLE (0, 0, 2, 0)));
}

inline __m128 pair (float left, float right) noexcept
{
    return _mm_unpacklo_ps (_mm_set_ss (left), _mm_set_ss (right));
}

inline float leftOf (__m128 v) noexcept
{
    return _mm_cvtss_f32 (v);
}

inline float rightOf (__m128 v) noexcept
{
    return _mm_cvtss_f32 (_mm_shuffle_ps (v, v, _MM_SHUFFLE (1, 1, 1, 1)));
}

/** The hold (whose output is the held value at every sample), treble and DC stages of both channels, one sample at a
    time in order, the channels side by side in the lanes of one register. Every memory is a member of a local
    object whose calls are all inlined, so it stays in a register from sample to sample. */
template <bool trebleActive, bool gainsInMemory>
struct PureHold
{
    const float* left = nullptr;
    const float* right = nullptr;
    float* pairs = nullptr;
    /** The hold clock's step at each sample. */
    const float* holdStep = nullptr;
    const float* treble = nullptr;
    bool trebleVaries = false;
    /** With `gainsInMemory`, the treble filter's coefficient, the DC filter's and the treble amount, four times
        each (16-byte aligned), read from memory at each sample (beside the pre-filter, whose memories take every
        register); while the treble amount varies its four are rewritten at each sample. Otherwise the registers
        below hold them. */
    float* gains = nullptr;
    __m128 trebleG, dcG, k;
    __m128 held, previousInput, trebleState, dcState;
    /** The hold clock's phase (lowest lane), which runs here beside the filters. */
    __m128 clock;
    /** The first sample not stepped yet. */
    int next = 0;

    /** Sample i (the next one), whose input and the one before it are final. */
    [[gnu::always_inline]] inline void step (int i) noexcept
    {
        __m128 in = held;
        // The clock as listCrossings runs it: the phase is the fractional part of phase + e (2 itself when rounding
        // reaches it), and where it crosses 1 the held value changes within the sample.
        const __m128 e = _mm_load_ss (holdStep + i);
        const __m128 advanced = _mm_add_ss (clock, e);
        if (_mm_comige_ss (advanced, _mm_set_ss (1.0f)) == 0)
            clock = advanced;
        else
        {
            const __m128 one = _mm_set1_ps (1.0f), two = _mm_set1_ps (2.0f);
            const __m128 at = clamp4 (_mm_div_ss (_mm_sub_ss (one, clock), e), _mm_setzero_ps(), one);
            const __m128 wraps = select4 (_mm_cmpge_ss (advanced, two), two, one);
            clock = _mm_sub_ss (advanced, wraps);
            const __m128 x = pair (left[i], right[i]);
            const __m128 before = i > 0 ? pair (left[i - 1], right[i - 1]) : previousInput;
            const __m128 u = _mm_shuffle_ps (at, at, _MM_SHUFFLE (0, 0, 0, 0));
            const __m128 heldNext = _mm_add_ps (before, _mm_mul_ps (_mm_sub_ps (x, before), u));
            in = _mm_add_ps (_mm_mul_ps (u, held), _mm_mul_ps (_mm_sub_ps (one, u), heldNext));
            held = heldNext;
        }
        if constexpr (trebleActive)
        {
            // Each filter keeps its own chain: the DC filter takes the treble's output of the same sample, which
            // lies off the treble's chain.
            const __m128 v = _mm_mul_ps (_mm_sub_ps (in, trebleState), gainsInMemory ? _mm_load_ps (gains) : trebleG);
            const __m128 lp = _mm_add_ps (trebleState, v);
            trebleState = _mm_add_ps (lp, v);
            if (trebleVaries)
            {
                if constexpr (gainsInMemory)
                    _mm_store_ps (gains + 8, _mm_set1_ps (treble[i]));
                else
                    k = _mm_set1_ps (treble[i]);
            }
            const __m128 amount = gainsInMemory ? _mm_load_ps (gains + 8) : k;
            const __m128 y = _mm_add_ps (lp, _mm_mul_ps (_mm_sub_ps (in, lp), amount));
            const __m128 dv = _mm_mul_ps (_mm_sub_ps (y, dcState), gainsInMemory ? _mm_load_ps (gains + 4) : dcG);
            const __m128 dcLow = _mm_add_ps (dcState, dv);
            dcState = _mm_add_ps (dcLow, dv);
            _mm_storel_pi (reinterpret_cast<__m64*> (pairs + 2 * i), _mm_sub_ps (y, dcLow));
        }
        else
        {
            const __m128 v = _mm_mul_ps (_mm_sub_ps (in, dcState), gainsInMemory ? _mm_load_ps (gains + 4) : dcG);
            const __m128 lp = _mm_add_ps (dcState, v);
            dcState = _mm_add_ps (lp, v);
            _mm_storel_pi (reinterpret_cast<__m64*> (pairs + 2 * i), _mm_sub_ps (in, lp));
        }
        next = i + 1;
    }
};

/** A pre-filter follower that does nothing: the stages after the pre-filter run on their own afterwards. */
struct NoFollower
{
    int next = 0;
    void step (int) noexcept {}
};
} // namespace CrushFlexerModulationDetail

CrushFlexerModulation::CrushFlexerModulation (const AudioNode* parent,
                                              const BandPorts& ports,
                                              const BoolState& dither,
                                              const BoolState& damp,
                                              const AudioMath& audioMath)
    : AudioClient (parent, Ports{ ports.signal })
    , m_bandPorts (ports)
    , m_dither (dither)
    , m_damp (damp)
    , m_audioMath (audioMath)
{
#ifdef KESTRELON_CRUSH_WIDE_KERNELS
    // The processor's features are read once, here on the message thread, so that the audio thread never runs the
    // guarded first initialisation.
    CrushFlexerModulationDetail::wideKernelsAvailable();
    CrushFlexerModulationDetail::wideIntegerKernelsAvailable();
#endif
}

void CrushFlexerModulation::reset() noexcept
{
    m_channels = {};
    m_offsetStage = {};
    m_quantiserSeed = seed;
    m_followsTransport = true;
    m_phaseAfterSwitch = false;
    m_generatorsAfterSwitch = false;
}

std::int64_t CrushFlexerModulation::transportPosition() const noexcept
{
    // Counted from the first chunk the modules played after they last started afresh together, where a play from a
    // stop starts the generators and the clock.
    return static_cast<std::int64_t> (std::llround (
        (m_audioMath.getTimeSeconds() - m_audioMath.getModulesStartSeconds()) * m_audioMath.getSampleRate()));
}

void CrushFlexerModulation::takeSwitchFromNextBlock() noexcept
{
    m_phaseAfterSwitch = true;
    m_generatorsAfterSwitch = true;
}

void CrushFlexerModulation::followHoldRate (std::int64_t position, bool aligned, bool playing) noexcept
{
    const auto& decimate = *m_bandPorts.decimate;
    const auto& jitter = *m_bandPorts.jitter;
    const float e = std::clamp (m_laneValues.holdStep[0], 0.0f, 1.0f);
    if (aligned)
    {
        setSteadyPhase (position, e);
        m_phaseAfterSwitch = false;
        return;
    }
    if (! m_phaseAfterSwitch)
        return;
    if (! playing)
    {
        // A switch taken while the transport stands still keeps the clock's phase.
        m_phaseAfterSwitch = false;
        return;
    }
    // After a switch a steady clock lands on its steady phase once the jitter the old settings left has glided away;
    // a moving or wandering clock keeps its phase.
    if (decimate.isVarying() || decimate[0] >= 1.0f || (! jitter.isVarying() && jitter[0] != 0.0f))
        m_phaseAfterSwitch = false;
    else if (! jitter.isVarying())
    {
        setSteadyPhase (position, e);
        m_phaseAfterSwitch = false;
    }
}

void CrushFlexerModulation::setSteadyPhase (std::int64_t position, float e) noexcept
{
    // A steady clock from sample 0 lies at the fractional part of position x step (its phase starts at 0).
    const double periods = static_cast<double> (std::max<std::int64_t> (0, position)) * static_cast<double> (e);
    const float phase =
        std::clamp (static_cast<float> (periods - std::floor (periods)), 0.0f, std::nextafter (1.0f, 0.0f));
    for (auto& channel : m_channels)
        channel.phase = phase;
}

float CrushFlexerModulation::stepsFor (float bitsLane) noexcept
{
    const float d = std::clamp (bitsLane, 0.0f, 1.0f);
    constexpr float linear = 7.0f / 16384.0f;
    const float d2 = d * d;
    const float d4 = d2 * d2;
    const float d8 = d4 * d4;
    const float d16 = d8 * d8;
    const float b = linear * d + (1.0f - linear) * (d16 * d16);
    return 32767.0f * b + 1.0f;
}

float CrushFlexerModulation::holdStepFor (float decimateLane, float sampleRate) noexcept
{
    const float t = std::clamp (decimateLane, 0.0f, 1.0f);
    if (t == 1.0f)
        return 1.0f;
    return std::max (1e-12f, std::exp (5.240677f * t + 5.4586487f) - 225.96f) / sampleRate;
}

std::uint32_t CrushFlexerModulation::skipDraws (std::uint32_t state, std::int64_t draws) noexcept
{
    // Two generator steps per draw; k steps of s -> a s + c compose to s -> A s + C, built by squaring. The
    // generator's period is 2^32 steps, so the count is taken modulo that.
    std::uint32_t a = 214013u, c = 2531011u, multiplier = 1u, increment = 0u;
    for (auto k = 2u * static_cast<std::uint32_t> (std::max<std::int64_t> (0, draws)); k != 0u; k >>= 1)
    {
        if ((k & 1u) != 0u)
        {
            multiplier *= a;
            increment = increment * a + c;
        }
        c *= a + 1u;
        a *= a;
    }
    return multiplier * state + increment;
}

void CrushFlexerModulation::drawSums (std::uint32_t& state, float* sums, int n) noexcept
{
    // The generator's states run in two registers of four consecutive ones each, moved on by eight steps at a time
    // (s -> A8 s + C8); every state is the one the steps one by one give. Each draw takes two consecutive states, so
    // one round gives four draws.
    using namespace CrushFlexerModulationDetail;
#ifdef KESTRELON_CRUSH_WIDE_KERNELS
    if (wideIntegerKernelsAvailable())
    {
        drawSumsWide (state, sums, n);
        state = skipDraws (state, std::max (0, n));
        return;
    }
#endif
    constexpr std::uint32_t a = 214013u, c = 2531011u;
    constexpr std::uint32_t a2 = a * a, a4 = a2 * a2, a8 = a4 * a4;
    constexpr std::uint32_t c2 = c * (a + 1u), c4 = c2 * (a2 + 1u), c8 = c4 * (a4 + 1u);
    std::uint32_t first[8];
    first[0] = a * state + c;
    for (int k = 1; k < 8; ++k)
        first[k] = a * first[k - 1] + c;
    __m128i low = _mm_loadu_si128 (reinterpret_cast<const __m128i*> (first));
    __m128i high = _mm_loadu_si128 (reinterpret_cast<const __m128i*> (first + 4));
    const __m128i multiplier = _mm_set1_epi32 ((int) a8), increment = _mm_set1_epi32 ((int) c8);
    const __m128 scale = _mm_set1_ps (1.0f / 2147483648.0f);
    for (int i = 0; i < n; i += 4)
    {
        const __m128 u = _mm_mul_ps (_mm_cvtepi32_ps (low), scale);
        const __m128 v = _mm_mul_ps (_mm_cvtepi32_ps (high), scale);
        const __m128 drawn = _mm_add_ps (_mm_shuffle_ps (u, v, _MM_SHUFFLE (2, 0, 2, 0)),
                                         _mm_shuffle_ps (u, v, _MM_SHUFFLE (3, 1, 3, 1)));
        if (i + 4 <= n)
            _mm_storeu_ps (sums + i, drawn);
        else
        {
            alignas (16) float rest[4];
            _mm_store_ps (rest, drawn);
            std::copy_n (rest, n - i, sums + i);
        }
        low = _mm_add_epi32 (multiply32 (low, multiplier), increment);
        high = _mm_add_epi32 (multiply32 (high, multiplier), increment);
    }
    state = skipDraws (state, std::max (0, n));
}

void CrushFlexerModulation::computeLanes (int n, bool holdActive, bool trebleActive, bool damp, float rate) noexcept
{
    using namespace CrushFlexerModulationDetail;
    const auto& bits = *m_bandPorts.bits;
    const auto& push = *m_bandPorts.push;
    const auto& decimate = *m_bandPorts.decimate;
    const auto& treble = *m_bandPorts.treble;
    auto& lanes = m_laneValues;

    const bool lanesVarying = bits.isVarying() || push.isVarying() || decimate.isVarying() || treble.isVarying();
    // Constant lanes: the values of sample 0 stand for the whole block.
    const int count = lanesVarying ? n : std::min (n, 1);

    const __m128 zero = _mm_setzero_ps(), one = _mm_set1_ps (1.0f);
    const __m128 constantSteps = _mm_set1_ps (stepsFor (bits[0]));
    for (int i = 0; i < count; i += 4)
    {
        const __m128 bitsLane = lane4 (bits, i);
        const __m128 d = clamp4 (bitsLane, zero, one);
        __m128 steps = constantSteps;
        if (bits.isVarying())
        {
            constexpr float linear = 7.0f / 16384.0f;
            const __m128 d2 = _mm_mul_ps (d, d);
            const __m128 d4 = _mm_mul_ps (d2, d2);
            const __m128 d8 = _mm_mul_ps (d4, d4);
            const __m128 d16 = _mm_mul_ps (d8, d8);
            const __m128 b = _mm_add_ps (_mm_mul_ps (_mm_set1_ps (linear), d),
                                         _mm_mul_ps (_mm_set1_ps (1.0f - linear), _mm_mul_ps (d16, d16)));
            steps = _mm_add_ps (_mm_mul_ps (_mm_set1_ps (32767.0f), b), one);
        }
        _mm_storeu_ps (lanes.steps.data() + i, steps);
        _mm_storeu_ps (lanes.inv.data() + 1 + i, _mm_div_ps (one, steps));

        const __m128 p = lane4 (push, i);
        const __m128 under = _mm_sub_ps (one, d);
        const __m128 a = _mm_mul_ps (_mm_mul_ps (under, under), under);
        const __m128 pushed = _mm_mul_ps (_mm_mul_ps (_mm_mul_ps (_mm_mul_ps (_mm_mul_ps (a, a), a), p), p), p);
        _mm_storeu_ps (lanes.level.data() + i,
                       _mm_sub_ps (one, _mm_mul_ps (_mm_set1_ps (0.25f), _mm_add_ps (a, pushed))));
        _mm_storeu_ps (lanes.offset.data() + i, _mm_add_ps (_mm_set1_ps (0.5f), _mm_mul_ps (_mm_set1_ps (0.499f), p)));

        if (trebleActive)
        {
            const __m128 crushed = _mm_mul_ps (bitsLane, lane4 (decimate, i));
            _mm_storeu_ps (lanes.treble.data() + i,
                           _mm_add_ps (crushed, _mm_mul_ps (_mm_sub_ps (one, crushed), lane4 (treble, i))));
        }
    }

    if (holdActive)
    {
        if (decimate.isVarying())
        {
            // The exponential is taken once per distinct lane value: a lane often holds its value for a while.
            float lastLane = decimate[0];
            float lastStep = holdStepFor (lastLane, rate);
            float lastGain = filterGainOf (lastStep, damp);
            for (int i = 0; i < n; ++i)
            {
                if (decimate[i] != lastLane)
                {
                    lastLane = decimate[i];
                    lastStep = holdStepFor (lastLane, rate);
                    lastGain = filterGainOf (lastStep, damp);
                }
                lanes.holdStep[(size_t) i] = lastStep;
                lanes.filterGain[(size_t) i] = lastGain;
            }
        }
        else
        {
            const float e = holdStepFor (decimate[0], rate);
            std::fill_n (lanes.holdStep.begin(), n, e);
            std::fill_n (lanes.filterGain.begin(), n, filterGainOf (e, damp));
        }
    }

    if (! lanesVarying && n > 1)
    {
        std::fill_n (lanes.steps.begin() + 1, n - 1, lanes.steps[0]);
        std::fill_n (lanes.inv.begin() + 2, n - 1, lanes.inv[1]);
        std::fill_n (lanes.level.begin() + 1, n - 1, lanes.level[0]);
        std::fill_n (lanes.offset.begin() + 1, n - 1, lanes.offset[0]);
        if (trebleActive)
            std::fill_n (lanes.treble.begin() + 1, n - 1, lanes.treble[0]);
    }
}

bool CrushFlexerModulation::computeClockSteps (int n) noexcept
{
    // Both channels' clocks start together, advance by the same steps and draw from generators with the same
    // seed, so the clock's steps are worked out once for both.
    const auto& jitter = *m_bandPorts.jitter;
    auto& lanes = m_laneValues;
    std::uint32_t holdSeed = m_channels[0].holdSeed;

    // The step of each sample (written over the lane's hold step), then its fade to the input; the phase, the
    // only value carried from sample to sample, advances beside the filters. Without jitter the draws leave the step as
    // it is (E (1 + 10 (0 r - 0)) is E for every r): they are skipped and the generator is moved on by as many draws.
    using namespace CrushFlexerModulationDetail;
    float* steps = lanes.holdStep.data();
    const __m128 zero = _mm_setzero_ps(), one = _mm_set1_ps (1.0f);
    const bool noJitter = ! jitter.isVarying() && jitter[0] == 0.0f;
    const auto fadeOf = [zero, one] (__m128 e) noexcept
    {
        const __m128 w = clamp4 (_mm_sub_ps (one, _mm_mul_ps (_mm_set1_ps (100.0f), _mm_sub_ps (one, e))), zero, one);
        return _mm_mul_ps (_mm_mul_ps (w, w), _mm_sub_ps (_mm_set1_ps (3.0f), _mm_mul_ps (_mm_set1_ps (2.0f), w)));
    };
    if (noJitter && ! m_bandPorts.decimate->isVarying())
    {
        // One step for the whole block.
        const __m128 e = clamp4 (_mm_set1_ps (steps[0]), zero, one);
        const float fade = leftOf (fadeOf (e));
        std::fill_n (steps, n, leftOf (e));
        std::fill_n (lanes.fade.begin(), n, fade);
        holdSeed = skipDraws (holdSeed, n);
        for (auto& channel : m_channels)
            channel.holdSeed = holdSeed;
        return fade != 0.0f;
    }
    if (noJitter)
    {
        for (int i = 0; i < n; i += 4)
            _mm_storeu_ps (steps + i, clamp4 (_mm_loadu_ps (steps + i), zero, one));
    }
    else
    {
        // e = clamp (E (1 + 10 (j r - 0.27182817 j^2)), 0, 1) with j = J^2 and r half a draw's sum.
        float* sums = lanes.draws.data();
        drawSums (holdSeed, sums, n);
#ifdef KESTRELON_CRUSH_WIDE_KERNELS
        if (hasWideKernels())
        {
            const bool faded = jitteredStepsWide (steps, lanes.fade.data(), sums, jitter.data(), jitter.isVarying(), n);
            for (auto& channel : m_channels)
                channel.holdSeed = holdSeed;
            return faded;
        }
#endif
        for (int i = 0; i < n; i += 4)
        {
            const __m128 jitterValue = lane4 (jitter, i);
            const __m128 j = _mm_mul_ps (jitterValue, jitterValue);
            const __m128 r = _mm_mul_ps (_mm_loadu_ps (sums + i), _mm_set1_ps (0.5f));
            const __m128 slowed = _mm_mul_ps (_mm_mul_ps (_mm_set1_ps (0.27182817f), j), j);
            const __m128 factor =
                _mm_add_ps (one, _mm_mul_ps (_mm_set1_ps (10.0f), _mm_sub_ps (_mm_mul_ps (j, r), slowed)));
            _mm_storeu_ps (steps + i, clamp4 (_mm_mul_ps (_mm_loadu_ps (steps + i), factor), zero, one));
        }
    }
    int faded = 0;
    for (int i = 0; i < n; i += 4)
    {
        const __m128 fade = fadeOf (_mm_loadu_ps (steps + i));
        _mm_storeu_ps (lanes.fade.data() + i, fade);
        faded |= _mm_movemask_ps (_mm_cmpneq_ps (fade, zero)) & ((1 << std::min (4, n - i)) - 1);
    }

    if (noJitter)
        holdSeed = skipDraws (holdSeed, n);

    for (auto& channel : m_channels)
        channel.holdSeed = holdSeed;
    return faded != 0;
}

template <bool steady>
void CrushFlexerModulation::quantise (float* left, float* right, int n, bool dither) noexcept
{
    using namespace CrushFlexerModulationDetail;
    auto& lanes = m_laneValues;
    float* const samples[2] = { left, right };

    // The staircase inputs of every sample, after the previous sample's (entry 0). The offset (with its dither) is
    // the same for both channels, and so is its staircase: it is worked out once for the pair.
    float* offsets = lanes.offsets.data();
    float* const scaled[2] = { lanes.scaled.data(), lanes.scaledRight.data() };
    offsets[0] = m_offsetStage.value;
    for (size_t c = 0; c < 2; ++c)
        scaled[c][0] = m_channels[c].signalStage.value;
    lanes.inv[0] = m_offsetStage.inv; // every stage always records the same inverse
    if (dither)
    {
        const float* sums = lanes.draws.data();
        drawSums (m_quantiserSeed, lanes.draws.data(), n);
        // The last group writes past the block into room the array keeps for it.
        for (int i = 0; i < n; i += 4)
            _mm_storeu_ps (offsets + 1 + i,
                           _mm_add_ps (_mm_loadu_ps (lanes.offset.data() + i),
                                       _mm_mul_ps (_mm_loadu_ps (sums + i), _mm_set1_ps (0.25f))));
    }
    else
    {
        std::copy_n (lanes.offset.begin(), n, offsets + 1);
    }
    // With steady lanes the steps, their inverse and the level hold for the block (the inverse of the sample before
    // the block excepted) and the scaled inputs stay in registers.
    if constexpr (! steady)
        for (size_t c = 0; c < 2; ++c)
            for (int i = 0; i < n; i += 4)
            {
                const __m128 x = _mm_loadu_ps (samples[c] + i);
                _mm_storeu_ps (
                    scaled[c] + 1 + i,
                    _mm_add_ps (_mm_mul_ps (_mm_loadu_ps (lanes.steps.data() + i), x), _mm_loadu_ps (offsets + 1 + i)));
            }
    // An offset that stays where the offset stage already is (no dither, a steady push) never leaves its step.
    const bool offsetSteady = ! dither && ! m_bandPorts.push->isVarying() && n > 0 && offsets[0] == offsets[1];
    float lastScaled[2] = { scaled[0][0], scaled[1][0] };
    const auto record = [&]() noexcept
    {
        if (n <= 0)
            return;
        const float lastInv = lanes.inv[(size_t) n];
        m_offsetStage = { offsets[n], std::floor (offsets[n]), lastInv };
        for (size_t c = 0; c < 2; ++c)
        {
            const float last = steady ? lastScaled[c] : scaled[c][n];
            m_channels[c].signalStage = { last, std::floor (last), lastInv };
        }
    };
#ifdef KESTRELON_CRUSH_WIDE_KERNELS
    if (wideKernelsAllowed.load (std::memory_order_relaxed) && wideKernelsAvailable())
    {
        quantiseWide<steady> (left, right, n, offsetSteady, lastScaled);
        record();
        return;
    }
#endif
    const __m128 steadySteps = _mm_set1_ps (lanes.steps[0]);
    const __m128 steadyInv = _mm_set1_ps (lanes.inv[1]);
    const __m128 steadyLevel = _mm_set1_ps (lanes.level[0]);
    const bool fullResolutionThroughout = steady && lanes.steps[0] == 32768.0f;
    __m128 previousValues[2] = { _mm_set1_ps (scaled[0][0]), _mm_set1_ps (scaled[1][0]) };
    const __m128 steadyFloor = _mm_set1_ps (std::floor (offsets[0]));
    const __m128 fullResolution = _mm_set1_ps (32768.0f);
    // Each floor is taken once: the floors of the previous four samples give the next four their predecessors'.
    __m128 offsetFloors = floor4 (_mm_set1_ps (offsets[0]));
    __m128 signalFloors[2] = { floor4 (_mm_set1_ps (scaled[0][0])), floor4 (_mm_set1_ps (scaled[1][0])) };
    for (int i = 0; i < n; i += 4)
    {
        const __m128 inv = steady ? steadyInv : _mm_loadu_ps (lanes.inv.data() + 1 + i);
        const __m128 previousInv = steady && i > 0 ? steadyInv : _mm_loadu_ps (lanes.inv.data() + i);
        __m128 offsetPart = _mm_mul_ps (steadyFloor, inv);
        if (! offsetSteady)
        {
            const __m128 value = _mm_loadu_ps (offsets + 1 + i);
            const __m128 floors = floor4 (value);
            offsetPart = staircase4 (value,
                                     _mm_loadu_ps (offsets + i),
                                     floors,
                                     floorsBefore (offsetFloors, floors),
                                     inv,
                                     previousInv);
            offsetFloors = floors;
        }
        for (size_t c = 0; c < 2; ++c)
        {
            const __m128 x = _mm_loadu_ps (samples[c] + i);
            __m128 value, previous;
            if constexpr (steady)
            {
                value = _mm_add_ps (_mm_mul_ps (steadySteps, x), _mm_loadu_ps (offsets + 1 + i));
                previous = floorsBefore (previousValues[c], value);
                previousValues[c] = value;
            }
            else
            {
                value = _mm_loadu_ps (scaled[c] + 1 + i);
                previous = _mm_loadu_ps (scaled[c] + i);
            }
            const __m128 floors = floor4 (value);
            const __m128 signalPart =
                staircase4 (value, previous, floors, floorsBefore (signalFloors[c], floors), inv, previousInv);
            signalFloors[c] = floors;
            __m128 quantised;
            if constexpr (steady)
                quantised = fullResolutionThroughout ? x : _mm_sub_ps (signalPart, offsetPart);
            else
                quantised = select4 (_mm_cmpneq_ps (_mm_loadu_ps (lanes.steps.data() + i), fullResolution),
                                     _mm_sub_ps (signalPart, offsetPart),
                                     x);
            const __m128 levelled =
                _mm_mul_ps (quantised, steady ? steadyLevel : _mm_loadu_ps (lanes.level.data() + i));
            if (i + 4 <= n)
                _mm_storeu_ps (samples[c] + i, levelled);
            else
            {
                alignas (16) float rest[4];
                _mm_store_ps (rest, levelled);
                std::copy_n (rest, n - i, samples[c] + i);
                if constexpr (steady)
                {
                    _mm_store_ps (rest, value);
                    lastScaled[c] = rest[n - i - 1];
                }
            }
            if constexpr (steady)
                if (i + 4 == n)
                    lastScaled[c] = rightOf (_mm_movehl_ps (value, value));
        }
    }

    record();
}

#ifdef KESTRELON_CRUSH_WIDE_KERNELS
template <bool steady>
__attribute__ ((target ("avx"))) void
CrushFlexerModulation::quantiseWide (float* left, float* right, int n, bool offsetSteady, float* lastScaled) noexcept
{
    // The 4-lane loop's arithmetic with both channels in one register: the left channel's four samples in the low
    // half, the right channel's in the high half. The offset's staircase, the same for both, is worked out on four
    // lanes and stands in both halves.
    using namespace CrushFlexerModulationDetail;
    const auto& lanes = m_laneValues;
    const float* offsets = lanes.offsets.data();
    const float* scaledLeft = lanes.scaled.data();
    const float* scaledRight = lanes.scaledRight.data();
    const __m256 steadySteps = _mm256_set1_ps (lanes.steps[0]);
    const __m128 steadyInv = _mm_set1_ps (lanes.inv[1]);
    const __m256 steadyLevel = _mm256_set1_ps (lanes.level[0]);
    const bool fullResolutionThroughout = steady && lanes.steps[0] == 32768.0f;
    const __m128 steadyFloor = _mm_set1_ps (std::floor (offsets[0]));
    const __m256 fullResolution = _mm256_set1_ps (32768.0f);
    __m256 previousValues = _mm256_set_m128 (_mm_set1_ps (scaledRight[0]), _mm_set1_ps (scaledLeft[0]));
    __m128 offsetFloors = _mm_floor_ps (_mm_set1_ps (offsets[0]));
    __m256 signalFloors = _mm256_floor_ps (previousValues);
    for (int i = 0; i < n; i += 4)
    {
        const __m128 inv = steady ? steadyInv : _mm_loadu_ps (lanes.inv.data() + 1 + i);
        const __m128 previousInv = steady && i > 0 ? steadyInv : _mm_loadu_ps (lanes.inv.data() + i);
        __m128 offsetPart = _mm_mul_ps (steadyFloor, inv);
        if (! offsetSteady)
        {
            const __m128 value = _mm_loadu_ps (offsets + 1 + i);
            const __m128 floors = _mm_floor_ps (value);
            offsetPart = staircase4 (value,
                                     _mm_loadu_ps (offsets + i),
                                     floors,
                                     floorsBefore (offsetFloors, floors),
                                     inv,
                                     previousInv);
            offsetFloors = floors;
        }
        const __m256 x = _mm256_loadu2_m128 (right + i, left + i);
        __m256 value, previous;
        if constexpr (steady)
        {
            value = _mm256_add_ps (_mm256_mul_ps (steadySteps, x), both (_mm_loadu_ps (offsets + 1 + i)));
            previous = floorsBefore8 (previousValues, value);
            previousValues = value;
        }
        else
        {
            value = _mm256_loadu2_m128 (scaledRight + 1 + i, scaledLeft + 1 + i);
            previous = _mm256_loadu2_m128 (scaledRight + i, scaledLeft + i);
        }
        const __m256 floors = _mm256_floor_ps (value);
        const __m256 signalPart =
            staircase8 (value, previous, floors, floorsBefore8 (signalFloors, floors), both (inv), both (previousInv));
        signalFloors = floors;
        __m256 quantised;
        if constexpr (steady)
            quantised = fullResolutionThroughout ? x : _mm256_sub_ps (signalPart, both (offsetPart));
        else
            quantised = _mm256_blendv_ps (
                x,
                _mm256_sub_ps (signalPart, both (offsetPart)),
                _mm256_cmp_ps (both (_mm_loadu_ps (lanes.steps.data() + i)), fullResolution, _CMP_NEQ_UQ));
        const __m256 levelled =
            _mm256_mul_ps (quantised, steady ? steadyLevel : both (_mm_loadu_ps (lanes.level.data() + i)));
        if (i + 4 <= n)
            _mm256_storeu2_m128 (right + i, left + i, levelled);
        else
        {
            alignas (32) float rest[8];
            _mm256_store_ps (rest, levelled);
            std::copy_n (rest, n - i, left + i);
            std::copy_n (rest + 4, n - i, right + i);
            if constexpr (steady)
            {
                _mm256_store_ps (rest, value);
                lastScaled[0] = rest[n - i - 1];
                lastScaled[1] = rest[4 + n - i - 1];
            }
        }
        if constexpr (steady)
            if (i + 4 == n)
            {
                alignas (32) float rest[8];
                _mm256_store_ps (rest, value);
                lastScaled[0] = rest[3];
                lastScaled[1] = rest[7];
            }
    }
}
#endif

void CrushFlexerModulation::setWideKernels (bool allowed) noexcept
{
#ifdef KESTRELON_CRUSH_WIDE_KERNELS
    CrushFlexerModulationDetail::wideKernelsAllowed.store (allowed, std::memory_order_relaxed);
#else
    (void) allowed;
#endif
}

bool CrushFlexerModulation::hasWideKernels() noexcept
{
#ifdef KESTRELON_CRUSH_WIDE_KERNELS
    return CrushFlexerModulationDetail::wideKernelsAllowed.load (std::memory_order_relaxed)
           && CrushFlexerModulationDetail::wideKernelsAvailable();
#else
    return false;
#endif
}

int CrushFlexerModulation::listCrossings (int n) noexcept
{
    using namespace CrushFlexerModulationDetail;
    const auto& lanes = m_laneValues;
    auto& l = m_channels[0];
    auto& r = m_channels[1];

    // The hold clock, shared by both channels, runs ahead of the filters: the phase is the fractional part of
    // phase + e, which lies in 0..2 (2 itself when rounding reaches it). The samples where it crosses 1 are listed
    // with how far into the sample the crossing lies; only there does the held value change.
    int numCrossings = 0;
    const __m128 zero = _mm_setzero_ps(), one = _mm_set1_ps (1.0f), two = _mm_set1_ps (2.0f);
    __m128 clock = _mm_set_ss (l.phase);
    for (int i = 0; i < n; ++i)
    {
        const __m128 e = _mm_load_ss (lanes.holdStep.data() + i);
        const __m128 advanced = _mm_add_ss (clock, e);
        if (_mm_comige_ss (advanced, one) == 0)
        {
            clock = advanced;
            continue;
        }
        const __m128 at = clamp4 (_mm_div_ss (_mm_sub_ss (one, clock), e), zero, one);
        const __m128 wraps = select4 (_mm_cmpge_ss (advanced, two), two, one);
        clock = _mm_sub_ss (advanced, wraps);
        m_crossings.index[(size_t) numCrossings] = i;
        m_crossings.at[(size_t) numCrossings] = _mm_cvtss_f32 (at);
        ++numCrossings;
    }
    l.phase = r.phase = leftOf (clock);
    return numCrossings;
}

template <typename Follower>
void CrushFlexerModulation::preFilter (float* left, float* right, int n, float gain, Follower& follower) noexcept
{
    using namespace CrushFlexerModulationDetail;
    // The follower's memory is copied in and out so that it stays in registers through the loop.
    Follower local = follower;
    auto& l = m_channels[0];
    auto& r = m_channels[1];
    __m128 state[8], out[8];
    for (size_t k = 0; k < 8; ++k)
    {
        state[k] = pair (l.filterState[k], r.filterState[k]);
        out[k] = pair (l.filterOut[k], r.filterOut[k]);
    }
    const __m128 g = _mm_set1_ps (gain);

    // The stages run staggered: at step t stage k filters sample t - k, taking what stage k - 1 gave at the step
    // before, so that the eight stages of both channels fill four registers and no stage waits for the one before
    // it within the step. Each stage does exactly its own arithmetic on its own samples, in order. The first and
    // last steps, where some stages have no sample, run stage by stage.
    const auto stageByStage = [&] (int t) noexcept
    {
        for (int k = 7; k >= 0; --k)
        {
            const int index = t - k;
            if (index < 0 || index >= n)
                continue;
            const __m128 in = k == 0 ? pair (left[t], right[t]) : out[k - 1];
            const __m128 v = _mm_mul_ps (_mm_sub_ps (in, state[k]), g);
            out[k] = _mm_add_ps (state[k], v);
            state[k] = _mm_add_ps (out[k], v);
            if (k == 7)
            {
                left[index] = leftOf (out[7]);
                right[index] = rightOf (out[7]);
            }
        }
    };

    int t = 0;
    for (; t < 7 && t < n + 7; ++t)
        stageByStage (t);
    if (t < n - 1)
    {
        // Register j holds stages 2j (low lanes) and 2j + 1 (high lanes).
        __m128 states[4], outs[4];
        for (size_t j = 0; j < 4; ++j)
        {
            states[j] = _mm_movelh_ps (state[2 * j], state[2 * j + 1]);
            outs[j] = _mm_movelh_ps (out[2 * j], out[2 * j + 1]);
        }
        for (; t < n - 1; ++t)
        {
            const __m128 in[4] = { _mm_movelh_ps (pair (left[t], right[t]), outs[0]),
                                   _mm_shuffle_ps (outs[0], outs[1], _MM_SHUFFLE (1, 0, 3, 2)),
                                   _mm_shuffle_ps (outs[1], outs[2], _MM_SHUFFLE (1, 0, 3, 2)),
                                   _mm_shuffle_ps (outs[2], outs[3], _MM_SHUFFLE (1, 0, 3, 2)) };
            for (size_t j = 0; j < 4; ++j)
            {
                const __m128 v = _mm_mul_ps (_mm_sub_ps (in[j], states[j]), g);
                outs[j] = _mm_add_ps (states[j], v);
                states[j] = _mm_add_ps (outs[j], v);
            }
            const __m128 last = _mm_movehl_ps (outs[3], outs[3]);
            left[t - 7] = leftOf (last);
            right[t - 7] = rightOf (last);
            local.step (t - 7);
        }
        for (size_t j = 0; j < 4; ++j)
        {
            state[2 * j] = states[j];
            state[2 * j + 1] = _mm_movehl_ps (states[j], states[j]);
            out[2 * j] = outs[j];
            out[2 * j + 1] = _mm_movehl_ps (outs[j], outs[j]);
        }
    }
    for (; t < n + 7; ++t)
        stageByStage (t);

    for (size_t k = 0; k < 8; ++k)
    {
        l.filterState[k] = leftOf (state[k]);
        r.filterState[k] = rightOf (state[k]);
        l.filterOut[k] = leftOf (out[k]);
        r.filterOut[k] = rightOf (out[k]);
    }
    follower = local;
}

template <bool trebleActive>
void CrushFlexerModulation::runPureHold (float* left,
                                         float* right,
                                         int n,
                                         bool trebleVaries,
                                         float trebleGain,
                                         float dcGain,
                                         bool preFiltered,
                                         float filterGain) noexcept
{
    using namespace CrushFlexerModulationDetail;
    auto& l = m_channels[0];
    auto& r = m_channels[1];
    if (n <= 0)
        return;

    // The hold's output is the held value, which changes only at the clock's crossings. Both channels run side by
    // side in the lanes of one register; the outputs go out in pairs (left, right) and are parted into the channels
    // at the end. With the pre-filter, each sample steps these filters as soon as the pre-filter has made it, so that
    // the two filters' recursive chains run side by side.
    const auto run = [&] (auto stages) noexcept
    {
        stages.left = left;
        stages.right = right;
        stages.pairs = m_laneValues.pairs.data();
        stages.holdStep = m_laneValues.holdStep.data();
        stages.clock = _mm_set_ss (l.phase);
        stages.treble = m_laneValues.treble.data();
        stages.trebleVaries = trebleVaries;
        float* gains = m_laneValues.filterGains.data();
        _mm_store_ps (gains, _mm_set1_ps (trebleGain));
        _mm_store_ps (gains + 4, _mm_set1_ps (dcGain));
        _mm_store_ps (gains + 8, _mm_set1_ps (m_laneValues.treble[0]));
        stages.gains = gains;
        stages.trebleG = _mm_set1_ps (trebleGain);
        stages.dcG = _mm_set1_ps (dcGain);
        stages.k = _mm_set1_ps (m_laneValues.treble[0]);
        stages.held = pair (l.held, r.held);
        stages.previousInput = pair (l.previousInput, r.previousInput);
        stages.trebleState = pair (l.trebleState, r.trebleState);
        stages.dcState = pair (l.dcState, r.dcState);
        if (preFiltered)
            preFilter (left, right, n, filterGain, stages);
        {
            // A copy whose address is never taken stays in registers through the loop.
            auto rest = stages;
            for (int i = rest.next; i < n; ++i)
                rest.step (i);
            stages = rest;
        }
        if constexpr (trebleActive)
        {
            l.trebleState = leftOf (stages.trebleState);
            r.trebleState = rightOf (stages.trebleState);
        }
        l.dcState = leftOf (stages.dcState);
        r.dcState = rightOf (stages.dcState);
        l.phase = r.phase = leftOf (stages.clock);
        return stages.held;
    };
    const __m128 held = preFiltered ? run (PureHold<trebleActive, true>{}) : run (PureHold<trebleActive, false>{});
    float* pairs = m_laneValues.pairs.data();

    l.held = leftOf (held);
    r.held = rightOf (held);
    l.previousInput = left[n - 1];
    r.previousInput = right[n - 1];

    int i = 0;
    for (; i + 4 <= n; i += 4)
    {
        const __m128 first = _mm_loadu_ps (pairs + 2 * i);
        const __m128 second = _mm_loadu_ps (pairs + 2 * i + 4);
        _mm_storeu_ps (left + i, _mm_shuffle_ps (first, second, _MM_SHUFFLE (2, 0, 2, 0)));
        _mm_storeu_ps (right + i, _mm_shuffle_ps (first, second, _MM_SHUFFLE (3, 1, 3, 1)));
    }
    for (; i < n; ++i)
    {
        left[i] = pairs[2 * i];
        right[i] = pairs[2 * i + 1];
    }
}

template <bool holdActive, bool damp, bool trebleActive>
void CrushFlexerModulation::runFilters (
    float* left, float* right, int n, int numCrossings, float trebleGain, float dcGain) noexcept
{
    using namespace CrushFlexerModulationDetail;
    const auto& lanes = m_laneValues;
    auto& l = m_channels[0];
    auto& r = m_channels[1];

    // The two channels run side by side in the lanes of one register: the same arithmetic as one at a time.
    __m128 held = pair (l.held, r.held);
    __m128 previousInput = pair (l.previousInput, r.previousInput);
    __m128 trebleState = pair (l.trebleState, r.trebleState);
    __m128 dcState = pair (l.dcState, r.dcState);
    __m128 filterOut[8] = {}, filterState[8] = {};
    if constexpr (damp)
        for (size_t k = 0; k < 8; ++k)
        {
            filterOut[k] = pair (l.filterOut[k], r.filterOut[k]);
            filterState[k] = pair (l.filterState[k], r.filterState[k]);
        }
    const __m128 one = _mm_set1_ps (1.0f);
    const __m128 trebleG = _mm_set1_ps (trebleGain);
    const __m128 dcG = _mm_set1_ps (dcGain);
    const float lastLeft = n > 0 ? left[n - 1] : 0.0f;
    const float lastRight = n > 0 ? right[n - 1] : 0.0f;

    // The memory chains run sample by sample, the hold's between crossings only following its input. The
    // pre-filter's stage outputs are kept at the last sample only (`last`), which leaves registers to the states.
    const auto sample = [&]<bool crosses, bool last> (int i, float crossingAt) noexcept
    {
        const auto index = (size_t) i;
        __m128 x = pair (left[i], right[i]);

        // 3. Hold.
        if constexpr (holdActive)
        {
            __m128 filtered = x;
            if constexpr (damp)
            {
                const __m128 g = _mm_set1_ps (lanes.filterGain[index]);
                for (size_t k = 0; k < 8; ++k)
                {
                    const __m128 v = _mm_mul_ps (_mm_sub_ps (filtered, filterState[k]), g);
                    const __m128 out = _mm_add_ps (filterState[k], v);
                    filterState[k] = _mm_add_ps (out, v);
                    if constexpr (last)
                        filterOut[k] = out;
                    filtered = out;
                }
            }
            // At a crossing the held value changes within the sample; elsewhere it stays.
            __m128 sampleHeld = held;
            if constexpr (crosses)
            {
                const __m128 u = _mm_set1_ps (crossingAt);
                const __m128 next = _mm_add_ps (previousInput, _mm_mul_ps (_mm_sub_ps (filtered, previousInput), u));
                sampleHeld = _mm_add_ps (_mm_mul_ps (u, held), _mm_mul_ps (_mm_sub_ps (one, u), next));
                held = next;
            }
            x = _mm_add_ps (sampleHeld,
                            _mm_mul_ps (_mm_sub_ps (filtered, sampleHeld), _mm_set1_ps (lanes.fade[index])));
            previousInput = filtered;
        }

        // 4. Treble.
        if constexpr (trebleActive)
        {
            const __m128 v = _mm_mul_ps (_mm_sub_ps (x, trebleState), trebleG);
            const __m128 lp = _mm_add_ps (trebleState, v);
            trebleState = _mm_add_ps (lp, v);
            x = _mm_add_ps (lp, _mm_mul_ps (_mm_sub_ps (x, lp), _mm_set1_ps (lanes.treble[index])));
        }

        // 5. DC removal at 10 Hz.
        const __m128 v = _mm_mul_ps (_mm_sub_ps (x, dcState), dcG);
        const __m128 lp = _mm_add_ps (dcState, v);
        dcState = _mm_add_ps (lp, v);
        x = _mm_sub_ps (x, lp);
        left[i] = leftOf (x);
        right[i] = rightOf (x);
    };

    int i = 0;
    for (int c = 0; c < numCrossings; ++c)
    {
        const int crossing = m_crossings.index[(size_t) c];
        for (; i < crossing; ++i)
            sample.template operator()<false, false> (i, 0.0f);
        if (i == n - 1)
            sample.template operator()<true, true> (i++, m_crossings.at[(size_t) c]);
        else
            sample.template operator()<true, false> (i++, m_crossings.at[(size_t) c]);
    }
    for (; i < n - 1; ++i)
        sample.template operator()<false, false> (i, 0.0f);
    if (i == n - 1)
        sample.template operator()<false, true> (i++, 0.0f);

    l.trebleState = leftOf (trebleState);
    r.trebleState = rightOf (trebleState);
    l.dcState = leftOf (dcState);
    r.dcState = rightOf (dcState);
    if constexpr (holdActive)
    {
        l.held = leftOf (held);
        r.held = rightOf (held);
        l.previousInput = leftOf (previousInput);
        r.previousInput = rightOf (previousInput);
        if constexpr (damp)
            for (size_t k = 0; k < 8; ++k)
            {
                l.filterOut[k] = leftOf (filterOut[k]);
                r.filterOut[k] = rightOf (filterOut[k]);
                l.filterState[k] = leftOf (filterState[k]);
                r.filterState[k] = rightOf (filterState[k]);
            }
    }
    else if (n > 0)
    {
        // An inactive hold follows its input: every memory of it holds the last sample.
        for (auto [channel, last] : { std::pair{ &l, lastLeft }, std::pair{ &r, lastRight } })
        {
            channel->filterOut.fill (last);
            channel->filterState.fill (last);
            channel->held = last;
            channel->previousInput = last;
        }
    }
}

void CrushFlexerModulation::process (int numSamples) noexcept
{
    using namespace CrushFlexerModulationDetail;
    auto& band = *m_ports.audio;
    const int n = std::clamp (numSamples, 0, maxBlockSize);
    band.expand (n);

    const auto& decimate = *m_bandPorts.decimate;
    const auto& treble = *m_bandPorts.treble;
    const float rate = static_cast<float> (m_audioMath.getSampleRate());
    const bool dither = m_dither.getValue();
    const bool damp = m_damp.getValue();
    const bool holdActive = decimate.isVarying() || decimate[0] < 1.0f;
    const bool trebleActive = treble.isVarying() || treble[0] != 1.0f;
    // Whether the treble amounts differ from sample to sample.
    const bool lanesVary = m_bandPorts.bits->isVarying() || decimate.isVarying() || treble.isVarying();
    const float trebleGain = onePoleGain (350.0f, rate);
    const float dcGain = onePoleGain (10.0f, rate);

    // The stages run one after another over the whole block: the lanes' values for both channels, the hold clock's
    // steps (shared by both channels), the quantiser four samples at a time per channel (each sample's staircase
    // needs only its own and the previous input), then the hold's phase and the filters, whose memory chains run
    // sample by sample.
    // While the transport stands still the generators and the clock start where they are reset (position 0): a play
    // from a stop plays as it always has.
    const bool playing = m_audioMath.isPlaying();
    const auto position = playing ? transportPosition() : std::int64_t{ 0 };
    const bool aligned = m_followsTransport;
    // After a switch taken while playing the generators land where the new settings' play from the start has them:
    // what they drew before followed other settings (the old document's, or a warm-up's over the past while the new
    // one was only partly assigned, which dithered or held where the whole document does not, or the other way).
    const bool switched = std::exchange (m_generatorsAfterSwitch, false) && playing;
    if (aligned || switched)
    {
        // A play from sample 0 moves both generators on by a draw per sample (the dither's while dithering, the
        // clock's while holding).
        m_quantiserSeed = skipDraws (seed, position);
        for (auto& channel : m_channels)
            channel.holdSeed = m_quantiserSeed;
        m_followsTransport = false;
    }
    computeLanes (n, holdActive, trebleActive, damp, rate);
    followHoldRate (position, aligned, playing);
    const bool fades = holdActive && computeClockSteps (n);

    float* l = band.getChannel (0);
    float* r = band.getChannel (1);
    // Steady lanes: every lane constant over the block.
    if (lanesVary || m_bandPorts.push->isVarying())
        quantise<false> (l, r, n, dither);
    else
        quantise<true> (l, r, n, dither);

    // With one pre-filter coefficient for the block the pre-filter runs ahead of the hold, in place.
    const bool preFiltered = holdActive && damp && ! decimate.isVarying();
    const float filterGain = preFiltered ? m_laneValues.filterGain[0] : 0.0f;
    // A hold whose output is the held value runs its clock beside its filters; otherwise the clock's crossings are
    // listed first.
    const bool pureHold = holdActive && (! damp || preFiltered) && ! fades;
    const int numCrossings = holdActive && ! pureHold ? listCrossings (n) : 0;
    if (preFiltered && (fades || ! holdActive))
    {
        NoFollower none;
        preFilter (l, r, n, filterGain, none);
    }
    if (! holdActive)
        trebleActive ? runFilters<false, false, true> (l, r, n, 0, trebleGain, dcGain)
                     : runFilters<false, false, false> (l, r, n, 0, trebleGain, dcGain);
    else if (pureHold)
        trebleActive ? runPureHold<true> (l, r, n, lanesVary, trebleGain, dcGain, preFiltered, filterGain)
                     : runPureHold<false> (l, r, n, lanesVary, trebleGain, dcGain, preFiltered, filterGain);
    else if (! damp || preFiltered)
        trebleActive ? runFilters<true, false, true> (l, r, n, numCrossings, trebleGain, dcGain)
                     : runFilters<true, false, false> (l, r, n, numCrossings, trebleGain, dcGain);
    else
        trebleActive ? runFilters<true, true, true> (l, r, n, numCrossings, trebleGain, dcGain)
                     : runFilters<true, true, false> (l, r, n, numCrossings, trebleGain, dcGain);
}
