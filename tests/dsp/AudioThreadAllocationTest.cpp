#include <gtest/gtest.h>

#include "DspTestRoot.h"
#include "support/MessageLoop.h"
#include "support/SanitizedBuild.h"
#include "support/engine/BusTestProcessor.h"
#include "support/engine/FlexerTestRig.h"
#include "support/engine/UserNoiseHome.h"

#include "dsp/AbstractWaveProcessor.h"
#include "dsp/ConvolutionReverb.h"
#include "dsp/GaussianNoiseGenerator.h"
#include "dsp/HaasDelay.h"
#include "dsp/LatencyCompensationDelay.h"
#include "dsp/LfoSmoothingFilter.h"
#include "dsp/LookaheadLimiter.h"
#include "dsp/OscControllerKestrelonLfo.h"
#include "dsp/TriggerSmootherAudio.h"
#include "dsp/TriggerSmootherModulation.h"
#include "dsp/TriggerSmootherModulationCubic.h"
#include "dsp/ValueSmootherProcessor.h"
#include "dsp/Wave.h"
#include "dsp/WaveCubic.h"
#include "dsp/WaveData.h"
#include "dsp/WaveOsc.h"
#include "dsp/WaveRegistry.h"
#include "engine/AllPorts.h"
#include "engine/AudioProcessor.h"
#include "engine/DeferredDisposer.h"
#include "engine/Flexers.h"
#include "engine/ImpulseResponseSource.h"
#include "engine/InputMonitoringProcessor.h"
#include "engine/KestrelonContext.h"
#include "engine/NoiseDefinitionLoader.h"
#include "engine/NoiseFlexerNoiseDefinition.h"
#include "engine/PassThroughFlexerProcessor.h"
#include "engine/QuickPresetLoader.h"
#include "model/DelayFlexerState.h"
#include "model/FlexerCatalogue.h"
#include "model/FlexerSectionState.h"
#include "model/PitchFlexerState.h"
#include "model/PluginState.h"
#include "model/ShiftFlexerState.h"
#include "model/TimeFlexerState.h"
#include "model/VolumeFlexerState.h"
#include "modules/FilterEngineRig.h"
#include "modules/delay/DelayFlexerModulation.h"
#include "modules/filter/FilterStreamAdapter.h"
#include "modules/reverb/ReverbFlexerProcessor.h"
#include "modules/shift/ShiftEngineSettings.h"
#include "modules/shift/ShiftFlexerModulation.h"
#include "state/FloatState.h"
#include "state/IntBasedState.h"
#include "state/ValueAdapter.h"
#include "support/engine/ProductTestInstance.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>
#include <cstdlib>
#include <functional>
#include <iostream>
#include <thread>
#include <vector>

// Last: it replaces the C allocator, which the headers above declare.
#include "support/ThreadAllocationCount.h"

// The counting sees what JUCE's containers and the C library allocate past the C++ operators, and the write with
// which a posted message wakes an idle message thread.
TEST (AudioThread, TheCountingSeesTheCAllocatorAndPostedMessages)
{
    KESTRELON_SKIP_UNLESS_COUNTED();
    juce::MessageManager::getInstance()->runDispatchLoopUntil (10);
    std::atomic<bool> delivered{ false };
    {
        CountAllocations count;
        juce::Array<int> array;
        array.add (1);
        juce::HeapBlock<float> block (64);
        void* raw = std::calloc (4, 16);
        std::free (raw);
        EXPECT_EQ (allocations, 3);
        EXPECT_EQ (frees, 1);
        juce::MessageManager::callAsync ([&delivered] { delivered = true; });
        EXPECT_GE (posts, 1);
    }
    juce::MessageManager::getInstance()->runDispatchLoopUntil (10);
    EXPECT_TRUE (delivered.load());
}

TEST (AudioThread, LfoSmoothersDelaysAndWaveUpdatesAllocateNothing)
{
    TransportInputs transport;
    std::vector<double> history (16384, 0.0);
    transport.quarterNoteHistory = history;
    PitchAudioMath pitch;

    // A section: its wave, LFO and smoothers, as a module processor builds them.
    WaveData data;
    data.inUse = true;
    std::vector<WavePoint> points{ { 0, -1.0f, WavePoint::hard },
                                   { 3000, 1.0f, WavePoint::hard },
                                   { 3001, -1.0f, WavePoint::hard },
                                   { 6000, 0.5f, WavePoint::medium } };
    WaveRegistry registry;
    auto wave = std::make_unique<WaveCubic> (data, 1);
    wave->setComputesJumpPositions (true);
    wave->setComputesBottomPoints (true);
    auto& section = registry.add (std::move (wave), [&points] { return std::span (points); });
    data.allocateTables(); // done before processing starts

    int timing = 0, trigger = 0, length = 15, quality = 1;
    float speed = 0.3f, transposition = 0.0f, smoothing = 0.4f, endPhase = 0.7f;
    MonoPort lane;
    WaveOsc osc (testRoot(), { &quality, &lane, &endPhase }, transport);
    osc.setWave (&data);
    OscControllerKestrelonLfo controller (testRoot(),
                                          { &timing, &trigger, &length, &speed, &transposition },
                                          transport,
                                          pitch);
    LfoSmoothingFilter lfoFilter (testRoot(), lane, smoothing, transport);
    TriggerSmootherModulation triggerSmoother (testRoot(), lane, transport);
    TriggerSmootherModulationCubic cubic (testRoot(), lane, transport);

    StereoPort audio;
    TriggerSmootherAudio audioSmoother (testRoot(), audio, transport);
    LatencyCompensationDelay delay (testRoot(), { &audio }, 100, 0.01, transport.sampleRate);
    delay.setDelays (300, 200);

    ValueSmootherProcessor smoothers (testRoot(), transport.sampleRate);
    std::vector<float> states (20, 0.0f);
    std::vector<std::unique_ptr<MonoPort>> ports;
    std::vector<ValueSmoother*> added;
    for (auto& state : states)
    {
        ports.push_back (std::make_unique<MonoPort>());
        added.push_back (smoothers.addValue (state, *ports.back(), {}));
    }

    CountAllocations count;
    for (int block = 0; block < 8; ++block)
    {
        // A changed wave, a retrigger, parameter changes and every mode of the LFO.
        points[1].y = block % 2 ? 0.9f : 1.0f;
        section.markDirty();
        registry.updateWaves();
        timing = block % 3;
        trigger = block % 3;
        for (std::size_t i = 0; i < states.size(); ++i)
        {
            states[i] = static_cast<float> (block);
            smoothers.activate (added[i]);
        }
        smoothers.process (512);

        osc.setPhase (0.0);
        osc.start();
        controller.process (osc, 512, 64, block % 2 == 0 ? 0 : 2);
        lfoFilter.process (512, block % 2);
        triggerSmoother.setTriggered();
        triggerSmoother.process (512, true, 0);
        cubic.trigger ({ 0.5f, 0.001f });
        cubic.process (512, true, 0);

        for (int c = 0; c < 2; ++c)
            for (int i = 0; i < 512; ++i)
                audio.getChannel (c)[i] = static_cast<float> ((i + block) % 7) * 0.1f;
        audio.setVarying (true);
        audioSmoother.setTriggered();
        audioSmoother.process (512, true, 0);
        LatencyCompensationDelay::processPort (delay, audio, 512);
    }
    EXPECT_EQ (allocations, 0);
    EXPECT_EQ (frees, 0);
    EXPECT_TRUE (data.rendered);
    EXPECT_EQ (*data.jumpPositions, std::vector<int>{ 3001 });
}

