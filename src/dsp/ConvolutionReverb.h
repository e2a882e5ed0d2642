#pragma once

#include "dsp/AudioClient.h"
#include "dsp/ConvolutionWarmTail.h"
#include "dsp/Delay.h"
#include "dsp/FastConvolution.h"

#include <memory>

class Disposer;
class ValueAdapter;
struct TransportInputs;

/** The stereo convolution client: a left and a right `FastConvolution` on the two halves of its port, bound to the
    channels of a prepared stereo response. The owner hands each response over on the audio thread (from the band's
    transfer state), keeping the shared response alive while it is bound. No latency. Audio thread: no allocation,
    no lock. */
class FastStereoConvolution : public AudioClient
{
public:
    FastStereoConvolution (const AudioNode* parent,
                           const AudioClient::Ports& ports,
                           const TransportInputs& transport,
                           Disposer* disposer);

    /** Binds both channels to a response, or unbinds them with null. */
    void setImpulseResponse (const SegmentedImpulseResponseStereo* response) noexcept;
    /** Gives the left channel schedule slot `first` of `slots` and the right one the next (see
        `FastConvolution::setScheduleSlot`); by default they take slots 0 and 1 of 2. Message thread. */
    void setScheduleSlots (int first, int slots) noexcept;

    void process (int numSamples) noexcept override;
    void reset() noexcept override;
    /** Drops the tail; the response stays bound, so the next sound is convolved again at once. */
    void clearTail() noexcept override;
    bool hasTail() const noexcept override;

    FastConvolution& getChannel (int channel) noexcept { return channel == 0 ? m_left : m_right; }

private:
    FastConvolution m_left;
    FastConvolution m_right;
};

/** A Reverb band's convolution: a tempo-aware pre-delay on a shared ring, the stereo convolution and a width control
    (0 mono, 0.5 as is, 1 doubled side signal). The ring and the response come from the band's transfer states,
    handed over by the owner with `setRing` and `setImpulseResponse`. Audio thread: no allocation, no lock. */
class ConvolutionReverb : public AudioClient
{
public:
    /** delaySync: 0 free (delayTime), 1..4 a sixteenth, eighth, dotted eighth or quarter of a bar; delayTime: 0..1;
        width: 0..1. */
    struct Ports
    {
        const ValueAdapter* delaySync = nullptr;
        const ValueAdapter* delayTime = nullptr;
        const MonoPort* width = nullptr;
        /** The gain of a joining band's ringing over its past input (see `warmUp`): its Send as it stands now. Null:
            1. */
        const MonoPort* warmGain = nullptr;
    };

    ConvolutionReverb (const AudioNode* parent,
                       const AudioClient::Ports& ports,
                       const Ports& own,
                       const TransportInputs& transport,
                       Disposer* disposer);
    ~ConvolutionReverb() override;

    void setImpulseResponse (const SegmentedImpulseResponseStereo* response) noexcept;
    /** Takes the pre-delay ring (or none); the previous reference is dropped by the caller's transfer state. */
    void setRing (std::shared_ptr<RingBuffer> ring) noexcept;

    void process (int numSamples) noexcept override;
    void reset() noexcept override;
    void clearTail() noexcept override { m_convolution.clearTail(); }
    bool hasTail() const noexcept override { return m_convolution.hasTail(); }

    /** The pre-delay in seconds for a sync choice and free time at a tempo (quarter notes per minute). */
    static float preDelaySeconds (int delaySync, float delayTime, double tempo) noexcept;

    FastStereoConvolution& getConvolution() noexcept { return m_convolution; }
    RingBuffer* getRing() const noexcept { return m_preDelay->getRing(); }
    /** The pre-delay for the current settings and tempo, in seconds. */
    float currentPreDelaySeconds() const noexcept;
    /** Since the reset the ring was given the input of the last moments (a band that joins mid-play): it is not clear,
        and the next block reads it at the pre-delay at once instead of gliding there from no delay. */
    void resumeRing() noexcept
    {
        m_ringClear = false;
        m_readAtPreDelay = true;
    }
    float getPreDelayTime() const noexcept { return m_preDelayTime[0]; }
    /** A band that joins mid-play rings with the room it would have heard: its convolution first takes the `missed`
        frames that start `age` frames back from the ring's write position (input its pre-delay passed on before the
        band joined; their output is past and dropped), then adds `warm` from sample `offset` on, times the
        `warmGain` port. Audio thread, after a reset and `resumeRing`, before the block. */
    void warmUp (const std::shared_ptr<const ConvolutionWarmTail>& warm, int offset, int missed, int age) noexcept;

private:
    Ports m_own;
    const TransportInputs& m_transport;
    FastStereoConvolution m_convolution;
    MonoPort m_preDelayTime;
    std::unique_ptr<Delay> m_preDelay;
    bool m_ringClear = true;
    bool m_readAtPreDelay = false;
    static constexpr int scratchLength = 512;
    float m_scratch[2][scratchLength] = {};
};
