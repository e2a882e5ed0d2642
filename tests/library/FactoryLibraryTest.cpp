#include "FactoryLibrary.h"
#include "FactorySoundHomes.h"
#include "LibraryTestSupport.h"
#include "library/LibraryDataFiles.h"
#include "library/PresetManager.h"
#include "support/MessageLoop.h"
#include "support/engine/ProductTestInstance.h"

#include "engine/NoiseDefinitionLoader.h"
#include "model/AllFlexerStates.h"
#include "model/EnvelopeFollowerKestrelonState.h"
#include "model/PluginState.h"
#include "modules/crush/CrushFlexerModulation.h"

#include <gtest/gtest.h>

namespace
{
PresetManager& managerOf (ProductTestInstance& instance)
{
    return *instance.processor->getServiceProvider().getService<PresetManager> (ServiceDomain::shared);
}

int presetCount (PresetManager& manager)
{
    const auto count = DatabaseSingleValueCollector<int>::count (manager.getDatabaseController().getPresets(),
                                                                 DatabaseBasicFilterFactory::noFilter());
    return count.hasValue() ? count.getValue() : -1;
}

/** The RMS of a second of a 220 Hz sine through the processor, after the loaded state reached the audio side. */
float rmsOfSine (ProductTestInstance& instance)
{
    constexpr int block = 512;
    double sum = 0.0;
    int counted = 0;
    for (int start = 0; start < 48000 * 2; start += block)
    {
        juce::AudioBuffer<float> buffer (2, block);
        for (int i = 0; i < block; ++i)
            for (int channel = 0; channel < 2; ++channel)
                buffer.setSample (channel,
                                  i,
                                  0.5f
                                      * std::sin (juce::MathConstants<float>::twoPi * 220.0f
                                                  * static_cast<float> (start + i) / 48000.0f));
        juce::MidiBuffer midi;
        instance.processor->processBlock (buffer, midi);
        if (start < 48000)
            continue;
        for (int channel = 0; channel < 2; ++channel)
            for (int i = 0; i < block; ++i)
                sum += buffer.getSample (channel, i) * buffer.getSample (channel, i);
        counted += 2 * block;
    }
    return static_cast<float> (std::sqrt (sum / counted));
}

std::vector<Preset> factoryPresets (PresetManager& manager)
{
    const auto rows = RowsCollector<Preset>::collect (manager.getDatabaseController().getPresets(),
                                                      DatabaseBasicFilterFactory::noFilter(),
                                                      0,
                                                      1000);
    return rows.hasValue() ? rows.getValue() : std::vector<Preset>{};
}
} // namespace

TEST (FactoryLibrary, ShippedArchiveIsWhatTheToolBuilds)
{
    juce::MemoryBlock rebuilt;
    ASSERT_EQ (FactoryLibrary::build (rebuilt), juce::String());
    juce::MemoryBlock shipped;
    ASSERT_TRUE (
        juce::File (KESTRELON_SOURCE_DIR).getChildFile ("resources/library/presets.zip").loadFileAsData (shipped));
    EXPECT_TRUE (rebuilt == shipped) << "rerun kestrelon_factory_library resources/library/presets.zip";
    EXPECT_GE (FactoryLibrary::getDesigns().size(), 60u);
}

TEST (FactoryLibrary, FirstStartListsEveryFactoryPresetAndEachLoadsAndSounds)
{
    ProductTestInstance instance;
    auto& manager = managerOf (instance);
    const auto presets = factoryPresets (manager);
    ASSERT_EQ (presets.size(), FactoryLibrary::getDesigns().size() + 1);

    for (const auto& preset : presets)
    {
        SCOPED_TRACE (preset.name.toStdString());
        EXPECT_EQ (preset.author, "Brellinox");
        EXPECT_EQ (preset.version, 74);
        EXPECT_TRUE (preset.custom.isNotEmpty() || preset.hash == PresetManager::getDefaultPresetHash());
        ASSERT_TRUE (manager.loadPreset (preset.hash, PackFilter{}));
        EXPECT_EQ (manager.getCurrentPresetHash().getValue(), preset.hash);
        EXPECT_EQ (instance.message().getMetaData().programName.getValue(), preset.name);
        EXPECT_GT (rmsOfSine (instance), 0.01f);
    }
}

