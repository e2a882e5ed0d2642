#pragma once

#include "dsp/AudioNode.h"
#include "dsp/Port.h"

/** An audio node that processes one stereo port in place, a block of at most 512
    samples at a time, and reports its latency and tail.

    Users call `process` once per chunk, `reset` when playback is reset,
    `getLatency` when the plug-in latency is recomputed, `hasTail` for the silence
    test and `clearTail` when a module must drop its tail.
*/
class AudioClient : public AudioNode
{
public:
    struct Ports
    {
        StereoPort* audio = nullptr;
    };

    AudioClient (const AudioNode* parent, const Ports& ports) noexcept
        : AudioNode (parent)
        , m_ports (ports)
    {
    }

    /** Processes the first numSamples (1..512) samples of the audio port in place.
        Audio thread: no allocation, no lock. */
    virtual void process (int numSamples) noexcept = 0;

    /** Returns to the initial state: filter states, delay lines and phases cleared. */
    virtual void reset() noexcept {}

    /** Drops any output still pending from past input. */
    virtual void clearTail() noexcept {}

    /** True while the client would still produce output from silent input. */
    virtual bool hasTail() const noexcept { return false; }

    /** True if the client delays its output. */
    virtual bool hasLatency() const noexcept { return false; }

    /** The largest latency, in samples, the client can have in its current configuration. */
    virtual int getMaxLatency() const noexcept { return 0; }

    /** The latency, in samples, the client has now. */
    virtual int getLatency() const noexcept { return 0; }

    const Ports& getPorts() const noexcept { return m_ports; }

protected:
    Ports m_ports;
};
