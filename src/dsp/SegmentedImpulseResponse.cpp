#include "dsp/SegmentedImpulseResponse.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace SegmentedImpulseResponseDetail
{
/** Cuts samples [0, length) into zero-padded pieces of half the FFT's size, each transformed forward in place. */
std::vector<SegmentedImpulseResponse::Segment> transformPieces (FftPffft& fft, const float* samples, int length)
{
    const int size = fft.getSize();
    const int piece = size / 2;
    const int count = length <= 0 ? 0 : (length + piece - 1) / piece;
    std::vector<SegmentedImpulseResponse::Segment> pieces;
    pieces.reserve ((size_t) count);
    for (int k = 0; k < count; ++k)
    {
        SegmentedImpulseResponse::Segment segment{ FftPffft::allocate (size) };
        const int start = k * piece;
        const int end = std::min (length, start + piece);
        std::copy (samples + start, samples + end, segment.spectrum.get());
        fft.forward (segment.spectrum.get(), segment.spectrum.get());
        pieces.push_back (std::move (segment));
    }
    return pieces;
}
} // namespace SegmentedImpulseResponseDetail

SegmentedImpulseResponse::SegmentedImpulseResponse (FftPffft& fft,
                                                    FftPffft& headFft,
                                                    const float* samples,
                                                    int numSamples)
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

    m_segments = SegmentedImpulseResponseDetail::transformPieces (fft, samples, m_length);
    if (headFft.getSize() == 2 * headLength)
        m_headSegments = SegmentedImpulseResponseDetail::transformPieces (headFft, samples, std::min (m_length, size));
    m_partitions = std::make_shared<ConvolutionPartitions> (getNumSegments(), size);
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
std::unique_ptr<FftPffft> headFft()
{
    return std::make_unique<FftPffft> (2 * SegmentedImpulseResponse::headLength);
}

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
    , m_headFft (SegmentedImpulseResponseDetail::headFft())
    , m_samples (samples)
    , m_displayGain (displayGain)
    , m_length (length)
    , m_left (*m_fft,
              *m_headFft,
              SegmentedImpulseResponseDetail::channelOrSilence (samples, 0),
              std::min (length, samples.getNumSamples()))
    , m_right (*m_fft,
               *m_headFft,
               SegmentedImpulseResponseDetail::channelOrSilence (samples, 1),
               std::min (length, samples.getNumSamples()))
{
}
