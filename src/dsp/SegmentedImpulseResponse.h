#pragma once

#include "core/JuceHeaders.h"
#include "dsp/AlignedBuffer.h"
#include "dsp/FftPffft.h"

#include <memory>

#include <vector>

/** One channel of a prepared impulse response, cut into segments of half the FFT size, each zero-padded and
    transformed into the FFT's unordered spectrum layout, with a zeroed spare spectrum per segment for the
    convolution's running sums. Immutable once built; made on the impulse-response worker. */
class SegmentedImpulseResponse
{
public:
    /** Samples below 2^-20 at the end are not segmented. */
    static constexpr float silenceThreshold = 9.5367431640625e-07f;

    struct Segment
    {
        FftPffft::Buffer spectrum;
    };
    using Spectrum = std::shared_ptr<AlignedBuffer<float, 16>>;

    /** Segments `numSamples` samples with `fft` (whose size is twice the segment length). */
    SegmentedImpulseResponse (FftPffft& fft, const float* samples, int numSamples);

    int getNumSegments() const noexcept { return (int) m_segments.size(); }
    int getSegmentLength() const noexcept { return m_segmentLength; }
    /** One past the last sample at or above the threshold, at least 1. */
    int getSignificantLength() const noexcept { return m_length; }
    const Segment& getSegment (int index) const noexcept { return m_segments[(size_t) index]; }
    int getFftSize() const noexcept { return 2 * m_segmentLength; }
    /** The transform the segments were made with (owned by the stereo response). */
    FftPffft& getFft() const noexcept { return *m_fft; }

    /** Hands over the spare spectrum of segment `index` (or any other left) to the convolution that binds this
        response (its input spectra), of at least the FFT size; null when every one was handed over. Audio thread: no
        allocation. */
    Spectrum takeSpare (int index) const noexcept;
    /** Takes back a spectrum buffer of `size` floats that a convolution lets go of, into the first slot that was
        handed over (the buffer then leaves `spare`); false, leaving `spare` as it is, when every slot is full or the
        buffer is smaller than the FFT size. The caller states the size it knows (a convolution giving back hundreds
        of partitions does not read each buffer again). Its contents count for nothing:
        the convolution that takes it again writes before it reads. So a response bound again after being let go
        of, or after a shorter one, binds with all its segments. Audio thread: no allocation. */
    bool returnSpare (Spectrum& spare, int size) const noexcept;

private:
    FftPffft* m_fft;
    int m_segmentLength = 0;
    int m_length = 0;
    std::vector<Segment> m_segments;
    /** Taken over once by the binding convolution; the samples and spectra never change. */
    mutable std::vector<Spectrum> m_spares;
    /** No slot below this one is empty. */
    mutable int m_firstEmpty = 0;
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

private:
    std::unique_ptr<FftPffft> m_fft;
    juce::AudioBuffer<float> m_samples;
    float m_displayGain;
    int m_length;
    SegmentedImpulseResponse m_left;
    SegmentedImpulseResponse m_right;
};
