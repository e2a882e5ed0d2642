#include "engine/QuickPresetLoader.h"

#include "document/PluginStateTransmitter.h"
#include "document/PresetBankFile.h"
#include "engine/ImpulseResponseSource.h"
#include "engine/KestrelonContext.h"
#include "model/FlexerCatalogue.h"
#include "model/ReverbFlexerState.h"
#include "model/VolumeFlexerState.h"
#include "resources/Resources.h"
#include "support/engine/ProductTestInstance.h"
#include "ui/texts/Texts.h"

#include <gtest/gtest.h>

namespace
{
const std::vector<std::vector<QuickPresetDescriptor>>& rowsOf (const ProductTestInstance& instance)
{
    return instance.processor->getServiceProvider()
        .getService<KestrelonContext> (ServiceDomain::shared)
        ->getQuickPresets();
}

PluginStateTransmitter& transmitterOf (const ProductTestInstance& instance)
{
    return *instance.processor->getServiceProvider().getService<PluginStateTransmitter> (ServiceDomain::shared);
}

void runBlock (ProductTestInstance& instance)
{
    juce::AudioBuffer<float> buffer (2, 256);
    buffer.clear();
    juce::MidiBuffer midi;
    instance.processor->processBlock (buffer, midi);
}
} // namespace

TEST (QuickPresets, EveryModuleRowStartsWithInitAndOnlyTimeReverbAndVolumeHaveMore)
{
    ProductTestInstance instance;
    const auto& rows = rowsOf (instance);
    ASSERT_EQ (rows.size(), (size_t) numFlexerIds);

    struct Expected
    {
        const char* name;
        const BinaryObject* bank;
        const Text* description;
    };
    for (int id = 0; id < numFlexerIds; ++id)
    {
        SCOPED_TRACE (id);
        std::vector<Expected> expected{ { "Init", &Resources::DefaultFlexers_fxb, nullptr } };
        if (id == TimeFlexerId)
            expected.push_back ({ "Rhythm", &Resources::quick_preset_time_fxb, &texts().kestrelonQuickPresetTime });
        if (id == ReverbFlexerId)
            expected.push_back (
                { "Send", &Resources::quick_preset_reverb_send_fxb, &texts().kestrelonQuickPresetReverbSend });
        if (id == VolumeFlexerId)
        {
            expected.push_back ({ "Sidechain",
                                  &Resources::quick_preset_volume_sidechain_fxb,
                                  &texts().kestrelonQuickPresetVolumeSidechain });
            expected.push_back (
                { "Trim", &Resources::quick_preset_volume_trim_fxb, &texts().kestrelonQuickPresetVolumeTrim });
        }

        const auto& row = rows[(size_t) id];
        ASSERT_EQ (row.size(), expected.size());
        for (size_t i = 0; i < row.size(); ++i)
        {
            EXPECT_EQ (row[i].transmitter, &transmitterOf (instance));
            EXPECT_EQ (row[i].flexerId, id);
            EXPECT_EQ (row[i].index, (int) i);
            EXPECT_EQ (row[i].name, expected[i].name);
            EXPECT_EQ (row[i].bank, expected[i].bank);
            if (expected[i].description == nullptr)
                EXPECT_TRUE (row[i].description.isEmpty());
            else
            {
                EXPECT_EQ (row[i].description, expected[i].description->value);
                EXPECT_TRUE (row[i].description.isNotEmpty());
            }
        }
    }
}

TEST (QuickPresets, EveryBankLoadsThroughTheDocumentRoadWithTheModulesItServesVisible)
{
    ProductTestInstance instance;
    const std::pair<const BinaryObject*, std::vector<FlexerId>> banks[]{
        { &Resources::quick_preset_time_fxb, { TimeFlexerId } },
        { &Resources::quick_preset_reverb_send_fxb, { ReverbFlexerId } },
        { &Resources::quick_preset_volume_sidechain_fxb, { VolumeFlexerId } },
        { &Resources::quick_preset_volume_trim_fxb, { VolumeFlexerId } },
    };

    auto check = [&] (const BinaryObject& bank, const std::vector<FlexerId>& served)
    {
        SCOPED_TRACE (bank.name);
        ASSERT_GT (bank.size, PresetBankFile::headerSize);
        EXPECT_EQ (juce::String (bank.data, 4), "CcnK");
        PluginStateTransmitter::Source source;
        source.data = bank.data + PresetBankFile::headerSize;
        source.size = bank.size - PresetBankFile::headerSize;
        source.requester = LoadingRequester::PresetManager;
        const auto result = transmitterOf (instance).loadDocument (source);
        ASSERT_TRUE (result.success) << result.errors.joinIntoString ("; ");
        EXPECT_TRUE (result.errors.isEmpty()) << result.errors.joinIntoString ("; ");
        EXPECT_TRUE (result.warnings.isEmpty()) << result.warnings.joinIntoString ("; ");
        auto* state = dynamic_cast<PluginState*> (result.state.get());
        ASSERT_NE (state, nullptr);
        for (auto id : served)
        {
            EXPECT_TRUE (state->getFlexerState (id)->visible.getValue()) << id;
            EXPECT_TRUE (state->getFlexerState (id)->on.getValue()) << id;
        }
    };

    std::vector<FlexerId> everyModule;
    for (int id = 0; id < numFlexerIds; ++id)
        everyModule.push_back (static_cast<FlexerId> (id));
    check (Resources::DefaultFlexers_fxb, everyModule);
    for (const auto& [bank, served] : banks)
        check (*bank, served);
}

