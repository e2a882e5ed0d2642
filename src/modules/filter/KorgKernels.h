#pragma once

// The warm model's per-sample kernels: the step terms, the model step, the chunk tick and the host-rate chunk loop,
// shared by the single-stage loops (Korg.cpp), the two-stage loops of the 24 dB types (KorgCascade.cpp) and the
// two- and four-times-rate stream loops (KorgStream.cpp), which are compiled apart because each instantiates its
// loops for every response and curve. Included by those three units only.

#include "dsp/FilterLaws.h"
#include "dsp/LanePair.h"
#include "modules/filter/Korg.h"

#include <cmath>
#include <cstdint>
#include <emmintrin.h>
#include <type_traits>

// A chunk loop's per-sample lambda is always inlined into the loop; the compilers take the attribute at different
// places of a lambda's declarator, so this stands for "noexcept" together with it.
#if defined(__clang__)
    #define KORG_INLINED_LAMBDA_NOEXCEPT __attribute__ ((always_inline)) noexcept
#else
    #define KORG_INLINED_LAMBDA_NOEXCEPT noexcept __attribute__ ((always_inline))
#endif

namespace KorgDetail
{
constexpr double largestCoefficient = 3.1384510609362035; // 0.999 pi
constexpr float thetaLimit = 1.5707649f;
constexpr double noiseAmplitude = 1.0e-12;

// Curve 0 inside its knee: the gain 1 / d + e is (1 + e d) / d with d = c0 + c J^2 and J = |1.2 v|; curve0Square
// carries the factor 1.2^2, so that c J^2 = curve0Square v^2. Outside the knee the gain is the limit over J.
constexpr double curve0Offset = 1.1605589854;
constexpr double curve0Square = 0.37011709966 * 1.44;
constexpr double curve0Slope = 0.1071000671;
constexpr double curve0Limit = 0.9892117240840131;

/** The terms of a model step that follow from a coefficient set and the feedback amount (see `Korg::stepTerms`);
    the input factors multiply the held input. */
template <typename V>
struct StepTerms
{
    V aG, G, stateFactor, feedbackFactor, inputFactor, stateInputFactor;
    V denominatorBase, denominatorSlope, denominatorOutside;
    /** Curve 0 inside its knee: the denominator as constant + linear s2 + slope s2^2. Curve 1: 1 / base. */
    V denominatorConstant, denominatorLinear, inverseBase;
    double noiseAmplitude = 0.0;
};

/** Whether any lane, or every lane, of a comparison holds (a bool for a single value). A comparison of wider
    registers (four or eight lanes of 64 bits) folds its halves together until two lanes are left. */
template <typename M>
inline bool anyLane (M mask) noexcept
{
    if constexpr (std::is_same_v<M, bool>)
        return mask;
    else if constexpr (sizeof (M) == 16)
        return _mm_movemask_pd ((__m128d) mask) != 0;
    else if constexpr (sizeof (M) == 32)
        return anyLane (__builtin_shufflevector (mask, mask, 0, 1) | __builtin_shufflevector (mask, mask, 2, 3));
    else
        return anyLane (__builtin_shufflevector (mask, mask, 0, 1, 2, 3)
                        | __builtin_shufflevector (mask, mask, 4, 5, 6, 7));
}

template <typename M>
inline bool allLanes (M mask) noexcept
{
    if constexpr (std::is_same_v<M, bool>)
        return mask;
    else if constexpr (sizeof (M) == 16)
        return _mm_movemask_pd ((__m128d) mask) == 3;
    else if constexpr (sizeof (M) == 32)
        return allLanes (__builtin_shufflevector (mask, mask, 0, 1) & __builtin_shufflevector (mask, mask, 2, 3));
    else
        return allLanes (__builtin_shufflevector (mask, mask, 0, 1, 2, 3)
                         & __builtin_shufflevector (mask, mask, 4, 5, 6, 7));
}

/** A stage's running values, held in locals over a chunk: the integrator states of both channels side by side,
    the drive glide, the noise generator and the first-sample flag. */
template <typename V>
struct Running
{
    V s1, s2;
    float drive1, drive2, drive3;
    std::uint32_t seed;
    bool first;
    /** Set for a chunk whose glide starts (and so stays) at the chunk's drive target; then the gain's reciprocal. */
    bool settled;
    float inverseDrive;
};

/** A chunk's running values and step terms of a stage (and the second stage of a cascade) once its frame has set
    the coefficients and feedback. */
template <typename V>
struct Chunk
{
    Running<V> run, secondRun;
    StepTerms<V> terms, secondTerms;
};

/** A coefficient set as lane pairs: both lanes the left set (linked), or left and right. */
template <typename V>
struct CoefficientLanes
{
    V g, G, a, b;
};

template <typename V>
inline CoefficientLanes<V> lanesOf (const KorgCoefficients& left, const KorgCoefficients& right) noexcept
{
    return { V{ left.g, right.g }, V{ left.G, right.G }, V{ left.a, right.a }, V{ left.b, right.b } };
}
} // namespace KorgDetail

