#pragma once

#include "engine/FlexerProcessor.h"
#include "modules/time/TimeFlexerModulation.h"

#include <array>
#include <memory>

class DelaySincWeights;
class ModulePorts;
class SharedObjects;
class TimeFlexerState;

/** The Time module: one `TimeFlexerModulation` per band inside the module's band chain (linear dry/wet, split before
    processing, no envelope followers). Each band's oscillator holds +1 (zero offset) after a one-shot play ends.
    While the editor shows the module's lane, the processor publishes the shown band's lane value and one-shot state
    in "SharedObjects".

    Built on the message thread; processAudio, resetModule, analyseRange and hasTail run on the audio thread. */
class TimeFlexerProcessor final : public FlexerProcessor
{
public:
    TimeFlexerProcessor (const AudioNode* parent,
                         const Ports& ports,
                         const FlexerConfig& config,
                         TimeFlexerState& state,
                         ModulePorts& modulePorts);
    ~TimeFlexerProcessor() override;

    void processRange (int start, int numSamples) noexcept override;
    void processAudio (int numSamples) noexcept override;
    void resetModule() noexcept override;
    void analyseRange (int numSamples) noexcept override;

    /** True while a band that sounds (the low band only with its crossover above 0, the high band only with its
        crossover below 1) may still play back sound from its history. */
    bool hasTail() const noexcept override;
    /** While no band's read reaches more than 25 ms behind the input (a wow or a chorus's read, not an echo's or a
        stutter's). */
    bool passesItsInputAlong() const noexcept override;

    TimeFlexerModulation& getBandClient (int band) noexcept { return *m_clients[(size_t) band]; }

private:
    TimeFlexerState& m_timeState;
    /** Shared by the bands' delay reads; outlives them. */
    std::unique_ptr<DelaySincWeights> m_sincWeights;
    std::array<std::unique_ptr<TimeFlexerModulation>, 3> m_clients;
    SharedObjects* m_sharedObjects = nullptr;
    /** Where the range being processed starts in its chunk (a joining band continues its ring's fill up to it). */
    int m_rangeStart = 0;
};
