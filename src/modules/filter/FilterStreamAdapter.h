#pragma once

#include "modules/filter/FilterWrapper.h"

#include <memory>

/** Runs a filter engine's stream kernels (two or four stream samples per control value) over streams of any
    length. A stream kernel takes at most 512 / factor control values per call, because the engine's block holds
    512 stream samples per channel; the adapter owns an engine on its own lanes and block, cuts the caller's
    control values and stream into calls that fit, copies each piece in, runs the kernel and copies the filtered
    stream back. The engine's models keep their state from piece to piece and from call to call.

    Built on the message thread; `process` runs on the audio thread and allocates nothing. */
class FilterStreamAdapter
{
public:
    /** The warm model's settings and the filter type come from `settings` (its lane and audio links are not used).
        Needs the "AudioMath" and "FilterAudioMath" services. */
    FilterStreamAdapter (const AudioNode* parent, const FilterWrapperParameters& settings);

    /** Filters `frames` control values (at most 512) of a stream with `factor` (2 or 4) samples per value and
        channel: left[0 .. factor x frames - 1] and right likewise, in place. The lanes hold one value per control
        value, or a constant. Any other factor leaves the stream as it is. Audio thread. */
    void process (int factor,
                  const MonoPort& cutoff,
                  const MonoPort& stereoOffset,
                  const MonoPort& resonance,
                  float* left,
                  float* right,
                  int frames) noexcept;

    FilterWrapper& getWrapper() noexcept { return *m_wrapper; }

private:
    MonoPort m_cutoff;
    MonoPort m_stereoOffset;
    MonoPort m_resonance;
    StereoPort m_audio;
    std::unique_ptr<FilterWrapper> m_wrapper;
};