template <typename Sample>
template <bool Curve0, typename V>
void Korg<Sample>::clippingFraction (V v, V& numerator, V& denominator) noexcept
{
    using namespace LanePair;
    if constexpr (Curve0)
    {
        // Past |1.2 v| = 3 the curve is 0.9892117240840131 / |1.2 v|; inside, 1 / d + 0.1071000671 over d.
        const V j = absolute (splat<V> (1.2) * v);
        const V d = splat<V> (0.37011709966) * j * j + splat<V> (1.1605589854);
        const auto outside = j >= splat<V> (3.0);
        numerator = choose (outside, splat<V> (0.9892117240840131), splat<V> (1.0) + splat<V> (0.1071000671) * d);
        denominator = choose (outside, j, d);
    }
    else
    {
        // Below |v| = 0.8 the gain is 1; from there on |(1 + c / (|v| + m)) / v| = (|v| + m + c) / ((|v| + m) |v|),
        // both factors positive.
        const V magnitude = absolute (v);
        const auto inside = magnitude < splat<V> (0.8);
        const V shifted = magnitude + splat<V> (-0.6000000000000001);
        numerator = choose (inside, splat<V> (1.0), shifted + splat<V> (-0.03999999999999998));
        denominator = choose (inside, splat<V> (1.0), shifted * magnitude);
    }
}

template <typename Sample>
template <typename Korg<Sample>::Response R, bool Curve0, typename V, typename C>
KorgDetail::StepTerms<V> Korg<Sample>::stepTerms (const C& c) const noexcept
{
    using LanePair::splat;
    const V one = splat<V> (1.0);
    const V two = splat<V> (2.0);
    const V k = splat<V> (m_feedback);

    // The loop's denominator is q + D k p with p / q the clipping gain; D is the response's own coefficient term.
    V kd;
    if constexpr (R == Response::lowPass || R == Response::highPass)
        kd = (c.b - c.a) * k;
    else if constexpr (R == Response::bandPass)
        kd = -(c.b * k);
    else
        kd = c.b * k;

    // The step's output numerator is n = a G s1 + G s2 + (input factor) x. With a = G g the first stage's update
    // 2 G (u g + s1) - s1, u its input (x - k p r for the low-pass), becomes (2 G - 1) s1 + (state-input factor) x
    // - 2 a k p r.
    KorgDetail::StepTerms<V> t;
    t.aG = c.a * c.G;
    t.G = c.G;
    t.stateFactor = two * c.G - one;
    t.feedbackFactor = two * c.a * k;
    if constexpr (R == Response::lowPass)
    {
        t.inputFactor = c.b;
        t.stateInputFactor = two * c.a;
    }
    else if constexpr (R == Response::highPass)
    {
        t.inputFactor = c.b - two * c.a + one;
        t.stateInputFactor = two * c.a;
    }
    else if constexpr (R == Response::bandPass)
    {
        t.inputFactor = c.b;
        t.stateInputFactor = -(two * c.a);
    }
    else
    {
        t.inputFactor = two * c.b + one;
        t.stateInputFactor = splat<V> (4.0) * c.a;
    }

    if constexpr (Curve0)
    {
        // Inside the curve's knee q = c0 + c1 v^2 (with c1 carrying 1.2^2) and p = 1 + e q, so that the
        // denominator is linear in v^2: (kd + (1 + kd e) c0) + (1 + kd e) c1 v^2. Outside, p and q are the
        // constant and J: the denominator is J + kd p.
        const V lift = one + kd * splat<V> (KorgDetail::curve0Slope);
        t.denominatorBase = kd + lift * splat<V> (KorgDetail::curve0Offset);
        t.denominatorSlope = lift * splat<V> (KorgDetail::curve0Square);
        t.denominatorOutside = kd * splat<V> (KorgDetail::curve0Limit);
        // v = s2 + 0.08: base + slope v^2 = (base + 0.0064 slope) + 0.16 slope s2 + slope s2^2.
        t.denominatorConstant = t.denominatorBase + splat<V> (0.0064) * t.denominatorSlope;
        t.denominatorLinear = splat<V> (0.16) * t.denominatorSlope;
        t.inverseBase = one;
    }
    else
    {
        // Inside the knee p = q = 1: the denominator is the constant 1 + kd.
        t.denominatorBase = one + kd;
        t.denominatorSlope = kd;
        t.denominatorOutside = kd;
        t.denominatorConstant = t.denominatorBase;
        t.denominatorLinear = kd;
        t.inverseBase = one / t.denominatorBase;
    }
    t.noiseAmplitude = m_feedback > (Curve0 ? 2.069 : 2.0) ? KorgDetail::noiseAmplitude : 0.0;
    return t;
}

