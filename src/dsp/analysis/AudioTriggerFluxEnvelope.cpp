#include "dsp/analysis/AudioTriggerFluxEnvelope.h"

#include "tables/OversamplingTables.h"
#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>

namespace AudioTriggerFluxEnvelopeDetail
{
constexpr float sqrtTwo = 1.4142135f;
constexpr float pi = 3.14159265358979f;

inline float step (float state, float x, float up, float down) noexcept
{
    const auto y = x - state;
    return state + up * std::max (y, 0.0f) + down * std::min (y, 0.0f);
}

inline float clampRate (float rate) noexcept
{
    return std::clamp (rate, 0.0f, 0.5f);
}

/** The rational tangent used for the band filters' prewarping. */
inline float rationalTan (float w) noexcept
{
    const auto w2 = w * w;
    const auto w4 = w2 * w2;
    const auto w6 = w4 * w2;
    return w * (w6 - 378.0f * w4 + 17325.0f * w2 - 135135.0f) / (28.0f * w6 - 3150.0f * w4 + 62370.0f * w2 - 135135.0f);
}

struct SvfCoefficients
{
    float g = 0.0f;
    float twoRPlusG = 0.0f;
    float norm = 1.0f;

    explicit SvfCoefficients (float gain) noexcept
        : g (gain)
        , twoRPlusG (2.0f * sqrtTwo + gain)
        , norm (1.0f / (1.0f + 2.0f * sqrtTwo * gain + gain * gain))
    {
    }
};

/** One state-variable stage; returns {hp, lp}. */
inline std::pair<float, float> svf (float x, const SvfCoefficients& c, float& s1, float& s2) noexcept
{
    const auto hp = (x - c.twoRPlusG * s1 - s2) * c.norm;
    const auto bp = s1 + c.g * hp;
    const auto lp = s2 + c.g * bp;
    s1 = bp + c.g * hp;
    s2 = lp + c.g * bp;
    return { hp, lp };
}
} // namespace AudioTriggerFluxEnvelopeDetail

//==============================================================================
float AudioTriggerFluxEnvelope::fastExp2 (float y) noexcept
{
    y = std::clamp (y, -126.99999f, 129.0f);
    const auto n = static_cast<int> (std::nearbyint (y - 0.5f));
    const auto f = y - static_cast<float> (n);
    const auto exponent = std::clamp (n + 127, 0, 254);
    const auto power = std::bit_cast<float> (static_cast<std::uint32_t> (exponent) << 23);
    return (((0.07802452f * f + 0.22606716f) * f + 0.69583356f) * f + 0.9999252f) * power;
}

float AudioTriggerFluxEnvelope::BandFollower::process (
    float v, float attack, float fall, float slowBase, float k, bool useFastExp2) noexcept
{
    using namespace AudioTriggerFluxEnvelopeDetail;
    fast[0] = step (fast[0], v, attack, fall);
    fast[1] = step (fast[1], fast[0], 1.0f, fall);
    fast[2] = step (fast[2], fast[1], 1.0f, fall);
    fast[3] = step (fast[3], fast[2], 1.0f, fall);
    const auto e = fast[3];

    const auto exponent = -pi * std::max (e, 1.0e-12f) / std::max (slow[3], 1.0e-12f);
    const auto power = useFastExp2 ? fastExp2 (exponent) : std::exp2 (exponent);
    const auto c = std::clamp (1.0f - power, 0.0f, 1.0f);
    const auto u = 0.5f + (slowBase - 0.5f) * c;

    slow[0] = step (slow[0], e, u, 1.0f);
    slow[1] = step (slow[1], slow[0], u, 1.0f);
    slow[2] = step (slow[2], slow[1], u, 1.0f);
    slow[3] = step (slow[3], slow[2], u, 1.0f);

    last = std::max (e, 0.0f) - k * slow[3];
    return last;
}

//==============================================================================
AudioTriggerFluxEnvelope::AudioTriggerFluxEnvelope (const AudioNode* parent, const Ports& ports, double sampleRate)
    : AudioNode (parent)
    , m_ports (ports)
{
    sampleRateChanged (sampleRate);
}

void AudioTriggerFluxEnvelope::sampleRateChanged (double sampleRate)
{
    if (sampleRate > 0.0)
        m_sampleRate = static_cast<float> (sampleRate);
}

void AudioTriggerFluxEnvelope::reset() noexcept
{
    m_drumsLowpass = {};
    m_drumsFollowers = {};
    m_bandStages = {};
    m_bandFollowers = {};
    m_final = {};
}

std::array<float, 2> AudioTriggerFluxEnvelope::getBandEdges (int bandCount, int band) noexcept
{
    using namespace AudioTriggerFluxEnvelopeDetail;
    const auto frequency = [bandCount] (int i)
    {
        const auto x = static_cast<float> (i) / static_cast<float> (bandCount);
        return static_cast<float> (SharedConstants::lowestScaleFrequency
                                   * std::exp (static_cast<double> (x) * OversamplingTables::tenOctavesLog));
    };
    return { std::max (20.0f, frequency (band)), std::min (20000.0f, frequency (band + 1)) };
}

