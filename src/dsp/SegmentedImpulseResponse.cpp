#include "dsp/SegmentedImpulseResponse.h"

#include <algorithm>
#include <cmath>
#include <new>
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
    m_spares.reserve ((size_t) count);
    for (int k = 0; k < count; ++k)
    {
        Segment segment{ FftPffft::allocate (size) };
        auto spare = std::make_shared<AlignedBuffer<float, 16>>();
        if (! spare->allocate (size))
            throw std::bad_alloc();
        m_spares.push_back (std::move (spare));
        const int start = k * m_segmentLength;
        const int end = std::min (m_length, start + m_segmentLength);
        std::copy (samples + start, samples + end, segment.spectrum.get());
        fft.forward (segment.spectrum.get(), segment.spectrum.get());
        m_segments.push_back (std::move (segment));
    }
    m_firstEmpty = count;
}

SegmentedImpulseResponse::Spectrum SegmentedImpulseResponse::takeSpare (int index) const noexcept
{
    if (index < 0 || index >= (int) m_spares.size())
        return {};
    if (m_spares[(size_t) index] == nullptr)
    {
        // The spares are alike: one given back in another slot serves as well.
        const auto found = std::find_if (m_spares.begin(), m_spares.end(), [] (const auto& slot) { return slot != nullptr; });
        if (found == m_spares.end())
            return {};
        index = (int) (found - m_spares.begin());
    }
    m_firstEmpty = std::min (m_firstEmpty, index);
    return std::exchange (m_spares[(size_t) index], {});
}

bool SegmentedImpulseResponse::returnSpare (Spectrum& spare, int size) const noexcept
{
    if (spare == nullptr || size < getFftSize())
        return false;
    // Every slot below the first empty one is full: a convolution giving back hundreds of partitions, one after the
    // other, scans the slots once in all rather than once per partition.
    for (auto index = (size_t) m_firstEmpty; index < m_spares.size(); ++index)
        if (m_spares[index] == nullptr)
        {
            m_spares[index] = std::move (spare);
            m_firstEmpty = (int) index + 1;
            return true;
        }
    m_firstEmpty = (int) m_spares.size();
    return false;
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