namespace KorgDetail
{
/** The clipping gain p / q of a model step and the denominator q + D k p of its loop. */
template <typename V>
struct Fraction
{
    V p, q, denominator;
};

// The forms of a model step (see `Korg::modelStep`), each the same operations whatever the lane count, so that a
// lane of a wider register gets the bits of the pair or single value it stands for. `PlainState` is the low-pass's
// and band-pass's second-state update; the high-pass and notch subtract 2 x there.

/** Curve 0 while every lane of the step lies inside the knee: q and the denominator as polynomials in s2 itself, the
    offset folded into their coefficients. */
template <typename V>
[[gnu::always_inline]] inline Fraction<V> curve0Knee (const StepTerms<V>& t, V s2) noexcept
{
    using LanePair::splat;
    const V square = s2 * s2;
    Fraction<V> f;
    f.q = (splat<V> (curve0Square) * square)
          + (splat<V> (curve0Square * 0.16) * s2 + splat<V> (curve0Offset + curve0Square * 0.0064));
    f.p = splat<V> (1.0) + splat<V> (curve0Slope) * f.q;
    f.denominator = t.denominatorSlope * square + (t.denominatorLinear * s2 + t.denominatorConstant);
    return f;
}

/** Curve 0 when some lane lies outside the knee: each lane's own side, from v = s2 + 0.08 and j = |1.2 v|. */
template <typename V, typename M>
[[gnu::always_inline]] inline Fraction<V> curve0Sides (const StepTerms<V>& t, V v, V j, M outside) noexcept
{
    using namespace LanePair;
    const V square = v * v;
    const V inside = splat<V> (curve0Square) * square + splat<V> (curve0Offset);
    Fraction<V> f;
    f.q = choose (outside, j, inside);
    f.p = choose (outside, splat<V> (curve0Limit), splat<V> (1.0) + splat<V> (curve0Slope) * inside);
    f.denominator = choose (outside, t.denominatorOutside + j, t.denominatorBase + t.denominatorSlope * square);
    return f;
}

/** Curve 1 when some lane lies outside |v| < 0.8: each lane's own side. */
template <typename V, typename M>
[[gnu::always_inline]] inline Fraction<V> curve1Sides (const StepTerms<V>& t, V magnitude, M inside) noexcept
{
    using namespace LanePair;
    const V shifted = magnitude + splat<V> (-0.6000000000000001);
    const V numerator = shifted + splat<V> (-0.03999999999999998);
    const V product = shifted * magnitude;
    Fraction<V> f;
    f.p = choose (inside, splat<V> (1.0), numerator);
    f.q = choose (inside, splat<V> (1.0), product);
    f.denominator = choose (inside, t.denominatorBase, product + t.denominatorSlope * numerator);
    return f;
}

/** Curve 1 while every lane lies inside |v| < 0.8: gain 1, the denominator a constant whose reciprocal the step
    terms hold. Returns the step's output. */
template <bool PlainState, typename V>
[[gnu::always_inline]] inline V
unitGainStep (const StepTerms<V>& t, V input, V stateInput, V twoX, V& s1, V& s2) noexcept
{
    const V r = (t.aG * s1 + (t.G * s2 + input)) * t.inverseBase;
    s1 = (t.stateFactor * s1 + stateInput) - t.feedbackFactor * r;
    if constexpr (PlainState)
        s2 = (r + r) - s2;
    else
        s2 = (r + r) - (twoX + s2);
    return r;
}

/** The step solved with its clipping fraction: r = n / (q + D k p), output q r, feedback k p r. */
template <bool PlainState, typename V>
[[gnu::always_inline]] inline V
fractionStep (const StepTerms<V>& t, const Fraction<V>& f, V input, V stateInput, V twoX, V& s1, V& s2) noexcept
{
    const V n = t.aG * s1 + (t.G * s2 + input);
    const V r = n / f.denominator;
    const V y = f.q * r;
    s1 = (t.stateFactor * s1 + stateInput) - t.feedbackFactor * f.p * r;
    if constexpr (PlainState)
        s2 = (f.q + f.q) * r - s2;
    else
        s2 = (f.q + f.q) * r - (twoX + s2);
    return y;
}
} // namespace KorgDetail

