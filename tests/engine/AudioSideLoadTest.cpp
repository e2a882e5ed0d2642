#include "dsp/SegmentedImpulseResponse.h"
#include "dsp/WaveData.h"
#include "engine/KestrelonFilePathProvider.h"
#include "engine/NoiseDefinitionLoader.h"
#include "engine/NoiseFlexerNoiseDefinition.h"
#include "library/PresetManager.h"
#include "model/FlexerCatalogue.h"
#include "model/FlexerSectionState.h"
#include "model/PluginState.h"
#include "state/StateModelUpdateFactory.h"
#include "support/engine/ProductTestInstance.h"

#include "support/ScratchFolder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <functional>

// What a load (the start-up load, a host restore) hands to the audio side must reach it whole: the per-section wave
// set-up, the rendered tables and the run-time objects that the product context prepares from file members.
namespace
{
/** The product processor with host save and restore, and a wait that keeps blocks running. */
struct LoadInstance : ProductTestInstance
{
    void run() { ProductTestInstance::run (512); }

    juce::MemoryBlock save() const
    {
        juce::MemoryBlock saved;
        processor->getStateInformation (saved);
        return saved;
    }

    void restore (const juce::MemoryBlock& saved)
    {
        processor->setStateInformation (saved.getData(), static_cast<int> (saved.getSize()));
    }

    /** Plays blocks, the message loop turning, until the audio side plays the document the message side holds: a
        switch waits for the files it names to be prepared and for the output's dip, and the blocks at the dip's floor
        take it over. */
    bool runUntilSwitched()
    {
        const auto generationOf = [this] (ServiceDomain domain)
        {
            auto* context = processor->getServiceProvider().findService<StateModelUpdateFactoryContext> (domain);
            return context != nullptr ? context->getGeneration() : -1;
        };
        return waitFor (
            [&]
            {
                return generationOf (ServiceDomain::audio) == generationOf (ServiceDomain::message)
                       && ! processor->isTakingSwitch();
            });
    }

    /** Pumps the message loop until done() or a generous bound (the impulse-response loader runs on a worker). */
    bool waitFor (const std::function<bool()>& done)
    {
        for (int i = 0; i < 1000 && ! done(); ++i)
        {
            juce::MessageManager::getInstance()->runDispatchLoopUntil (5);
            run();
        }
        return done();
    }
};

FlexerSectionState& loadTestSectionOf (PluginState& state, FlexerId id, int band, bool last = false)
{
    const auto& rows = getFlexerConfig (id).sections;
    const auto& row = last ? rows.back() : rows.front();
    return *state.getFlexerState (id)
                ->getBandState (static_cast<Defs::Band> (band))
                ->getSection (row.sectionId.localSectionIndex);
}

void setLoadTestPoints (WaveStateModel& wave, std::vector<WavePoint> points)
{
    WaveStateModel copy;
    copy.setPointValues (std::move (points));
    StateUpdateContext context;
    wave.getCurrentModifier()->assign (copy, context);
}

/** The end modes and position lists that the audio side's registry gives each section, checked on every section
    of every module in all three bands. */
void expectLoadedWaveSetUp (PluginState& state, const std::string& when)
{
    for (int id = 0; id < numFlexerIds; ++id)
    {
        const auto flexer = static_cast<FlexerId> (id);
        const auto& rows = getFlexerConfig (flexer).sections;
        for (std::size_t r = 0; r < rows.size(); ++r)
            for (int band = 0; band < 3; ++band)
            {
                const auto& data = state.getFlexerState (flexer)
                                       ->getBandState (static_cast<Defs::Band> (band))
                                       ->getSection (rows[r].sectionId.localSectionIndex)
                                       ->lfo.waveData.getData();
                const bool first = r == 0;
                const bool last = r + 1 == rows.size();
                const bool jumps =
                    (first && (flexer == TimeFlexerId || flexer == VolumeFlexerId || flexer == ShiftFlexerId))
                    || (last && flexer == ReverbFlexerId);
                const bool bottoms = flexer == ReverbFlexerId && rows[r].wrapLane;
                SCOPED_TRACE (when + ": module " + std::to_string (id) + " row " + std::to_string (r) + " band "
                              + std::to_string (band));
                EXPECT_EQ (data.endMode, first && flexer == TimeFlexerId ? 0 : 2);
                EXPECT_EQ (data.jumpPositions != nullptr, jumps);
                EXPECT_EQ (data.bottomPoints != nullptr, bottoms);
            }
    }
}

/** Evaluates every segment of a rendered table at eight fractions and returns the largest magnitude. */
float largestLoadedTableValue (const WaveData& data)
{
    float largest = 0.0f;
    for (int i = 0; i < WavePoint::waveSize; ++i)
    {
        const auto& s = data.segments->table[(std::size_t) i];
        for (int k = 0; k < 8; ++k)
        {
            const float t = (float) k / 8.0f;
            largest = std::max (largest, std::abs (((s.a3 * t + s.a2) * t + s.a1) * t + s.a0));
        }
        largest = std::max (largest, std::abs (data.samples->table[(std::size_t) i]));
    }
    return largest;
}

} // namespace

