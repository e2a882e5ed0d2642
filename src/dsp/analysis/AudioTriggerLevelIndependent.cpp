#include "dsp/analysis/AudioTriggerLevelIndependent.h"

#include <algorithm>
#include <cmath>

namespace AudioTriggerLevelIndependentDetail
{
constexpr float logFloor = -90.0f; // 6 x log2(2^-15)

/** tan(x) by the rational approximation the detection filters use. */
float rationalTan (float x) noexcept
{
    const float x2 = x * x;
    const float x4 = x2 * x2;
    const float x6 = x4 * x2;
    return x * (x6 - 378.0f * x4 + 17325.0f * x2 - 135135.0f) / (28.0f * x6 - 3150.0f * x4 + 62370.0f * x2 - 135135.0f);
}

float coefficient (double seconds, double rate) noexcept
{
    return (float) (1.0 - std::exp (-1.0 / (seconds * rate)));
}

inline void follow (float& y, float input, float rise, float fall) noexcept
{
    const float d = input - y;
    y += std::max (d, 0.0f) * rise + std::min (d, 0.0f) * fall;
}
} // namespace AudioTriggerLevelIndependentDetail

void AudioTriggerFluxEnvelopeLevelIndepentent::sampleRateChanged (double sampleRate) noexcept
{
    using namespace AudioTriggerLevelIndependentDetail;
    m_g = rationalTan ((float) (3.141592653589793 * std::clamp (5000.0 / sampleRate, 0.0, 0.5)));
    m_k = 2.0f * std::clamp (1.0f / 1.4142135f, 0.0f, 2.0f);
    m_c5 = coefficient (0.005, sampleRate);
    m_c10 = coefficient (0.010, sampleRate);
    m_c25 = coefficient (0.0025, sampleRate);
}

void AudioTriggerFluxEnvelopeLevelIndepentent::reset() noexcept
{
    m_svf = {};
    m_followers.fill (AudioTriggerLevelIndependentDetail::logFloor);
}

void AudioTriggerFluxEnvelopeLevelIndepentent::process (const StereoPort& input,
                                                        MonoPort& flux,
                                                        int numSamples) noexcept
{
    using namespace AudioTriggerLevelIndependentDetail;
    const int n = std::clamp (numSamples, 0, maxBlockSize);
    const float minimum = std::exp2 (-15.0f);
    auto& f = m_followers;
    for (int i = 0; i < n; ++i)
    {
        float hi = 0.0f, lo = 0.0f;
        for (int c = 0; c < 2; ++c)
        {
            const float x = input.isVarying() ? input.getChannel (c)[i] : input.getChannel (c)[0];
            auto& s = m_svf[(size_t) c];
            const float high = (x - (m_k + m_g) * s[0] - s[1]) / (1.0f + m_k * m_g + m_g * m_g);
            const float band = m_g * high + s[0];
            const float low = m_g * band + s[1];
            s[0] = m_g * high + band;
            s[1] = m_g * band + low;
            hi = std::max (hi, std::abs (high));
            lo = std::max (lo, std::abs (low));
        }
        const float A = 6.0f * std::log2 (std::max (lo + 0.05f * hi, minimum));
        const float C = 6.0f * std::log2 (std::max (hi + 0.05f * lo, minimum));

        follow (f[0], A, m_c25, m_c10);
        for (int j = 1; j < 4; ++j)
            follow (f[(size_t) j], f[(size_t) j - 1], 1.0f, m_c10);
        follow (f[4], C, m_c25, m_c5);
        for (int j = 5; j < 8; ++j)
            follow (f[(size_t) j], f[(size_t) j - 1], 1.0f, m_c5);
        follow (f[8], f[3], m_c10, 1.0f);
        for (int j = 9; j < 12; ++j)
            follow (f[(size_t) j], f[(size_t) j - 1], m_c10, 1.0f);
        follow (f[12], f[7], m_c5, 1.0f);
        for (int j = 13; j < 16; ++j)
            follow (f[(size_t) j], f[(size_t) j - 1], m_c5, 1.0f);

        flux[i] = ((f[3] - f[11]) + (f[7] - f[15])) / 15.0f;
    }
    flux.setVarying (true);
}

void AudioTriggerOnsetDetectorLevelIndependent::reset() noexcept
{
    AudioTriggerOnsetDetector::reset();
    m_previous = 0.0f;
}

void AudioTriggerOnsetDetectorLevelIndependent::processSample (
    const Context& context, float& envelope, float left, float right, float rateScale) noexcept
{
    const float difference = (envelope - m_previous) * rateScale;
    m_previous = envelope;
    trackSample (context, envelope, left, right, difference, false);
}
