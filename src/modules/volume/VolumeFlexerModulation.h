#pragma once

#include "dsp/AudioClient.h"

/** The Volume module's band client: scales its band by the level lane and by the band's trim, 6 dB per doubling
    from -24 dB (trim 0) through unity (0.5) to +24 dB (1). A constant band block passes unchanged.
    Audio thread: no allocation, no lock. */
class VolumeFlexerModulation final : public AudioClient
{
public:
    /** band: the band buffer processed in place; lane: the band's "volume" lane (0..1); gain: the band's smoothed
        trim port (normalised 0..1). */
    VolumeFlexerModulation (const AudioNode* parent, StereoPort& band, const MonoPort& lane, const MonoPort& gain);

    void process (int numSamples) noexcept override;

    /** The linear gain of a normalised trim: 2^((48 v - 24) / 6), in single precision. */
    static float trimToGain (float trim) noexcept;

private:
    const MonoPort& m_lane;
    const MonoPort& m_gain;
};
