#pragma once

#include "dsp/LatencyCompensationDelay.h"
#include "engine/FlexerProcessor.h"
#include "modules/volume/VolumeFlexerModulation.h"

#include <array>
#include <cstdint>
#include <memory>
#include <utility>

class ModulePorts;
class RecentInput;
class VolumeFlexerState;

/** The Volume module: one `VolumeFlexerModulation` per band in the module's band chain, and a 6 ms look-ahead that
    delays the module's signal and its scope copy while trigger smoothing is on and one of its LFOs is event-driven
    (note timing or a trigger mode), so that the smoothed retrigger lands before the audio it belongs to. A look-ahead
    that joins while the transport plays starts with the chain's recent input in it, not empty.

    Built on the message thread; processAudio and resetModule run on the audio thread (no allocation, no lock). */
class VolumeFlexerProcessor final : public FlexerProcessor
{
public:
    VolumeFlexerProcessor (const AudioNode* parent,
                           const Ports& ports,
                           const FlexerConfig& config,
                           VolumeFlexerState& state,
                           ModulePorts& modulePorts);
    ~VolumeFlexerProcessor() override;

    void processRange (int start, int numSamples) noexcept override;
    void processAudio (int numSamples) noexcept override;
    void resetModule() noexcept override;

    bool hasLatency() const noexcept override { return true; }
    /** ceil (rate x 0.006f widened to double): 265 at 44.1 kHz, 289 at 48 kHz, 577 at 96 kHz. */
    int getMaxLatency() const noexcept override;
    /** The maximum latency while the look-ahead is in use, else 0. */
    int getLatency() const noexcept override;
    /** The maximum latency while the document's settings use the look-ahead, else 0. */
    int getLatencyFor (const PluginState& document) const noexcept override;
    /** The module delays its scope copy by its whole latency. */
    int getModulationLatency() const noexcept override { return getLatency(); }
    /** The look-ahead delays the scope copy too. */
    bool writesSidechain() const noexcept override { return true; }
    /** A gain over the input, its look-ahead counted as latency. */
    bool passesItsInputAlong() const noexcept override { return true; }

    /** Whether the look-ahead is in use: trigger smoothing on and some section LFO of the module event-driven. */
    bool usesLookAhead() const noexcept;

    /** The look-ahead in samples at a sample rate. */
    static int lookAheadSamples (double sampleRate) noexcept;

private:
    /** The look-ahead joins: the signal's delay is filled with the chain's recent input, as the module hears it, of
        the last `latency` samples. */
    void resumeLookAhead (int latency) noexcept;

    std::array<std::unique_ptr<VolumeFlexerModulation>, 3> m_clients;
    std::unique_ptr<LatencyCompensationDelay> m_signalDelay;
    std::unique_ptr<LatencyCompensationDelay> m_scopeDelay;
    /** The chain's recent input (null without a product context), whether the last range ran the look-ahead, the
        audio trigger's look-ahead (where it joined, its delay) as the last fill found it, where the range lies in its
        chunk, and the frames copied from the recent input. */
    const RecentInput* m_recentInput = nullptr;
    bool m_lookingAhead = false;
    std::pair<std::int64_t, int> m_filledAs{ 0, 0 };
    int m_rangeStart = 0;
    StereoPort m_history;
};
