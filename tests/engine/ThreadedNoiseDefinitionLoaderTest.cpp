// A user's noise files picked, shared and restored through the assembled processor: the file is decoded on the
// instance's worker, never on the message thread that picks it, once for every band that plays it, and an offline
// render waits for it (and for a Reverb band's response) without holding up the host.

#include "engine/ImpulseResponseSource.h"
#include "engine/KestrelonContext.h"
#include "engine/NoiseDefinitionLoader.h"
#include "model/FlexerCatalogue.h"
#include "model/NoiseFlexerState.h"
#include "model/ReverbFlexerState.h"

#include "support/MessageLoop.h"
#include "support/engine/ModuleTestHelpers.h"
#include "support/engine/ProductTestInstance.h"
#include "support/engine/UserNoiseHome.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

using namespace ModuleTestHelpers;

namespace
{
constexpr auto allBands = { Defs::Band::low, Defs::Band::mid, Defs::Band::high };

KestrelonContext& contextOf (ProductTestInstance& instance)
{
    return *instance.processor->getServiceProvider().getService<KestrelonContext> (ServiceDomain::shared);
}

/** The Noise module alone on the mid band (the splits at their ends), its volume lane at 1, its filters open, the host
    transport playing; the files in the user folder listed. */
void playNoiseAlone (ProductTestInstance& instance, TestPlayHead& head)
{
    showAlone (instance, NoiseFlexerId, 0.0f, 1.0f);
    instance.processor->setPlayHead (&head);
    for (auto b : allBands)
    {
        drawConstantWave (instance, instance.message().noise.getBand (b)->volume.lfo, 1.0f);
        drawConstantWave (instance, instance.audio().noise.getBand (b)->volume.lfo, 1.0f);
        auto& band = *instance.message().noise.getBand (b);
        band.hpCutoff.set (0.0f);
        band.lpCutoff.set (1.0f);
    }
    contextOf (instance).getNoiseFiles().rescanFiles();
}

/** Runs `blocks` blocks of silence and returns the RMS of the last one, in dBFS. */
double levelOfBlocks (ProductTestInstance& instance, int blocks)
{
    juce::AudioBuffer<float> buffer (2, 512);
    juce::MidiBuffer midi;
    for (int block = 0; block < blocks; ++block)
    {
        buffer.clear();
        instance.processor->processBlock (buffer, midi);
    }
    const auto rms = std::sqrt (
        0.5 * (std::pow (buffer.getRMSLevel (0, 0, 512), 2.0) + std::pow (buffer.getRMSLevel (1, 0, 512), 2.0)));
    return juce::Decibels::gainToDecibels (rms, -200.0);
}

bool waitForDecodes (ProductTestInstance& instance)
{
    return TestSupport::runMessageLoopUntil ([&] { return ! contextOf (instance).isPreparingFiles(); });
}

const NoiseFlexerNoiseDefinition::Samples* samplesOn (PluginState& state, Defs::Band band)
{
    const auto& definition = state.noise.getBand (band)->noiseDefinition.getValue();
    return definition != nullptr ? definition->getSamples() : nullptr;
}
} // namespace