TEST (AudioSideLoad, TheStartUpLoadAndAHostRestoreKeepEndModesAndPositionListsAndAHardStepStaysInRange)
{
    LoadInstance fresh;
    fresh.run();
    expectLoadedWaveSetUp (fresh.audio(), "after start-up");
    // What the audio side lets go of travels to the message side, which frees at once.
    EXPECT_TRUE (fresh.audio().getMetaData().disposer.isActive());
    EXPECT_FALSE (fresh.message().getMetaData().disposer.isActive());

    fresh.message().volume.visible.set (true);
    for (int band = 0; band < 3; ++band)
        setLoadTestPoints (loadTestSectionOf (fresh.message(), VolumeFlexerId, band).lfo.wave,
                           { { 0, 0.0f, WavePoint::soft },
                             { 4000, 1.0f, WavePoint::hard },
                             { 4001, -1.0f, WavePoint::hard },
                             { 7000, 0.0f, WavePoint::soft } });
    const auto saved = fresh.save();

    LoadInstance restored;
    restored.run();
    restored.restore (saved);
    ASSERT_TRUE (restored.runUntilSwitched());
    expectLoadedWaveSetUp (restored.audio(), "after a host restore");
    EXPECT_TRUE (restored.audio().getMetaData().disposer.isActive()) << "a load never changes the flag";

    for (int band = 0; band < 3; ++band)
    {
        SCOPED_TRACE (band);
        const auto& data = loadTestSectionOf (restored.audio(), VolumeFlexerId, band).lfo.waveData.getData();
        ASSERT_TRUE (data.inUse);
        ASSERT_TRUE (data.rendered);
        ASSERT_NE (data.jumpPositions, nullptr);
        EXPECT_EQ (*data.jumpPositions, std::vector<int>{ 4001 });
        // The step is a corner of the spline: no segment may interpolate across it (that overshoots to about
        // 1.148). The segment that leaves the corner keeps the slope of the samples before it, so it rises a
        // little above the corner's value (about 2e-5 with this wave's slope of about 1/4,000 per sample).
        EXPECT_LE (largestLoadedTableValue (data), 1.0f + 5.0e-5f);
    }
}

TEST (AudioSideLoad, ALoadedNoiseFileGivesTheAudioBandItsDefinition)
{
    LoadInstance source;
    source.message().noise.visible.set (true);
    source.message().noise.getBand (Defs::Band::mid)->file.set (NoiseDefinitionLoader::whiteName);
    const auto saved = source.save();

    LoadInstance loaded;
    loaded.run();
    const auto* before = loaded.audio().noise.getBand (Defs::Band::mid)->noiseDefinition.getValue().get();
    loaded.restore (saved);
    // The saved document is the default preset with an edit: it comes back marked changed, as its program tag says.
    const auto& metaData = loaded.message().getMetaData();
    EXPECT_TRUE (metaData.programTag.getValue().startsWith ("*|" + PresetManager::getDefaultPresetHash() + "|"));
    EXPECT_TRUE (metaData.pluginStateDirty.getValue());
    ASSERT_TRUE (loaded.runUntilSwitched());

    const auto& definition = loaded.audio().noise.getBand (Defs::Band::mid)->noiseDefinition.getValue();
    ASSERT_NE (definition, nullptr);
    EXPECT_NE (definition.get(), before);
    EXPECT_EQ (definition->getGeneratedKind(), NoiseFlexerNoiseDefinition::generatedWhite);
    EXPECT_EQ (definition, loaded.message().noise.getBand (Defs::Band::mid)->noiseDefinition.getValue());
    EXPECT_TRUE (metaData.pluginStateDirty.getValue()) << "the audio side's hand-over is no further change";
}

TEST (AudioSideLoad, ALoadedUserImpulseResponseReachesTheAudioSide)
{
    TestSupport::ScratchHome home { "kestrelon-load-home" };
    LoadInstance source;
    auto folder = juce::File (KestrelonFilePathProvider::reverbSettings (true).userFolder);
    ASSERT_TRUE (folder.isAChildOf (home.folder));
    ASSERT_TRUE (folder.createDirectory());
    {
        juce::WavAudioFormat wav;
        auto stream = folder.getChildFile ("Plate.wav").createOutputStream();
        ASSERT_NE (stream, nullptr);
        std::unique_ptr<juce::AudioFormatWriter> writer (wav.createWriterFor (stream.get(), 48000.0, 1, 32, {}, 0));
        ASSERT_NE (writer, nullptr);
        stream.release();
        juce::AudioBuffer<float> response (1, 2000);
        response.clear();
        response.setSample (0, 0, 0.5f);
        response.setSample (0, 1999, 0.25f);
        ASSERT_TRUE (writer->writeFromAudioSampleBuffer (response, 0, 2000));
    }

    source.message().reverb.visible.set (true);
    source.message().reverb.getBand (Defs::Band::mid)->impulseResponseFile.set (":custom/Plate.wav");
    const auto saved = source.save();

    LoadInstance loaded; // its user folder holds the file from the start
    loaded.run();
    loaded.restore (saved);
    auto& audioBand = *loaded.audio().reverb.getBand (Defs::Band::mid);
    ASSERT_TRUE (loaded.waitFor (
        [&]
        {
            const auto& response = audioBand.impulseResponse.getValue();
            return response != nullptr && response->getLength() == 2000;
        }));
    // The loader shapes the response (fade-in, level); its first sample still carries the file's impulse.
    EXPECT_GT (audioBand.impulseResponse.getValue()->getSamples().getSample (0, 0), 0.25f);
    EXPECT_EQ (audioBand.impulseResponse.getValue(),
               loaded.message().reverb.getBand (Defs::Band::mid)->impulseResponse.getValue());
}