namespace
{
/** The RMS of the processor's output over `seconds` of silence that follows two seconds of a 220 Hz sine, played
    with the host's transport from its start (one bar at 120 BPM, so every lane has played through once, from the
    same point whatever ran before): a reverb's tail. */
float rmsAfterTheSoundStops (ProductTestInstance& instance, double seconds)
{
    PlayingTransport transport;
    instance.processor->setPlayHead (&transport);
    const juce::ScopeGuard detach{ [&] { instance.processor->setPlayHead (nullptr); } };

    constexpr int block = 512;
    const int soundEnd = 2 * 48000;
    const int end = soundEnd + static_cast<int> (seconds * 48000.0);
    double sum = 0.0;
    int counted = 0;
    for (int start = 0; start < end; start += block)
    {
        juce::AudioBuffer<float> buffer (2, block);
        for (int i = 0; i < block; ++i)
            for (int channel = 0; channel < 2; ++channel)
                buffer.setSample (channel,
                                  i,
                                  start + i >= soundEnd ? 0.0f
                                                        : 0.5f
                                                              * std::sin (juce::MathConstants<float>::twoPi * 220.0f
                                                                          * static_cast<float> (start + i) / 48000.0f));
        juce::MidiBuffer midi;
        instance.processor->processBlock (buffer, midi);
        transport.samples += block;
        if (start < soundEnd + 2048) // past the chain's latency
            continue;
        for (int channel = 0; channel < 2; ++channel)
            for (int i = 0; i < block; ++i)
                sum += buffer.getSample (channel, i) * buffer.getSample (channel, i);
        counted += 2 * block;
    }
    return counted > 0 ? static_cast<float> (std::sqrt (sum / counted)) : 0.0f;
}
} // namespace

TEST (FactoryLibrary, ReverbPresetsRingOnAndNoisePresetsCarryTheirNoise)
{
    // A Reverb without a response and a Noise without a file are silent: a preset named for them carries a response
    // that rings on after the sound and a noise that reaches the audio side, once the library's files are installed.
    const UserHome home (FactorySoundHomes::withSounds());
    ProductTestInstance instance;
    auto& manager = managerOf (instance);
    int reverbs = 0, noises = 0;
    for (const auto& preset : factoryPresets (manager))
    {
        SCOPED_TRACE (preset.name.toStdString());
        ASSERT_TRUE (manager.loadPreset (preset.hash, PackFilter{}));
        const auto& state = instance.message();
        const bool reverb = state.reverb.visible.getValue() && state.reverb.on.getValue();
        const bool noise = state.noise.visible.getValue() && state.noise.on.getValue();
        if (! reverb && ! noise)
            continue;
        EXPECT_TRUE (waitForSoundsOnTheAudioSide (instance));
        if (noise)
            EXPECT_NE (state.noise.getBand (Defs::Band::mid)->file.getValue(),
                       juce::String (NoiseDefinitionLoader::offName));
        if (reverb)
            EXPECT_GT (rmsAfterTheSoundStops (instance, 0.5), 1.0e-3f) << "the reverb stops with the sound";
        reverbs += reverb ? 1 : 0;
        noises += noise ? 1 : 0;
    }
    EXPECT_GE (reverbs, 8);
    EXPECT_GE (noises, 4);
}

TEST (FactoryLibrary, MissingDataFileLeavesTheStateUntouched)
{
    ProductTestInstance instance;
    auto& manager = managerOf (instance);
    const auto presets = factoryPresets (manager);
    ASSERT_FALSE (presets.empty());
    const auto& preset = presets.back();
    // The library lives in the process's home, which later cases share: the file comes back however this case ends.
    const auto dataFile = presetDataFilePath (manager.getDataFolder(), preset.hash);
    juce::MemoryBlock bytes;
    ASSERT_TRUE (dataFile.loadFileAsData (bytes));
    const juce::ScopeGuard putBack{ [&] { dataFile.replaceWithData (bytes.getData(), bytes.getSize()); } };
    dataFile.deleteFile();
    const auto before = manager.getCurrentPresetHash().getValue();
    const auto name = instance.message().getMetaData().programName.getValue();

    EXPECT_FALSE (manager.loadPreset (preset.hash, PackFilter{}));
    EXPECT_FALSE (manager.loadPreset ("00000000000000000000000000000000", PackFilter{}));
    EXPECT_FALSE (manager.loadPreset ({}, PackFilter{}));
    EXPECT_EQ (manager.getCurrentPresetHash().getValue(), before);
    EXPECT_EQ (instance.message().getMetaData().programName.getValue(), name);
}

