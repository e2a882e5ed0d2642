#include <gtest/gtest.h>

#include <cmath>

#include "core/Preferences.h"
#include "model/PluginState.h"
#include "state/StateModelTreeTargetProvider.h"
#include "state/UserModificationDispatcher.h"
#include "state/ValueTreeCodec.h"
#include "support/core/CoreMemoryPreferenceStore.h"
#include "tables/PreferenceKeys.h"
#include "ui/texts/Texts.h"

#include "ModuleStateTestSupport.h"

using ModuleStateTest::child;

namespace
{
/** A registry whose shared domain holds preferences kept in memory. */
struct RootServices
{
    ProductInfo info;
    std::shared_ptr<CoreMemoryPreferenceStore> store = std::make_shared<CoreMemoryPreferenceStore>();
    ServiceProvider provider;

    RootServices()
    {
        info.productName = "Kestrelon3";
        info.productIdentifier = "com.example.kestrelon-root-test";
        provider.addService (ServiceDomain::shared, std::make_unique<Preferences> (provider, info, store));
    }

    void setPreference (const PreferenceKey& key, const juce::String& value)
    {
        provider.getService<Preferences> (ServiceDomain::shared)->setValue (key, value);
    }
};

juce::ValueTree encode (PluginState& state)
{
    ValueTreeTranscoderSettings settings;
    return ValueTreeEncoder (settings).encode (&state, PluginState::getStaticDescriptor());
}

juce::StringArray decode (const juce::ValueTree& tree, PluginState& state)
{
    ValueTreeTranscoderSettings settings;
    ValueTreeDecoder (settings).decode (tree.createCopy(), PluginState::getStaticDescriptor(), &state);
    return settings.getMessages();
}

juce::StringArray childIds (const juce::ValueTree& tree)
{
    juce::StringArray ids;
    for (const auto& child : tree)
        ids.add (child.getProperty ("id").toString());
    return ids;
}
} // namespace

TEST (PluginState, FreshStateHoldsTheStartingValues)
{
    RootServices services;
    PluginState state (services.provider);

    ASSERT_EQ (state.moduleSlots.getNumSlots(), 16);
    for (int i = 0; i < 16; ++i)
    {
        EXPECT_EQ (state.moduleSlots.get (i).getValue(), TimeFlexerId);
        EXPECT_EQ (state.moduleSlots.get (i).getDefaultValue(), TimeFlexerId);
    }

    EXPECT_FLOAT_EQ (state.mainVolume.getValue(), 1.0f);
    EXPECT_FLOAT_EQ (state.masterMix.getValue(), 1.0f);
    EXPECT_EQ (state.masterMix.getValueText(), "100%");
    EXPECT_EQ (state.masterMix.getTextForNormalised (0.505f), "50%");
    EXPECT_TRUE (state.triggerSmoothing.getValue());
    EXPECT_TRUE (state.useConstantBaseLatency.getValue());
    EXPECT_FALSE (state.bypassed.getValue());
    EXPECT_FALSE (state.fireWavesViaMidi.getValue());
    EXPECT_TRUE (state.selectedSection.getValue() == (SectionId{ TimeFlexerId, 0 }));
    EXPECT_EQ (state.m_waveOscQuality.getValue(), WaveOscQuality::cubic);
    EXPECT_EQ (state.autoSuspendLevel.getValue(), Defs::AutoSuspendLevel::processing);
    EXPECT_EQ (state.midi.inDevice.getValue(), 0);
    EXPECT_EQ (state.midi.inChannel.getValue(), 0);

    // The audio trigger's values replace both value and default of the settings' own constructor.
    EXPECT_FLOAT_EQ (state.audioTriggering.hpCutoff.getValue(), 0.2f);
    EXPECT_FLOAT_EQ (state.audioTriggering.hpCutoff.getDefaultValue(), 0.2f);
    // Exactly the float nearest to sqrt (2) / 16, not merely close to it.
    const auto nearestThreshold = static_cast<float> (std::sqrt (2.0) / 16.0);
    EXPECT_EQ (state.audioTriggering.threshold.getValue(), nearestThreshold);
    EXPECT_EQ (state.audioTriggering.threshold.getDefaultValue(), nearestThreshold);
    EXPECT_EQ (AudioTriggerState().threshold.getValue(), nearestThreshold);
    EXPECT_EQ (state.audioTriggering.algorithm.getValue(), AudioTriggerProcessorAlgorithm::drums);
    EXPECT_EQ (state.audioTriggering.algorithm.getDefaultValue(), AudioTriggerProcessorAlgorithm::drums);
    EXPECT_FLOAT_EQ (state.audioTriggering.delay.getValue(), 0.5f);

    EXPECT_EQ (state.oscilloscope.viewMode.getValue(), OscilloscopeFlexerViewMode (2));
    EXPECT_EQ (state.oscilloscope.gain.getValueText(), "0.00dB");

    for (int i = 0; i < 9; ++i)
    {
        auto* wave = state.getUserWave (i);
        ASSERT_NE (wave, nullptr);
        EXPECT_TRUE (wave->targetedWaveStatus.getValue() == (TargetedWaveStatus{ TimeFlexerId, -1, Defs::Band::mid }));
        EXPECT_FALSE (wave->triggerIndicator.getValue());
    }
}