TEST (AudioThread, ModuleProcessorChunksWithTriggersAllocateNothing)
{
    FlexerTestRig<VolumeFlexerState> rig (VolumeFlexerId);
    rig.config.sectionTriggerSmoothing = rig.config.lookAhead = rig.config.outputTriggerSmoothing = true;
    rig.config.outputSmoothingDelay = 3;
    rig.access->selectedSection = { VolumeFlexerId, 0 };
    rig.access->userWaves[2].target = { PanFlexerId, 0, 1 };
    for (int band = 0; band < 3; ++band)
    {
        auto& lfo = rig.section (band, 0).lfo;
        lfo.triggerMode.set (band == 0 ? LfoTriggerMode::Free : LfoTriggerMode::Loop);
        lfo.timingMode.set (band == 2 ? LfoTimingMode::Note : LfoTimingMode::Beat);
        setWavePoints (
            lfo.wave,
            { { 0, -1.0f, WavePoint::hard }, { 3000, 1.0f, WavePoint::medium }, { 6000, 0.2f, WavePoint::soft } });
    }
    // Three bands, so the crossover and every band's dry/wet run too.
    rig.state->split.lowFrequencyParameter.set (0.3f);
    rig.state->split.highFrequencyParameter.set (0.7f);
    rig.state->split.highSlope.set (CrossoverFilterSlope::dB24);
    rig.modulePorts->bandSplitPorts.lowPort.buffer.setConstant (0.3f);
    rig.modulePorts->bandSplitPorts.highPort.buffer.setConstant (0.7f);
    rig.modulePorts->bandMixPorts[1].buffer.setConstant (0.5f);
    PassThroughFlexerProcessor processor (&rig.root(), rig.ports(), rig.config, *rig.state);
    processor.setLatencyBefore (16);
    processor.setTriggerLatency (100);
    processor.registerStateListeners();
    rig.updateWaves();

    auto event = [] (int offset, int kind, int delayed, int index)
    {
        TimedEvent e;
        e.offset = offset;
        e.kind = kind;
        e.note = 48 + offset % 24;
        e.delayed = delayed;
        e.index = index;
        return e;
    };
    const TimedEventList events{ event (10, TimedEvent::noteTrigger, 0, -1),
                                 event (200, TimedEvent::noteTrigger, 1, -1),
                                 event (300, TimedEvent::fireUserWave, 0, 2),
                                 event (420, TimedEvent::noteOff, 0, -1),
                                 event (500, TimedEvent::noteTrigger, 0, -1) };
    for (int block = 0; block < 2; ++block) // the first blocks set every smoother going
    {
        rig.play (block * 0.0213, 120.0, 512);
        processor.processChunk (events, 512);
        rig.audioMath->advanceChunk (512);
    }

    CountAllocations count;
    for (int block = 2; block < 10; ++block)
    {
        rig.play (block * 0.0213, 120.0, 512);
        rig.access->autoSuspendLevel = block == 6 ? 1 : 0;
        processor.processChunk (events, 512);
        rig.audioMath->advanceChunk (512);
    }
    processor.restartLfos();
    processor.reset();
    EXPECT_EQ (allocations, 0);
    EXPECT_EQ (frees, 0);
}

TEST (AudioThread, OfflineRenderingSwitchesInputMonitoringOffWithoutAllocating)
{
    ServiceProvider services;
    BusTestProcessor processor (BusTestProcessor::makeBuses (juce::AudioChannelSet::stereo(),
                                                             juce::AudioChannelSet::stereo(),
                                                             juce::AudioChannelSet::stereo()));
    InputMonitoringStateModel state;
    InputMonitoringProcessor monitor (services, processor, state);
    monitor.prepare (processor.getBusesLayout(), 48000.0, 256);
    juce::AudioBuffer<float> host (4, 256);
    host.clear();

    state.mode.set (InputMonitoringMode::hostInput);
    processor.setNonRealtime (true);
    {
        CountAllocations count;
        monitor.beginBlock (host);
        monitor.replaceOutput (host);
        EXPECT_EQ (allocations, 0);
        EXPECT_EQ (frees, 0);
    }
    EXPECT_EQ (state.getMode(), 0);
}

namespace
{
/** Where a test's host block calls run: on a thread of their own, as a host's audio thread calls them, or on the
    message thread (where the processor's own work and reports take other roads). */
enum class BlocksOn
{
    audioThread,
    messageThread
};

const char* nameOf (BlocksOn blocksOn)
{
    return blocksOn == BlocksOn::audioThread ? "blocks on an audio thread" : "blocks on the message thread";
}

/** The product's processor at 48 kHz in blocks of 512, with the Volume module shown so its lanes render. Counting is
    switched on only inside the host's block calls, the audio thread's share of the work; saving, restoring and
    editing run outside them, as a host's message thread does. The blocks run on a thread of their own unless the
    test asks for the message thread. */
struct CountedProductInstance
{
    explicit CountedProductInstance (bool showVolume = true, BlocksOn where = BlocksOn::audioThread)
        : blocksOn (where)
    {
        processor.setRateAndBufferSizeDetails (48000.0, 512);
        processor.prepareToPlay (48000.0, 512);
        if (showVolume)
            message().volume.visible.set (true);
    }

    PluginState& message() { return static_cast<PluginState&> (*processor.getReferences().messageState); }

    void run (int blocks, bool silent)
    {
        if (blocksOn == BlocksOn::messageThread)
        {
            runHere (blocks, silent);
            return;
        }
        std::thread audio ([this, blocks, silent] { runHere (blocks, silent); });
        audio.join();
    }

    /** Runs the blocks on the calling thread; the counters are the calling thread's. */
    void runHere (int blocks, bool silent)
    {
        for (int block = 0; block < blocks; ++block)
        {
            for (int c = 0; c < 2; ++c)
                for (int i = 0; i < 512; ++i)
                    buffer.setSample (c, i, silent ? 0.0f : 0.25f * std::sin (0.05f * static_cast<float> (i)));
            allocations = frees = posts = 0;
            counting = counted;
            processor.processBlock (buffer, midi);
            counting = false;
            madeAllocations += counted ? allocations : 0;
            madeFrees += counted ? frees : 0;
            madePosts += counted ? posts : 0;
            allocations = frees = posts = 0;
        }
    }

    void setVolumeWave (float peak)
    {
        auto& wave =
            message().getFlexerState (VolumeFlexerId)->getBandState (Defs::Band::mid)->getSection (0)->lfo.wave;
        WaveStateModel copy;
        copy.setPointValues ({ { 0, -1.0f, WavePoint::hard },
                               { 3000, peak, WavePoint::hard },
                               { 3001, -peak, WavePoint::hard },
                               { 6000, 0.5f, WavePoint::medium } });
        StateUpdateContext context;
        wave.getCurrentModifier()->assign (copy, context);
    }

    const BlocksOn blocksOn;
    AudioProcessor processor;
    juce::AudioBuffer<float> buffer{ 2, 512 };
    juce::MidiBuffer midi;
    bool counted = false;
    int madeAllocations = 0;
    int madeFrees = 0;
    int madePosts = 0;
};
} // namespace

