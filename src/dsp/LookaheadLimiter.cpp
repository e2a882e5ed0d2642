#include "dsp/LookaheadLimiter.h"

#include "state/ValueAdapter.h"
#include "tables/OversamplingTables.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace LookaheadLimiterDetail
{
constexpr float timeLawK = OversamplingTables::limiterTimeConstantExponent;

/** A follower step: rise by the attack, fall to max(target, value x (1 - release)). */
inline float follow (float value, float target, float attack, float release) noexcept
{
    return target >= value ? value + (target - value) * attack : std::max (target, value * (1.0f - release));
}

inline float levelOf (float magnitude) noexcept
{
    return 6.0f * std::log2 (std::max (1.0f, magnitude));
}

/** The delay rings' length: (longest delay + 512) with every bit below its highest set bit set, plus one. */
inline int ringSizeFor (int longestDelay) noexcept
{
    int mask = longestDelay + 512;
    for (int shift = 1; shift < 32; shift <<= 1)
        mask |= mask >> shift;
    return mask + 1;
}

inline float softShape (float x) noexcept
{
    return (x * x + 27.0f) * x / (9.0f * x * x + 27.0f);
}
} // namespace LookaheadLimiterDetail

float LookaheadLimiter::timeCoefficient (double seconds, double sampleRate) noexcept
{
    const double samples = seconds * sampleRate;
    if (! (samples > 0.0))
        return 1.0f;
    return 1.0f - (float) std::exp2 ((double) LookaheadLimiterDetail::timeLawK / (3.0 * samples));
}

float LookaheadLimiter::fastPow2 (float z) noexcept
{
    const float p = std::max (-126.0f, z);
    const float w = std::trunc (p);
    const float f = p - w + (z < 0.0f ? 1.0f : 0.0f);
    const auto bits = (std::int32_t) (
        8388608.0f
        * (p + 121.27405548095703f + 27.728023529052734f / (4.842525482177734f - f) - 1.4901291131973267f * f));
    float result;
    std::memcpy (&result, &bits, sizeof (result));
    return result;
}

void LookaheadLimiter::Ring::resize (int size)
{
    samples.assign ((size_t) size, 0.0f);
    mask = size - 1;
    position = 0;
}

LookaheadLimiter::LookaheadLimiter (const AudioNode* parent,
                                    const AudioClient::Ports& ports,
                                    const Ports& own,
                                    double sampleRate)
    : AudioClient (parent, ports)
    , m_own (own)
{
    sampleRateChanged (sampleRate);
}

float LookaheadLimiter::stateValue (const ValueAdapter* state, float fallback) const noexcept
{
    return state != nullptr ? state->getValueNormalised() : fallback;
}

void LookaheadLimiter::sampleRateChanged (double sampleRate)
{
    m_sampleRate = sampleRate;
    // Everything is sized for the longest look-ahead here, so a look-ahead change allocates nothing.
    const int longest = lookaheadDelaySamples (0.006, sampleRate);
    const int shortest = lookaheadDelaySamples (0.0002, sampleRate);
    m_envelope1.prepare (longest);
    m_envelope2.prepare (shortest);
    const int ringSize = LookaheadLimiterDetail::ringSizeFor (std::max (longest, shortest));
    for (auto* ring : { &m_inputRings[0], &m_inputRings[1], &m_stageRings[0], &m_stageRings[1] })
        ring->samples.reserve ((size_t) ringSize);
    setLookahead();
    setRelease();
    m_fullAttack = 1.0f;
    m_envelopeRelease = timeCoefficient (0.1, sampleRate);
    m_ratioRise = timeCoefficient (0.07, sampleRate);
    m_ratioFall = 1.0f;
    const float t = std::max (
        0.0f,
        std::tan (juce::MathConstants<float>::pi * std::clamp ((float) (3000.0 / sampleRate), 0.0f, 0.4999f)));
    m_crossover = t / (1.0f + t);
}

void LookaheadLimiter::setLookahead()
{
    const double lookahead = stateValue (m_own.lookahead, 0.5f);
    m_mainDelay = lookaheadDelaySamples (lookahead * 0.006, m_sampleRate);
    m_shortDelay = lookaheadDelaySamples (0.0002, m_sampleRate);
    m_envelope1.setWindow (m_mainDelay);
    m_envelope2.setWindow (m_shortDelay);

    const int size = LookaheadLimiterDetail::ringSizeFor (std::max (m_mainDelay, m_shortDelay));
    for (auto* ring : { &m_inputRings[0], &m_inputRings[1], &m_stageRings[0], &m_stageRings[1] })
        ring->resize (size);
}

void LookaheadLimiter::setRelease() noexcept
{
    const double release = stateValue (m_own.release, 0.46416f);
    m_release = timeCoefficient (release * release * release, m_sampleRate);
    m_slowRelease = timeCoefficient (1.0, m_sampleRate);
    m_activityUp = m_activityDown = timeCoefficient (0.25, m_sampleRate);
}

