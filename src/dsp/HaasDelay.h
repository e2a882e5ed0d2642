#pragma once

#include "dsp/AlignedBuffer.h"
#include "dsp/AudioClient.h"
#include "dsp/SamplerateListener.h"

#include <memory>

struct TransportInputs;

/** A small stereo delay of up to 40 ms with a delay-time port (seconds) per channel: whole samples while a time port
    is constant, linear interpolation while it moves. Sized for the transport's rate at construction; its owner
    forwards later rate changes (prepare call, the only place it allocates). Audio thread: no allocation, no lock. */
class HaasDelay : public AudioClient, public SamplerateListener
{
public:
    /** The longest delay in seconds. */
    static constexpr float maxTime = 0.04f;

    HaasDelay (const AudioNode* parent,
               const AudioClient::Ports& ports,
               const MonoPort& leftTime,
               const MonoPort& rightTime,
               const TransportInputs& transport);

    void process (int numSamples) noexcept override;
    void reset() noexcept override;
    void sampleRateChanged (double sampleRate) override;

    /** The ring length at a rate: the smallest power of two above ceil(rate x 0.04) + 511. */
    static int ringSizeFor (double sampleRate) noexcept;
    int getRingSize() const noexcept { return m_rings[0].size; }

private:
    struct Ring
    {
        int size = 0;
        int mask = 0;
        AlignedBuffer<float, 16> samples;
        int writeIndex = 0;
    };

    void processChannel (Ring& ring, const MonoPort& time, float* samples, int numSamples) noexcept;

    const MonoPort& m_leftTime;
    const MonoPort& m_rightTime;
    const TransportInputs& m_transport;
    Ring m_rings[2];
};

/** Places or widens a band by mixing in a copy of it whose left or right channel is delayed by up to 40 ms: a
    position right of centre delays the left channel, left of centre the right one, by `haasDelayTime`. Audio
    thread: no allocation, no lock. */
class HaasEffect : public AudioClient, public SamplerateListener
{
public:
    /** position: 0..1, 0.5 centre; amount: 0..1, the share of the delayed copy. */
    HaasEffect (const AudioNode* parent,
                const AudioClient::Ports& ports,
                const MonoPort& position,
                const MonoPort& amount,
                const TransportInputs& transport);
    ~HaasEffect() override;

    void process (int numSamples) noexcept override;
    void reset() noexcept override;
    void sampleRateChanged (double sampleRate) override;

    /** The delay time in seconds for g in 0..1: (max(0, 2g(1 - 2g)) + 40 g^3) / 1000. */
    static float haasDelayTime (float g) noexcept;

    HaasDelay& getDelay() noexcept { return *m_delay; }

private:
    const MonoPort& m_position;
    const MonoPort& m_amount;
    MonoPort m_leftTime;
    MonoPort m_rightTime;
    StereoPort m_delayedCopy;
    std::unique_ptr<HaasDelay> m_delay;
};
