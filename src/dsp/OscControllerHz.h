#pragma once

#include "dsp/AudioNode.h"
#include "dsp/OscController.h"

#include <cmath>

/** Free LFO rate in Hz: 0.02 * 2^(18 * speed), from 0.02 Hz to 5,242.88 Hz; the phase
    runs freely. Audio thread. */
class OscControllerHz : public AudioNode, public OscController
{
public:
    /** speed: the section's speed setting (0 .. 1), read at every block. */
    OscControllerHz (const AudioNode* parent, const float& speed) noexcept
        : AudioNode (parent)
        , m_speed (speed)
    {
    }

    float getRate() const noexcept { return 0.02f * std::exp2 (18.0f * m_speed); }

    void setFrequency (OscCore& osc) noexcept override { osc.setFrequency (getRate()); }
    void sync (OscCore& osc, int, int) noexcept override { setFrequency (osc); }
    bool isTriggered() const noexcept override { return false; }

private:
    const float& m_speed;
};
