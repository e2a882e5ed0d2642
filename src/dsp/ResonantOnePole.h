#pragma once

#include "dsp/AudioNode.h"
#include "dsp/FilterLaws.h"

class FilterAudioMath;

/** The clean 6 dB filter: a plain trapezoidal one-pole low-pass blended with a hidden resonant loop of two
    one-pole stages whose feedback saturates softly. The high-pass is the input minus the low-pass. Both run
    twice per sample on the held input, so the cutoff uses the half-angle warp.

    Built on the message thread with its owner; the run procedures run on the audio thread and allocate nothing. */
class ResonantOnePole : public AudioNode
{
public:
    struct Channel
    {
        float s1 = 0.0f;
        float s2 = 0.0f;
        float s3 = 0.0f;
    };

    /** Needs the "FilterAudioMath" service. */
    ResonantOnePole (const AudioNode* parent, const FilterLaws::FilterModelPorts& ports);

    /** Filters the first n samples of both channels in place. Audio thread. */
    void runLowPass (int n) noexcept;
    void runHighPass (int n) noexcept;

    /** Filter a stream of `factor` (2 or 4) samples per parameter frame, `frames` frames (at most 512 / factor),
        in place: one sub-step per stream sample with the coefficients of its frame, tuned to the stream's rate.
        The high-pass writes each sample minus its own low-pass. Audio thread. */
    void runLowPassStream (int frames, int factor) noexcept;
    void runHighPassStream (int frames, int factor) noexcept;

    /** One sample of each channel: two sub-steps on the held input, then the response written back. */
    void tickLowPass (float gL, float gR, float k, float& left, float& right) noexcept;
    void tickHighPass (float gL, float gR, float k, float& left, float& right) noexcept;

    /** Clears the six states. */
    void reset() noexcept;

    /** The resonance factor for a resonance value, limited to 0..1: cbrt (r) x 1.995. */
    static float resonanceFactor (float r) noexcept;

    const Channel& getChannel (int channel) const noexcept { return channel == 0 ? m_left : m_right; }

    /** Advances one channel once; returns the low-pass output (y1 - p) x 2/3 + p. */
    static float subStep (float x, float g, float k, Channel& state) noexcept;

private:
    template <bool HighPass, int Factor>
    void run (int frames) noexcept;

    FilterLaws::FilterModelPorts m_ports;
    const FilterAudioMath* m_filterAudioMath;
    Channel m_left;
    Channel m_right;
};