TEST (FactoryLibrary, SavingAPresetStoresItsDocumentRowAndQueuedSeriesOnce)
{
    ProductTestInstance instance;
    auto& manager = managerOf (instance);
    const auto before = presetCount (manager);
    constexpr juce::int64 time = 1765800000000;

    const auto [status, hash] = manager.addPreset ("It's Warm", time);
    ASSERT_EQ (status, PresetManager::AddStatus::stored);
    const auto file = manager.getDataFolder()
                          .getChildFile (hash.substring (0, 1))
                          .getChildFile (hash.substring (1, 2))
                          .getChildFile (hash + ".dat");
    juce::MemoryBlock document;
    ASSERT_TRUE (file.loadFileAsData (document));
    EXPECT_EQ (LibraryDataFiles::contentHash (document), hash);
    EXPECT_EQ (presetCount (manager), before + 1);

    const auto row = findPresetByHash (manager.getDatabaseController().getPresets(), hash);
    EXPECT_EQ (row.name, "It's Warm");
    const auto commands = RowsCollector<LibraryCommand>::collect (manager.getDatabaseController().getCommands(),
                                                                  DatabaseBasicFilterFactory::noFilter(),
                                                                  0,
                                                                  100);
    ASSERT_TRUE (commands.hasValue());
    juce::StringArray series;
    for (const auto& command : commands.getValue())
        series.add (command.command + ":" + command.column + "=" + command.value);
    juce::StringArray expected;
    for (const auto& text : { "new__begin:=",
                              "new__part:author=",
                              "new__part:custom=",
                              "new__part:liked=0",
                              "new__part:name=It's Warm",
                              "new__part:version=74",
                              "new__end:=" })
        expected.add (text);
    expected.set (2, expected[2] + row.custom);
    EXPECT_EQ (series, expected);

    // The same document bytes again: known, nothing stored or queued.
    EXPECT_EQ (manager.addPreset ("It's Warm", time), std::make_pair (PresetManager::AddStatus::known, hash));
    EXPECT_EQ (presetCount (manager), before + 1);
    EXPECT_EQ (RowsCollector<LibraryCommand>::collect (manager.getDatabaseController().getCommands(),
                                                       DatabaseBasicFilterFactory::noFilter(),
                                                       0,
                                                       100)
                   .getValue()
                   .size(),
               7u);

    // The saved preset loads back through the library.
    EXPECT_TRUE (manager.loadPreset (hash, PackFilter{}));
    EXPECT_EQ (instance.message().getMetaData().programName.getValue(), "It's Warm");
}

TEST (FactoryLibrary, APresetSavedFromAChangedPresetLoadsAsItselfUnchanged)
{
    ProductTestInstance instance;
    auto& manager = managerOf (instance);
    const auto presets = factoryPresets (manager);
    ASSERT_GE (presets.size(), 2u);
    auto& metaData = instance.message().getMetaData();

    // A factory preset loaded and then edited: the instance's tag now names that preset, changed.
    ASSERT_TRUE (manager.loadPreset (presets[1].hash, PackFilter{}));
    metaData.pluginStateDirty.set (true);
    ASSERT_TRUE (metaData.programTag.getValue().startsWithChar ('*'));

    const auto [status, hash] = manager.addPreset ("Mine", 1765800000000);
    ASSERT_EQ (status, PresetManager::AddStatus::stored);
    ASSERT_TRUE (manager.loadPreset (presets[0].hash, PackFilter{}));
    ASSERT_TRUE (manager.loadPreset (hash, PackFilter{}));
    EXPECT_EQ (manager.getCurrentPresetHash().getValue(), hash) << "not the preset it was saved from";
    EXPECT_FALSE (metaData.pluginStateDirty.getValue());
    EXPECT_EQ (metaData.programName.getValue(), "Mine");

    // Every shipped document names no preset of its own either.
    for (const auto& preset : presets)
    {
        ASSERT_TRUE (manager.loadPreset (preset.hash, PackFilter{})) << preset.name;
        EXPECT_EQ (manager.getCurrentPresetHash().getValue(), preset.hash) << preset.name;
        EXPECT_FALSE (metaData.pluginStateDirty.getValue()) << preset.name;
    }
}

