#include "modules/filter/FilterEngineResponse.h"

#include "dsp/Chamberlin12Db.h"
#include "dsp/FilterLaws.h"
#include "dsp/ResonantOnePole.h"
#include "modules/filter/Korg.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace FilterEngineResponseDetail
{
using Complex = std::complex<double>;
using State = std::array<Complex, 3>;

/** The warm model's limits on its half angle and coefficient. */
constexpr float warmThetaLimit = 1.5707649f;
constexpr double warmLargestCoefficient = 3.1384510609362035;
/** The state-variable filter's second stage of the 24 dB types (not the notch) runs at this resonance. */
constexpr float secondStageResonance = 0.2f;
/** The warm model's second stage of the 24 dB types scales the resonance by this (the notch's by 1). */
constexpr float warmSecondStageScale = 0.278f;

/** The response at z of a linear system of up to three states whose host sample `sample (state, x)` advances the
    state in place and returns the sample's output: with S the state at the start of a sample, the next one is
    A S + b x and the output c S + d x, so that S = (z I - A)^-1 b and the response is c S + d. */
template <typename Sample>
Complex responseAt (Sample&& sample, int states, Complex z) noexcept
{
    Complex a[3][3]{}, b[3]{}, c[3]{};
    State s{};
    const Complex d = sample (s, Complex (1.0));
    for (int i = 0; i < states; ++i)
        b[i] = s[(size_t) i];
    for (int j = 0; j < states; ++j)
    {
        State e{};
        e[(size_t) j] = 1.0;
        c[j] = sample (e, Complex (0.0));
        for (int i = 0; i < states; ++i)
            a[i][j] = e[(size_t) i];
    }

    // (z I - A) S = b by elimination with partial pivoting.
    Complex m[3][4]{};
    for (int i = 0; i < states; ++i)
    {
        for (int j = 0; j < states; ++j)
            m[i][j] = (i == j ? z : Complex (0.0)) - a[i][j];
        m[i][3] = b[i];
    }
    for (int col = 0; col < states; ++col)
    {
        int pivot = col;
        for (int row = col + 1; row < states; ++row)
            if (std::abs (m[row][col]) > std::abs (m[pivot][col]))
                pivot = row;
        for (int k = 0; k < 4; ++k)
            std::swap (m[col][k], m[pivot][k]);
        if (m[col][col] == Complex (0.0))
            return d;
        for (int row = 0; row < states; ++row)
        {
            if (row == col)
                continue;
            const Complex f = m[row][col] / m[col][col];
            for (int k = col; k < 4; ++k)
                m[row][k] -= f * m[col][k];
        }
    }
    Complex y = d;
    for (int i = 0; i < states; ++i)
        y += c[i] * (m[i][3] / m[i][i]);
    return y;
}

/** The state-variable filter of coefficient g and damping R: two sub-steps per sample; low-pass and band-pass from
    the second, high-pass and notch the mean of both, the peak the input plus the band-pass. */
Complex stateVariable (Chamberlin12Db::Response response, double g, double damping, Complex z) noexcept
{
    const double denominator = 1.0 + 2.0 * damping * g + g * g;
    auto sample = [=] (State& s, Complex x)
    {
        Complex sum = 0.0, bp = 0.0, lp = 0.0;
        for (int sub = 0; sub < 2; ++sub)
        {
            const Complex hp = (x - (2.0 * damping + g) * s[0] - s[1]) / denominator;
            bp = s[0] + g * hp;
            lp = s[1] + g * bp;
            s[0] = bp + g * hp;
            s[1] = lp + g * bp;
            sum += response == Chamberlin12Db::Response::notch ? hp + lp : hp;
        }
        switch (response)
        {
            case Chamberlin12Db::Response::lowPass:
                return lp;
            case Chamberlin12Db::Response::bandPass:
                return bp;
            case Chamberlin12Db::Response::peak:
                return x + bp;
            case Chamberlin12Db::Response::highPass:
            case Chamberlin12Db::Response::notch:
                break;
        }
        return sum * 0.5;
    };
    return responseAt (sample, 2, z);
}

/** The resonant one-pole of coefficient g and resonance gain k: low-pass from the second sub-step. */
Complex onePoleLowPass (double g, double k, Complex z) noexcept
{
    const double l = 1.0 / (g + 1.0);
    const double a1 = l - g * l * l;
    const double m = g * g * l * l - g * l;
    auto sample = [=] (State& s, Complex x)
    {
        Complex y = 0.0;
        for (int sub = 0; sub < 2; ++sub)
        {
            const Complex u = (x + k * (a1 * s[0] - l * s[1])) / (1.0 + m * k);
            const Complex y1 = g * l * u + l * s[0];
            s[0] = 2.0 * g * l * u + (1.0 - g) * l * s[0];
            s[1] = 2.0 * g * l * y1 + (1.0 - g) * l * s[1];
            const Complex p = (g * x + s[2]) * l;
            s[2] = (x - p) * (2.0 * g) + s[2];
            y = (y1 - p) * (double) 0.6666667f + p;
        }
        return y;
    };
    return responseAt (sample, 3, z);
}

/** The warm model's host sample at rest (the clipping gain at the curve's offset) for coefficient g and feedback
    k: two model steps per sample, the output of the second. */
auto warmSample (Korg<double>::Response response, double g, double k, bool curve0) noexcept
{
    using R = Korg<double>::Response;
    const double G = 1.0 / (g + 1.0);
    const double a = G * g;
    const double b = response == R::bandPass ? a - a * a : (response == R::notch ? a * a - a : a * a);
    const double kd = response == R::bandPass ? -(b * k) : (response == R::notch ? b * k : (b - a) * k);
    double inputFactor = b, stateInputFactor = 2.0 * a;
    if (response == R::highPass)
        inputFactor = b - 2.0 * a + 1.0;
    else if (response == R::bandPass)
        stateInputFactor = -2.0 * a;
    else if (response == R::notch)
    {
        inputFactor = 2.0 * b + 1.0;
        stateInputFactor = 4.0 * a;
    }
    // The loop rests at v = s2 + 0.08 = 0.08: a quiet signal meets the clipping gain there, which divides the loop's
    // output from its denominator and scales the feedback.
    const double gain = Korg<double>::clippingGain (curve0, 0.08);
    const bool plainState = response == R::lowPass || response == R::bandPass;
    return [=] (State& s, Complex x)
    {
        Complex y = 0.0;
        for (int step = 0; step < 2; ++step)
        {
            y = (a * G * s[0] + (G * s[1] + inputFactor * x)) / (1.0 + kd * gain);
            s[0] = ((2.0 * G - 1.0) * s[0] + stateInputFactor * x) - 2.0 * a * k * gain * y;
            s[1] = plainState ? (y + y) - s[1] : (y + y) - (x + x + s[1]);
        }
        return y;
    };
}

/** The largest pole magnitude of a two-state host sample: above 1 a quiet signal grows by itself. */
template <typename Sample>
double largestPole (Sample&& sample) noexcept
{
    Complex a[2][2]{};
    for (int j = 0; j < 2; ++j)
    {
        State e{};
        e[(size_t) j] = 1.0;
        sample (e, Complex (0.0));
        for (int i = 0; i < 2; ++i)
            a[i][j] = e[(size_t) i];
    }
    const Complex half = (a[0][0] + a[1][1]) * 0.5;
    const Complex root = std::sqrt (half * half - (a[0][0] * a[1][1] - a[0][1] * a[1][0]));
    return std::max (std::abs (half + root), std::abs (half - root));
}

/** The warm model's stage of coefficient g and feedback k at rest. A feedback past the stable edge makes the stage
    ring by itself at any level: its linear response there would describe a decaying system that the filter is not,
    so the stage is taken at the edge instead (poles a hair inside the unit circle), whose peak rises far beyond any
    level the display shows. */
Complex warmStage (Korg<double>::Response response, double g, double k, bool curve0, Complex z) noexcept
{
    constexpr double edge = 1.0 - 1.0e-7;
    if (largestPole (warmSample (response, g, k, curve0)) >= edge)
    {
        double stable = 0.0, ringing = k;
        for (int step = 0; step < 60; ++step)
        {
            const double middle = 0.5 * (stable + ringing);
            (largestPole (warmSample (response, g, middle, curve0)) < edge ? stable : ringing) = middle;
        }
        k = stable;
    }
    return responseAt (warmSample (response, g, k, curve0), 2, z);
}

double cleanCoefficient (float t, double sampleRate) noexcept
{
    const double phi = FilterLaws::baseFrequency * 3.141592653589793 / sampleRate;
    return FilterLaws::halfAngleCoefficient (FilterLaws::clampUnit (t), phi);
}

double warmCoefficient (float t, double sampleRate) noexcept
{
    const double halfW0 = FilterLaws::baseFrequency * 3.141592653589793 / sampleRate * 0.5;
    const double w = FilterLaws::cutoffRatio (std::min (t, 1.0f)) * halfW0;
    const float theta = std::min (static_cast<float> (w), warmThetaLimit);
    return std::min (static_cast<double> (FilterLaws::rationalTan (theta)), warmLargestCoefficient);
}
} // namespace FilterEngineResponseDetail