TEST (PluginState, NoiseVolumeFollowersStartExpandedWithACollapsedDefault)
{
    RootServices services;
    PluginState state (services.provider);
    for (auto band : { Defs::Band::low, Defs::Band::mid, Defs::Band::high })
    {
        auto& expanded = state.noise.getBand (band)->volume.envelopeFollower.expanded;
        EXPECT_TRUE (expanded.getValue());
        EXPECT_FALSE (expanded.getDefaultValue());
    }
    // The other modules keep their followers collapsed.
    EXPECT_FALSE (state.noise.getBand (Defs::Band::mid)->pitch.envelopeFollower.expanded.getValue());
}

TEST (PluginState, SnapPreferencesAreReadExactlyAndWithCase)
{
    struct Case
    {
        const char* snapToGrid;
        const char* snapPitch;
        bool isSnapped;
        bool waveIsSnapped;
    };
    const Case cases[] = {
        { nullptr, nullptr, false, true }, { "Yes", "No", true, false },  { "yes", "no", false, true },
        { "Y", "", false, true },          { "Yes ", "NO", false, true },
    };

    for (const auto& c : cases)
    {
        RootServices services;
        if (c.snapToGrid != nullptr)
            services.setPreference (PreferenceKeys::snapToGridByDefault(), c.snapToGrid);
        if (c.snapPitch != nullptr)
            services.setPreference (PreferenceKeys::snapPitchToGridByDefault(), c.snapPitch);

        PluginState state (services.provider);
        SCOPED_TRACE (juce::String (c.snapToGrid) + " / " + juce::String (c.snapPitch));
        EXPECT_EQ (state.waveSettings.isSnapped.getValue(), c.isSnapped);
        EXPECT_EQ (state.pitch.waveIsSnapped.getValue(), c.waveIsSnapped);
        EXPECT_FALSE (state.waveSettings.isSnapped.getDefaultValue());
        EXPECT_FALSE (state.pitch.waveIsSnapped.getDefaultValue());
    }
}

TEST (PluginState, ModuleStatesAreListedByIdAndLookupsStayInRange)
{
    RootServices services;
    PluginState state (services.provider);

    ASSERT_EQ (state.m_flexerStates.size(), 16u);
    for (int k = 0; k < 16; ++k)
    {
        auto* module = state.getFlexerState (static_cast<FlexerId> (k));
        ASSERT_EQ (module, state.m_flexerStates[(size_t) k]);
        EXPECT_EQ (module->getFlexerId(), static_cast<FlexerId> (k));
        EXPECT_EQ (module->getListIndex(), k);
    }
    EXPECT_EQ (state.getFlexerState (TimeFlexerId), &state.time);
    EXPECT_EQ (state.getFlexerState (PitchFlexerId), &state.pitch);
    EXPECT_EQ (state.getFlexerState (NoFlexerId), nullptr);
    EXPECT_EQ (state.getFlexerState (static_cast<FlexerId> (-1)), nullptr);

    UserWaveProvider& provider = state;
    EXPECT_EQ (provider.getUserWave (3), &state.userWaves.get (3));
    EXPECT_EQ (state.getUserWave (9), nullptr);
    EXPECT_EQ (state.getUserWave (-1), nullptr);
    EXPECT_EQ (&state.getMainVolume(), &state.mainVolume);
}

TEST (PluginState, TwoStatesShareNothingAndTheRootCannotBeCloned)
{
    RootServices services;
    PluginState audio (services.provider);
    PluginState message (services.provider);

    EXPECT_NE (audio.m_flexerStates[0], message.m_flexerStates[0]);
    EXPECT_NE (&audio.getMainVolume(), &message.getMainVolume());
    EXPECT_NE (audio.getUserWave (0), message.getUserWave (0));
    EXPECT_EQ (audio.clone(), nullptr);
    EXPECT_EQ (PluginState::getStaticDescriptor().create(), nullptr);
    EXPECT_EQ (&audio.getMemberTable(), &audio.getMemberTable());

    // The second side is filled by assignment.
    audio.masterMix.set (0.25f);
    audio.moduleSlots.get (2).set (PitchFlexerId);
    StateUpdateContext context;
    message.getDirectModifier()->assign (audio, context);
    EXPECT_FLOAT_EQ (message.masterMix.getValue(), 0.25f);
    EXPECT_EQ (message.moduleSlots.get (2).getValue(), PitchFlexerId);
}