template <typename Sample>
template <typename Korg<Sample>::Response R, bool Curve0, typename V>
V Korg<Sample>::modelStep (const KorgDetail::StepTerms<V>& t, V input, V stateInput, V twoX, V& s1, V& s2) noexcept
{
    using namespace LanePair;
    // The feedback k' = k p / q carries the clipping gain as a fraction, so that each step solves its loop with one
    // division: with r = n / (q + D k p), the output is y = q r and the feedback into the first stage k' y = k p r.
    // While every lane lies inside the curve's knee (the usual case) the step takes the knee's own short form.
    constexpr bool plainState = R == Response::lowPass || R == Response::bandPass;
    const V v = s2 + splat<V> (0.08);
    if constexpr (Curve0)
    {
        const V j = absolute (splat<V> (1.2) * v);
        const auto outside = j >= splat<V> (3.0);
        const auto f =
            KorgDetail::anyLane (outside) ? KorgDetail::curve0Sides (t, v, j, outside) : KorgDetail::curve0Knee (t, s2);
        return KorgDetail::fractionStep<plainState> (t, f, input, stateInput, twoX, s1, s2);
    }
    else
    {
        const V magnitude = absolute (v);
        const auto inside = magnitude < splat<V> (0.8);
        if (KorgDetail::allLanes (inside))
            return KorgDetail::unitGainStep<plainState> (t, input, stateInput, twoX, s1, s2);
        return KorgDetail::fractionStep<plainState> (t,
                                                     KorgDetail::curve1Sides (t, magnitude, inside),
                                                     input,
                                                     stateInput,
                                                     twoX,
                                                     s1,
                                                     s2);
    }
}

template <typename Sample>
template <typename Korg<Sample>::Response R, bool Curve0, int Steps>
void Korg<Sample>::tick (KorgDetail::Running<LanePair::Of<Sample>>& run,
                         const KorgDetail::StepTerms<LanePair::Of<Sample>>& terms,
                         float& left,
                         float& right) const noexcept
{
    // The drive glide (its first step after a reset loads the target). A glide that sits at its target stays there
    // exactly, so a settled chunk takes the gain and its reciprocal as constants.
    float drive, inverse;
    if (run.settled)
    {
        drive = run.drive3;
        inverse = run.inverseDrive;
    }
    else
    {
        if (run.first)
        {
            run.drive1 = run.drive2 = run.drive3 = drive = m_driveTarget;
            run.first = false;
        }
        else
        {
            run.drive1 = (m_driveTarget - run.drive1) * m_driveSmoothing + run.drive1;
            run.drive2 = (run.drive1 - run.drive2) * m_driveSmoothing + run.drive2;
            run.drive3 = (run.drive2 - run.drive3) * m_driveSmoothing + run.drive3;
            drive = run.drive3;
        }
        inverse = 1.0f / drive;
    }

    // Unsigned arithmetic: the same bits as the signed recurrence, without overflow.
    run.seed = run.seed * 214013u + 2531011u;
    const float unit = static_cast<float> (static_cast<std::int32_t> (run.seed)) * 4.656613e-10f;
    const Sample noise = static_cast<Sample> (unit) * terms.noiseAmplitude;

    const Sample xL = static_cast<Sample> (left * drive) + noise;
    const Sample xR = static_cast<Sample> (right * drive) + noise;

    // Both channels step side by side in one lane pair each.
    using Pair = LanePair::Of<Sample>;
    const Pair x{ xL, xR };
    const Pair input = terms.inputFactor * x;
    const Pair stateInput = terms.stateInputFactor * x;
    const Pair twoX = x + x;
    Pair y{};
    for (int step = 0; step < Steps; ++step)
        y = modelStep<R, Curve0> (terms, input, stateInput, twoX, run.s1, run.s2);

    left = static_cast<float> (y[0]) * inverse;
    right = static_cast<float> (y[1]) * inverse;
}

template <typename Sample>
template <typename Korg<Sample>::Response R, bool Curve0>
double Korg<Sample>::feedbackFor (float r, bool safe, float scale) noexcept
{
    return static_cast<double> (R == Response::notch ? notchFeedbackAmount (r, scale)
                                                     : feedbackAmount (r, safe, Curve0, scale));
}

