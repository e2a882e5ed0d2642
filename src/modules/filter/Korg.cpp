#include "modules/filter/Korg.h"

#include "core/ServiceProvider.h"
#include "dsp/FilterAudioMath.h"
#include "dsp/LanePair.h"
#include "engine/AudioMath.h"

#include <cmath>
#include <emmintrin.h>
#include <type_traits>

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

/** Whether any lane, or every lane, of a comparison holds (a bool for a single value). */
template <typename M>
inline bool anyLane (M mask) noexcept
{
    if constexpr (std::is_same_v<M, bool>)
        return mask;
    else
        return _mm_movemask_pd ((__m128d) mask) != 0;
}

template <typename M>
inline bool allLanes (M mask) noexcept
{
    if constexpr (std::is_same_v<M, bool>)
        return mask;
    else
        return _mm_movemask_pd ((__m128d) mask) == 3;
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
Korg<Sample>::Korg (const AudioNode* parent, const FilterWrapperParameters& parameters)
    : AudioNode (parent)
    , m_parameters (parameters)
    , m_audioMath (getServiceProvider().getService<AudioMath> (ServiceDomain::shared))
    , m_filterAudioMath (getServiceProvider().getService<FilterAudioMath> (ServiceDomain::shared))
{
    m_feedback = static_cast<double> (2.0f * std::cbrt (0.01f));
}

template <typename Sample>
float Korg<Sample>::feedbackAmount (float r, bool safe, bool curve0, float scale) noexcept
{
    float control = (safe ? std::min (0.949f, r) : r) * 0.99f * scale + 0.01f;
    control = control < 0.01f ? 0.01f : std::min (control, 1.0f);

    const float root = 2.0f * std::cbrt (control);
    if (curve0)
    {
        float u = std::max (0.0f, control * 1.1398f - 0.1398f);
        u *= u;
        u *= u;
        u *= u;
        return root + 0.166f * u;
    }

    float p = control * control * control;
    p *= p;
    p *= control;
    p *= p;
    return root + 0.069f * p;
}

template <typename Sample>
float Korg<Sample>::notchFeedbackAmount (float r, float scale) noexcept
{
    float h = 1.0f - r * scale;
    h = h < 0.0f ? 0.0f : (h > 1.0f ? 1.0f : h);
    return std::min (1.999f, 2.0f * std::sqrt (h));
}

template <typename Sample>
float Korg<Sample>::driveTarget (float drive, bool curve0) noexcept
{
    return curve0 ? drive * drive * 15.5f + 0.5f : drive * drive * 15.0f + 1.0f;
}

template <typename Sample>
double Korg<Sample>::clippingGain (bool curve0, double v) noexcept
{
    double p, q;
    if (curve0)
        clippingFraction<true> (v, p, q);
    else
        clippingFraction<false> (v, p, q);
    return p / q;
}

template <typename Sample>
void Korg<Sample>::computeCoefficients (float v, KorgCoefficients& target, Response response, float warp) const noexcept
{
    v = std::min (v, 1.0f);
    const double w = FilterLaws::cutoffRatio (v) * m_filterAudioMath->getHalfW0();
    // The half angle already belongs to two updates per host sample; a four-sample stream halves it again.
    const float theta = std::min (static_cast<float> (w) * warp, KorgDetail::thetaLimit);
    const double g = std::min (static_cast<double> (FilterLaws::rationalTan (theta)), KorgDetail::largestCoefficient);
    target.g = g;
    target.G = 1.0 / (g + 1.0);
    target.a = target.G * g;
    switch (response)
    {
        case Response::lowPass:
        case Response::highPass:
            target.b = target.a * target.a;
            break;
        case Response::bandPass:
            target.b = target.a - target.a * target.a;
            break;
        case Response::notch:
            target.b = target.a * target.a - target.a;
            break;
    }
}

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

template <typename Sample>
template <typename Korg<Sample>::Response R, bool Curve0, typename V>
V Korg<Sample>::modelStep (const KorgDetail::StepTerms<V>& t, V input, V stateInput, V twoX, V& s1, V& s2) noexcept
{
    using namespace LanePair;
    // The feedback k' = k p / q carries the clipping gain as a fraction, so that each step solves its loop with one
    // division: with r = n / (q + D k p), the output is y = q r and the feedback into the first stage k' y = k p r.
    // While every lane lies inside the curve's knee (the usual case) the step takes the knee's own short form.
    const V v = s2 + splat<V> (0.08);
    V p, q, denominator;
    if constexpr (Curve0)
    {
        const V j = absolute (splat<V> (1.2) * v);
        const auto outside = j >= splat<V> (3.0);
        if (! KorgDetail::anyLane (outside))
        {
            // q and the denominator as polynomials in s2 itself, the offset folded into their coefficients.
            const V square = s2 * s2;
            q = (splat<V> (KorgDetail::curve0Square) * square)
                + (splat<V> (KorgDetail::curve0Square * 0.16) * s2
                   + splat<V> (KorgDetail::curve0Offset + KorgDetail::curve0Square * 0.0064));
            p = splat<V> (1.0) + splat<V> (KorgDetail::curve0Slope) * q;
            denominator = t.denominatorSlope * square + (t.denominatorLinear * s2 + t.denominatorConstant);
        }
        else
        {
            const V square = v * v;
            const V inside = splat<V> (KorgDetail::curve0Square) * square + splat<V> (KorgDetail::curve0Offset);
            q = choose (outside, j, inside);
            p = choose (outside,
                        splat<V> (KorgDetail::curve0Limit),
                        splat<V> (1.0) + splat<V> (KorgDetail::curve0Slope) * inside);
            denominator = choose (outside, t.denominatorOutside + j, t.denominatorBase + t.denominatorSlope * square);
        }
    }
    else
    {
        const V magnitude = absolute (v);
        const auto inside = magnitude < splat<V> (0.8);
        if (KorgDetail::allLanes (inside))
        {
            // Gain 1: the denominator is a constant, its reciprocal computed with the step terms.
            const V r = (t.aG * s1 + (t.G * s2 + input)) * t.inverseBase;
            s1 = (t.stateFactor * s1 + stateInput) - t.feedbackFactor * r;
            if constexpr (R == Response::lowPass || R == Response::bandPass)
                s2 = (r + r) - s2;
            else
                s2 = (r + r) - (twoX + s2);
            return r;
        }
        const V shifted = magnitude + splat<V> (-0.6000000000000001);
        const V numerator = shifted + splat<V> (-0.03999999999999998);
        const V product = shifted * magnitude;
        p = choose (inside, splat<V> (1.0), numerator);
        q = choose (inside, splat<V> (1.0), product);
        denominator = choose (inside, t.denominatorBase, product + t.denominatorSlope * numerator);
    }

    const V n = t.aG * s1 + (t.G * s2 + input);
    const V r = n / denominator;
    const V y = q * r;
    s1 = (t.stateFactor * s1 + stateInput) - t.feedbackFactor * p * r;
    if constexpr (R == Response::lowPass || R == Response::bandPass)
        s2 = (q + q) * r - s2;
    else
        s2 = (q + q) * r - (twoX + s2);
    return y;
}

template <typename Sample>
KorgDetail::Running<LanePair::Of<Sample>> Korg<Sample>::loadRunning() const noexcept
{
    using Pair = LanePair::Of<Sample>;
    KorgDetail::Running<Pair> run;
    run.s1 = Pair{ m_s1Left, m_s1Right };
    run.s2 = Pair{ m_s2Left, m_s2Right };
    run.drive1 = m_driveSmooth1;
    run.drive2 = m_driveSmooth2;
    run.drive3 = m_driveSmooth3;
    run.seed = m_noiseSeed;
    run.first = m_firstSample;
    run.settled = false;
    run.inverseDrive = 1.0f;
    return run;
}

template <typename Sample>
void Korg<Sample>::settleGlide (KorgDetail::Running<LanePair::Of<Sample>>& run, float target) noexcept
{
    run.settled = ! run.first && run.drive1 == target && run.drive2 == target && run.drive3 == target;
    run.inverseDrive = 1.0f / target;
}

template <typename Sample>
void Korg<Sample>::storeRunning (const KorgDetail::Running<LanePair::Of<Sample>>& run) noexcept
{
    m_s1Left = run.s1[0];
    m_s1Right = run.s1[1];
    m_s2Left = run.s2[0];
    m_s2Right = run.s2[1];
    m_driveSmooth1 = run.drive1;
    m_driveSmooth2 = run.drive2;
    m_driveSmooth3 = run.drive3;
    m_noiseSeed = run.seed;
    m_firstSample = run.first;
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
template <typename Korg<Sample>::Response R, bool Safe, bool Curve0>
double Korg<Sample>::feedbackFor (float r, float scale) noexcept
{
    return static_cast<double> (R == Response::notch ? notchFeedbackAmount (r, scale)
                                                     : feedbackAmount (r, Safe, Curve0, scale));
}

template <typename Sample>
template <typename Korg<Sample>::Response R, bool Curve0>
KorgDetail::StepTerms<LanePair::Of<Sample>> Korg<Sample>::pathTerms (bool linked) const noexcept
{
    using Pair = LanePair::Of<Sample>;
    return stepTerms<R, Curve0, Pair> (KorgDetail::lanesOf<Pair> (m_coefLeft, linked ? m_coefLeft : m_coefRight));
}

template <typename Sample>
template <typename Korg<Sample>::Response R, bool Safe, bool Curve0, bool Cascade>
void Korg<Sample>::setUp (int n, Korg* second) noexcept
{
    const float target = driveTarget (m_parameters.drive->getValue(), Curve0);
    float* left = m_parameters.audio->getChannel (0);
    float* right = m_parameters.audio->getChannel (1);

    // The states run in locals over the chunk; the step terms follow every coefficient and feedback update (the
    // last update before a tick has both current).
    auto run = loadRunning();
    auto secondRun = Cascade ? second->loadRunning() : run;
    settleGlide (run, target);
    settleGlide (secondRun, target);
    KorgDetail::StepTerms<LanePair::Of<Sample>> terms, secondTerms;
    bool linkedPath = true;
    auto refresh = [&]() noexcept
    {
        terms = pathTerms<R, Curve0> (linkedPath);
        if constexpr (Cascade)
            secondTerms = second->template pathTerms<R, Curve0> (linkedPath);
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
            m_feedback = feedbackFor<R, Safe, Curve0> (r, m_resonanceScale);
            m_driveTarget = target;
            if constexpr (Cascade)
            {
                second->m_feedback = feedbackFor<R, Safe, Curve0> (r, second->m_resonanceScale);
                second->m_driveTarget = target;
            }
            refresh();
        },
        [&](int i, auto) noexcept __attribute__ ((always_inline)) {
            tick<R, Curve0, 2> (run, terms, left[i], right[i]);
            if constexpr (Cascade)
                second->template tick<R, Curve0, 2> (secondRun, secondTerms, left[i], right[i]);
        });

    storeRunning (run);
    if constexpr (Cascade)
        second->storeRunning (secondRun);
}

template <typename Sample>
template <typename Korg<Sample>::Response R, bool Safe, bool Curve0, int Factor>
void Korg<Sample>::streamSetUp (int frames) noexcept
{
    const float target = driveTarget (m_parameters.drive->getValue(), Curve0);
    const float warp = Factor == 4 ? 0.5f : 1.0f;
    float* left = m_parameters.audio->getChannel (0);
    float* right = m_parameters.audio->getChannel (1);

    auto run = loadRunning();
    settleGlide (run, target);
    KorgDetail::StepTerms<LanePair::Of<Sample>> terms;
    bool linkedPath = true;

    FilterLaws::runStreamChunk (
        m_parameters.modelPorts(),
        frames,
        frames * Factor,
        false,
        [&] (auto linked, float leftValue, float rightValue) noexcept
        {
            linkedPath = decltype (linked)::value;
            computeCoefficients (leftValue, m_coefLeft, R, warp);
            if constexpr (! decltype (linked)::value)
                computeCoefficients (rightValue, m_coefRight, R, warp);
            terms = pathTerms<R, Curve0> (linkedPath);
        },
        [&] (float r) noexcept
        {
            m_feedback = feedbackFor<R, Safe, Curve0> (r, m_resonanceScale);
            m_driveTarget = target;
            terms = pathTerms<R, Curve0> (linkedPath);
        },
        [&](int i, auto) noexcept __attribute__ ((always_inline)) {
            for (int s = i * Factor; s < (i + 1) * Factor; ++s)
                tick<R, Curve0, 1> (run, terms, left[s], right[s]);
        });

    storeRunning (run);
}

template <typename Sample>
void Korg<Sample>::updateDriveSmoothing() noexcept
{
    const float sampleRate = m_audioMath->getSampleRateFloat();
    m_driveSmoothing = 1.0f - std::exp ((11.46255f / sampleRate) * -6.2831855f);
}

template <typename Sample>
bool Korg<Sample>::isSafe() const noexcept
{
    return (m_parameters.safeResonance != nullptr && m_parameters.safeResonance->getValue())
           || ! m_audioMath->isPlaying();
}

template <typename Sample>
template <typename Korg<Sample>::Response R, int Factor>
void Korg<Sample>::runStreamResponse (int frames) noexcept
{
    updateDriveSmoothing();
    const bool curve0 = static_cast<int> (m_parameters.clippingCurve->getValue()) == 0;

    // The notch's feedback does not depend on the law: both laws run the same set-up.
    FilterLaws::withFlags ([this, frames]<bool Safe, bool Curve0>() noexcept
                           { streamSetUp<R, Safe, Curve0, Factor> (frames); },
                           isSafe() || R == Response::notch,
                           curve0);
}

template <typename Sample>
template <int Factor>
void Korg<Sample>::runStreamFactor (Response response, int frames) noexcept
{
    switch (response)
    {
        case Response::lowPass:
            runStreamResponse<Response::lowPass, Factor> (frames);
            break;
        case Response::highPass:
            runStreamResponse<Response::highPass, Factor> (frames);
            break;
        case Response::bandPass:
            runStreamResponse<Response::bandPass, Factor> (frames);
            break;
        case Response::notch:
            runStreamResponse<Response::notch, Factor> (frames);
            break;
    }
}

template <typename Sample>
void Korg<Sample>::runStream (Response response, int frames, int factor) noexcept
{
    factor == 4 ? runStreamFactor<4> (response, frames) : runStreamFactor<2> (response, frames);
}

template <typename Sample>
template <typename Korg<Sample>::Response R>
void Korg<Sample>::runResponse (int n, Korg* second) noexcept
{
    updateDriveSmoothing();
    if (second != nullptr)
        second->m_driveSmoothing = m_driveSmoothing;

    const bool safe = isSafe();
    const bool curve0 = static_cast<int> (m_parameters.clippingCurve->getValue()) == 0;

    // The notch's feedback does not depend on the law: both laws run the same set-up.
    FilterLaws::withFlags ([this, n, second]<bool Safe, bool Curve0, bool Cascade>() noexcept
                           { setUp<R, Safe, Curve0, Cascade> (n, second); },
                           safe || R == Response::notch,
                           curve0,
                           second != nullptr);
}

template <typename Sample>
void Korg<Sample>::runCascade (Response response, Korg& second, int n) noexcept
{
    switch (response)
    {
        case Response::lowPass:
            runResponse<Response::lowPass> (n, &second);
            break;
        case Response::highPass:
            runResponse<Response::highPass> (n, &second);
            break;
        case Response::bandPass:
            runResponse<Response::bandPass> (n, &second);
            break;
        case Response::notch:
            runResponse<Response::notch> (n, &second);
            break;
    }
}

template <typename Sample>
void Korg<Sample>::runLowPass (int n) noexcept
{
    runResponse<Response::lowPass> (n, nullptr);
}

template <typename Sample>
void Korg<Sample>::runHighPass (int n) noexcept
{
    runResponse<Response::highPass> (n, nullptr);
}

template <typename Sample>
void Korg<Sample>::runBandPass (int n) noexcept
{
    runResponse<Response::bandPass> (n, nullptr);
}

template <typename Sample>
void Korg<Sample>::runNotch (int n) noexcept
{
    runResponse<Response::notch> (n, nullptr);
}

template <typename Sample>
void Korg<Sample>::reset() noexcept
{
    m_firstSample = true;
    m_driveSmooth1 = m_driveSmooth2 = m_driveSmooth3 = 0.0f;
    m_s1Left = m_s2Left = m_s1Right = m_s2Right = 0;
    m_noiseSeed = initialNoiseSeed;
}

template class Korg<double>;