TEST (AudioThread, TheProductsBlockLoopAllocatesAndFreesNothingThroughSuspensionWakingBypassEditsAndAHostRestore)
{
    for (const auto blocksOn : { BlocksOn::audioThread, BlocksOn::messageThread })
    {
        SCOPED_TRACE (nameOf (blocksOn));
        CountedProductInstance instance (true, blocksOn);
        instance.setVolumeWave (1.0f);
        auto& noise = instance.message().noise;
        noise.visible.set (true);
        noise.getBand (Defs::Band::mid)
            ->file.set (NoiseDefinitionLoader::whiteName, StateUpdateContext::make (StateUpdateContext::userEdit));
        instance.run (4, false); // the first blocks settle the reported latency

        juce::MemoryBlock saved;
        instance.processor.getStateInformation (saved);
        // A load marks the shown modules' lanes in use and hands the audio side their tables, rendered on the message
        // thread; from here on the audio side renders into those tables.
        instance.processor.setStateInformation (saved.getData(), static_cast<int> (saved.getSize()));
        instance.run (2, false);
        auto& audio = instance.processor.getAudioState();
        const auto& lane = audio.getFlexerState (VolumeFlexerId)->getBandState (Defs::Band::mid)->getSection (0)->lfo;
        const auto& data = lane.waveData.getData();
        ASSERT_TRUE (data.inUse);
        ASSERT_TRUE (data.rendered);
        const auto* tables = data.samples.get();
        EXPECT_NEAR (data.samples->table[3000], 1.0f, 1.0e-3f);
        const auto& audioNoise = audio.noise.getBand (Defs::Band::mid)->noiseDefinition;
        ASSERT_NE (audioNoise.getValue(), nullptr);
        const auto* loadedNoise = audioNoise.getValue().get();

        instance.counted = true;
        instance.run (16, false);
        instance.run (300, true); // past one second of silence
        instance.run (4, false);

        // The host's bypass on long enough for the modules to play on under the dry signal alone, and off again.
        juce::AudioProcessorParameter* bypass = nullptr;
        for (auto* parameter : instance.processor.getParameters())
            if (parameter->getName (128) == "Bypass")
                bypass = parameter;
        ASSERT_NE (bypass, nullptr);
        bypass->setValue (1.0f);
        instance.run (16, false);
        EXPECT_TRUE (instance.processor.isFullBypassActive());
        bypass->setValue (0.0f);
        instance.run (4, false);

        // The constant base latency switched off and on again: the block applies each new latency and tells the host.
        const auto latency = instance.processor.getProcessingLatency();
        instance.message().useConstantBaseLatency.set (false);
        instance.run (2, false);
        EXPECT_NE (instance.processor.getProcessingLatency(), latency);
        instance.message().useConstantBaseLatency.set (true);
        instance.run (2, false);
        EXPECT_EQ (instance.processor.getProcessingLatency(), latency);
        EXPECT_EQ (instance.processor.getLatencySamples(), latency) << "the host heard of it";

        // An edited lane re-renders into the tables the product gave it; a new noise file's definition replaces the
        // band's.
        instance.setVolumeWave (0.7f);
        noise.getBand (Defs::Band::mid)
            ->file.set (NoiseDefinitionLoader::offName, StateUpdateContext::make (StateUpdateContext::userEdit));
        instance.run (2, false);
        EXPECT_EQ (data.samples.get(), tables);
        EXPECT_NEAR (data.samples->table[3000], 0.7f, 1.0e-3f);
        EXPECT_NE (audioNoise.getValue().get(), loadedNoise);
        // A host's rename reaches the audio side between two blocks.
        instance.processor.changeProgramName (0, "Night Drive");
        instance.run (2, false);
        EXPECT_EQ (audio.getMetaData().programName.getValue(), "Night Drive");
        EXPECT_EQ (instance.madeAllocations, 0) << "while running and editing";
        EXPECT_EQ (instance.madeFrees, 0) << "while running and editing";

        // A host restore hands a whole new state to the audio side: its tables, position lists and run-time objects
        // replace the old ones, which leave the audio thread to be freed.
        instance.processor.setStateInformation (saved.getData(), static_cast<int> (saved.getSize()));
        instance.run (4, false);
        EXPECT_NE (data.samples.get(), tables);
        EXPECT_NEAR (data.samples->table[3000], 1.0f, 1.0e-3f);
        ASSERT_NE (audioNoise.getValue(), nullptr);
        EXPECT_EQ (audioNoise.getValue()->getGeneratedKind(), NoiseFlexerNoiseDefinition::generatedWhite);
        EXPECT_EQ (instance.madeAllocations, 0) << "after a host restore";
        EXPECT_EQ (instance.madeFrees, 0) << "after a host restore";
        instance.counted = false;
        juce::MessageManager::getInstance()->runDispatchLoopUntil (10); // the message side frees what it was handed
    }
}

namespace
{
// A lane that comes into use, or a flat lane in use that gets a drawn wave, renders into tables that the message
// thread made: the audio thread makes none. The lane watched is the Volume module's first lane in the mid band.
FlexerLfoState& handOverLane (PluginState& state)
{
    return state.volume.getBand (Defs::Band::mid)->getSection (0)->lfo;
}

/** A square: the lane at its top for the first half of the period, at its bottom for the second. */
std::vector<WavePoint> handOverSquare()
{
    return { { 0, 1.0f, WavePoint::hard },
             { 4095, 1.0f, WavePoint::hard },
             { 4096, -1.0f, WavePoint::hard },
             { 8191, -1.0f, WavePoint::hard } };
}

void setHandOverPoints (WaveStateModel& wave, std::vector<WavePoint> points)
{
    WaveStateModel copy;
    copy.setPointValues (std::move (points));
    StateUpdateContext context;
    wave.getCurrentModifier()->assign (copy, context);
}

/** A saved document with the Volume module on, shown or hidden, its lane free-running at 20 Hz (0.02 x 2^(18 v)
    with v = 0.5537: a period of 2,400 samples) without smoothing and holding the square or a flat line; `more`
    changes the document further before it is saved. */
juce::MemoryBlock handOverDocument (bool shown, bool drawn, const std::function<void (PluginState&)>& more = {})
{
    CountedProductInstance source (false);
    auto& state = source.message();
    auto& lfo = handOverLane (state);
    lfo.timingMode.set (LfoTimingMode::Hz);
    lfo.speed.set (0.5537f);
    lfo.smoothing.set (0.0f);
    setHandOverPoints (lfo.wave, drawn ? handOverSquare() : std::vector<WavePoint>{ { 0, 0.0f, WavePoint::soft } });
    state.volume.on.set (true);
    state.volume.visible.set (shown);
    if (more)
        more (state);
    source.run (2, false);
    juce::MemoryBlock saved;
    source.processor.getStateInformation (saved);
    return saved;
}

/** Plays one block with the instance's MIDI (then cleared) and returns whether the lane renders its drawn wave by
    its end. */
bool laneRendersInTheNextBlock (CountedProductInstance& instance, const WaveData& lane)
{
    instance.run (1, false);
    instance.midi.clear();
    return lane.rendered;
}

/** Plays blocks until the lane has swept from below 0.1 to above 0.9, and returns how many that took, or -1 when it
    has not after `limit` blocks. */
int blocksUntilTheLaneSweeps (CountedProductInstance& instance, int limit)
{
    auto* ports = static_cast<AllPorts*> (
        instance.processor.getServiceProvider().getService<AllPortsBase> (ServiceDomain::audio));
    const auto& lane = ports->getModulePorts (VolumeFlexerId)->band (1).sections.at (0)->lane;
    float lowest = 1.0f, highest = 0.0f;
    for (int block = 1; block <= limit; ++block)
    {
        instance.run (1, false);
        for (int i = 0; i < 512; ++i)
        {
            const float value = lane.isVarying() ? lane[i] : lane[0];
            lowest = std::min (lowest, value);
            highest = std::max (highest, value);
        }
        if (lowest < 0.1f && highest > 0.9f)
            return block;
    }
    return -1;
}

/** A fresh instance (the Volume module never shown in it) that has restored the document and played a few blocks. */
struct HandOverInstance : CountedProductInstance
{
    explicit HandOverInstance (const juce::MemoryBlock& document, BlocksOn where = BlocksOn::audioThread)
        : CountedProductInstance (false, where)
    {
        processor.setStateInformation (document.getData(), static_cast<int> (document.getSize()));
        run (4, false);
    }

    const WaveData& audioLane() { return handOverLane (processor.getAudioState()).waveData.getData(); }
};

// Once rendered, the lane sweeps within a period (2,400 samples, under five blocks).
constexpr int handOverBlockLimit = 5;
} // namespace

