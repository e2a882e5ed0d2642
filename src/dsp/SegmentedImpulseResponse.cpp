#include "dsp/SegmentedImpulseResponse.h"

#include <algorithm>
#include <cmath>
#include <utility>

SegmentedImpulseResponse::SegmentedImpulseResponse (FftPffft& fft, const float* samples, int numSamples)
    : m_fft (&fft)
{
    const int size = fft.getSize();
    m_segmentLength = size / 2;

    if (numSamples <= 1)
    {
        m_length = numSamples;
    }
    else
    {
        m_length = 1;
        for (int i = numSamples; --i >= 0;)
            if (std::abs (samples[i]) >= silenceThreshold)
            {
                m_length = i + 1;
                break;
            }
    }

    const int count = m_length <= 0 ? 0 : (m_length + m_segmentLength - 1) / m_segmentLength;
    m_segments.reserve ((size_t) count);
    for (int k = 0; k < count; ++k)
    {
        Segment segment{ FftPffft::allocate (size) };
        const int start = k * m_segmentLength;
        const int end = std::min (m_length, start + m_segmentLength);
        std::copy (samples + start, samples + end, segment.spectrum.get());
        fft.forward (segment.spectrum.get(), segment.spectrum.get());
        m_segments.push_back (std::move (segment));
    }
    m_partitions = std::make_shared<ConvolutionPartitions> (count, size);
}

std::shared_ptr<ConvolutionPartitions> SegmentedImpulseResponse::takePartitions() const noexcept
{
    return std::exchange (m_partitions, {});
}

bool SegmentedImpulseResponse::returnPartitions (std::shared_ptr<ConvolutionPartitions>& ring) const noexcept
{
    if (ring == nullptr || m_partitions != nullptr || ring->getFftSize() != getFftSize()
        || ring->size() < std::min (getNumSegments(), ConvolutionPartitions::maxEntries))
        return false;
    m_partitions = std::move (ring);
    return true;
}

namespace SegmentedImpulseResponseDetail
{
const float* channelOrSilence (const juce::AudioBuffer<float>& samples, int channel)
{
    return samples.getReadPointer (std::min (channel, samples.getNumChannels() - 1));
}
} // namespace SegmentedImpulseResponseDetail

SegmentedImpulseResponseStereo::SegmentedImpulseResponseStereo (std::unique_ptr<FftPffft> fft,
                                                                const juce::AudioBuffer<float>& samples,
                                                                float displayGain,
                                                                int length)
    : m_fft (std::move (fft))
    , m_samples (samples)
    , m_displayGain (displayGain)
    , m_length (length)
    , m_left (*m_fft,
              SegmentedImpulseResponseDetail::channelOrSilence (samples, 0),
              std::min (length, samples.getNumSamples()))
    , m_right (*m_fft,
               SegmentedImpulseResponseDetail::channelOrSilence (samples, 1),
               std::min (length, samples.getNumSamples()))
{
}