TEST (ThreadedNoiseDefinitionLoader, APickReturnsBeforeTheFileIsDecodedAndTheBandPlaysItOnceItIsThere)
{
    // The band plays white noise; the user picks a file of their own. The pick hands the file to the worker and
    // returns: the band goes on with the white noise meanwhile, and plays the file from the block after it arrives.
    UserNoiseHome home;
    const auto path = home.writeNoise ("Long Rain.wav", 20.0);
    ASSERT_TRUE (path.isNotEmpty());
    ProductTestInstance instance;
    TestPlayHead head;
    playNoiseAlone (instance, head);
    ASSERT_TRUE (waitForDecodes (instance)) << "the new instance's responses";
    const auto edit = StateUpdateContext::make (StateUpdateContext::userEdit);
    auto& band = *instance.message().noise.getBand (Defs::Band::mid);
    band.file.set (NoiseDefinitionLoader::whiteName, edit);
    const auto white = band.noiseDefinition.getValue();
    ASSERT_NE (white, nullptr);
    EXPECT_FALSE (contextOf (instance).isPreparingFiles()) << "white noise is made at once";
    EXPECT_GT (levelOfBlocks (instance, 4), -60.0) << "the white noise is not heard";

    band.file.set (path, edit);
    EXPECT_TRUE (contextOf (instance).isPreparingFiles()) << "the pick did not hand the file to the worker";
    EXPECT_EQ (band.noiseDefinition.getValue().get(), white.get()) << "the pick decoded the file on the message thread";
    EXPECT_GT (levelOfBlocks (instance, 2), -60.0) << "the band stopped playing while its file is decoded";
    EXPECT_EQ (instance.audio().noise.getBand (Defs::Band::mid)->noiseDefinition.getValue().get(), white.get());

    ASSERT_TRUE (waitForDecodes (instance));
    const auto level = levelOfBlocks (instance, 2);
    const auto* samples = samplesOn (instance.audio(), Defs::Band::mid);
    ASSERT_NE (samples, nullptr) << contextOf (instance).getNoiseError (1);
    EXPECT_EQ (samples->channels.size(), 2u);
    EXPECT_EQ (samples->channels[0].length, 20 * 48000);
    EXPECT_TRUE (contextOf (instance).getNoiseError (1).isEmpty());
    EXPECT_GT (level, -60.0) << "the file is not heard";
}

TEST (ThreadedNoiseDefinitionLoader, BandsPlayingOneFileHoldOneDecodedCopy)
{
    // Three bands pick the same file at once (a preset sets them together): it is decoded once and every band, on
    // both sides, holds that one definition. A band that moves to another file leaves the others theirs; one that
    // comes back to the first takes the copy the others hold.
    UserNoiseHome home;
    const auto rain = home.writeNoise ("Rain.wav", 2.0);
    const auto wind = home.writeNoise ("Wind.wav", 1.0);
    ProductTestInstance instance;
    TestPlayHead head;
    playNoiseAlone (instance, head);
    const auto edit = StateUpdateContext::make (StateUpdateContext::userEdit);
    for (auto b : allBands)
        instance.message().noise.getBand (b)->file.set (rain, edit);
    ASSERT_TRUE (waitForDecodes (instance));
    levelOfBlocks (instance, 1);

    const auto shared = instance.message().noise.getBand (Defs::Band::low)->noiseDefinition.getValue();
    ASSERT_NE (shared, nullptr);
    ASSERT_NE (shared->getSamples(), nullptr);
    for (auto* state : { &instance.message(), &instance.audio() })
        for (auto b : allBands)
            EXPECT_EQ (state->noise.getBand (b)->noiseDefinition.getValue().get(), shared.get())
                << "band " << (int) b << (state == &instance.audio() ? " on the audio side" : "")
                << " holds a copy of its own";

    auto& high = *instance.message().noise.getBand (Defs::Band::high);
    high.file.set (wind, edit);
    ASSERT_TRUE (waitForDecodes (instance));
    ASSERT_NE (high.noiseDefinition.getValue(), nullptr);
    EXPECT_NE (high.noiseDefinition.getValue().get(), shared.get());
    EXPECT_EQ (high.noiseDefinition.getValue()->getSamples()->channels[0].length, 48000);
    EXPECT_EQ (instance.message().noise.getBand (Defs::Band::mid)->noiseDefinition.getValue().get(), shared.get());

    high.file.set (rain, edit);
    ASSERT_TRUE (waitForDecodes (instance));
    EXPECT_EQ (high.noiseDefinition.getValue().get(), shared.get()) << "the band came back to the file: a second copy";
}