TEST (AudioThread, AModuleShownWhilePlayingRendersItsDrawnLaneFromTheNextBlockWithoutAllocating)
{
    HandOverInstance instance (handOverDocument (false, true));
    const auto& lane = instance.audioLane();
    ASSERT_FALSE (lane.inUse) << "hidden at the load";
    ASSERT_EQ (lane.samples, nullptr) << "a lane out of use has no tables";

    // Shown as the module line shows it: the message thread gives the lanes their tables in the same drain.
    instance.counted = true;
    instance.message().volume.visible.set (true);
    EXPECT_TRUE (laneRendersInTheNextBlock (instance, lane));
    const int blocks = blocksUntilTheLaneSweeps (instance, handOverBlockLimit);
    EXPECT_EQ (instance.madeAllocations, 0);
    EXPECT_EQ (instance.madeFrees, 0);
    EXPECT_TRUE (lane.inUse);
    EXPECT_NE (blocks, -1) << "the drawn wave is not heard within " << handOverBlockLimit << " blocks";
    EXPECT_EQ (lane.samples, handOverLane (instance.message()).waveData.getData().samples)
        << "both sides hold the tables the message thread made";
    instance.counted = false;

    // Hidden and shown again, the lane keeps its tables: nothing new is made.
    const auto* tables = lane.samples.get();
    instance.message().volume.visible.set (false);
    instance.run (2, false);
    instance.message().volume.visible.set (true);
    instance.run (2, false);
    EXPECT_EQ (lane.samples.get(), tables);
    juce::MessageManager::getInstance()->runDispatchLoopUntil (10);
}

TEST (AudioThread, AWaveDrawnIntoAFlatLaneWhilePlayingRendersIntoTheTablesTheLoadGaveIt)
{
    HandOverInstance instance (handOverDocument (true, false));
    const auto& lane = instance.audioLane();
    ASSERT_TRUE (lane.inUse);
    ASSERT_FALSE (lane.rendered);
    ASSERT_NE (lane.samples, nullptr) << "a load gives every lane in use its tables, a flat one too";

    instance.counted = true;
    setHandOverPoints (handOverLane (instance.message()).wave, handOverSquare()); // as the wave editor does
    EXPECT_TRUE (laneRendersInTheNextBlock (instance, lane));
    const int blocks = blocksUntilTheLaneSweeps (instance, handOverBlockLimit);
    EXPECT_EQ (instance.madeAllocations, 0);
    EXPECT_EQ (instance.madeFrees, 0);
    EXPECT_NE (blocks, -1) << "the drawn wave is not heard within " << handOverBlockLimit << " blocks";
    instance.counted = false;
    juce::MessageManager::getInstance()->runDispatchLoopUntil (10);
}

TEST (AudioThread, AMidiNoteThatFiresADrawnUserWaveIntoAFlatLaneRendersItIntoTheTablesTheLaneHad)
{
    for (const auto blocksOn : { BlocksOn::audioThread, BlocksOn::messageThread })
    {
        SCOPED_TRACE (nameOf (blocksOn));
        HandOverInstance instance (
            handOverDocument (true,
                              false,
                              [] (PluginState& state)
                              {
                                  state.fireWavesViaMidi.set (true);
                                  auto& user = state.userWaves.get (0);
                                  setHandOverPoints (user.waveStateModel, handOverSquare());
                                  user.targetedWaveStatus.set ({ VolumeFlexerId, 0, Defs::Band::mid });
                              }),
            blocksOn);
        const auto& lane = instance.audioLane();
        ASSERT_TRUE (lane.inUse);
        ASSERT_FALSE (lane.rendered);
        const auto* tables = lane.samples.get();
        ASSERT_NE (tables, nullptr);

        // Pitch class 1 fires user wave 1 (slot 0) into the lane it targets.
        instance.counted = true;
        instance.midi.addEvent (juce::MidiMessage::noteOn (1, 61, (juce::uint8) 100), 0);
        EXPECT_TRUE (laneRendersInTheNextBlock (instance, lane));
        const int blocks = blocksUntilTheLaneSweeps (instance, handOverBlockLimit);
        // The lane renders into the tables the load gave it (making them would take two allocations), and selecting the
        // section's wave button on the audio side sends the button as a packed number, not a record on the heap.
        EXPECT_EQ (lane.samples.get(), tables);
        EXPECT_EQ (instance.madeAllocations, 0);
        EXPECT_EQ (instance.madeFrees, 0);
        EXPECT_EQ (instance.madePosts, 0) << "the button reached the host without a message";
        EXPECT_NE (blocks, -1) << "the fired wave is not heard within " << handOverBlockLimit << " blocks";
        instance.counted = false;
        juce::MessageManager::getInstance()->runDispatchLoopUntil (10);
    }
}

TEST (AudioThread, EveryOfferedModuleOnWithItsBandsSplitRunsTheBlockLoopWithoutAllocating)
{
    // The whole plug-in with all thirteen offered modules visible and on, each split into three bands, the Noise
    // module playing white noise: every module's band chain, band clients and dry/wet run in every block.
    CountedProductInstance instance;
    auto& state = instance.message();
    const auto offered = getStandardFlexerIds();
    ASSERT_EQ (offered.size(), 13u);
    for (const auto id : offered)
    {
        auto* module = state.getFlexerState (id);
        ASSERT_NE (module, nullptr) << id;
        module->visible.set (true);
        module->on.set (true);
        module->split.lowFrequencyParameter.set (0.3f);
        module->split.highFrequencyParameter.set (0.7f);
    }
    const auto bands = { Defs::Band::low, Defs::Band::mid, Defs::Band::high };
    for (auto band : bands)
    {
        state.noise.getBand (band)->file.set (NoiseDefinitionLoader::whiteName,
                                              StateUpdateContext::make (StateUpdateContext::userEdit));
        state.reverb.getBand (band)->impulseResponseFile.set (ImpulseResponseSourceFunction::standardHallName);
    }
    // The edits reach the audio side and the reported latency settles; the Reverb's prepared responses arrive
    // through the message thread.
    const auto responsesBound = [&instance, &bands]
    {
        for (auto band : bands)
            if (instance.processor.getAudioState().reverb.getBand (band)->impulseResponse.getValue() == nullptr)
                return false;
        return true;
    };
    for (int i = 0; i < 1000 && ! responsesBound(); ++i)
    {
        instance.run (1, false);
        juce::MessageManager::getInstance()->runDispatchLoopUntil (5);
    }
    ASSERT_TRUE (responsesBound());

    instance.counted = true;
    instance.run (4, true);
    instance.run (40, false);
    EXPECT_EQ (instance.madeAllocations, 0);
    EXPECT_EQ (instance.madeFrees, 0);
    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < 512; ++i)
            ASSERT_TRUE (std::isfinite (instance.buffer.getSample (c, i))) << c << " " << i;
    EXPECT_GT (instance.buffer.getMagnitude (0, 512), 0.0f) << "latency " << instance.processor.getLatencySamples();
    juce::MessageManager::getInstance()->runDispatchLoopUntil (10);
}