TEST (QuickPresets, EachQuickPresetOfAModuleAppliesInTheRunningPlugin)
{
    for (int id = 0; id < numFlexerIds; ++id)
    {
        ProductTestInstance instance;
        const auto& row = rowsOf (instance)[(size_t) id];
        const auto module = static_cast<FlexerId> (id);
        const auto other = module == FilterFlexerId ? PanFlexerId : FilterFlexerId;
        for (auto* state : { &instance.message(), &instance.audio() })
        {
            ProductTestInstance::showOnly (*state, other);
            state->getFlexerState (other)->getBandState (Defs::Band::mid)->mix.set (0.3f);
        }

        for (const auto& preset : row)
        {
            SCOPED_TRACE (getFlexerConfig (module).name + " " + preset.name);
            // The module picker's way first (adds the module, no name), then the main menu's (with a name).
            for (const bool fromMenu : { false, true })
            {
                ASSERT_TRUE (QuickPresetLoader::loadQuickPresetDocument (preset, ! fromMenu, fromMenu));
                runBlock (instance);
                for (auto* state : { &instance.message(), &instance.audio() })
                {
                    auto& applied = *state->getFlexerState (module);
                    EXPECT_TRUE (applied.visible.getValue());
                    EXPECT_TRUE (applied.on.getValue());
                    EXPECT_EQ (applied.loadedPerFlexerPresetHash.getValue(), juce::String (preset.index));
                    EXPECT_EQ (applied.perFlexerPresetName.getValue(),
                               fromMenu ? getFlexerConfig (module).shortName + " " + preset.name : juce::String());
                    EXPECT_FLOAT_EQ (state->getFlexerState (other)->getBandState (Defs::Band::mid)->mix.getValue(),
                                     0.3f)
                        << "the other modules keep their settings";
                    EXPECT_TRUE (state->getFlexerState (other)->visible.getValue());
                }
            }
        }
    }
}

TEST (QuickPresets, TheSendAndTrimPresetsSetUpTheirModules)
{
    ProductTestInstance instance;
    const auto& reverbRow = rowsOf (instance)[ReverbFlexerId];
    ASSERT_TRUE (QuickPresetLoader::loadQuickPresetDocument (reverbRow[1], true, false));
    const auto& volumeRow = rowsOf (instance)[VolumeFlexerId];
    ASSERT_TRUE (QuickPresetLoader::loadQuickPresetDocument (volumeRow[2], true, false));
    runBlock (instance);

    auto& reverb = instance.audio().reverb;
    auto& volume = instance.audio().volume;
    for (int band = 0; band < 3; ++band)
    {
        const auto b = static_cast<Defs::Band> (band);
        EXPECT_FLOAT_EQ (reverb.getBand (b)->mix.getValue(), 1.0f) << "fully wet";
        EXPECT_EQ (reverb.getBand (b)->impulseResponseFile.getValue(), ImpulseResponseSourceFunction::standardHallName);
        EXPECT_FLOAT_EQ (volume.getBand (b)->gain.getValue(), 0.5f) << "0 dB";
        const auto points = volume.getBand (b)->volume.lfo.wave.getPointValues();
        ASSERT_FALSE (points.empty());
        for (const auto& point : points)
            EXPECT_FLOAT_EQ (point.y, points.front().y) << "a flat level";
    }
    EXPECT_TRUE (instance.message().selectedSection.getValue().flexerId == VolumeFlexerId)
        << "the picker selects the added module";
}

TEST (QuickPresets, ABankWithNothingAfterItsHeaderIsRefusedAndChangesNothing)
{
    ProductTestInstance instance;
    for (auto* state : { &instance.message(), &instance.audio() })
        ProductTestInstance::showOnly (*state, FilterFlexerId);

    std::vector<char> headerOnly ((size_t) PresetBankFile::headerSize, 0);
    const BinaryObject tooShort ("short.fxb", headerOnly.data(), (int) headerOnly.size());
    const BinaryObject empty ("empty.fxb", headerOnly.data(), 0);
    for (const auto* bank : { &tooShort, &empty })
    {
        auto preset = rowsOf (instance)[VolumeFlexerId][0];
        preset.bank = bank;
        EXPECT_FALSE (QuickPresetLoader::loadQuickPresetDocument (preset, true, true));
        runBlock (instance);
        for (auto* state : { &instance.message(), &instance.audio() })
        {
            EXPECT_FALSE (state->volume.visible.getValue());
            EXPECT_TRUE (state->filter.visible.getValue());
            EXPECT_TRUE (state->volume.perFlexerPresetName.getValue().isEmpty());
        }
    }
}
