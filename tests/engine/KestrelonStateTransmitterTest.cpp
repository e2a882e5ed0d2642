#include "engine/KestrelonStateTransmitter.h"
#include "support/document/RootDocumentRoad.h"

#include <gtest/gtest.h>

namespace
{
using ProductRoad = BasicRootDocumentRoad<KestrelonStateTransmitter>;
using QuickPresetService = KestrelonStateTransmitter::QuickPresetService;

std::vector<FlexerId> transmittedSlotsOf (const PluginState& state)
{
    std::vector<FlexerId> slots;
    for (int i = 0; i < state.moduleSlots.getNumSlots(); ++i)
        slots.push_back (state.moduleSlots.get (i).getValue());
    return slots;
}

void setSlots (PluginState& state, const std::vector<int>& ids)
{
    for (size_t i = 0; i < ids.size(); ++i)
        state.moduleSlots.get ((int) i).set (static_cast<FlexerId> (ids[i]));
}

std::unique_ptr<QuickPresetService>
quickPreset (FlexerId id, const juce::String& hash, const juce::String& name, bool selectSection, bool removeFromChain)
{
    auto service = std::make_unique<QuickPresetService>();
    service->flexerId = id;
    service->presetHash = hash;
    service->presetName = name;
    service->selectSection = selectSection;
    service->removeFromChain = removeFromChain;
    return service;
}

/** A live chain of Volume then Filter (both visible and on), slots [5, 2, 0, 1, ...]. */
void makeChain (PluginState& state)
{
    for (auto* module :
         { static_cast<FlexerStateBase*> (&state.volume), static_cast<FlexerStateBase*> (&state.filter) })
    {
        module->visible.set (true);
        module->on.set (true);
    }
    setSlots (state, { 5, 2, 0, 1, 3, 4, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15 });
}
} // namespace

TEST (KestrelonStateTransmitter, PresetLoadsKeepTheLiveMidiAndLatencyChoiceHostLoadsTakeTheDocuments)
{
    ProductRoad source;
    source.messageTree.midi.inDevice.set (4);
    source.messageTree.midi.inChannel.set (9);
    source.messageTree.useConstantBaseLatency.set (false);
    source.messageTree.masterMix.set (0.5f);
    const auto document = source.write (PluginStateTransmitter::Format::Zip);

    for (auto requester : { LoadingRequester::PresetManager, LoadingRequester::Daw })
    {
        SCOPED_TRACE ((int) requester);
        ProductRoad road;
        road.messageTree.midi.inDevice.set (1);
        road.messageTree.midi.inChannel.set (2);
        ASSERT_TRUE (road.transmitter->loadAndTransmit (ProductRoad::sourceOf (document, requester)));
        road.audioQueue.processTasks();

        const bool keepsLive = requester == LoadingRequester::PresetManager;
        for (auto* side : { &road.messageTree, &road.audioTree })
        {
            EXPECT_FLOAT_EQ (side->masterMix.getValue(), 0.5f);
            EXPECT_EQ (side->useConstantBaseLatency.getValue(), keepsLive);
        }
        EXPECT_EQ (road.messageTree.midi.inDevice.getValue(), keepsLive ? 1 : 4);
        EXPECT_EQ (road.messageTree.midi.inChannel.getValue(), keepsLive ? 2 : 9);
    }
}