TEST (AudioThread, NewImpulseResponsesInEveryReverbBandBindWithoutAllocatingOrFreeing)
{
    // The Reverb split into three bands, each convolving the built-in hall while sound plays. Stretch changes prepare
    // new responses off the audio thread; the blocks that bind them in every band, at another partition size or at
    // the same with another segment count, neither allocate nor free.
    CountedProductInstance instance;
    // At 192 kHz the hall's stretched versions need more than one partition size.
    instance.processor.setRateAndBufferSizeDetails (192000.0, 512);
    instance.processor.prepareToPlay (192000.0, 512);
    auto& reverb = instance.message().reverb;
    reverb.visible.set (true);
    reverb.on.set (true);
    reverb.split.lowFrequencyParameter.set (0.3f);
    reverb.split.highFrequencyParameter.set (0.7f);
    const std::array bands{ Defs::Band::low, Defs::Band::mid, Defs::Band::high };
    for (auto band : bands)
        reverb.getBand (band)->impulseResponseFile.set (ImpulseResponseSourceFunction::standardHallName);

    using Responses = std::array<const SegmentedImpulseResponseStereo*, 3>;
    const auto bound = [&instance, &bands]
    {
        Responses responses{};
        for (size_t band = 0; band < 3; ++band)
            responses[band] =
                instance.processor.getAudioState().reverb.getBand (bands[band])->impulseResponse.getValue().get();
        return responses;
    };
    // Only the block calls count: the message loop in between prepares and publishes the responses.
    const auto waitForNewResponses = [&instance, &bound] (const Responses& before)
    {
        for (int i = 0; i < 2000; ++i)
        {
            instance.run (1, false);
            const auto now = bound();
            bool all = true;
            for (size_t band = 0; band < 3; ++band)
                all = all && now[band] != nullptr && now[band] != before[band];
            if (all)
                return true;
            juce::MessageManager::getInstance()->runDispatchLoopUntil (5);
        }
        return false;
    };
    ASSERT_TRUE (waitForNewResponses ({}));
    auto* flexers = instance.processor.getServiceProvider().getService<Flexers> (ServiceDomain::shared);
    auto* module = dynamic_cast<ReverbFlexerProcessor*> (flexers->get (ReverbFlexerId));
    ASSERT_NE (module, nullptr);
    const auto convolution = [module] (int band, int channel) -> FastConvolution&
    { return module->getBandClient (band).getEngine().getConvolution().getChannel (channel); };

    instance.counted = true;
    instance.run (40, false); // every band's convolution holds past input
    bool samePartitionSize = false, otherPartitionSize = false;
    for (const float stretch : { 0.4f, 0.9f, 0.1f })
    {
        SCOPED_TRACE (stretch);
        const auto before = bound();
        std::array<int, 3> partitionSizes{};
        for (int band = 0; band < 3; ++band)
            partitionSizes[(size_t) band] = convolution (band, 0).getBlockSize();
        for (auto band : bands)
            reverb.getBand (band)->stretchFactor.set (stretch, StateUpdateContext::make (StateUpdateContext::userEdit));
        ASSERT_TRUE (waitForNewResponses (before));
        const auto now = bound();
        for (int band = 0; band < 3; ++band)
        {
            const auto& response = *now[(size_t) band];
            for (int channel = 0; channel < 2; ++channel)
            {
                const auto& expected = channel == 0 ? response.getLeft() : response.getRight();
                EXPECT_EQ (convolution (band, channel).getImpulseResponse(), &expected);
                EXPECT_EQ (convolution (band, channel).getSegmentCount(),
                           std::min (expected.getNumSegments(), FastConvolution::maxPartitions));
            }
            (convolution (band, 0).getBlockSize() == partitionSizes[(size_t) band] ? samePartitionSize
                                                                                   : otherPartitionSize) = true;
        }
        instance.run (8, false);
    }
    EXPECT_TRUE (samePartitionSize);
    EXPECT_TRUE (otherPartitionSize);
    EXPECT_EQ (instance.madeAllocations, 0);
    EXPECT_EQ (instance.madeFrees, 0);
    instance.counted = false;
    juce::MessageManager::getInstance()->runDispatchLoopUntil (10); // the message side frees what it was handed
}

namespace
{
/** Runs blocks of the same quiet sine through a product processor, into `buffer` (stereo, 512 samples). */
void runSineBlocks (AudioProcessor& processor, juce::AudioBuffer<float>& buffer, int blocks)
{
    juce::MidiBuffer midi;
    for (int block = 0; block < blocks; ++block)
    {
        for (int c = 0; c < 2; ++c)
            for (int i = 0; i < 512; ++i)
                buffer.setSample (c, i, 0.25f * std::sin (0.05f * static_cast<float> (i)));
        processor.processBlock (buffer, midi);
    }
}
} // namespace

TEST (AudioThread, FilterAndLiquidBlocksAllocateNothing)
{
    AudioProcessor processor;
    processor.setRateAndBufferSizeDetails (48000.0, 512);
    processor.prepareToPlay (48000.0, 512);
    auto& state = processor.getAudioState();
    for (int id = 0; id < numFlexerIds; ++id)
    {
        const bool used = id == FilterFlexerId || id == LiquidFlexerId;
        state.getFlexerState (static_cast<FlexerId> (id))->visible.set (used);
        state.getFlexerState (static_cast<FlexerId> (id))->on.set (used);
    }
    state.filter.getBand (Defs::Band::mid)->typeWithoutBypass.set (static_cast<FilterWrapperTypeWithoutByPass> (4));

    juce::AudioBuffer<float> buffer (2, 512);
    const auto run = [&] (int blocks) { runSineBlocks (processor, buffer, blocks); };
    run (4);

    for (auto effect : { LiquidFlexerTypeWithByPass::Phaser, LiquidFlexerTypeWithByPass::Flanger })
    {
        state.liquid.getBand (Defs::Band::mid)->typeWithBypass.set (effect);
        CountAllocations count;
        run (16);
        EXPECT_EQ (allocations, 0);
        EXPECT_NE (buffer.getSample (0, 300), 0.25f * std::sin (0.05f * 300.0f)) << "the modules process";
    }
}

TEST (AudioThread, FilterStreamKernelsAllocateNothing)
{
    FilterEngineRig rig (48000.0);
    rig.play();
    FilterWrapperParameters settings;
    settings.safeResonance = &rig.safeResonance;
    settings.drive = &rig.drive;
    settings.clippingCurve = &rig.clippingCurve;
    settings.filterType = &rig.type;
    FilterStreamAdapter adapter (rig.root.get(), settings);
    std::vector<float> left (2048), right (2048);

    int made = 0;
    for (int type = 1; type <= 30; ++type)
    {
        rig.setType (type);
        for (int i = 0; i < 2048; ++i)
            left[(std::size_t) i] = right[(std::size_t) i] = 0.25f * std::sin (0.05f * static_cast<float> (i));
        CountAllocations count;
        for (int factor : { 2, 4 })
        {
            rig.audio.setConstant (0.1f);
            factor == 2 ? rig.wrapper->processMode2 (256) : rig.wrapper->processMode4 (128);
            adapter.process (factor, rig.cutoff, rig.stereoOffset, rig.resonance, left.data(), right.data(), 512);
        }
        made += allocations + frees;
    }
    EXPECT_EQ (made, 0);
}

TEST (AudioThread, AudioTriggeringFollowersAndScopesAllocateNothing)
{
    AudioProcessor processor;
    processor.setRateAndBufferSizeDetails (48000.0, 1024);
    processor.prepareToPlay (48000.0, 1024);
    auto& state = processor.getAudioState();
    auto& trigger = state.audioTriggering;
    trigger.detail.set (1.0f);
    trigger.midiOutNote.set (61);
    state.getMetaData().editorOpen.set (true);
    state.selectedSection.set (SectionId{ PanFlexerId, 0 });
    auto* pan = state.getFlexerState (PanFlexerId);
    pan->visible.set (true);
    pan->on.set (true);
    for (int band = 0; band < 3; ++band)
    {
        auto& follower =
            *pan->getBandState (static_cast<Defs::Band> (band))->getSection (0)->getEnvelopeFollowerState();
        follower.active.set (true);
        follower.hold.set (0.5f);
        follower.autoRelease.set (band == 1);
        follower.filterSetupIsFree.set (band == 2);
        follower.hpCutoff.set (0.3f);
    }
    // The audio trigger runs while an active module has an audio-triggered LFO.
    auto& lfo = pan->getBandState (Defs::Band::mid)->getSection (0)->lfo;
    lfo.triggerMode.set (LfoTriggerMode::Loop);
    lfo.triggerSource.set (LfoTriggerSource::Audio);
    ASSERT_TRUE (trigger.active.getValue());

    juce::AudioBuffer<float> buffer (2, 1024);
    juce::MidiBuffer midi;
    midi.ensureSize (4096); // a host hands over a MIDI buffer with room for the block's events
    const auto run = [&] (int blocks)
    {
        for (int block = 0; block < blocks; ++block)
        {
            for (int c = 0; c < 2; ++c)
                for (int i = 0; i < 1024; ++i)
                    buffer.setSample (c, i, (i % 256) < 16 ? 0.8f : 0.01f * std::sin (0.05f * static_cast<float> (i)));
            midi.clear();
            processor.processBlock (buffer, midi);
        }
    };
    run (4); // settles the latency and makes the followers' hold windows

    int made = 0;
    int notes = 0;
    {
        CountAllocations count;
        for (int block = 0; block < 40; ++block)
        {
            run (1);
            notes += midi.getNumEvents();
        }
        made = allocations;
    }
    EXPECT_EQ (made, 0);
    EXPECT_GT (notes, 0);
}