TEST (PluginState, DocumentHoldsTheSavedMembersInOrderAndNoTransientOnes)
{
    RootServices services;
    PluginState state (services.provider);
    const auto tree = encode (state);

    EXPECT_EQ (tree.getType().toString(), "PluginState");
    const juce::StringArray expected{ "metaData",
                                      "time",
                                      "crush",
                                      "filter",
                                      "pan",
                                      "reverb",
                                      "volume",
                                      "delay",
                                      "width",
                                      "noise",
                                      "drive",
                                      "dynamics",
                                      "liquid",
                                      "oscilloscope",
                                      "shift",
                                      "limiter",
                                      "pitch",
                                      "moduleSlots",
                                      "userWaves",
                                      "midi",
                                      "fireWavesViaMidi",
                                      "triggerSmoothing",
                                      "audioTriggering",
                                      "masterMix",
                                      "selectedSection",
                                      "useConstantBaseLatency",
                                      "bypassed" };
    EXPECT_EQ (childIds (tree), expected);

    const auto slots = child (tree, "moduleSlots");
    EXPECT_EQ (slots.getType().toString(), "enumeration");
    ASSERT_EQ (slots.getNumChildren(), 16);
    EXPECT_EQ (slots.getChild (15).getType().toString(), "int");

    const auto waves = child (tree, "userWaves");
    ASSERT_EQ (waves.getNumChildren(), 9);
    const auto wave = waves.getChild (0);
    EXPECT_EQ (wave.getType().toString(), "WaveUserStateModel");
    EXPECT_EQ (childIds (wave), (juce::StringArray{ "waveStateModel", "targetedWaveStatus" }));
    const auto target = child (wave, "targetedWaveStatus");
    EXPECT_EQ (target.getType().toString(), "TargetedWaveStatus");
    EXPECT_EQ (childIds (target), (juce::StringArray{ "flexerId", "localSectionIndex", "band" }));
    EXPECT_EQ ((int) child (target, "localSectionIndex").getProperty ("value"), -1);
    EXPECT_EQ ((int) child (target, "band").getProperty ("value"), 1);

    const auto midi = child (tree, "midi");
    EXPECT_EQ (midi.getType().toString(), "MidiState");
    EXPECT_EQ (childIds (midi), (juce::StringArray{ "inDevice", "inChannel" }));
    EXPECT_EQ (child (midi, "inDevice").getType().toString(), "int");

    const auto trigger = child (tree, "audioTriggering");
    EXPECT_EQ (childIds (trigger),
               (juce::StringArray{ "active",
                                   "useSidechain",
                                   "hpCutoff",
                                   "lpCutoff",
                                   "threshold",
                                   "detail",
                                   "delay",
                                   "algorithm",
                                   "midiOutNote" }));

    const auto section = child (tree, "selectedSection");
    EXPECT_EQ (section.getType().toString(), "SectionId");
    EXPECT_EQ (childIds (section), (juce::StringArray{ "flexerId", "localSectionIndex" }));
    EXPECT_EQ (child (tree, "oscilloscope").getChildWithProperty ("id", "viewMode").getType().toString(), "int");
}

