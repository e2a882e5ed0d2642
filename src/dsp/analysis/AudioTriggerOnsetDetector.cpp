#include "dsp/analysis/AudioTriggerOnsetDetector.h"

#include <algorithm>
#include <cmath>

namespace AudioTriggerOnsetDetectorDetail
{
constexpr double shortWindowSeconds = 0.009999999776482582;
constexpr double longWindowSeconds = 0.019999999552965164;
constexpr double delaySecondsAtOne = 0.008;
} // namespace AudioTriggerOnsetDetectorDetail

AudioTriggerOnsetDetector::AudioTriggerOnsetDetector (const AudioNode* parent, double sampleRate, int algorithm)
    : AudioNode (parent)
    , m_algorithm (algorithm)
{
    sampleRateChanged (sampleRate);
}

int AudioTriggerOnsetDetector::windowFor (double sampleRate, int algorithm) noexcept
{
    using namespace AudioTriggerOnsetDetectorDetail;
    return static_cast<int> (std::ceil (sampleRate * (algorithm == 2 ? longWindowSeconds : shortWindowSeconds)));
}

float AudioTriggerOnsetDetector::sensitivityOf (float detail) noexcept
{
    const auto u = static_cast<double> (detail);
    const auto v = 1.0 - u;
    return static_cast<float> (0.999 * ((1.0 - u * u * u) * 0.0742713 + std::pow (v, 16.0) * 0.825729 + v * v * 0.1)
                               + 0.001);
}

AudioTriggerOnsetDetector::Context
AudioTriggerOnsetDetector::makeContext (double sampleRate, float delay, float detail, float threshold) noexcept
{
    Context context;
    context.delaySamples = static_cast<int> (static_cast<double> (delay)
                                             * AudioTriggerOnsetDetectorDetail::delaySecondsAtOne * sampleRate);
    context.sensitivity = sensitivityOf (detail);
    context.threshold = threshold;
    const auto k =
        std::max (0.0, std::tan (3.141592653589793 * std::clamp (18000.0 / std::max (1.0, sampleRate), 0.0, 0.4999)));
    context.smoothing = static_cast<float> (k / (1.0 + k));
    return context;
}

void AudioTriggerOnsetDetector::sampleRateChanged (double sampleRate)
{
    using namespace AudioTriggerOnsetDetectorDetail;
    if (! (sampleRate > 0.0))
        return;
    m_sampleRate = sampleRate;
    m_window = windowFor (sampleRate, m_algorithm);
    m_hold = static_cast<int> (std::ceil (sampleRate * 0.005));
    // Large enough that the farthest schedule ("Complex" at delay 1) never wraps onto an earlier index.
    const auto farthest = windowFor (sampleRate, 2) - 1 + static_cast<int> (delaySecondsAtOne * sampleRate);
    const auto length = std::max (static_cast<int> (std::ceil (sampleRate * 0.024)), farthest + 1);
    if (static_cast<int> (m_ring.size()) != length)
        m_ring.resize (static_cast<size_t> (length));
    std::fill (m_ring.begin(), m_ring.end(), 0.0f);
    m_index = 0;
}

void AudioTriggerOnsetDetector::setAlgorithm (int algorithm) noexcept
{
    m_algorithm = algorithm;
    m_window = windowFor (m_sampleRate, algorithm);
}

void AudioTriggerOnsetDetector::reset() noexcept
{
    m_floor = 0.0f;
    m_peak = 0.0f;
    m_armed = true;
    m_largestRise = 0.0f;
    m_peakLevel = 0.0f;
    m_sinceArming = 0;
    m_sinceAbovePeak = 0;
    m_sinceLargestRise = 0;
    m_triggered = false;
    m_smoothed = 0.0f;
    std::fill (m_ring.begin(), m_ring.end(), 0.0f);
    m_index = 0;
}

void AudioTriggerOnsetDetector::processSample (const Context& context,
                                               float& envelope,
                                               float left,
                                               float right) noexcept
{
    const auto c = envelope;

    // Smoothing at 18 kHz: the rise is the part of the envelope above its smoothed copy.
    const auto v = context.smoothing * (c - m_smoothed);
    const auto smoothed = m_smoothed + v;
    m_smoothed = smoothed + v;
    trackSample (context, envelope, left, right, c - smoothed, true);
}

void AudioTriggerOnsetDetector::trackSample (
    const Context& context, float& envelope, float left, float right, float rise, bool normalise) noexcept
{
    const auto c = envelope;
    if (! m_armed)
    {
        if (c > 2.0f * m_floor)
        {
            m_armed = true;
            m_triggered = false;
            m_peak = c;
            m_largestRise = 0.0f;
            m_peakLevel = 0.0f;
            m_sinceArming = 0;
            m_sinceAbovePeak = 0;
            m_sinceLargestRise = 0;
        }
        m_floor = std::min (m_floor, c);
    }

    const auto ringLength = static_cast<int> (m_ring.size());
    if (m_armed && ringLength > 0)
    {
        const auto normalisedRise = normalise ? rise / std::max (1.0e-12f, 4.0f * std::max (c, m_peak) + 1.0f) : rise;
        const auto sinceRise = normalisedRise > m_largestRise ? 1 : m_sinceLargestRise + 1;
        m_largestRise = std::max (m_largestRise, normalisedRise);
        m_peakLevel = std::max (m_peakLevel, std::max (std::abs (left), std::abs (right)));
        const auto samplesArmed = m_sinceArming;
        ++m_sinceArming;
        m_sinceLargestRise = sinceRise;
        m_sinceAbovePeak = m_peak >= c ? m_sinceAbovePeak + 1 : 0;

        bool check = false;
        if (c < 0.5f * m_peak || m_sinceAbovePeak > m_hold)
        {
            m_armed = false;
            m_floor = c;
            check = true;
        }
        else
        {
            check = samplesArmed >= m_window && m_peakLevel >= context.threshold;
        }

        if (check && m_peak >= context.sensitivity && ! m_triggered)
        {
            const auto offset = m_window - std::min (m_window, sinceRise) + context.delaySamples;
            auto slot = (m_index + offset) % ringLength;
            if (slot < 0)
                slot += ringLength;
            m_ring[static_cast<size_t> (slot)] = m_peakLevel;
            m_triggered = true;
        }
        m_peak = std::max (m_peak, c);
    }

    if (ringLength > 0)
    {
        envelope = m_ring[static_cast<size_t> (m_index)];
        m_ring[static_cast<size_t> (m_index)] = 0.0f;
        // The index stays in [0, ringLength): a wrap instead of a division per sample.
        if (++m_index >= ringLength)
            m_index = 0;
    }
    else
    {
        envelope = 0.0f;
    }
}
