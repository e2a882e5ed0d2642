#pragma once

#include "model/AllFlexerStates.h"
#include "model/AudioTriggerState.h"
#include "model/InputMonitoringStateModel.h"
#include "model/MidiState.h"
#include "model/PluginStateBase.h"
#include "model/PluginStateDefs.h"
#include "model/SectionIdState.h"
#include "model/UserWaveProvider.h"
#include "model/UserWaveStateModel.h"
#include "state/ValueTexts.h"
#include "wave/WaveSettingsState.h"

#include <utility>
#include <vector>

/** The whole state of one plug-in instance: the sixteen module states, the module order, the user waves and every
    global setting. The product factory builds one per side; documents are decoded into fresh ones whose values then
    replace the live ones. Members marked transient in the descriptor belong to the running instance and never reach
    a document. Thread of its tree's domain (construction on the thread that creates the instance). */
class PluginState : public PluginStateBase, public UserWaveProvider
{
public:
    static constexpr int numModuleSlots = 16;
    static constexpr int numUserWaves = 9;

    /** Builds the tree with its starting values; reads "SnapToGridByDefault" and "SnapPitchToGridByDefault" through
        the shared domain's "Preferences" (absent preferences read as empty). */
    explicit PluginState (const ServiceProvider& serviceProvider);
    ~PluginState() override;

    /** The module states in FlexerId order (not owning); declared before them, filled as they are built. */
    FlexerStateBase::OwnerList m_flexerStates;

    TimeFlexerState time{ &m_flexerStates };
    CrushFlexerState crush{ &m_flexerStates };
    FilterFlexerState filter{ &m_flexerStates };
    PanFlexerState pan{ &m_flexerStates };
    ReverbFlexerState reverb{ &m_flexerStates };
    VolumeFlexerState volume{ &m_flexerStates };
    DelayFlexerState delay{ &m_flexerStates };
    WidthFlexerState width{ &m_flexerStates };
    NoiseFlexerState noise{ &m_flexerStates };
    DriveFlexerState drive{ &m_flexerStates };
    DynamicsFlexerState dynamics{ &m_flexerStates };
    LiquidFlexerState liquid{ &m_flexerStates };
    OscilloscopeFlexerState oscilloscope{ &m_flexerStates };
    ShiftFlexerState shift{ &m_flexerStates };
    LimiterFlexerState limiter{ &m_flexerStates };
    PitchFlexerState pitch{ &m_flexerStates, makePitchModeConverter() };

    /** The user's order of modules: slot 0 runs first. */
    ArrayModel<EnumState<FlexerId>, numModuleSlots> moduleSlots;
    ArrayModel<UserWaveStateModel, numUserWaves> userWaves;
    WaveSettingsState waveSettings;
    BoolState showFilteredSidechain{ false };
    MidiState midi;
    BoolState midiTriggeringActive{ false };
    BoolState fireWavesViaMidi{ false };
    BoolState triggerSmoothing{ true };
    BoolState triggerIndicator{ false };
    AudioTriggerState audioTriggering;
    FloatState mainVolume{ 1.0f };
    /** Reads as a whole percentage ("100%"). */
    FloatState masterMix{ 1.0f, StringConverterFactory::createForFloat (&percentToText) };
    SimpleStateModel<SectionId> selectedSection{ SectionId{} };
    InputMonitoringStateModel inputMonitoring;
    BoolState useConstantBaseLatency{ true };
    BoolState bypassed{ false };
    /** Read by the wave oscillators; not described, so never saved or copied between the sides. */
    EnumState<WaveOscQuality> m_waveOscQuality{ WaveOscQuality::cubic };
    EnumState<Defs::AutoSuspendLevel> autoSuspendLevel{ Defs::AutoSuspendLevel::processing };

    /** The module state of a module 0..15; null for any other id. */
    FlexerStateBase* getFlexerState (FlexerId id) const noexcept;
    FloatState& getMainVolume() override { return mainVolume; }
    UserWaveStateModel* getUserWave (int index) override;

    /** The versioned root descriptor: "metaData", then every member in document order; head version "74". */
    static const TypeDescriptor& getStaticDescriptor();
    const TypeDescriptor& getTypeDescriptor() const override { return getStaticDescriptor(); }
    ComplexStateModel* createEmpty() const override { return nullptr; }

private:
    /** The Pitch mode names as the text catalogue holds them when the state is built (the catalogue is loaded on
        first use). */
    static std::shared_ptr<const IntBasedStateStringConverter> makePitchModeConverter();
    void applyPreferences();
    void applyStartingValues();
};

/** The accepted document versions, "14" to "74" in ascending order, each paired with an empty text. Any thread. */
std::vector<std::pair<juce::String, juce::String>> getKnownDocumentVersions();
