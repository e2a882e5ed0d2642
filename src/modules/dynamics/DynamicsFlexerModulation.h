#pragma once

#include "dsp/AudioClient.h"
#include "model/FlexerPorts.h"

class EnvelopeFollowerKestrelonState;

/** One Dynamics band: multiplies the band by its "dynamics" lane (a linear gain: the drawn gain, times the
    compressor's gain reduction once the band's follower has rewritten it) and, while the follower is active, by the
    makeup gain. The automatic makeup restores 75 % of the static gain reduction at full scale (less for slower
    attacks); it is off while the detector listens to the sidechain.

    Built on the message thread; process runs on the audio thread without allocation or lock. */
class DynamicsFlexerModulation final : public AudioClient
{
public:
    /** threshold, amount, offset, makeup: the section's smoothed follower settings. */
    DynamicsFlexerModulation (const AudioNode* parent,
                              StereoPort* band,
                              const MonoPort* lane,
                              const SmoothedPort* envelope,
                              const EnvelopeFollowerKestrelonState& follower);

    void process (int numSamples) noexcept override;

    /** The makeup in decibels for a threshold, amount and makeup setting (0..1 each) and an attack setting. */
    static float makeupDecibels (float threshold, float amount, float makeup, float attack, bool automatic) noexcept;

private:
    const MonoPort* m_lane;
    const SmoothedPort* m_envelope;
    const EnvelopeFollowerKestrelonState& m_follower;
    /** The makeup factor of the current block. */
    MonoPort m_makeupGain;
};