float AudioTriggerFluxEnvelope::smoothFinal (float m, float fall) noexcept
{
    using namespace AudioTriggerFluxEnvelopeDetail;
    auto previous = m;
    for (auto& stage : m_final)
    {
        stage = step (stage, previous, 1.0f, fall);
        previous = stage;
    }
    return previous;
}

void AudioTriggerFluxEnvelope::process (int numSamples, int algorithm) noexcept
{
    numSamples = std::clamp (numSamples, 0, maxBlockSize);
    m_ports.output->setVarying (true);
    if (algorithm == 0)
        processDrums (numSamples);
    else if (algorithm == 2)
        processBands (numSamples, 8, 4.5f);
    else
        processBands (numSamples, 3, 2.0f);
}

void AudioTriggerFluxEnvelope::processDrums (int numSamples) noexcept
{
    using namespace AudioTriggerFluxEnvelopeDetail;
    const auto sr = m_sampleRate;
    const auto g = std::max (0.0f, std::tan (pi * std::clamp (500.0f / sr, 0.0f, 0.4999f)));
    const auto gain = g / (1.0f + g);
    const auto attack = clampRate (10000.0f / sr);
    const auto fall = clampRate (200.0f / sr);
    const auto finalFall = clampRate (400.0f / sr);

    const auto* left = m_ports.input->getChannel (0);
    const auto* right = m_ports.input->getChannel (1);
    auto* out = m_ports.output->data();
    for (int i = 0; i < numSamples; ++i)
    {
        float lowLevel = 0.0f, highLevel = 0.0f;
        const float x[2] = { left[i], right[i] };
        for (int c = 0; c < 2; ++c)
        {
            auto& s = m_drumsLowpass[static_cast<size_t> (c)];
            const auto v = gain * (x[c] - s);
            const auto lp = s + v;
            s = lp + v;
            lowLevel = std::max (lowLevel, std::abs (lp));
            highLevel = std::max (highLevel, std::abs (x[c] - lp));
        }
        const auto low = m_drumsFollowers[0].process (lowLevel, attack, fall, fall, 1.25f, false);
        const auto high = m_drumsFollowers[1].process (highLevel, attack, fall, fall, 1.25f, false);
        out[i] = smoothFinal (std::max ({ low, high, 0.0f }), finalFall);
    }
}

void AudioTriggerFluxEnvelope::processBands (int numSamples, int bandCount, float weight) noexcept
{
    using namespace AudioTriggerFluxEnvelopeDetail;
    const auto sr = m_sampleRate;
    const auto attack = clampRate (10000.0f / sr);
    const auto finalFall = clampRate (400.0f / sr);

    struct BandCoefficients
    {
        SvfCoefficients low{ 0.0f }, high{ 0.0f };
        float fall = 0.0f, slowBase = 0.0f;
    };
    std::array<BandCoefficients, maxBands> bands;
    for (int k = 0; k < bandCount; ++k)
    {
        const auto edges = getBandEdges (bandCount, k);
        auto& band = bands[static_cast<size_t> (k)];
        band.low = SvfCoefficients (rationalTan (pi * std::clamp (edges[0] / sr, 0.0f, 0.5f)));
        band.high = SvfCoefficients (rationalTan (pi * std::clamp (edges[1] / sr, 0.0f, 0.5f)));
        band.fall = 150.0f * (1.0f + edges[0] / sr) / sr;
        band.slowBase = 200.0f * (1.0f + edges[0] / sr) / sr;
    }

    const auto* left = m_ports.input->getChannel (0);
    const auto* right = m_ports.input->getChannel (1);
    auto* out = m_ports.output->data();
    for (int i = 0; i < numSamples; ++i)
    {
        float sum = 0.0f;
        const float x[2] = { left[i], right[i] };
        for (int k = 0; k < bandCount; ++k)
        {
            const auto& band = bands[static_cast<size_t> (k)];
            auto& stages = m_bandStages[static_cast<size_t> (k)];
            float level = 0.0f;
            for (int c = 0; c < 2; ++c)
            {
                auto& s = stages[static_cast<size_t> (c)];
                auto y = svf (x[c], band.low, s[0], s[1]).first;
                y = svf (y, band.low, s[2], s[3]).first;
                y = svf (y, band.high, s[4], s[5]).second;
                y = svf (y, band.high, s[6], s[7]).second;
                level = std::max (level, std::abs (y));
            }
            const auto bandOut =
                m_bandFollowers[static_cast<size_t> (k)].process (level, attack, band.fall, band.slowBase, 1.5f, true);
            sum += std::max (weight * bandOut, 0.0f);
        }
        out[i] = 2.0f * std::max (smoothFinal (sum, finalFall), 0.0f);
    }
}
