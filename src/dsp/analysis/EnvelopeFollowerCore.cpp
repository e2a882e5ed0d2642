#include "dsp/analysis/EnvelopeFollowerCore.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>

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

void EnvelopeFollowerCoreAnalog::process (int numSamples) noexcept
{
    using namespace EnvelopeFollowerCoreDetail;
    followSettings();
    const auto n = std::clamp (numSamples, 0, maxBlockSize);
    const auto two = 2.0f / m_sampleRate;
    const auto k2 = two < 0.0f ? 0.0f : std::max (0.0f, std::tan (3.14159265358979f * std::min (0.4999f, two)));
    const auto b = k2 / (1.0f + k2);
    const auto hold = prepareHold();
    const bool autoRelease = *m_ports.autoRelease;

    const auto& threshold = *m_ports.threshold;
    const auto& slope = *m_ports.slope;
    const float* in[2] = { m_ports.input->getChannel (0), m_ports.input->getChannel (1) };
    auto* out = m_ports.output->data();
    auto level = m_outputLevel;

    for (int i = 0; i < n; ++i)
    {
        const auto t = threshold.isVarying() ? threshold[i] : threshold[0];
        const auto s = slope.isVarying() ? slope[i] : slope[0];
        const auto gain = std::exp2 ((-0.02f * level - 90.0f - t) / 6.0f);
        float peak = 0.0f;
        for (int c = 0; c < 2; ++c)
        {
            auto& f = m_filter[c];
            const auto x = gain * in[c][i];
            const auto v = (x - f[2]) * b;
            const auto y = f[2] + v;
            f[0] = x;
            f[1] = y;
            f[2] = y + v;
            peak = std::max (peak, std::abs (x - y));
        }
        const auto above = 6.0f * std::log2 (std::max (0.000030517578125f, peak)) + 90.0f;
        const auto a = above * std::abs (s) + 1.0e-7f;
        const auto knee = a - 0.5f * std::clamp (softClip (2.0f * a), -1.0f, 1.0f);

        auto held = knee;
        if (hold >= 1 && m_holdWindow != nullptr)
        {
            m_holdWindow->push (knee);
            held = m_holdWindow->getMaximum (hold + 1);
        }

        const auto stepEnvelope = [this, held] (float e, float release)
        {
            const auto d = held - e;
            const auto w = std::max (0.0f, std::clamp (softClip (0.002f * d * d * d), -1.0f, 1.0f));
            return e + m_attackCoefficient * w * d - release * e;
        };
        m_envelope1 = stepEnvelope (m_envelope1, m_releaseCoefficient);
        if (autoRelease)
        {
            m_envelope2 = stepEnvelope (m_envelope2, m_longReleaseCoefficient);
            level = 0.5f * (m_envelope1 + m_envelope2);
        }
        else
        {
            level = m_envelope1;
        }
        out[i] = std::copysign (std::abs (level), s);
    }
    m_outputLevel = level;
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
    const auto* c = m_coefficients;

    for (int i = 0; i < n; ++i)
    {
        const auto t = threshold.isVarying() ? threshold[i] : threshold[0];
        const auto s = slope.isVarying() ? slope[i] : slope[0];
        const auto x = std::max (0.0f, std::max (std::abs (left[i]), std::abs (right[i])) - t) * s;

        auto releaseNow = c[release];
        if (autoRelease)
        {
            auto& ch = m_chain;
            ch[0] += std::max (0.0f, x - ch[0]) * c[fastAttack] + std::min (0.0f, x - ch[0]) * c[peakRelease];
            for (int stage = 1; stage < 7; ++stage)
            {
                const auto p = ch[stage - 1];
                const auto fall = stage < 4 ? c[peakRelease] : c[smoothing];
                ch[stage] += std::max (0.0f, p - ch[stage]) + std::min (0.0f, p - ch[stage]) * fall;
            }
            m_u0 += std::max (0.0f, ch[6] - m_u0) + std::min (0.0f, ch[6] - m_u0) * c[smoothing];
            m_u1 = ch[3];
            const auto d0 = 6.0f * fastLog2 (std::max (1.0e-12f, m_u0));
            const auto d1 = 6.0f * fastLog2 (std::max (1.0e-12f, m_u1));
            const auto g = std::clamp ((d0 - d1) * 0.1f, 0.0f, 1.0f);
            releaseNow = c[slowRelease] + (c[fastRelease] - c[slowRelease]) * smootherstep (g);
        }

        auto held = x;
        if (hold >= 1 && m_holdWindow != nullptr)
        {
            m_holdWindow->push (x);
            held = m_holdWindow->getMaximum (hold + 1);
        }
        const auto d = held - m_envelope;
        m_envelope += std::max (0.0f, d) * c[attack] - (d > 0.0f ? 0.0f : releaseNow) * m_envelope;
        out[i] = m_envelope;
    }
    m_outputLevel = m_envelope;
}
