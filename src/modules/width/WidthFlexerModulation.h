#pragma once

#include "dsp/AudioClient.h"

class NormalisedFloatState;

/** The Width module's band client: keeps the band's mid signal and scales its side signal by twice the width lane
    (0 mono, 0.5 unchanged, 1 and above doubled), then trims both channels by the band's gain, 6 dB per doubling
    from -12 dB (0) to +12 dB (1), read from the state once per block. A constant band block passes unchanged.
    Audio thread: no allocation, no lock. */
class WidthFlexerModulation final : public AudioClient
{
public:
    WidthFlexerModulation (const AudioNode* parent,
                           StereoPort& band,
                           const MonoPort& lane,
                           const NormalisedFloatState& gain);

    void process (int numSamples) noexcept override;

    /** The linear gain of a normalised gain value: 2^((2v - 1) x 12 / 6), in single precision. */
    static float gainOf (float value) noexcept;

private:
    const MonoPort& m_lane;
    const NormalisedFloatState& m_gain;
};