TEST (AudioThread, DelaysConvolutionLimiterAndNoiseAllocateNothing)
{
    TransportInputs transport;
    transport.sampleRate = 48000.0;
    StereoPort port;
    MonoPort time, position, amount, threshold, width;
    for (int i = 0; i < maxBlockSize; ++i)
        time[i] = 0.001f + (float) i * 1.0e-6f;
    time.setVarying (true);
    position.setConstant (0.9f);
    amount.setConstant (0.5f);
    threshold.setConstant (0.3f);
    width.setConstant (0.8f);
    FloatState feedback{ 0.4f }, lookahead{ 0.5f }, release{ 0.5f }, attack{ 0.5f }, delayTime{ 0.3f };
    BoolState on{ true };
    IntState<3> boost{ 1 };
    IntState<5> sync{ 0 };

    Delay delay (testRoot(),
                 AudioClient::Ports{ &port },
                 Delay::Ports{ &time, &feedback, nullptr, nullptr, nullptr, nullptr },
                 transport,
                 std::make_shared<RingBuffer> (1 << 16));
    HaasEffect haas (testRoot(), AudioClient::Ports{ &port }, position, amount, transport);
    LookaheadLimiter limiter (
        testRoot(),
        AudioClient::Ports{ &port },
        LookaheadLimiter::Ports{ &threshold, &lookahead, &release, &on, &boost, &attack, nullptr },
        48000.0);
    ConvolutionReverb reverb (testRoot(),
                              AudioClient::Ports{ &port },
                              ConvolutionReverb::Ports{ &sync, &delayTime, &width },
                              transport,
                              nullptr);
    juce::AudioBuffer<float> ir (2, 5000);
    for (int i = 0; i < 5000; ++i)
        ir.setSample (0, i, std::sin ((float) i) * 0.1f), ir.setSample (1, i, std::cos ((float) i) * 0.1f);
    const auto first =
        std::make_shared<SegmentedImpulseResponseStereo> (std::make_unique<FftPffft> (1024), ir, 1.0f, 5000);
    const auto second =
        std::make_shared<SegmentedImpulseResponseStereo> (std::make_unique<FftPffft> (1024), ir, 1.0f, 5000);
    reverb.setRing (std::make_shared<RingBuffer> (1 << 16));
    GaussianNoiseGenerator noise;

    CountAllocations count;
    reverb.setImpulseResponse (first.get());
    for (int block = 0; block < 20; ++block)
    {
        for (int i = 0; i < maxBlockSize; ++i)
            port.getChannel (0)[i] = port.getChannel (1)[i] = noise.next();
        port.setVarying (true);
        const int n = block % 3 == 0 ? 100 : 512;
        delay.writeInput (n);
        delay.process (n);
        haas.process (n);
        limiter.process (n);
        reverb.process (n);
        if (block == 10)
        {
            lookahead.set (0.9f);
            limiter.setLookahead();
            reverb.setImpulseResponse (second.get()); // same sizes: the partitions carry on
        }
    }
    EXPECT_EQ (allocations, 0);
}

TEST (AudioThread, TimeDelayAndShiftBlocksAllocateNothing)
{
    // Time in the product, playing a wave with vertical jumps (cross-fades) through starts and stops of the transport.
    {
        struct PlayingHead final : juce::AudioPlayHead
        {
            juce::Optional<PositionInfo> getPosition() const override
            {
                PositionInfo info;
                info.setIsPlaying (playing);
                info.setBpm (120.0);
                return info;
            }
            bool playing = true;
        } head;

        AudioProcessor processor;
        processor.setPlayHead (&head);
        processor.setRateAndBufferSizeDetails (48000.0, 512);
        processor.prepareToPlay (48000.0, 512);
        for (auto* state :
             { &processor.getAudioState(), static_cast<PluginState*> (processor.getReferences().messageState) })
            for (int id = 0; id < numFlexerIds; ++id)
            {
                const bool used = id == TimeFlexerId;
                state->getFlexerState (static_cast<FlexerId> (id))->visible.set (used);
                state->getFlexerState (static_cast<FlexerId> (id))->on.set (used);
            }
        auto* waves = processor.getServiceProvider().getService<AbstractWaveProcessor> (ServiceDomain::audio);
        auto& lfo = processor.getAudioState().time.getBand (Defs::Band::mid)->time.lfo;
        lfo.waveData.getData().inUse = true;
        if (lfo.waveData.getData().samples == nullptr)
            lfo.waveData.getData().allocateTables(); // as the message side gives a lane in use
        auto* wave = waves->findWave (lfo.wave.getId());
        ASSERT_NE (wave, nullptr);
        const WavePoint points[] = { { 0, 1.0f, WavePoint::hard },
                                     { 2000, 1.0f, WavePoint::hard },
                                     { 2001, -0.5f, WavePoint::hard },
                                     { 8191, 0.5f, WavePoint::hard } };
        wave->markDirty();
        wave->update (points);

        juce::AudioBuffer<float> buffer (2, 512);
        const auto run = [&] (int blocks) { runSineBlocks (processor, buffer, blocks); };
        run (8);
        CountAllocations count;
        run (200);
        head.playing = false;
        run (4);
        head.playing = true;
        run (40);
        processor.reset();
        run (4);
        EXPECT_EQ (allocations, 0);
        EXPECT_EQ (frees, 0);
        processor.setPlayHead (nullptr);
    }

    // The hidden modules' band clients on their own.
    {
        ServiceProvider services;
        AudioNode root{ services };
        TransportInputs transport;
        StereoPort band, dry, pingPong;
        MonoPort send, volume, time, lowPass, highPass, delayTimes, shiftLane, spread, feedbackLane;
        for (auto* port : { &send, &volume, &lowPass, &shiftLane, &spread, &feedbackLane })
            port->setConstant (1.0f);
        highPass.setConstant (0.0f);
        for (int i = 0; i < 512; ++i)
            time[i] = (float) i / 512.0f;
        time.setVarying (true);

        DelayFlexerBandState delayState;
        delayState.pingPong.set (true);
        delayState.stereoOffset.set (0.8f);
        DelayFlexerModulation::Ports delayPorts{ &band,     &send,       &volume, &time,    &lowPass,
                                                 &highPass, &delayTimes, &dry,    &pingPong };
        DelayFlexerModulation delay (&root, delayPorts, delayState, transport);

        ShiftFlexerBandState shiftState;
        shiftState.numStages.setValueIndex (6, StateUpdateContext::make (StateUpdateContext::unspecified));
        ShiftFlexerModulation shift (&root,
                                     ShiftFlexerModulation::Ports{ &band, &shiftLane, &spread, &feedbackLane },
                                     shiftState,
                                     ShiftEngineSettings::get(),
                                     transport,
                                     nullptr);

        CountAllocations count;
        for (int block = 0; block < 20; ++block)
        {
            for (int c = 0; c < 2; ++c)
                for (int i = 0; i < 512; ++i)
                    band.getChannel (c)[i] = 0.25f * std::sin (0.05f * static_cast<float> (i));
            band.setVarying (true);
            delay.process (512);
            shift.process (512);
        }
        delay.reset();
        shift.reset();
        EXPECT_EQ (allocations, 0);
        EXPECT_EQ (frees, 0);
    }
}

