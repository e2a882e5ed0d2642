#pragma once

#include "dsp/ConvolutionReverb.h"
#include "engine/ConvolutionReverbTransfers.h"

#include <memory>

class BoolState;
class ReverbFlexerBandState;

/** One Reverb band: the band's input scaled by the Send lane, pre-delayed, convolved with the band's impulse
    response, widened or narrowed, and scaled by the Volume lane. The engine works on an internal copy of the band
    buffer, so that a block can be cut where the Volume LFO restarts and the tail cleared there.

    Built on the message thread; process, reset and the transfer listeners run on the audio thread without
    allocation or lock. */
class ReverbFlexerModulation final : public AudioClient
{
public:
    struct BandPorts
    {
        /** The band buffer, processed in place. */
        StereoPort* signal = nullptr;
        const MonoPort* send = nullptr;
        const MonoPort* volume = nullptr;
        /** The Volume lane with every sample where its LFO restarted carrying the lane value minus 10. */
        const MonoPort* volumeMarkers = nullptr;
        const MonoPort* width = nullptr;
    };

    ReverbFlexerModulation (const AudioNode* parent,
                            const BandPorts& ports,
                            ReverbFlexerBandState& band,
                            const TransportInputs& transport,
                            Disposer* disposer);
    ~ReverbFlexerModulation() override;

    void process (int numSamples) noexcept override;
    /** Clears the engine and restarts the tail clearing from full volume. */
    void reset() noexcept override;
    void clearTail() noexcept override { m_engine->clearTail(); }
    /** True while a convolution tail still sounds. */
    bool hasTail() const noexcept override { return m_engine->hasTail(); }

    /** Drops the impulse responses until the next one arrives through the band state. */
    void release() noexcept;

    ConvolutionReverb& getEngine() noexcept { return *m_engine; }

private:
    void runEngine (int start, int numSamples) noexcept;

    BandPorts m_bandPorts;
    const BoolState& m_clearTailAtZeroOutput;
    StereoPort m_work;
    MonoPort m_width;
    std::unique_ptr<ConvolutionReverb> m_engine;
    std::unique_ptr<ConvolutionReverbTransfers> m_transfers;
    float m_previousVolume = 1.0f;
};
