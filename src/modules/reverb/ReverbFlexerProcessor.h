#pragma once

#include "engine/DeferredDisposer.h"
#include "engine/FlexerProcessor.h"
#include "modules/reverb/ReverbFlexerModulation.h"

#include <array>
#include <memory>

class ModulePorts;
class ReverbFlexerState;

/** The Reverb module: one convolution reverb per band. Every band client runs on the full-band input, even while its
    band is fully dry, and the crossover splits the reverberated outputs afterwards (plateau dry/wet). The module
    sounds on while any band's tail does.

    Built on the message thread; processAudio, resetModule and the queries run on the audio thread. */
class ReverbFlexerProcessor final : public FlexerProcessor
{
public:
    ReverbFlexerProcessor (const AudioNode* parent,
                           const Ports& ports,
                           const FlexerConfig& config,
                           ReverbFlexerState& state,
                           ModulePorts& modulePorts);
    ~ReverbFlexerProcessor() override;

    void processRange (int start, int numSamples) noexcept override;
    void processAudio (int numSamples) noexcept override;
    /** Out of the chain the bands let go of what their states took away: nothing of it plays any more. */
    void listenWhileAway (int numSamples) noexcept override;
    void resetModule() noexcept override;
    bool hasTail() const noexcept override;
    /** The engine's call when "VISIBLE" goes off: every band drops its tail and its impulse responses. */
    void clearTail() noexcept override;

    /** Every band drops its impulse responses until new ones arrive. */
    void release() noexcept;

    ReverbFlexerModulation& getBandClient (int band) noexcept { return *m_clients[(size_t) band]; }

    /** Where the bands' convolutions put the buffers they drop; it outlives the bands. */
    DeferredDisposer& getDisposer() noexcept { return m_disposer; }

private:
    /** Where the range being processed starts in its chunk. */
    int m_rangeStart = 0;
    /** The latency of the active modules before this one, as the bands read it. */
    int m_bandsLatencyBefore = 0;
    bool m_inTakeOver = false;
    /** Room for far more partition rings than the bands let go of between two collections (a binding parks at most
        two per channel). */
    DeferredDisposer m_disposer{ 2 * 3 * 2 * FastConvolution::maxPartitions };
    std::array<std::unique_ptr<ReverbFlexerModulation>, 3> m_clients;
};