TEST (PluginState, EncodeDecodeEncodeIsIdentical)
{
    RootServices services;
    PluginState source (services.provider);
    source.masterMix.set (0.3f);
    source.bypassed.set (true);
    source.fireWavesViaMidi.set (true);
    source.moduleSlots.get (0).set (PitchFlexerId);
    source.moduleSlots.get (15).set (CrushFlexerId);
    source.midi.inDevice.set (256);
    source.midi.inChannel.set (16);
    source.selectedSection.set (SectionId{ DelayFlexerId, 2 });
    source.getUserWave (4)->targetedWaveStatus.set (TargetedWaveStatus{ PitchFlexerId, 1, Defs::Band::low });
    source.getUserWave (5)->targetedWaveStatus.set (TargetedWaveStatus{ TimeFlexerId, -2, Defs::Band::mid });
    source.audioTriggering.algorithm.set (AudioTriggerProcessorAlgorithm::complex);
    source.oscilloscope.viewMode.set (OscilloscopeFlexerViewMode (3));
    // Transient values never travel.
    source.mainVolume.set (0.1f);
    source.autoSuspendLevel.set (Defs::AutoSuspendLevel::suspended);
    source.audioTriggering.setupIsVisible.set (true);

    const auto first = encode (source);
    PluginState loaded (services.provider);
    EXPECT_TRUE (decode (first, loaded).isEmpty());
    const auto second = encode (loaded);
    EXPECT_TRUE (first.isEquivalentTo (second));

    EXPECT_FLOAT_EQ (loaded.masterMix.getValue(), 0.3f);
    EXPECT_EQ (loaded.moduleSlots.get (0).getValue(), PitchFlexerId);
    EXPECT_EQ (loaded.midi.inDevice.getValue(), 256);
    EXPECT_TRUE (loaded.selectedSection.getValue() == (SectionId{ DelayFlexerId, 2 }));
    EXPECT_TRUE (loaded.getUserWave (4)->targetedWaveStatus.getValue()
                 == (TargetedWaveStatus{ PitchFlexerId, 1, Defs::Band::low }));
    EXPECT_EQ (loaded.getUserWave (5)->targetedWaveStatus.getValue().localSectionIndex, -2);
    EXPECT_FLOAT_EQ (loaded.mainVolume.getValue(), 1.0f);
    EXPECT_EQ (loaded.autoSuspendLevel.getValue(), Defs::AutoSuspendLevel::processing);
    EXPECT_FALSE (loaded.audioTriggering.setupIsVisible.getValue());
}

TEST (PluginState, ArraysAreCompletedToTheirFixedSize)
{
    RootServices services;
    PluginState source (services.provider);
    for (int i = 0; i < 16; ++i)
        source.moduleSlots.get (i).set (static_cast<FlexerId> (15 - i));
    source.getUserWave (1)->targetedWaveStatus.set (TargetedWaveStatus{ VolumeFlexerId, 0, Defs::Band::high });
    auto tree = encode (source);

    // Ten slots and three user waves: the rest are fresh.
    auto slots = child (tree, "moduleSlots");
    while (slots.getNumChildren() > 10)
        slots.removeChild (10, nullptr);
    auto waves = child (tree, "userWaves");
    while (waves.getNumChildren() > 3)
        waves.removeChild (3, nullptr);

    PluginState loaded (services.provider);
    loaded.moduleSlots.get (12).set (LimiterFlexerId);
    loaded.getUserWave (7)->targetedWaveStatus.set (TargetedWaveStatus{ PanFlexerId, 0, Defs::Band::low });
    decode (tree, loaded);
    ASSERT_EQ (loaded.moduleSlots.getNumSlots(), 16);
    EXPECT_EQ (loaded.moduleSlots.get (9).getValue(), static_cast<FlexerId> (6));
    EXPECT_EQ (loaded.moduleSlots.get (12).getValue(), TimeFlexerId);
    ASSERT_EQ (loaded.userWaves.getNumSlots(), 9);
    EXPECT_EQ (loaded.getUserWave (1)->targetedWaveStatus.getValue().flexerId, VolumeFlexerId);
    EXPECT_EQ (loaded.getUserWave (7)->targetedWaveStatus.getValue().localSectionIndex, -1);

    // Twenty slots and twelve user waves: the extra ones are dropped.
    auto longer = encode (source);
    auto longSlots = child (longer, "moduleSlots");
    auto longWaves = child (longer, "userWaves");
    for (int i = 0; i < 4; ++i)
        longSlots.appendChild (longSlots.getChild (0).createCopy(), nullptr);
    for (int i = 0; i < 3; ++i)
        longWaves.appendChild (longWaves.getChild (1).createCopy(), nullptr);
    PluginState second (services.provider);
    decode (longer, second);
    EXPECT_EQ (second.moduleSlots.getNumSlots(), 16);
    EXPECT_EQ (second.moduleSlots.get (15).getValue(), TimeFlexerId);
    EXPECT_EQ (second.userWaves.getNumSlots(), 9);
}