TEST (ThreadedNoiseDefinitionLoader, ARestoreNamingAUserNoiseThenAnOfflineRenderHearsItFromTheFirstBlock)
{
    // A host restores a project whose noise is a user's file and exports it at once, offline: its render thread asks
    // for blocks while the message loop runs and the worker decodes. The first block already plays the file.
    UserNoiseHome home;
    const auto path = home.writeNoise ("Long Rain.wav", 20.0);
    juce::MemoryBlock document;
    {
        ProductTestInstance saved;
        TestPlayHead head;
        playNoiseAlone (saved, head);
        for (auto b : allBands)
            saved.message().noise.getBand (b)->file.set (path, StateUpdateContext::make (StateUpdateContext::userEdit));
        saved.processor->getStateInformation (document);
    }

    ProductTestInstance instance;
    TestPlayHead head;
    instance.processor->setPlayHead (&head);
    instance.processor->setNonRealtime (true);
    instance.processor->prepareToPlay (48000.0, 512);
    instance.processor->setStateInformation (document.getData(), (int) document.getSize());

    std::vector<double> levels;
    std::atomic<bool> rendered{ false };
    std::thread render (
        [&]
        {
            for (int block = 0; block < 8; ++block)
                levels.push_back (levelOfBlocks (instance, 1));
            rendered = true;
        });
    const bool finished = TestSupport::runMessageLoopUntil ([&] { return rendered.load(); });
    render.join();
    ASSERT_TRUE (finished);

    ASSERT_EQ (levels.size(), 8u);
    EXPECT_GT (levels.front(), -60.0) << "the first block is silent";
    EXPECT_NEAR (levels.front(), levels.back(), 3.0) << "the first block does not play the file at its level";
    const auto* samples = samplesOn (instance.audio(), Defs::Band::mid);
    ASSERT_NE (samples, nullptr) << "the render ended before the restored file reached the band";
    EXPECT_EQ (samples->channels[0].length, 20 * 48000);
}

namespace
{
/** Rendering offline with the noise playing alone, right after the project named a long user noise file for every
    band: the next block waits for it to be decoded. */
struct OfflineRenderNamingALongNoise
{
    OfflineRenderNamingALongNoise()
    {
        const auto path = home.writeNoise ("Long Rain.wav", 20.0);
        playNoiseAlone (instance, head);
        decoded = waitForDecodes (instance);
        instance.processor->setNonRealtime (true);
        for (auto b : allBands)
            instance.message().noise.getBand (b)->file.set (path,
                                                            StateUpdateContext::make (StateUpdateContext::userEdit));
    }

    bool isPreparing() { return decoded && contextOf (instance).isPreparingFiles(); }

    UserNoiseHome home;
    ProductTestInstance instance;
    TestPlayHead head;
    bool decoded = false;
};
} // namespace

TEST (ThreadedNoiseDefinitionLoader, AHostsMessageThreadAsksForAStateDuringAnOfflineWaitAndIsAnsweredAtOnce)
{
    // A host exports offline right after the project's noise file was named; while the render thread waits for the
    // file, the host's message thread (which brings the decoded file to the band) asks for a save and the program
    // name. Neither waits for the render, and the render plays the file from its first block.
    OfflineRenderNamingALongNoise offline;
    ASSERT_TRUE (offline.isPreparing());
    auto& instance = offline.instance;

    std::vector<double> levels;
    std::atomic<bool> inBlock{ false }, rendered{ false };
    std::thread render (
        [&]
        {
            for (int block = 0; block < 4; ++block)
            {
                // As every JUCE wrapper does, the host holds the callback lock around the block call.
                const juce::ScopedLock wrapper (instance.processor->getCallbackLock());
                inBlock = true;
                levels.push_back (levelOfBlocks (instance, 1));
            }
            rendered = true;
        });
    while (! inBlock.load())
        std::this_thread::yield();
    juce::MemoryBlock saved;
    const auto saveMs = TestSupport::millisecondsOf ([&] { instance.processor->getStateInformation (saved); });
    juce::String name;
    const auto nameMs = TestSupport::millisecondsOf ([&] { name = instance.processor->getProgramName (0); });
    const bool finished = TestSupport::runMessageLoopUntil ([&] { return rendered.load(); });
    render.join();
    ASSERT_TRUE (finished);

    std::printf ("a save took %.0f ms and the program name %.0f ms during an offline wait\n", saveMs, nameMs);
    // Waiting for the render, each took the render's whole wait (30 s), which then ran out without the file.
    const auto bound = TestSupport::faultSeparatingBoundMs (AudioProcessorBase::offlineFileWaitMs);
    EXPECT_LT (saveMs, bound) << "the save waited for the render";
    EXPECT_LT (nameMs, bound) << "the program name waited for the render";
    EXPECT_GT (saved.getSize(), 0u);
    ASSERT_EQ (levels.size(), 4u);
    EXPECT_GT (levels.front(), -60.0) << "the render started dry";
    EXPECT_NEAR (levels.front(), levels.back(), 3.0) << "the first block does not play the file at its level";
}