std::complex<double> FilterEngineResponse::of (int k, float t, float r, double hertz, const Settings& settings) noexcept
{
    using namespace FilterEngineResponseDetail;
    using Svf = Chamberlin12Db::Response;
    using Warm = Korg<double>::Response;
    const double rate = settings.sampleRate > 0.0 ? settings.sampleRate : 44100.0;
    const Complex z = std::polar (1.0, 2.0 * 3.141592653589793 * hertz / rate);

    const double g = cleanCoefficient (t, rate);
    const double damping = Chamberlin12Db::damping (r, false);
    const double notchDamping = Chamberlin12Db::damping (r, true);
    const double secondDamping = Chamberlin12Db::damping (secondStageResonance, false);
    auto svf = [&] (Svf response) { return stateVariable (response, g, damping, z); };
    auto svfCascade = [&] (Svf response)
    { return stateVariable (response, g, damping, z) * stateVariable (response, g, secondDamping, z); };

    const double gw = warmCoefficient (t, rate);
    auto warmFeedback = [&] (Warm response, float scale)
    {
        return response == Warm::notch
                   ? (double) Korg<double>::notchFeedbackAmount (r, scale)
                   : (double) Korg<double>::feedbackAmount (r, settings.safe, settings.curve0, scale);
    };
    auto warm = [&] (Warm response)
    { return warmStage (response, gw, warmFeedback (response, 1.0f), settings.curve0, z); };
    auto warmCascade = [&] (Warm response)
    {
        const float scale = response == Warm::notch ? 1.0f : warmSecondStageScale;
        return warm (response) * warmStage (response, gw, warmFeedback (response, scale), settings.curve0, z);
    };

    switch (k)
    {
        case 0:
            return onePoleLowPass (g, ResonantOnePole::resonanceFactor (r), z);
        case 2:
            return warm (Warm::lowPass);
        case 3:
            return svfCascade (Svf::lowPass);
        case 4:
            return warmCascade (Warm::lowPass);
        case 5:
            return 1.0 - onePoleLowPass (g, ResonantOnePole::resonanceFactor (r), z);
        case 6:
            return svf (Svf::highPass);
        case 7:
            return warm (Warm::highPass);
        case 8:
            return svfCascade (Svf::highPass);
        case 9:
            return warmCascade (Warm::highPass);
        case 10:
            return svf (Svf::bandPass);
        case 11:
            return warm (Warm::bandPass);
        case 12:
            return svfCascade (Svf::bandPass);
        case 13:
            return warmCascade (Warm::bandPass);
        case 14:
            return stateVariable (Svf::notch, g, notchDamping, z);
        case 15:
            return warm (Warm::notch);
        case 16:
            return stateVariable (Svf::notch, g, notchDamping, z) * stateVariable (Svf::notch, g, notchDamping, z);
        case 17:
            return warmCascade (Warm::notch);
        case 18:
            return svf (Svf::peak);
        case 19:
            return 1.0 + 2.0 * svfCascade (Svf::bandPass);
        default:
            return svf (Svf::lowPass);
    }
}

double FilterEngineResponse::levelInDecibels (int k, float t, float r, double hertz, const Settings& settings) noexcept
{
    const double magnitude = std::abs (of (k, t, r, hertz, settings));
    return 20.0 * std::log10 (std::isfinite (magnitude) ? std::max (magnitude, 1e-12) : 1e-12);
}
