#include "modules/filter/Korg.h"

#include "core/ServiceProvider.h"
#include "dsp/FilterAudioMath.h"
#include "engine/AudioMath.h"
#include "modules/filter/KorgKernels.h"

template <typename Sample>
Korg<Sample>::Korg (const AudioNode* parent, const FilterWrapperParameters& parameters)
    : AudioNode (parent)
    , m_parameters (parameters)
    , m_audioMath (getServiceProvider().template getService<AudioMath> (ServiceDomain::shared))
    , m_filterAudioMath (getServiceProvider().template getService<FilterAudioMath> (ServiceDomain::shared))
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
template <typename Korg<Sample>::Response R>
void Korg<Sample>::runResponse (int n, Korg* second) noexcept
{
    updateDriveSmoothing();
    if (second != nullptr)
        second->m_driveSmoothing = m_driveSmoothing;

    const bool safe = isSafe();
    const bool curve0 = static_cast<int> (m_parameters.clippingCurve->getValue()) == 0;

    // The notch's feedback does not depend on the law: both laws run the same set-up.
    const bool notchOrSafe = safe || R == Response::notch;
    if (second != nullptr)
    {
        if (curve0)
            runCascadeResponse<R, true> (n, *second, notchOrSafe);
        else
            runCascadeResponse<R, false> (n, *second, notchOrSafe);
        return;
    }
    FilterLaws::withFlags ([&]<bool Curve0>() noexcept { setUp<R, Curve0, false> (n, nullptr, notchOrSafe); }, curve0);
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
