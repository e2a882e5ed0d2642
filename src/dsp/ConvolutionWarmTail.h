#pragma once

#include "core/JuceHeaders.h"
#include "dsp/FftPffft.h"

#include <cstdint>
#include <memory>

/** What a room still rings with at a moment of a recording of its input: the convolution of a stereo response with
    the recording's frames before a cut, from `lead` frames before the cut to the response's length after it, each
    channel with its own response channel (as `FastStereoConvolution` plays them).

    A Reverb band that joins while the transport plays adds it to its convolution's output from the frame where its
    pre-delayed input begins, so that its tail is the room's own tail of what was playing from the first block on,
    while its convolution hears only what came after the cut. Made with the response off the audio thread; never
    changes once made. */
class ConvolutionWarmTail
{
public:
    /** How far before the cut the ringing is kept: the longest pre-delay a joining band can place before it. */
    static constexpr int lead = 1 << 15;

    /** The ringing of `response` (its first two channels, `length` samples) over `frames` frames of input ending at
        frame `cut` (`left` and `right`), tagged with the recording it came from. Null when there is nothing to ring.
        Allocates (throws std::bad_alloc): message or worker thread. */
    static std::shared_ptr<const ConvolutionWarmTail> make (const juce::AudioBuffer<float>& response,
                                                            int length,
                                                            const float* left,
                                                            const float* right,
                                                            int frames,
                                                            std::int64_t cut,
                                                            const void* source);

    /** The frame after the last one the ringing includes; its samples start `lead` frames before it. */
    std::int64_t getCut() const noexcept { return m_cut; }
    /** Samples per channel, from `lead` frames before the cut. */
    int getSize() const noexcept { return m_size; }
    const float* getChannel (int channel) const noexcept { return channel == 0 ? m_left.get() : m_right.get(); }
    /** The recording the input came from. */
    const void* getSource() const noexcept { return m_source; }

private:
    ConvolutionWarmTail() = default;

    std::int64_t m_cut = 0;
    int m_size = 0;
    const void* m_source = nullptr;
    FftPffft::Buffer m_left, m_right;
};
