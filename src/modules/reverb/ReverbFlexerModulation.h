#pragma once

#include "dsp/ConvolutionReverb.h"
#include "dsp/analysis/OscilloscopeLayerProcessor.h"
#include "engine/ConvolutionReverbTransfers.h"

#include <cstdint>
#include <memory>
#include <optional>

class BandSplitState;
class BoolState;
class PluginState;
class RecentInput;
class ReverbFlexerBandState;
class SharedObjects;

/** One Reverb band: the band's input scaled by the Send lane, pre-delayed, convolved with the band's impulse
    response, widened or narrowed, and scaled by the Volume lane. The engine works on an internal copy of the band
    buffer, so that a block can be cut where the Volume LFO restarts and the tail cleared there. While the Reverb is
    shown in the editor and this is its shown band, the band's input after the Send lane sweeps the impulse-response
    display once per response length, and the Volume lane's peak goes to the display's peak-hold record.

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
        /** The chain's input of the last seconds: a band that joins mid-play gives its pre-delay what it holds. */
        const RecentInput* recentInput = nullptr;
        /** Where the range being processed starts in its chunk. */
        const int* rangeStart = nullptr;
        /** The latency of the active modules before this one: the band hears the chain's input that much later. */
        const int* latencyBefore = nullptr;
        /** Whether the chunk lies inside a switch's take-over (the chain before the band, its latency and the band's
            Send partly the old document's). */
        const bool* takingSwitch = nullptr;
    };

    /** disposer: where the convolutions' dropped buffers go; it must outlive this client. */
    ReverbFlexerModulation (const AudioNode* parent,
                            const BandPorts& ports,
                            ReverbFlexerBandState& band,
                            const TransportInputs& transport,
                            Disposer* disposer,
                            int bandIndex,
                            const BandSplitState& split);
    ~ReverbFlexerModulation() override;

    void process (int numSamples) noexcept override;
    /** Clears the engine and restarts the tail clearing from full volume. */
    void reset() noexcept override;
    void clearTail() noexcept override { m_engine->clearTail(); }
    /** True while a convolution tail still sounds. */
    bool hasTail() const noexcept override { return m_engine->hasTail(); }

    /** Drops the impulse responses until the next one arrives through the band state. */
    void release() noexcept;
    /** Binds the band's transferred response again (after `release`): a module shown again plays at once. */
    void rebind() noexcept;
    /** Lets go of a response or a ring the band's state took away while the band played on with them (inside a
        switch's take-over). Audio thread. */
    void applyWithdrawals() noexcept;

    ConvolutionReverb& getEngine() noexcept { return *m_engine; }

    /** The display sweep's state (its time scale, scale and position). */
    const OscilloscopeLayerProcessor* getDisplayLayer() const noexcept { return m_display.get(); }

private:
    void runEngine (int start, int numSamples) noexcept;
    void feedDisplay (int numSamples) noexcept;
    void restartDisplay() noexcept;
    void takeRecentInput() noexcept;
    /** The frame of the chain's input the band hears next, at the range's start. Audio thread. */
    std::int64_t getInputEnd() const noexcept;
    /** Where the bound response's ringing of what was playing takes over for a band whose input goes on from frame
        `end` (see `ConvolutionReverb::warmUp`): the ringing's cut, the sample of it that sounds first and the frames
        the convolution takes at once. None when it does not reach that far or comes from another stretch. */
    struct WarmFit
    {
        std::int64_t cut = 0;
        int offset = 0, missed = 0;
    };
    std::optional<WarmFit> fitWarmTail (std::int64_t end) const noexcept;
    int getShownBand() const noexcept;

    BandPorts m_bandPorts;
    const BoolState& m_clearTailAtZeroOutput;
    ReverbFlexerBandState& m_band;
    const BandSplitState& m_split;
    const TransportInputs& m_transport;
    const int m_bandIndex;
    PluginState* m_pluginState = nullptr;
    SharedObjects* m_shared = nullptr;
    std::unique_ptr<OscilloscopeLayerProcessor> m_display;
    std::unique_ptr<StateModel::Broadcaster::Listener> m_stretchListener;
    std::unique_ptr<StateModel::Broadcaster::Listener> m_responseListener;
    const void* m_lastResponse = nullptr;
    bool m_displayScaleChanged = true;
    float m_displayScale = 1.0f;
    StereoPort m_work;
    MonoPort m_width;
    /** The Send over the range the engine processes: the gain of a joining band's ringing. */
    MonoPort m_warmGain;
    std::unique_ptr<ConvolutionReverb> m_engine;
    std::unique_ptr<ConvolutionReverbTransfers> m_transfers;
    float m_previousVolume = 1.0f;
    /** Frames of the chain's input a reset gave the pre-delay ring, waiting for the next block's send to scale them. */
    int m_heldWithoutSend = 0;
    /** A reset was the band's last call: its next block looks for the input of the last moments. */
    bool m_joinPending = false;
    /** The band plays on into a response that brings the ringing of what was playing: its next block outside a
        switch's take-over starts it afresh as a joining band. */
    bool m_rejoinPending = false;
    /** The band joined inside a switch's take-over: its first block after it starts it again over the whole
        document. */
    bool m_joinedInTakeOver = false;
    /** The band's last join took up the room's ringing of what was playing. */
    bool m_joinRang = false;
    /** The room's ringing over the input before what the ring was given, waiting for the block's send (see
        `ConvolutionReverb::warmUp`). */
    std::shared_ptr<const ConvolutionWarmTail> m_warmTail;
    int m_warmOffset = 0;
    int m_warmMissed = 0;
    /** The most frames a joining band's convolution takes at its first block to reach the ringing's cut: under one
        partition, so that the take stays a small part of a block of 32 also for eight instances switched together (a
        room without pre-delay then starts empty, as it did: its restore's gap is 270-550 frames). */
    static constexpr int maxWarmCatchUp = 256;
};