TEST (KestrelonStateTransmitter, QuickPresetReplacesOneModuleAndPlacesItAfterTheProcessedOnes)
{
    ProductRoad presets;
    presets.messageTree.reverb.visible.set (true);
    presets.messageTree.reverb.on.set (true);
    presets.messageTree.reverb.getBand (Defs::Band::mid)->gatedMode.set (true);
    presets.messageTree.masterMix.set (0.1f); // not the module's: must not reach the live state
    const auto bank = presets.write (PluginStateTransmitter::Format::Stream);

    ProductRoad road;
    makeChain (road.messageTree);
    StateUpdateContext context;
    road.audioTree.getDirectModifier()->assign (road.messageTree, context);

    ASSERT_TRUE (road.transmitter->loadAndTransmit (KestrelonStateTransmitter::makeQuickPresetSource (
        bank.getData(),
        (int) bank.getSize(),
        quickPreset (ReverbFlexerId, "1", "Reverb Send", true, false))));
    road.audioQueue.processTasks();

    for (auto* side : { &road.messageTree, &road.audioTree })
    {
        EXPECT_TRUE (side->reverb.visible.getValue());
        EXPECT_TRUE (side->reverb.getBand (Defs::Band::mid)->gatedMode.getValue());
        EXPECT_EQ (side->reverb.loadedPerFlexerPresetHash.getValue(), "1");
        EXPECT_EQ (side->reverb.perFlexerPresetName.getValue(), "Reverb Send");
        EXPECT_FLOAT_EQ (side->masterMix.getValue(), 1.0f);
        EXPECT_EQ (transmittedSlotsOf (*side),
                   (std::vector<FlexerId>{ VolumeFlexerId,
                                           FilterFlexerId,
                                           ReverbFlexerId,
                                           TimeFlexerId,
                                           CrushFlexerId,
                                           PanFlexerId,
                                           DelayFlexerId,
                                           WidthFlexerId,
                                           NoiseFlexerId,
                                           DriveFlexerId,
                                           DynamicsFlexerId,
                                           LiquidFlexerId,
                                           OscilloscopeFlexerId,
                                           ShiftFlexerId,
                                           LimiterFlexerId,
                                           PitchFlexerId }));
        // Reverb is represented by its second lane.
        EXPECT_TRUE (side->selectedSection.getValue() == (SectionId{ ReverbFlexerId, 1 }));
        EXPECT_TRUE (side->volume.visible.getValue());
    }
    EXPECT_TRUE (road.messageTree.metaData.pluginStateDirty.getValue());

    // A module that is processed already keeps its place; no name asked for, none written.
    presets.messageTree.filter.visible.set (true);
    const auto filterBank = presets.write (PluginStateTransmitter::Format::Stream);
    ASSERT_TRUE (road.transmitter->loadAndTransmit (
        KestrelonStateTransmitter::makeQuickPresetSource (filterBank.getData(),
                                                          (int) filterBank.getSize(),
                                                          quickPreset (FilterFlexerId, "0", {}, false, false))));
    EXPECT_EQ (transmittedSlotsOf (road.messageTree)[1], FilterFlexerId);
    EXPECT_EQ (transmittedSlotsOf (road.messageTree)[2], ReverbFlexerId);
    EXPECT_EQ (road.messageTree.filter.loadedPerFlexerPresetHash.getValue(), "0");
    EXPECT_TRUE (road.messageTree.filter.perFlexerPresetName.getValue().isEmpty());
    EXPECT_TRUE (road.messageTree.selectedSection.getValue() == (SectionId{ ReverbFlexerId, 1 }));
}

TEST (KestrelonStateTransmitter, RemovingAModuleSwitchesItOffKeepsItsSlotAndFreesItsUserWaves)
{
    ProductRoad road;
    makeChain (road.messageTree);
    road.messageTree.selectedSection.set (SectionId{ VolumeFlexerId, 0 });
    road.messageTree.userWaves.get (3).targetedWaveStatus.set (
        TargetedWaveStatus{ VolumeFlexerId, 0, Defs::Band::high });
    road.messageTree.userWaves.get (4).targetedWaveStatus.set (
        TargetedWaveStatus{ FilterFlexerId, 1, Defs::Band::low });
    road.messageTree.userWaves.get (5).targetedWaveStatus.set (
        TargetedWaveStatus{ VolumeFlexerId, -2, Defs::Band::mid });

    ASSERT_TRUE (road.transmitter->loadAndTransmit (
        KestrelonStateTransmitter::makeQuickPresetSource (nullptr,
                                                          0,
                                                          quickPreset (VolumeFlexerId, {}, {}, false, true))));

    auto& live = road.messageTree;
    EXPECT_FALSE (live.volume.visible.getValue());
    EXPECT_FALSE (live.volume.on.getValue());
    EXPECT_TRUE (live.filter.visible.getValue());
    EXPECT_EQ (transmittedSlotsOf (live)[0], VolumeFlexerId);
    EXPECT_EQ (transmittedSlotsOf (live)[1], FilterFlexerId);
    EXPECT_TRUE (live.selectedSection.getValue() == (SectionId{ VolumeFlexerId, 0 }));
    EXPECT_TRUE (live.userWaves.get (3).targetedWaveStatus.getValue()
                 == (TargetedWaveStatus{ TimeFlexerId, -2, Defs::Band::mid }));
    EXPECT_TRUE (live.userWaves.get (4).targetedWaveStatus.getValue()
                 == (TargetedWaveStatus{ FilterFlexerId, 1, Defs::Band::low }));
    EXPECT_EQ (live.userWaves.get (5).targetedWaveStatus.getValue().flexerId, VolumeFlexerId);
}