TEST (AudioThread, PitchBlocksAndModeChangesAllocateNothing)
{
    AudioProcessor processor;
    processor.setRateAndBufferSizeDetails (44100.0, 512);
    processor.prepareToPlay (44100.0, 512);
    auto& state = processor.getAudioState();
    for (int id = 0; id < numFlexerIds; ++id)
    {
        const bool used = id == PitchFlexerId;
        state.getFlexerState (static_cast<FlexerId> (id))->visible.set (used);
        state.getFlexerState (static_cast<FlexerId> (id))->on.set (used);
    }
    // Every band a fifth up, so that each engine works through its grains and voices.
    auto* waves = processor.getServiceProvider().getService<AbstractWaveProcessor> (ServiceDomain::audio);
    for (auto band : { Defs::Band::low, Defs::Band::mid, Defs::Band::high })
    {
        auto& lfo = state.pitch.getBand (band)->pitch.lfo;
        lfo.smoothing.set (0.0f);
        lfo.waveData.getData().inUse = true;
        if (lfo.waveData.getData().samples == nullptr)
            lfo.waveData.getData().allocateTables(); // as the message side gives a lane in use
        auto* wave = waves->findWave (lfo.wave.getId());
        ASSERT_NE (wave, nullptr);
        const WavePoint points[] = { { 0, 7.0f / 24.0f, WavePoint::soft } };
        wave->markDirty();
        wave->update (points);
    }

    juce::AudioBuffer<float> buffer (2, 512);
    juce::MidiBuffer midi;
    int t = 0;
    const auto run = [&] (int blocks)
    {
        for (int block = 0; block < blocks; ++block)
        {
            for (int i = 0; i < 512; ++i, ++t)
                for (int c = 0; c < 2; ++c)
                    buffer.setSample (c, i, (t / 4000) % 2 == 0 ? 0.25f * std::sin (0.05f * (float) t) : 0.0f);
            processor.processBlock (buffer, midi);
        }
    };
    run (4);

    // Modes 0 and 2 run the onset detection with a 10 ms look-ahead, 1 and 3 do not: every change between them
    // changes the engines' delays and clears their histories.
    for (auto mode : { PitchFlexerMode::PsolaVocals,
                       PitchFlexerMode::PsolaDrums,
                       PitchFlexerMode::Cyclic,
                       PitchFlexerMode::Wsola,
                       PitchFlexerMode::PsolaVocals,
                       PitchFlexerMode::Wsola })
    {
        SCOPED_TRACE ((int) mode);
        CountAllocations count;
        state.pitch.mode.set (mode);
        run (24);
        EXPECT_EQ (allocations, 0);
        EXPECT_EQ (frees, 0);
    }
}

TEST (AudioThread, DroppedConvolutionPartitionsAreParkedNotFreed)
{
    KESTRELON_SKIP_UNLESS_COUNTED(); // it expects the message thread's frees to be counted
    TransportInputs transport;
    transport.sampleRate = 48000.0;
    StereoPort port;
    MonoPort width;
    width.setConstant (0.5f);
    FloatState delayTime{ 0.0f };
    IntState<5> sync{ 0 };
    DeferredDisposer disposer (4096);
    ConvolutionReverb reverb (testRoot(),
                              AudioClient::Ports{ &port },
                              ConvolutionReverb::Ports{ &sync, &delayTime, &width },
                              transport,
                              &disposer);
    const auto responseOf = [] (int length)
    {
        juce::AudioBuffer<float> ir (2, length);
        for (int i = 0; i < length; ++i)
            ir.setSample (0, i, std::sin ((float) i) * 0.1f), ir.setSample (1, i, std::cos ((float) i) * 0.1f);
        return std::make_shared<SegmentedImpulseResponseStereo> (std::make_unique<FftPffft> (1024), ir, 1.0f, length);
    };
    const auto longer = responseOf (20000);
    const auto shorter = responseOf (3000);

    {
        CountAllocations count;
        reverb.setImpulseResponse (longer.get());
        for (int block = 0; block < 8; ++block)
        {
            port.setConstant (block == 0 ? 1.0f : 0.0f);
            reverb.process (512);
        }
        reverb.setImpulseResponse (shorter.get()); // fewer partitions: the rest are dropped
        reverb.process (512);
        reverb.setImpulseResponse (nullptr); // the release hook drops them all
        EXPECT_EQ (allocations, 0);
        EXPECT_EQ (frees, 0) << "nothing is freed on the audio thread";
    }
    EXPECT_GT (disposer.getNumWaiting(), 0);
    CountAllocations count;
    disposer.collect();
    EXPECT_GT (frees, 0) << "the message thread frees them";
    EXPECT_EQ (disposer.getNumWaiting(), 0);
}

TEST (AudioThread, SoundingNoiseAllocatesAndFreesNothing)
{
    CountedProductInstance instance;
    TestPlayHead head;
    instance.processor.setPlayHead (&head);
    auto& noise = instance.message().noise;
    noise.visible.set (true);
    noise.on.set (true);
    noise.split.lowFrequencyParameter.set (0.3f);
    noise.split.highFrequencyParameter.set (0.7f);
    noise.split.lowSlope.set (CrossoverFilterSlope::dB24);
    noise.split.highSlope.set (CrossoverFilterSlope::dB24);
    for (auto band : { Defs::Band::low, Defs::Band::mid, Defs::Band::high })
        noise.getBand (band)->file.set (NoiseDefinitionLoader::whiteName,
                                        StateUpdateContext::make (StateUpdateContext::userEdit));
    noise.getBand (Defs::Band::high)->isMono.set (false);
    instance.run (4, false);
    ASSERT_NE (instance.processor.getAudioState().noise.getBand (Defs::Band::mid)->noiseDefinition.getValue(), nullptr);

    instance.counted = true;
    instance.run (8, false); // the additive path: 24 dB splits, nothing soloed
    noise.getBand (Defs::Band::mid)->solo.set (true);
    instance.run (8, true); // the standard chain
    EXPECT_EQ (instance.madeAllocations, 0);
    EXPECT_EQ (instance.madeFrees, 0);
}

TEST (AudioThread, ANoiseFileDecodedOnItsWorkerReachesThePlayingBandsWithoutAllocatingOrFreeing)
{
    // Three sounding bands pick one user file: its definition, decoded once on the worker, takes the white noise's
    // place between two blocks; then the bands go back to white noise and the file's definition, shared by the three
    // bands, is let go. The blocks meanwhile allocate and free nothing.
    const UserNoiseHome home;
    CountedProductInstance instance;
    TestPlayHead head;
    instance.processor.setPlayHead (&head);
    auto& context = *instance.processor.getServiceProvider().getService<KestrelonContext> (ServiceDomain::shared);
    const auto path = home.writeNoise ("Rain.wav", 2.0);
    ASSERT_TRUE (path.isNotEmpty());
    context.getNoiseFiles().rescanFiles();
    auto& noise = instance.message().noise;
    noise.visible.set (true);
    noise.on.set (true);
    noise.split.lowFrequencyParameter.set (0.3f);
    noise.split.highFrequencyParameter.set (0.7f);
    const auto pickForEveryBand = [&] (const juce::String& file)
    {
        for (auto band : { Defs::Band::low, Defs::Band::mid, Defs::Band::high })
            noise.getBand (band)->file.set (file, StateUpdateContext::make (StateUpdateContext::userEdit));
    };
    // The names stay alive here: what is counted is the definitions' hand-over, not the release of a replaced name,
    // whose last reference the audio side may hold (a text's release there is another matter, left as it is).
    const juce::String white (NoiseDefinitionLoader::whiteName);
    pickForEveryBand (white);
    instance.run (4, false);
    ASSERT_TRUE (TestSupport::runMessageLoopUntil ([&] { return ! context.isPreparingFiles(); }));

    instance.counted = true;
    pickForEveryBand (path);
    ASSERT_TRUE (TestSupport::runMessageLoopUntil (
        [&]
        {
            instance.run (1, false);
            return ! context.isPreparingFiles();
        }));
    instance.run (4, false);
    const auto& played = instance.processor.getAudioState().noise.getBand (Defs::Band::mid)->noiseDefinition.getValue();
    ASSERT_NE (played, nullptr);
    ASSERT_NE (played->getSamples(), nullptr) << "the file did not reach the audio side";
    pickForEveryBand (white);
    instance.run (8, false);
    EXPECT_EQ (instance.madeAllocations, 0);
    EXPECT_EQ (instance.madeFrees, 0);
}