void LookaheadLimiter::reset() noexcept
{
    m_activity = m_main = m_second = m_fast = m_slow = 0.0f;
    m_highEnvelope = m_fullEnvelope = m_slowRatio = 0.0f;
    m_lowpass[0] = m_lowpass[1] = 0.0f;
    m_envelope1.clear();
    m_envelope2.clear();
    for (auto* ring : { &m_inputRings[0], &m_inputRings[1], &m_stageRings[0], &m_stageRings[1] })
        std::fill (ring->samples.begin(), ring->samples.end(), 0.0f);
}

void LookaheadLimiter::process (int numSamples) noexcept
{
    using namespace LookaheadLimiterDetail;
    auto* port = m_ports.audio;
    if (port == nullptr || m_own.threshold == nullptr)
        return;
    const int n = std::clamp (numSamples, 0, maxBlockSize);
    port->expand (n);
    if (m_own.gain != nullptr)
        m_own.gain->setVarying (true);

    const auto& threshold = *m_own.threshold;
    const bool thresholdVaries = threshold.isVarying();
    const int boost = m_own.transientBoost != nullptr ? m_own.transientBoost->getValueIndex() : 0;
    const bool autoRelease = m_own.autoRelease != nullptr && m_own.autoRelease->getValueIndex() != 0;
    const float attackSetting = stateValue (m_own.transientAttack, 0.0f);
    const float attackCubed = attackSetting * attackSetting * attackSetting;
    const auto fs = (float) m_sampleRate;
    float* left = port->getChannel (0);
    float* right = port->getChannel (1);

    for (int i = 0; i < n; ++i)
    {
        const float ceiling = std::max (1.0e-9f, threshold[thresholdVaries ? i : 0]);
        float L = left[i] / ceiling;
        float R = right[i] / ceiling;

        float g = 1.0f;
        if (boost != 0)
        {
            float lp[2];
            const float x[2] = { L, R };
            for (int c = 0; c < 2; ++c)
            {
                const float v = (x[c] - m_lowpass[c]) * m_crossover;
                lp[c] = m_lowpass[c] + v;
                m_lowpass[c] = lp[c] + v;
            }
            const float m = std::max (std::abs (L), std::abs (R));
            m_fullEnvelope += (m - m_fullEnvelope) * (m > m_fullEnvelope ? m_fullAttack : m_envelopeRelease);
            const float h = std::max (std::abs (L - lp[0]), std::abs (R - lp[1]));
            m_highEnvelope += (h - m_highEnvelope) * (h > m_highEnvelope ? 1.0f : m_envelopeRelease);
            const float ratio = m_highEnvelope / std::max (levelFloor, m_fullEnvelope);
            m_slowRatio += (ratio - m_slowRatio) * (ratio > m_slowRatio ? m_ratioRise : m_ratioFall);
            const float s = std::clamp (ratio - m_slowRatio, 0.0f, 1.0f);
            const float T = (3.0f - 2.0f * s) * s * s * attackCubed * 0.01f * fs;
            g = T > 0.0f ? 1.0f - fastPow2 (timeLawK / 3.0f / T) : 1.0f;
        }

        const float o = levelOf (std::max (std::abs (L), std::abs (R)));

        float rho = m_release;
        if (autoRelease)
        {
            const float target = o / 12.0f + (o > 0.0f ? 1.0f : 0.0f);
            m_activity += (target - m_activity) * (target > m_activity ? m_activityUp : m_activityDown);
            const float m = softShape (std::min (3.0f, m_activity * m_activity));
            const float Tr = (0.032f * std::clamp (m, -1.0f, 1.0f) + 0.001f) * fs;
            rho = Tr > 0.0f ? 1.0f - fastPow2 (timeLawK / 3.0f / Tr) : 1.0f;
        }

        m_main = follow (m_main, o, g, rho);
        float y = m_main;
        if (autoRelease)
        {
            m_second = follow (m_second, m_main, g, rho);
            m_fast = follow (m_fast, m_second, g, rho);
            m_slow = follow (m_slow, o, g, m_slowRelease);
            const float w = 0.75f * std::clamp (softShape (std::clamp (m_activity, -3.0f, 3.0f)), -1.0f, 1.0f);
            y = m_fast + (m_slow - m_fast) * w;
        }

        const float u = std::exp2 (-m_envelope1.process (y) / 6.0f);
        const float L1 = m_inputRings[0].push (L, m_mainDelay) * u;
        const float R1 = m_inputRings[1].push (R, m_mainDelay) * u;

        float w2 = 1.0f;
        float L2 = m_stageRings[0].push (L1, m_shortDelay);
        float R2 = m_stageRings[1].push (R1, m_shortDelay);
        if (boost == 1)
        {
            w2 = std::exp2 (-m_envelope2.process (levelOf (std::max (std::abs (L1), std::abs (R1)))) / 6.0f);
            L2 *= w2;
            R2 *= w2;
        }
        else
        {
            L2 = L1;
            R2 = R1;
        }

        if (m_own.gain != nullptr)
            (*m_own.gain)[i] = u * w2;

        left[i] = std::clamp (L2, -1.0f, 1.0f) * ceiling;
        right[i] = std::clamp (R2, -1.0f, 1.0f) * ceiling;
    }
}
