#pragma once

#include "dsp/LatencyCompensationDelay.h"
#include "engine/FlexerProcessor.h"
#include "modules/drive/DriveBandGroup.h"
#include "modules/drive/DriveFlexerModulation.h"

#include <array>
#include <memory>

class DriveFlexerState;
class ModulePorts;

/** The Drive module: one `DriveFlexerModulation` per band inside the module's band chain, and two latency delays
    that keep the module's reference signal (the oscilloscope's side trace) aligned with the oversampled bands: half
    the module latency before the chain and half after it.

    Built on the message thread; processAudio and resetModule run on the audio thread (no allocation, no lock). */
class DriveFlexerProcessor final : public FlexerProcessor
{
public:
    DriveFlexerProcessor (const AudioNode* parent,
                          const Ports& ports,
                          const FlexerConfig& config,
                          DriveFlexerState& state,
                          ModulePorts& modulePorts);
    ~DriveFlexerProcessor() override;

    void processAudio (int numSamples) noexcept override;
    void resetModule() noexcept override;
    /** The oversampling filters, the DC blockers and the tone filter ring for tens of milliseconds after a sound
        stops: a joining Drive takes the last 100 ms of the chain's input over them. */
    double getJoinWarmSeconds() const noexcept override { return 0.1; }
    int getJoinWarmCost() const noexcept override { return 9; }

    bool hasLatency() const noexcept override { return true; }
    /** The mid band's latency: 16 below 176.4 kHz, else 0. */
    int getLatency() const noexcept override;
    int getMaxLatency() const noexcept override { return getLatency(); }
    /** The reference signal is delayed by half the latency on each side of the band chain. */
    bool writesSidechain() const noexcept override { return true; }
    /** Half the module latency: 8 below 176.4 kHz, else 0. */
    int getHalfLatency() const noexcept;

    DriveFlexerModulation& getBandClient (int band) noexcept { return *m_clients[(size_t) band]; }
    /** The editor's meters of a band (see `DriveFlexerModulation::Meters`): the shared objects' `drivePeakHold`. */
    DriveFlexerModulation::Meters& getMeters (int band) noexcept { return *m_meters[(size_t) band]; }

private:
    /** Arms the band group for the bands the chain runs this range. */
    void armBandGroup() noexcept;

    std::array<DriveFlexerModulation::Meters*, 3> m_meters{};
    std::array<DriveFlexerModulation::Meters, 3> m_ownMeters;
    /** The bands' shared working memory. */
    std::unique_ptr<DriveFlexerModulation::Scratch> m_scratch;
    std::array<std::unique_ptr<DriveFlexerModulation>, 3> m_clients;
    std::unique_ptr<DriveBandGroup> m_bandGroup;
    std::unique_ptr<LatencyCompensationDelay> m_preDelay;
    std::unique_ptr<LatencyCompensationDelay> m_postDelay;
};
