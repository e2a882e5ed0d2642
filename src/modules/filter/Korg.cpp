#include "modules/filter/Korg.h"

#include "core/ServiceProvider.h"
#include "dsp/FilterAudioMath.h"
#include "dsp/LanePair.h"
#include "engine/AudioMath.h"

#include <cmath>

namespace KorgDetail
{
constexpr double largestCoefficient = 3.1384510609362035; // 0.999 pi
constexpr float thetaLimit = 1.5707649f;
constexpr double noiseAmplitude = 1.0e-12;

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
V Korg<Sample>::modelStep (V x, const C& c, V& s1, V& s2) const noexcept
{
    using LanePair::splat;
    // The feedback k' = k p / q carries the clipping gain as a fraction, so that each step solves its loop with one
    // division: y = n / (1 + d k') = n q / (q + d k p), and k' y = k p n / (q + d k p).
    V p, q;
    clippingFraction<Curve0> (s2 + splat<V> (0.08), p, q);
    const V kp = splat<V> (m_feedback) * p;
    const V open = (c.a * s1 + s2) * c.G;
    const V one = splat<V> (1.0);
    const V two = splat<V> (2.0);

    if constexpr (R == Response::lowPass)
    {
        const V n = open + c.b * x;
        const V inverse = one / ((c.b - c.a) * kp + q);
        const V y = n * q * inverse;
        const V y1 = ((x - kp * n * inverse) * c.g + s1) * c.G;
        s1 = two * y1 - s1;
        s2 = two * y - s2;
        return y;
    }
    else if constexpr (R == Response::highPass)
    {
        const V n = open + (c.b - two * c.a + one) * x;
        const V inverse = one / ((c.b - c.a) * kp + q);
        const V y = n * q * inverse;
        const V y1 = ((x - kp * n * inverse) * c.g + s1) * c.G;
        s1 = two * y1 - s1;
        s2 = two * (y - x) - s2;
        return y;
    }
    else if constexpr (R == Response::bandPass)
    {
        const V n = open + c.b * x;
        const V inverse = one / (q - kp * c.b);
        const V y = n * q * inverse;
        const V qs = (s1 - (kp * n * inverse + x) * c.g) * c.G;
        s1 = two * qs - s1;
        s2 = two * y - s2;
        return y;
    }
    else
    {
        const V n = open + (two * c.b + one) * x;
        const V inverse = one / (c.b * kp + q);
        const V y = n * q * inverse;
        const V qs = ((two * x - kp * n * inverse) * c.g + s1) * c.G;
        s1 = two * qs - s1;
        s2 = two * (y - x) - s2;
        return y;
    }
}

template <typename Sample>
float Korg<Sample>::advanceDrive() noexcept
{
    if (m_firstSample)
    {
        m_driveSmooth1 = m_driveSmooth2 = m_driveSmooth3 = m_driveTarget;
        m_firstSample = false;
        return m_driveTarget;
    }
    m_driveSmooth1 = (m_driveTarget - m_driveSmooth1) * m_driveSmoothing + m_driveSmooth1;
    m_driveSmooth2 = (m_driveSmooth1 - m_driveSmooth2) * m_driveSmoothing + m_driveSmooth2;
    m_driveSmooth3 = (m_driveSmooth2 - m_driveSmooth3) * m_driveSmoothing + m_driveSmooth3;
    return m_driveSmooth3;
}

template <typename Sample>
template <bool Curve0>
Sample Korg<Sample>::advanceNoise() noexcept
{
    // Unsigned arithmetic: the same bits as the signed recurrence, without overflow.
    m_noiseSeed = m_noiseSeed * 214013u + 2531011u;
    const float unit = static_cast<float> (static_cast<std::int32_t> (m_noiseSeed)) * 4.656613e-10f;
    const double threshold = Curve0 ? 2.069 : 2.0;
    return static_cast<Sample> (unit) * (m_feedback > threshold ? KorgDetail::noiseAmplitude : 0.0);
}

template <typename Sample>
template <typename Korg<Sample>::Response R, bool Curve0, bool Linked, int Steps>
void Korg<Sample>::tick (float& left, float& right) noexcept
{
    const float drive = advanceDrive();
    const Sample noise = advanceNoise<Curve0>();

    const Sample xL = static_cast<Sample> (left * drive) + noise;
    const Sample xR = static_cast<Sample> (right * drive) + noise;

    // Both channels step side by side in one lane pair each.
    using Pair = LanePair::Of<Sample>;
    const auto c = KorgDetail::lanesOf<Pair> (m_coefLeft, Linked ? m_coefLeft : m_coefRight);
    Pair s1{ m_s1Left, m_s1Right };
    Pair s2{ m_s2Left, m_s2Right };
    const Pair x{ xL, xR };
    Pair y{};
    for (int step = 0; step < Steps; ++step)
        y = modelStep<R, Curve0> (x, c, s1, s2);
    m_s1Left = s1[0];
    m_s1Right = s1[1];
    m_s2Left = s2[0];
    m_s2Right = s2[1];
    const Sample yL = y[0];
    const Sample yR = y[1];

    const float inverse = 1.0f / drive;
    left = static_cast<float> (yL) * inverse;
    right = static_cast<float> (yR) * inverse;
}

template <typename Sample>
template <typename Korg<Sample>::Response R, bool Safe, bool Curve0>
double Korg<Sample>::feedbackFor (float r, float scale) noexcept
{
    return static_cast<double> (R == Response::notch ? notchFeedbackAmount (r, scale)
                                                     : feedbackAmount (r, Safe, Curve0, scale));
}

template <typename Sample>
template <typename Korg<Sample>::Response R, bool Safe, bool Curve0, bool Cascade>
void Korg<Sample>::setUp (int n, Korg* second) noexcept
{
    const float target = driveTarget (m_parameters.drive->getValue(), Curve0);
    float* left = m_parameters.audio->getChannel (0);
    float* right = m_parameters.audio->getChannel (1);

    FilterLaws::runChunk (
        m_parameters.modelPorts(),
        n,
        false,
        [&] (auto linked, float leftValue, float rightValue) noexcept
        {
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
        },
        [&] (int i, auto linked) noexcept
        {
            tick<R, Curve0, decltype (linked)::value, 2> (left[i], right[i]);
            if constexpr (Cascade)
                second->template tick<R, Curve0, decltype (linked)::value, 2> (left[i], right[i]);
        });
}

template <typename Sample>
template <typename Korg<Sample>::Response R, bool Safe, bool Curve0, int Factor>
void Korg<Sample>::streamSetUp (int frames) noexcept
{
    const float target = driveTarget (m_parameters.drive->getValue(), Curve0);
    const float warp = Factor == 4 ? 0.5f : 1.0f;
    float* left = m_parameters.audio->getChannel (0);
    float* right = m_parameters.audio->getChannel (1);

    FilterLaws::runStreamChunk (
        m_parameters.modelPorts(),
        frames,
        frames * Factor,
        false,
        [&] (auto linked, float leftValue, float rightValue) noexcept
        {
            computeCoefficients (leftValue, m_coefLeft, R, warp);
            if constexpr (! decltype (linked)::value)
                computeCoefficients (rightValue, m_coefRight, R, warp);
        },
        [&] (float r) noexcept
        {
            m_feedback = feedbackFor<R, Safe, Curve0> (r, m_resonanceScale);
            m_driveTarget = target;
        },
        [&] (int i, auto linked) noexcept
        {
            for (int s = i * Factor; s < (i + 1) * Factor; ++s)
                tick<R, Curve0, decltype (linked)::value, 1> (left[s], right[s]);
        });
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