TEST (PluginState, OutOfRangeDocumentValuesAreReplacedAndReported)
{
    RootServices services;
    PluginState source (services.provider);
    auto tree = encode (source);

    child (tree, "moduleSlots").getChild (3).setProperty ("value", 16, nullptr);
    child (tree, "moduleSlots").getChild (4).setProperty ("value", -3, nullptr);
    child (child (tree, "midi"), "inChannel").setProperty ("value", 40, nullptr);
    child (child (tree, "selectedSection"), "localSectionIndex").setProperty ("value", 7, nullptr);
    auto target0 = child (child (tree, "userWaves").getChild (0), "targetedWaveStatus");
    child (target0, "flexerId").setProperty ("value", 99, nullptr);
    child (target0, "localSectionIndex").setProperty ("value", 0, nullptr);
    auto target1 = child (child (tree, "userWaves").getChild (1), "targetedWaveStatus");
    child (target1, "band").setProperty ("value", 3, nullptr);
    child (target1, "localSectionIndex").setProperty ("value", 0, nullptr);
    auto target2 = child (child (tree, "userWaves").getChild (2), "targetedWaveStatus");
    child (target2, "flexerId").setProperty ("value", (int) VolumeFlexerId, nullptr);
    child (target2, "localSectionIndex").setProperty ("value", 1, nullptr); // Volume has one lane
    child (child (tree, "audioTriggering"), "algorithm").setProperty ("value", 7, nullptr);

    PluginState loaded (services.provider);
    const auto messages = decode (tree, loaded);
    EXPECT_GE (messages.size(), 8);
    EXPECT_EQ (loaded.moduleSlots.get (3).getValue(), TimeFlexerId);
    EXPECT_EQ (loaded.moduleSlots.get (4).getValue(), TimeFlexerId);
    EXPECT_EQ (loaded.midi.inChannel.getValue(), 0);
    EXPECT_TRUE (loaded.selectedSection.getValue() == (SectionId{ TimeFlexerId, 0 }));
    for (int i = 0; i < 3; ++i)
        EXPECT_TRUE (loaded.getUserWave (i)->targetedWaveStatus.getValue() == TargetedWaveStatus{}) << i;
    EXPECT_EQ (loaded.audioTriggering.algorithm.getValue(), AudioTriggerProcessorAlgorithm::drums);
}

TEST (PluginState, VersionListRunsFromFourteenToSeventyFour)
{
    const auto versions = getKnownDocumentVersions();
    ASSERT_EQ (versions.size(), 61u);
    EXPECT_EQ (versions.front().first, "14");
    EXPECT_EQ (versions.back().first, "74");
    for (size_t i = 0; i < versions.size(); ++i)
    {
        EXPECT_EQ (versions[i].first, juce::String (14 + (int) i));
        EXPECT_TRUE (versions[i].second.isEmpty());
    }

    auto* versioned = dynamic_cast<const VersionedTypeDescriptor*> (&PluginState::getStaticDescriptor());
    ASSERT_NE (versioned, nullptr);
    EXPECT_EQ (versioned->getCurrentVersionName(), "74");
    EXPECT_EQ (versioned->getInner().getName(), "PluginState");
    EXPECT_NE (versioned->findVersion ("14"), nullptr);
    EXPECT_EQ (versioned->findVersion ("13"), nullptr);
}

TEST (PluginState, PitchModeNamesAreTheCataloguesTexts)
{
    RootServices services;
    PluginState state (services.provider);
    const auto& catalogue = texts();
    ASSERT_TRUE (catalogue.isLoaded());
    EXPECT_FALSE (catalogue.kestrelonPitchModeMenuEntryWsola.value.isEmpty());
    EXPECT_EQ (state.pitch.mode.getTextForIndex (0), catalogue.kestrelonPitchModeMenuEntryWsola.value);
    EXPECT_EQ (state.pitch.mode.getTextForIndex (1), catalogue.kestrelonPitchModeMenuEntryPsolaVocals.value);
    EXPECT_EQ (state.pitch.mode.getTextForIndex (3), catalogue.kestrelonPitchModeMenuEntryCyclic.value);
}

TEST (PluginState, SelectingASectionDoesNotMarkTheDocumentChangedButAMixChangeDoes)
{
    RootServices services;
    PluginState state (services.provider);
    StateModelTreeTargetProvider provider{ "ui" };
    auto dispatcher = std::make_shared<UserModificationDispatcher>();
    UserModificationDispatcherEnvironment environment{ provider, dispatcher };
    StateModelEnvironment::installOn (state, provider);
    dispatcher->setDirtyFlag (&state.metaData.pluginStateDirty);
    StateModelEnvironment::installOn (state, environment);

    state.selectedSection.set (SectionId{ PitchFlexerId, 1 });
    EXPECT_TRUE (state.selectedSection.getValue() == (SectionId{ PitchFlexerId, 1 }));
    state.mainVolume.set (0.5f); // transient: not part of the document either
    EXPECT_FALSE (state.metaData.pluginStateDirty.getValue());

    state.masterMix.set (0.5f);
    EXPECT_TRUE (state.metaData.pluginStateDirty.getValue());

    StateModelEnvironment::removeFrom (state, environment);
}