namespace
{
/** A crusher alone in `state`: dithered, without a push, fully wet, its bits lane held at `lane` (0..1) and moved by
    its follower by `perEnvelope` x the envelope (0 for none). */
void setCrusher (PluginState& state, double lane, double perEnvelope)
{
    state.crush.visible.set (true);
    state.crush.on.set (true);
    auto& band = *state.crush.getBand (Defs::Band::mid);
    band.mix.set (1.0f);
    band.dither.set (true);
    band.bitsDcOffset.set (0.0f);
    band.bits.lfo.wave.setPointValues ({ { 0, (float) (2.0 * lane - 1.0), WavePoint::hard } });
    auto& follower = band.bits.envelopeFollower;
    follower.active.set (perEnvelope != 0.0);
    follower.mode.set (EnvelopeFollowerKestrelonMode::Add);
    follower.depth.set (EnvelopeFollowerKestrelonDepth::First);
    // The lane moves by (2 amount - 1) x 2 x the envelope, and by the shift (2 offset - 1).
    follower.amount.set ((float) (0.5 + perEnvelope / 4.0));
    follower.offset.set (0.5f);
}

/** The lowest bits lane whose quantiser has at least `steps` steps to the unit. */
double laneWithSteps (double steps)
{
    double low = 0.0, high = 1.0;
    for (int i = 0; i < 60; ++i)
    {
        const double middle = 0.5 * (low + high);
        (CrushFlexerModulation::stepsFor ((float) middle) < steps ? low : high) = middle;
    }
    return high;
}
} // namespace

TEST (FactoryLibraryDesigner, ACrushersPeakBoundHoldsAtEveryLaneItsFollowerSetsBetweenSilenceAndThePeak)
{
    // A master's -1 dBFS peak through a crusher whose follower takes its bits lane from 0.5 in silence down by 0.4 x
    // the envelope, to 0.144 at the peak: every lane in between plays as the envelope rises. Just past a lane where
    // the peak passes a step, the dither carries it a whole step up, (n + 1) / n of itself: those lanes lie between
    // any few envelopes one would sample. The bound for the following crusher covers the peak the same crusher gives
    // held at each lane of its range.
    ProductTestInstance instance;
    auto& state = instance.message();
    const double peak = juce::Decibels::decibelsToGain (-1.0);
    constexpr double silent = 0.5, perEnvelope = -0.4;
    setCrusher (state, silent, perEnvelope);
    const double bound = FactoryLibrary::crushedPeakOf (state, peak);

    std::vector<double> lanes;
    const double lowest = silent + perEnvelope * peak;
    for (int k = 0; k <= 400; ++k)
        lanes.push_back (lowest + (silent - lowest) * k / 400.0);
    // The lanes just past each step the peak passes, where the carried peak is highest.
    for (double n = 1.0; n < 64.0; n += 1.0)
        if (const double lane = laneWithSteps (n / peak) + 1.0e-6; lane > lowest && lane < silent)
            lanes.push_back (lane);
    double loudest = 0.0;
    for (const double lane : lanes)
    {
        setCrusher (state, lane, 0.0);
        const double held = FactoryLibrary::crushedPeakOf (state, peak);
        loudest = std::max (loudest, held);
        EXPECT_GE (bound, held) << "the bits lane held at " << lane;
    }
    // Carried over the peak somewhere in the range, and bounded within 0.05 dB of the highest lane's peak.
    EXPECT_GT (loudest, peak);
    EXPECT_LE (juce::Decibels::gainToDecibels (bound / loudest), 0.05);
}