namespace
{
/** Changes every value of a tree that a user or a document can change: each stepped value to its next step, each
    continuous one to another value, each text (the modules' file names) to a new text; counts what it changed. The
    MIDI device choices are among them: the audio side records a new choice and the message thread opens it. */
class ChangeEveryValue final : public StateModelVisitor
{
public:
    bool enter (StateModel& member, const juce::String& name, const AbstractMember*) override
    {
        if (auto* text = dynamic_cast<SimpleStateModel<juce::String>*> (&member))
        {
            // Made at run time, as a document's texts are: nothing shares them.
            text->set (juce::String ("Custom ") + name + juce::String (++changed) + ".wav",
                       StateUpdateContext::make (StateUpdateContext::userEdit));
            return false;
        }
        if (auto* adapter = dynamic_cast<ValueAdapter*> (&member))
        {
            const auto context = StateUpdateContext::make (StateUpdateContext::userEdit);
            if (adapter->getValueType() == 1)
                adapter->setValueNormalised (context, adapter->getValueNormalised() < 0.5f ? 0.8f : 0.2f);
            else if (adapter->getValueType() == 0 && adapter->getNumChoices() > 1)
                adapter->setValueIndex (adapter->getValueIndex() + 1 < adapter->getNumChoices()
                                            ? adapter->getNextIndex()
                                            : adapter->getPreviousIndex(),
                                        context);
            else
                return false;
            ++changed;
            return false;
        }
        return true;
    }

    void leave (StateModel&, const juce::String&, const AbstractMember*) override {}

    int changed = 0;
};
} // namespace

TEST (AudioThread, HostRestoresOfDifferentDocumentsAndAFirstSplitEditAllocateAndFreeNothing)
{
    // A full document: every value the tree offers changed, the editor's own flags aside.
    juce::MemoryBlock full;
    int changed = 0;
    {
        CountedProductInstance source;
        ChangeEveryValue change;
        source.message().accept (change);
        changed = change.changed;
        auto& meta = source.message().getMetaData();
        meta.editorOpen.set (false);
        source.run (2, false);
        source.processor.getStateInformation (full);
    }
    EXPECT_GT (changed, 100);

    CountedProductInstance instance;
    instance.run (4, false);
    juce::MemoryBlock defaults;
    instance.processor.getStateInformation (defaults);

    // A first edit of a split: its models broadcast on the audio side for the first time.
    instance.counted = true;
    instance.message()
        .getFlexerState (VolumeFlexerId)
        ->split.lowFrequencyParameter.set (0.25f, StateUpdateContext::make (StateUpdateContext::userEdit));
    instance.run (2, false);
    EXPECT_EQ (instance.madeAllocations, 0) << "a first split edit";
    EXPECT_EQ (instance.madeFrees, 0) << "a first split edit";

    // Default, full, default, full: every value changes in each restore after the first. The blocks at the dip's floor
    // take each switch over in steps; every one of them is counted.
    const char* names[] = { "default", "full", "default again", "full again" };
    std::vector<std::pair<int, int>> counts;
    for (int restore = 0; restore < 4; ++restore)
    {
        const auto& document = restore % 2 == 0 ? defaults : full;
        instance.counted = false;
        instance.processor.setStateInformation (document.getData(), static_cast<int> (document.getSize()));
        instance.madeAllocations = instance.madeFrees = 0;
        instance.counted = true;
        instance.run (4, false);
        for (int block = 0; block < 100 && instance.processor.isTakingSwitch(); ++block)
            instance.run (1, false);
        EXPECT_FALSE (instance.processor.isTakingSwitch()) << names[restore];
        counts.emplace_back (instance.madeAllocations, instance.madeFrees);
        EXPECT_EQ (instance.madeAllocations, 0) << names[restore];
        EXPECT_EQ (instance.madeFrees, 0) << names[restore];
        instance.counted = false;
        juce::MessageManager::getInstance()->runDispatchLoopUntil (10); // the message side frees what it was handed
    }
    std::cout << changed << " values changed; allocations/frees on the audio thread per restore:";
    for (const auto& [allocated, freed] : counts)
        std::cout << ' ' << allocated << '/' << freed;
    std::cout << '\n';
}

// A host restore that changes nothing the audio side acts on (here the same document again) makes the audio thread
// post no message to the message thread: posting takes the message queue's lock and, to an idle queue, writes to
// wake the message thread.
TEST (AudioThread, AHostRestoreOfTheSameDocumentPostsNothingFromTheAudioThread)
{
    KESTRELON_SKIP_UNLESS_COUNTED();
    for (const auto blocksOn : { BlocksOn::audioThread, BlocksOn::messageThread })
    {
        SCOPED_TRACE (nameOf (blocksOn));
        CountedProductInstance instance (true, blocksOn);
        instance.run (4, false);
        juce::MemoryBlock saved;
        instance.processor.getStateInformation (saved);
        // Nothing else posts meanwhile: the processor's timer rests and the queue is empty, so a post would write.
        instance.processor.stopTimer();

        for (int restore = 0; restore < 3; ++restore)
        {
            juce::MessageManager::getInstance()->runDispatchLoopUntil (10);
            instance.processor.setStateInformation (saved.getData(), static_cast<int> (saved.getSize()));
            instance.madePosts = 0;
            instance.counted = true;
            instance.run (4, false);
            instance.counted = false;
            EXPECT_EQ (instance.madePosts, 0) << "restore " << restore;
            EXPECT_EQ (instance.madeAllocations, 0) << "restore " << restore;
        }
        juce::MessageManager::getInstance()->runDispatchLoopUntil (10);
    }
}

// The module screen's add button loads the module's first quick preset ("Init") as a quick-preset load of that
// module, which shows it, switches it on and selects one of its lanes. The blocks after it run the module's lanes,
// which come into use, without allocating: their tables are made on the message thread.
TEST (AudioThread, AddingEveryHiddenModuleFromTheModuleScreenAllocatesNothingInTheBlocksAfter)
{
    CountedProductInstance instance (false);
    auto& state = instance.message();
    state.getMetaData().editorOpen.set (true);
    instance.run (4, false);
    const auto& presets =
        instance.processor.getServiceProvider().getService<KestrelonContext> (ServiceDomain::shared)->getQuickPresets();

    int added = 0;
    for (const auto id : getStandardFlexerIds())
    {
        const auto& name = getFlexerConfig (id).name;
        auto* module = state.getFlexerState (id);
        ASSERT_NE (module, nullptr);
        if (module->visible.getValue())
            continue;
        ++added;
        ASSERT_FALSE (presets[static_cast<size_t> (id)].empty()) << name;
        ASSERT_TRUE (
            QuickPresetLoader::loadQuickPresetDocument (presets[static_cast<size_t> (id)].front(), true, false));
        instance.madeAllocations = instance.madeFrees = 0;
        instance.counted = true;
        instance.run (4, false);
        instance.counted = false;
        EXPECT_EQ (instance.madeAllocations, 0) << name;
        EXPECT_EQ (instance.madeFrees, 0) << name;
        const auto& audioModule = *instance.processor.getAudioState().getFlexerState (id);
        EXPECT_TRUE (audioModule.visible.getValue() && audioModule.on.getValue()) << name;
        const auto& rows = getFlexerConfig (id).sections;
        if (! rows.empty())
            EXPECT_TRUE (audioModule.getBandState (Defs::Band::mid)
                             ->getSection (rows.front().sectionId.localSectionIndex)
                             ->lfo.waveData.getData()
                             .inUse)
                << name;
        juce::MessageManager::getInstance()->runDispatchLoopUntil (10);
    }
    EXPECT_GT (added, 3);
}
