#pragma once

#include "core/JuceHeaders.h"
#include "dsp/AlignedBuffer.h"
#include "dsp/ConvolutionPartitions.h"
#include "dsp/ConvolutionWarmTail.h"
#include "dsp/FftPffft.h"

#include <memory>

#include <vector>

/** One channel of a prepared impulse response, cut into segments of half the FFT size, each zero-padded and
    transformed into the FFT's unordered spectrum layout, with the input-spectrum ring (a zeroed buffer per segment)
    for the convolution that binds it. Its first two segments are also cut into short head pieces of `headLength`
    samples, transformed with an FFT of twice that size: the convolution answers at once with those and leaves the
    long segments the time to be spread over many blocks. The samples and spectra never change once built; made on
    the impulse-response worker. */
class SegmentedImpulseResponse
{
public:
    /** Samples below 2^-20 at the end are not segmented. */
    static constexpr float silenceThreshold = 9.5367431640625e-07f;
    /** The length of a head piece; its FFT has twice as many points. */
    static constexpr int headLength = 256;

    struct Segment
    {
        FftPffft::Buffer spectrum;
    };

    /** Segments `numSamples` samples with `fft` (whose size is twice the segment length) and the head pieces with
        `headFft` (of 2 x headLength points). */
    SegmentedImpulseResponse (FftPffft& fft, FftPffft& headFft, const float* samples, int numSamples);

    int getNumSegments() const noexcept { return (int) m_segments.size(); }
    int getSegmentLength() const noexcept { return m_segmentLength; }
    /** One past the last sample at or above the threshold, at least 1. */
    int getSignificantLength() const noexcept { return m_length; }
    const Segment& getSegment (int index) const noexcept { return m_segments[(size_t) index]; }
    /** The head pieces: the first min(length, 2 x segment length) samples in pieces of headLength. */
    int getNumHeadSegments() const noexcept { return (int) m_headSegments.size(); }
    const Segment& getHeadSegment (int index) const noexcept { return m_headSegments[(size_t) index]; }
    int getFftSize() const noexcept { return 2 * m_segmentLength; }
    /** The transform the segments were made with (owned by the stereo response). */
    FftPffft& getFft() const noexcept { return *m_fft; }

    /** Hands over the input-spectrum ring made for this response (a buffer of the FFT size per segment, at most
        ConvolutionPartitions::maxEntries, every flag clear) to the convolution that binds it; null while a
        convolution holds it. Audio thread: no allocation. */
    std::shared_ptr<ConvolutionPartitions> takePartitions() const noexcept;
    /** Takes back a ring a convolution lets go of, when this response holds none and the ring has its FFT size and
        an entry for each of its segments: so a response bound again after being let go of, or after a shorter one,
        binds with all its segments. The ring's flags must be clear. False, leaving `ring` as it is, otherwise. Audio
        thread: no allocation. */
    bool returnPartitions (std::shared_ptr<ConvolutionPartitions>& ring) const noexcept;

private:
    FftPffft* m_fft;
    int m_segmentLength = 0;
    int m_length = 0;
    std::vector<Segment> m_segments;
    std::vector<Segment> m_headSegments;
    /** Lent to the binding convolution; the samples and spectra never change. */
    mutable std::shared_ptr<ConvolutionPartitions> m_partitions;
};

/** The prepared stereo impulse response that a Reverb band's convolution binds: the FFT of its partition size, the
    shaped samples, the gain the impulse-response display applies, the significant length and the left and right
    segmented channels. Shared read-only once published. */
class SegmentedImpulseResponseStereo
{
public:
    /** Builds both channels from the first two channels of `samples`, of which `length` samples count. */
    SegmentedImpulseResponseStereo (std::unique_ptr<FftPffft> fft,
                                    const juce::AudioBuffer<float>& samples,
                                    float displayGain,
                                    int length);

    int getBlockSize() const noexcept { return m_fft->getSize() / 2; }
    const juce::AudioBuffer<float>& getSamples() const noexcept { return m_samples; }
    float getDisplayGain() const noexcept { return m_displayGain; }
    int getLength() const noexcept { return m_length; }
    const SegmentedImpulseResponse& getLeft() const noexcept { return m_left; }
    const SegmentedImpulseResponse& getRight() const noexcept { return m_right; }

    /** What the room rang with over the recent input when the response was prepared, for a band that joins mid-play
        (`ConvolutionWarmTail`); null when it was prepared without. Set before the response is published. */
    const std::shared_ptr<const ConvolutionWarmTail>& getWarmTail() const noexcept { return m_warmTail; }
    void setWarmTail (std::shared_ptr<const ConvolutionWarmTail> tail) noexcept { m_warmTail = std::move (tail); }

private:
    std::unique_ptr<FftPffft> m_fft;
    std::unique_ptr<FftPffft> m_headFft;
    juce::AudioBuffer<float> m_samples;
    float m_displayGain;
    int m_length;
    SegmentedImpulseResponse m_left;
    SegmentedImpulseResponse m_right;
    std::shared_ptr<const ConvolutionWarmTail> m_warmTail;
};