TEST (ThreadedNoiseDefinitionLoader, AHostsPrepareDuringAnOfflineWaitWaitsForTheBlockWhichPlaysTheFile)
{
    // While the render thread's block waits for the project's noise file, another host thread prepares the plug-in
    // again. JUCE has a host's preparation, reset and release wait for a block under way: the preparation returns
    // only after the block, and the block plays the file rather than a preparation's silence.
    OfflineRenderNamingALongNoise offline;
    ASSERT_TRUE (offline.isPreparing());
    auto& instance = offline.instance;

    double level = -200.0;
    std::atomic<bool> inBlock{ false }, blockEnded{ false }, prepared{ false }, preparedAfterTheBlock{ false };
    std::thread render (
        [&]
        {
            // As every JUCE wrapper does, the host holds the callback lock around the block call.
            const juce::ScopedLock wrapper (instance.processor->getCallbackLock());
            inBlock = true;
            level = levelOfBlocks (instance, 1);
            blockEnded = true;
        });
    while (! inBlock.load())
        std::this_thread::yield();
    std::thread host (
        [&]
        {
            instance.processor->prepareToPlay (48000.0, 512);
            preparedAfterTheBlock = blockEnded.load();
            prepared = true;
        });
    const bool finished = TestSupport::runMessageLoopUntil ([&] { return prepared.load(); });
    render.join();
    host.join();
    ASSERT_TRUE (finished);

    EXPECT_TRUE (preparedAfterTheBlock.load()) << "the preparation ran inside the waiting block";
    EXPECT_GT (level, -60.0) << "the waiting block came out silent";
}

TEST (ThreadedNoiseDefinitionLoader, ABandsNewSoundCountsAsPreparedOnlyOnceItIsOnItsWayToTheAudioSide)
{
    // An offline block waits while a file is being prepared and plays what reached the audio side: at the moment a
    // loader hands its result to the band (on its way to the audio side), the file must still count as being
    // prepared, or a block could pass in between and play without it.
    UserNoiseHome home;
    const auto path = home.writeNoise ("Rain.wav", 2.0);
    const auto edit = StateUpdateContext::make (StateUpdateContext::userEdit);
    for (const auto id : { NoiseFlexerId, ReverbFlexerId })
    {
        SCOPED_TRACE (getFlexerConfig (id).name.toStdString());
        ProductTestInstance instance;
        TestPlayHead head;
        playNoiseAlone (instance, head);
        ProductTestInstance::showOnly (instance.message(), id);
        ASSERT_TRUE (waitForDecodes (instance));

        auto& noise = *instance.message().noise.getBand (Defs::Band::mid);
        auto& reverb = *instance.message().reverb.getBand (Defs::Band::mid);
        auto& handedOver = id == NoiseFlexerId ? static_cast<StateModel&> (noise.noiseDefinition)
                                               : static_cast<StateModel&> (reverb.impulseResponse);
        std::vector<bool> preparingWhenHandedOver;
        const auto listener = handedOver.createFunctionListener (
            [&] { preparingWhenHandedOver.push_back (contextOf (instance).isPreparingFiles()); });
        if (id == NoiseFlexerId)
            noise.file.set (path, edit);
        else
            reverb.impulseResponseFile.set (ImpulseResponseSourceFunction::standardHallName, edit);
        ASSERT_TRUE (waitForDecodes (instance));

        ASSERT_FALSE (preparingWhenHandedOver.empty()) << "nothing was handed over";
        for (const auto preparing : preparingWhenHandedOver)
            EXPECT_TRUE (preparing) << "counted as prepared before its result was on its way";
        levelOfBlocks (instance, 1);
        if (id == NoiseFlexerId)
            EXPECT_NE (samplesOn (instance.audio(), Defs::Band::mid), nullptr);
        else
            EXPECT_NE (instance.audio().reverb.getBand (Defs::Band::mid)->impulseResponse.getValue(), nullptr);
    }
}
