#include <gtest/gtest.h>

#include "DspTestRoot.h"
#include "support/engine/BusTestProcessor.h"
#include "support/engine/FlexerTestRig.h"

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
#include "dsp/WaveCubic.h"
#include "dsp/WaveData.h"
#include "dsp/WaveOsc.h"
#include "dsp/WaveRegistry.h"
#include "engine/AudioProcessor.h"
#include "engine/InputMonitoringProcessor.h"
#include "engine/PassThroughFlexerProcessor.h"
#include "model/VolumeFlexerState.h"
#include "state/FloatState.h"
#include "state/IntBasedState.h"

#include <cstdlib>
#include <new>
#include <vector>

// Counts the allocations the current thread makes while counting is on. Replacing the
// global operators affects this test executable only.
namespace
{
thread_local bool counting = false;
thread_local int allocations = 0;

struct CountAllocations
{
    CountAllocations()
    {
        allocations = 0;
        counting = true;
    }
    ~CountAllocations() { counting = false; }
};
} // namespace

void* operator new (std::size_t size)
{
    if (counting)
        ++allocations;
    if (void* p = std::malloc (size == 0 ? 1 : size))
        return p;
    throw std::bad_alloc();
}

void operator delete (void* p) noexcept
{
    std::free (p);
}

void operator delete (void* p, std::size_t) noexcept
{
    std::free (p);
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
    }
    EXPECT_EQ (state.getMode(), 0);
}

TEST (AudioThread, TheProductsBlockLoopAllocatesNothingThroughSuspensionAndWaking)
{
    AudioProcessor processor;
    processor.setRateAndBufferSizeDetails (48000.0, 512);
    processor.prepareToPlay (48000.0, 512);
    juce::AudioBuffer<float> buffer (2, 512);
    juce::MidiBuffer midi;
    const auto run = [&] (int blocks, bool silent)
    {
        for (int block = 0; block < blocks; ++block)
        {
            for (int c = 0; c < 2; ++c)
                for (int i = 0; i < 512; ++i)
                    buffer.setSample (c, i, silent ? 0.0f : 0.25f * std::sin (0.05f * static_cast<float> (i)));
            processor.processBlock (buffer, midi);
        }
    };
    run (4, false); // the first blocks settle the reported latency

    int made = 0;
    {
        CountAllocations count;
        run (16, false);
        run (300, true); // past one second of silence
        run (4, false);
        made = allocations;
    }
    EXPECT_EQ (made, 0);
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
