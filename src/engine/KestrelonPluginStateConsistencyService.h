#pragma once

#include "document/PluginStateTransmitter.h"

#include <functional>

class FactoryWaveProvider;
class FlexerFavoriteWaveHandler;
class PluginState;
class WaveStateModel;

/** The product's check of every loaded state before it replaces the live one: section waves agree with the wave
    buttons that name them (and only the sections that will run want rendered tables), the selected section names a
    visible module, the module order lists every module once, library presets under Logic hide the sidechain
    displays, the wanted wave tables are rendered, the MIDI-triggering flag is recomputed and a hidden Reverb holds
    no impulse response. Only the loaded state changes. Registered as "PluginStateConsistencyService" in the shared
    domain. Thread of the load, on a state no other thread sees yet. */
class KestrelonPluginStateConsistencyService : public PluginStateConsistencyService
{
public:
    /** Where the reference waves come from: the module favourites and the factory waves of the product context
        (either may be missing: a selection that names one then counts as a wave that differs). */
    struct WaveSources
    {
        const FlexerFavoriteWaveHandler* favourites = nullptr;
        const FactoryWaveProvider* factoryWaves = nullptr;
    };

    /** `hostIsLogic` answers whether the host is Logic; by default JUCE's host detection, asked once per process. */
    KestrelonPluginStateConsistencyService (const ServiceProvider& serviceProvider,
                                            WaveSources sources,
                                            std::function<bool()> hostIsLogic = {});

    void checkAndRepair (PluginStateLoader::Result& result) override;

    /** Recomputes "midiTriggeringActive": true when a section LFO of a visible, switched-on module runs on MIDI
        timing or is triggered by MIDI notes in a band that the module's crossover leaves open. */
    static void updateMidiTriggeringActive (PluginState& state);

    /** Same point count and, point by point, equal x and factor and y within 1e-6. */
    static bool areEqualWaves (const WaveStateModel& a, const WaveStateModel& b) noexcept;

    /** The library path a hidden Reverb band gets. */
    static const juce::String& getIdleImpulseResponseFile();

private:
    void repairSectionWaves (PluginState& state, std::int32_t quickPresetTarget, bool quickPresetLoad) const;
    static void repairSelectedSection (PluginState& state);
    static void completeModuleOrder (PluginState& state);
    void hideSidechainDisplays (PluginState& state) const;
    static void renderWaveTables (PluginState& state);
    static void idleHiddenReverb (PluginState& state);

    WaveSources m_sources;
    std::function<bool()> m_hostIsLogic;
};