template <typename Sample>
template <typename Korg<Sample>::Response R, bool Curve0>
KorgDetail::StepTerms<LanePair::Of<Sample>> Korg<Sample>::pathTerms (bool linked) const noexcept
{
    using Pair = LanePair::Of<Sample>;
    return stepTerms<R, Curve0, Pair> (KorgDetail::lanesOf<Pair> (m_coefLeft, linked ? m_coefLeft : m_coefRight));
}

template <typename Sample>
template <typename Korg<Sample>::Response R, bool Curve0, bool Cascade>
KorgDetail::Chunk<LanePair::Of<Sample>>
Korg<Sample>::startChunk (int n, Korg* second, bool safe, float* left, float* right) noexcept
{
    const float target = driveTarget (m_parameters.drive->getValue(), Curve0);

    // The states run in locals over the chunk; the step terms follow every coefficient and feedback update (the
    // last update before a tick has both current).
    KorgDetail::Chunk<LanePair::Of<Sample>> chunk;
    chunk.run = loadRunning();
    chunk.secondRun = Cascade ? second->loadRunning() : chunk.run;
    settleGlide (chunk.run, target);
    settleGlide (chunk.secondRun, target);
    bool linkedPath = true;
    auto refresh = [&]() noexcept
    {
        chunk.terms = pathTerms<R, Curve0> (linkedPath);
        if constexpr (Cascade)
            chunk.secondTerms = second->template pathTerms<R, Curve0> (linkedPath);
    };

    FilterLaws::runChunk (
        m_parameters.modelPorts(),
        n,
        false,
        [&] (auto linked, float leftValue, float rightValue) noexcept
        {
            linkedPath = decltype (linked)::value;
            computeCoefficients (leftValue, m_coefLeft, R);
            if constexpr (! decltype (linked)::value)
                computeCoefficients (rightValue, m_coefRight, R);
            if constexpr (Cascade)
            {
                // The second stage reads the same links: its coefficient sets are the same.
                second->m_coefLeft = m_coefLeft;
                if constexpr (! decltype (linked)::value)
                    second->m_coefRight = m_coefRight;
            }
            refresh();
        },
        [&] (float r) noexcept
        {
            m_feedback = feedbackFor<R, Curve0> (r, safe, m_resonanceScale);
            m_driveTarget = target;
            if constexpr (Cascade)
            {
                second->m_feedback = feedbackFor<R, Curve0> (r, safe, second->m_resonanceScale);
                second->m_driveTarget = target;
            }
            refresh();
        },
        [&] (int i, auto) KORG_INLINED_LAMBDA_NOEXCEPT
        {
            tick<R, Curve0, 2> (chunk.run, chunk.terms, left[i], right[i]);
            if constexpr (Cascade)
                second->template tick<R, Curve0, 2> (chunk.secondRun, chunk.secondTerms, left[i], right[i]);
        });
    return chunk;
}

template <typename Sample>
bool Korg<Sample>::hasConstantPorts (int n) const noexcept
{
    const auto ports = m_parameters.modelPorts();
    return n <= maxBlockSize && ! ports.cutoff->isVarying() && ! ports.stereoOffset->isVarying()
           && ! ports.resonance->isVarying();
}

template <typename Sample>
template <typename Korg<Sample>::Response R, bool Curve0, bool Cascade>
void Korg<Sample>::setUp (int n, Korg* second, bool safe) noexcept
{
    float* left = m_parameters.audio->getChannel (0);
    float* right = m_parameters.audio->getChannel (1);

    // With constant ports the chunk frame only sets the coefficients and the feedback, once, before the first sample
    // (a frame of no samples does just that); the samples then run in the loop below, on copies of the running values
    // that the compiler can keep in registers.
    const bool constantPorts = hasConstantPorts (n);
    if (constantPorts)
        m_parameters.audio->expand (n);
    auto chunk = startChunk<R, Curve0, Cascade> (constantPorts ? 0 : n, second, safe, left, right);

    if (constantPorts)
    {
        auto localRun = chunk.run;
        auto localSecondRun = chunk.secondRun;
        const auto localTerms = chunk.terms;
        const auto localSecondTerms = chunk.secondTerms;
        for (int i = 0; i < n; ++i)
        {
            tick<R, Curve0, 2> (localRun, localTerms, left[i], right[i]);
            if constexpr (Cascade)
                second->template tick<R, Curve0, 2> (localSecondRun, localSecondTerms, left[i], right[i]);
        }
        chunk.run = localRun;
        chunk.secondRun = localSecondRun;
    }

    storeRunning (chunk.run);
    if constexpr (Cascade)
        second->storeRunning (chunk.secondRun);
}
