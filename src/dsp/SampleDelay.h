#pragma once

#include "dsp/AlignedBuffer.h"
#include "dsp/AudioNode.h"
#include "dsp/Port.h"

/** A whole-sample delay for two channels: one power-of-two ring per channel, each
    channel with its own delay in samples (at most the ring's capacity).

    Resizing allocates and runs on the message thread or in the prepare call; the
    delay operations (see `LatencyCompensationDelay`) run on the audio thread.
*/
class SampleDelay : public AudioNode
{
public:
    struct Ports
    {
        /** The port the delay belongs to; may be absent for a delay run on plain buffers. */
        StereoPort* audio = nullptr;
    };

    struct Ring
    {
        int size = 0;
        int mask = 0;
        AlignedBuffer<float, 16> samples;
        int writeIndex = 0;
        /** Samples written since the last clear, at most size: older entries read as silence, so a clear touches
            no memory (at high rates a ring is too large to zero inside a block). */
        int filled = 0;
    };

    SampleDelay (const AudioNode* parent, const Ports& ports, unsigned maxDelay);

    /** maxDelay rounded up to a power of two (itself when it is one; 0 for 0). */
    static unsigned roundUpToPowerOfTwo (unsigned value) noexcept;

    /** Re-sizes both rings for maxDelay and clears their history (also at the same size). */
    void resize (unsigned maxDelay);

    /** Empties both rings (their history reads as silence from now on) and resets their write positions. */
    void clear() noexcept;

    /** Sets the delay of each channel, limited to the capacity. */
    void setDelays (int left, int right) noexcept;

    int getCapacity() const noexcept { return m_capacity; }
    int getLeftDelay() const noexcept { return m_leftDelay; }
    int getRightDelay() const noexcept { return m_rightDelay; }

    Ring& getRing (int channel) noexcept { return channel == 0 ? m_left : m_right; }
    const Ports& getPorts() const noexcept { return m_ports; }

protected:
    Ports m_ports;

private:
    int m_capacity = 0;
    Ring m_left;
    Ring m_right;
    int m_leftDelay = 0;
    int m_rightDelay = 0;
};
