#include <gtest/gtest.h>

#include "support/engine/FlexerTestRig.h"

#include "engine/AllPorts.h"
#include "engine/AudioProcessor.h"
#include "engine/Flexers.h"
#include "engine/SharedObjects.h"
#include "model/DynamicsFlexerState.h"
#include "model/EnvelopeFollowerKestrelonState.h"
#include "model/FlexerSectionState.h"
#include "model/PluginState.h"
#include "model/VolumeFlexerState.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace
{
/** A module processor whose band chain records what the base hands it: the ranges, the position of every
    trigger it handles and the mid band's first lane, sample by sample over the chunk. */
class RecordingFlexerProcessor final : public FlexerProcessor
{
public:
    RecordingFlexerProcessor (const AudioNode* parent,
                              const Ports& ports,
                              const FlexerConfig& config,
                              FlexerStateBase& state,
                              int modulationLatency = 0)
        : FlexerProcessor (parent, ports, config, state)
        , m_modulationLatency (modulationLatency)
    {
        ranges.reserve (64);
        handled.reserve (64);
    }

    struct Handled
    {
        int kind;
        int position;
    };

    std::vector<std::pair<int, int>> ranges;
    std::vector<Handled> handled;
    std::array<float, maxBlockSize> midLane{};
    int audioRuns = 0;
    int moduleResets = 0;

    void processChunk (const TimedEventList& events, int numSamples) noexcept override
    {
        ranges.clear();
        handled.clear();
        m_position = 0;
        FlexerProcessor::processChunk (events, numSamples);
    }

    void processRange (int start, int numSamples) noexcept override
    {
        ranges.emplace_back (start, numSamples);
        m_position = start;
        FlexerProcessor::processRange (start, numSamples);
        m_position = start + numSamples;
    }

    void handleTrigger (const TimedEvent& event) noexcept override
    {
        handled.push_back ({ event.kind, m_position });
        FlexerProcessor::handleTrigger (event);
    }

    void handlePreTrigger (const TimedEvent& event) noexcept override
    {
        handled.push_back ({ event.kind, m_position });
        FlexerProcessor::handlePreTrigger (event);
    }

    void processAudio (int numSamples) noexcept override
    {
        ++audioRuns;
        const auto& lane = m_sections.front()->bands[1].port->lane;
        for (int i = 0; i < numSamples; ++i)
            midLane[(std::size_t) (m_position + i)] = lane.isVarying() ? lane[i] : lane[0];
    }

    void resetModule() noexcept override { ++moduleResets; }

    int getModulationLatency() const noexcept override { return m_modulationLatency; }

private:
    int m_modulationLatency = 0;
    int m_position = 0;
};

/** A triangle through hard points: -1 at x = 0, 1 at x = 4,096, -1 at x = 8,192. Hard points make the spline
    pass through them in straight lines, so its value at x is known exactly. */
const std::vector<WavePoint> triangle{ { 0, -1.0f, WavePoint::hard },
                                       { 4096, 1.0f, WavePoint::hard },
                                       { 8192, -1.0f, WavePoint::hard } };

double triangleAt (double phase)
{
    const double x = (phase - std::floor (phase)) * 8192.0;
    return x <= 4096.0 ? -1.0 + 2.0 * x / 4096.0 : 1.0 - 2.0 * (x - 4096.0) / 4096.0;
}

TimedEvent note (int offset, int delayed = 0, int kind = TimedEvent::noteTrigger)
{
    TimedEvent event;
    event.offset = offset;
    event.kind = kind;
    event.note = 60;
    event.velocity = 100;
    event.delayed = delayed;
    return event;
}

struct VolumeRig : FlexerTestRig<VolumeFlexerState>
{
    VolumeRig()
        : FlexerTestRig<VolumeFlexerState> (VolumeFlexerId)
    {
        // The tests switch on the processing flags they are about.
        config.sectionTriggerSmoothing = config.lookAhead = config.outputTriggerSmoothing = false;
        config.outputSmoothingDelay = 0;
        for (int band = 0; band < 3; ++band)
        {
            auto& lfo = section (band, 0).lfo;
            lfo.smoothing.set (0.0f);
            setWavePoints (lfo.wave, triangle);
        }
    }

    std::unique_ptr<RecordingFlexerProcessor> make (int modulationLatency = 0)
    {
        auto processor =
            std::make_unique<RecordingFlexerProcessor> (&root(), ports(), config, *state, modulationLatency);
        updateWaves();
        return processor;
    }
};
} // namespace

TEST (FlexerProcessor, LaneFollowsTheDrawnWaveAtTheHostTempo)
{
    // Behind the transport by the latency of the modules before it, the lane follows the audio being heard.
    for (const int latency : { 0, 480 })
    {
        SCOPED_TRACE (latency);
        VolumeRig rig;
        auto& lfo = rig.section (1, 0).lfo;
        lfo.length.set (Defs::LfoLength::oneOver32); // 1/32 bar = 1/8 quarter: 3,000 samples at 120 and 48 kHz
        auto processor = rig.make();
        processor->setLatencyBefore (latency);

        const double startPpq = 3.03;
        const double quarterPerSample = 120.0 / 60.0 / FlexerTestRig<VolumeFlexerState>::sampleRate;
        for (int chunk = 0; chunk < 8; ++chunk)
        {
            const double chunkPpq = startPpq + chunk * 512 * quarterPerSample;
            rig.play (chunkPpq, 120.0, 512);
            processor->processChunk ({}, 512);
            rig.audioMath->advanceChunk (512);

            for (int i = 0; i < 512; ++i)
            {
                const double phase = (chunkPpq + (i - latency) * quarterPerSample) / 0.125;
                const double expected = 0.5 + 0.5 * triangleAt (phase);
                ASSERT_NEAR (processor->midLane[(std::size_t) i], expected, 2e-3)
                    << "chunk " << chunk << " sample " << i;
            }
        }
    }
}

TEST (FlexerProcessor, ChunkSplitsAtTheDelayedEventOffsets)
{
    struct Case
    {
        const char* name;
        bool lookAhead;
        int modulationLatency;
        TimedEvent event;
        std::vector<std::pair<int, int>> ranges;
        std::vector<std::pair<int, int>> handled; // kind, position
    };

    // 10 samples of latency before the module, 5 of audio-trigger latency (added to MIDI events only).
    const std::vector<Case> cases{
        { "MIDI note", false, 0, note (100, 0), { { 0, 115 }, { 115, 397 } }, { { 0, 115 } } },
        { "audio trigger", false, 0, note (100, 1), { { 0, 110 }, { 110, 402 } }, { { 0, 110 } } },
        { "look-ahead",
          true,
          20,
          note (100, 0),
          { { 0, 115 }, { 115, 20 }, { 135, 377 } },
          { { 4, 115 }, { 0, 135 } } },
        { "note off", false, 0, note (100, 0, TimedEvent::noteOff), { { 0, 512 } }, {} },
        { "beyond the chunk", false, 0, note (497, 0), { { 0, 512 } }, {} },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        VolumeRig rig;
        rig.config.lookAhead = c.lookAhead;
        auto processor = rig.make (c.modulationLatency);
        processor->setLatencyBefore (10);
        processor->setTriggerLatency (5);
        rig.play (0.0, 120.0, 512);

        const auto before = rig.audioMath->getPpqPosition();
        processor->processChunk ({ c.event }, 512);
        EXPECT_EQ (processor->ranges, c.ranges);
        ASSERT_EQ (processor->handled.size(), c.handled.size());
        for (std::size_t i = 0; i < c.handled.size(); ++i)
        {
            EXPECT_EQ (processor->handled[i].kind, c.handled[i].first);
            EXPECT_EQ (processor->handled[i].position, c.handled[i].second);
        }
        EXPECT_DOUBLE_EQ (rig.audioMath->getPpqPosition(), before) << "the clock stands where it stood";
    }
}

TEST (FlexerProcessor, EventsBeyondTheChunkComeBackInTheNextOne)
{
    VolumeRig rig;
    auto processor = rig.make();
    processor->setLatencyBefore (10);
    processor->setTriggerLatency (5);
    rig.play (0.0, 120.0, 512);

    processor->processChunk ({ note (497, 0) }, 512); // 512 after the delay
    ASSERT_EQ (processor->getEvents().size(), 1u);
    EXPECT_EQ (processor->getEvents().front().offset, 0);
    rig.audioMath->advanceChunk (512);

    processor->processChunk ({}, 512);
    EXPECT_EQ (processor->ranges, (std::vector<std::pair<int, int>>{ { 0, 512 } }));
    ASSERT_EQ (processor->handled.size(), 1u);
    EXPECT_EQ (processor->handled.front().position, 0);
    EXPECT_TRUE (processor->getEvents().empty());

    // An event at offset 0 is handled before the one range, so the clock is never moved.
    processor->setLatencyBefore (0);
    processor->processChunk ({ note (0, 1) }, 64);
    ASSERT_EQ (processor->handled.size(), 1u);
    EXPECT_EQ (processor->handled.front().position, 0);
    EXPECT_EQ (processor->ranges, (std::vector<std::pair<int, int>>{ { 0, 64 } }));
}

TEST (FlexerProcessor, NoteRetriggersTheLfosItsSourceReaches)
{
    struct Case
    {
        const char* name;
        LfoTimingMode timing;
        LfoTriggerSource source;
        int delayed;
        bool retriggers;
    };
    const Case cases[] = {
        { "MIDI note, MIDI source", LfoTimingMode::Hz, LfoTriggerSource::Midi, 0, true },
        { "audio trigger, MIDI source", LfoTimingMode::Hz, LfoTriggerSource::Midi, 1, false },
        { "audio trigger, audio source", LfoTimingMode::Hz, LfoTriggerSource::Audio, 1, true },
        { "MIDI note, audio source", LfoTimingMode::Hz, LfoTriggerSource::Audio, 0, false },
        { "note timing answers MIDI whatever the source", LfoTimingMode::Note, LfoTriggerSource::Audio, 0, true },
        { "note timing ignores the audio trigger", LfoTimingMode::Note, LfoTriggerSource::Audio, 1, false },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        VolumeRig rig;
        rig.access->triggerSmoothing.set (false);
        auto& lfo = rig.section (1, 0).lfo;
        lfo.timingMode.set (c.timing);
        lfo.triggerMode.set (LfoTriggerMode::Loop);
        lfo.triggerSource.set (c.source);
        lfo.speed.set (0.3f); // about 0.85 Hz: far from the wave's start between triggers
        auto processor = rig.make();
        rig.play (0.0, 120.0, 512);

        processor->processChunk ({ note (0, c.delayed) }, 512);
        rig.audioMath->advanceChunk (512);
        processor->processChunk ({ note (200, c.delayed) }, 512);

        // The wave starts at -1, which the lane maps to 0.
        EXPECT_GT (processor->midLane[199], 0.01f);
        if (c.retriggers)
            EXPECT_NEAR (processor->midLane[200], 0.0f, 1e-4f);
        else
            EXPECT_GT (processor->midLane[200], 0.01f);
    }
}

TEST (FlexerProcessor, TriggerOnTheSelectedLaneTogglesTheIndicatorAndArmsTheSmoothers)
{
    VolumeRig rig;
    rig.config.sectionTriggerSmoothing = true;
    rig.config.outputTriggerSmoothing = true;
    rig.config.outputSmoothingDelay = 7;
    rig.access->selectedSection = { VolumeFlexerId, 0 };
    rig.state->split.selectedBand.set (Defs::Band::mid);
    for (int band = 0; band < 3; ++band)
    {
        auto& lfo = rig.section (band, 0).lfo;
        lfo.timingMode.set (LfoTimingMode::Hz);
        lfo.triggerMode.set (LfoTriggerMode::Loop);
        lfo.speed.set (0.3f);
    }
    auto processor = rig.make();
    rig.play (0.0, 120.0, 512);
    processor->processChunk ({}, 512);
    rig.audioMath->advanceChunk (512);

    processor->processChunk ({ note (100) }, 512);
    // The selected band is the mid band: one toggle, whatever the other bands do.
    EXPECT_TRUE (rig.access->triggerIndicator.getValue());
    // The lane jumped to the wave's start (0) at 100, so the plain smoother crossfades from the value before
    // over 72 samples: the first sample is 1/72 of the way, and from 172 on the lane is the LFO's own.
    const float held = processor->midLane[99];
    ASSERT_GT (held, 0.01f);
    EXPECT_NEAR (processor->midLane[100], held * 71.0f / 72.0f, 1e-3f);
    const double hertz = 0.02f * std::exp2 (18.0f * 0.3f);
    EXPECT_NEAR (processor->midLane[172], 2.0 * 72.0 * hertz / 48000.0, 1e-4);
    auto* output = processor->getOutputTriggerSmoother();
    ASSERT_NE (output, nullptr);
    // The declick waits 7 samples after the trigger's range starts and has started by now.
    EXPECT_FALSE (output->isArmed());
}

TEST (FlexerProcessor, UserWaveFireSwitchesTheTargetLaneOnce)
{
    VolumeRig rig;
    auto& user = rig.access->userWaves[4];
    user.target = { VolumeFlexerId, 0, 2 };
    setWavePoints (user.wave, { { 0, 0.25f, WavePoint::soft } });
    auto processor = rig.make();
    rig.play (0.0, 120.0, 512);

    TimedEvent fire = note (50, 0, TimedEvent::fireUserWave);
    fire.index = 4;
    processor->processChunk ({ fire }, 512);

    auto& high = rig.section (2, 0).lfo;
    ASSERT_EQ (high.wave.getPoints().size(), 1u);
    EXPECT_EQ (high.wave.getPoints().front()->y, 0.25f);
    EXPECT_EQ (high.selectedWaveButton.getValue(), (SelectedWaveId{ 0, 4 }));
    EXPECT_TRUE (user.indicator.getValue());
    EXPECT_EQ (processor->getWaveSet().getNumPending(), 0);
    // The re-rendered wave is the constant 0.25, mapped to 0.625 on the lane.
    EXPECT_FALSE (high.waveData.getData().rendered);
    EXPECT_EQ (rig.lane (2, 0)[0], 0.625f);
    // The mid band keeps its wave.
    EXPECT_EQ (rig.section (1, 0).lfo.wave.getPoints().size(), triangle.size());

    // A fire event for a user wave aimed at another module toggles its indicator but changes nothing here.
    rig.access->userWaves[5].target = { PanFlexerId, 0, 1 };
    TimedEvent other = fire;
    other.index = 5;
    processor->processChunk ({ other }, 512);
    EXPECT_TRUE (rig.access->userWaves[5].indicator.getValue());
    EXPECT_TRUE (processor->getEvents().empty());

    // Indices from outside (MIDI) that name no user wave are dropped.
    other.index = 9;
    processor->processChunk ({ other }, 512);
    EXPECT_TRUE (processor->getEvents().empty());
}

namespace
{
/** Factory waves of one lane only: group 2, entry 2 of the Volume module's section 0 is a constant 0.75. */
class OneFactoryWave final : public FactoryWaveProvider
{
public:
    OneFactoryWave() { m_wave.setPointValues ({ { 0, 0.75f, WavePoint::soft } }); }

    WaveStateModel* getWave (int flexerId, int section, int category, int entry) const noexcept override
    {
        const bool known = flexerId == VolumeFlexerId && section == 0 && category == 2 && entry == 2;
        return known ? const_cast<WaveStateModel*> (&m_wave) : nullptr;
    }
    const juce::String& getWaveName (int, int, int, int) const noexcept override { return m_name; }
    const FactoryWaveCategory& getCategory (int, int, int) const noexcept override { return m_category; }
    int getNumCategories (int, int) const noexcept override { return 3; }
    int getNumWaves (int, int, int) const noexcept override { return 9; }
    int getNumFlexers() const noexcept override { return numFlexerIds; }

private:
    WaveStateModel m_wave;
    juce::String m_name;
    FactoryWaveCategory m_category;
};
} // namespace

TEST (FlexerProcessor, SelectionTakesUserOrFactoryWavesAndAssignsOnlyADifferentWave)
{
    VolumeRig rig;
    OneFactoryWave factory;
    rig.access->factoryWaves = &factory;
    setWavePoints (rig.access->userWaves[6].wave, triangle);
    auto processor = rig.make();
    auto& waves = processor->getWaveSet();
    auto& lfo = rig.section (1, 0).lfo;

    // Group 3, index 2: wave 2 of factory group 2 of the section.
    waves.queueModuleSlotUpdate ({ VolumeFlexerId, 0, 1 }, { 3, 2 }, false);
    processor->processChunk ({}, 32);
    ASSERT_EQ (lfo.wave.getPoints().size(), 1u);
    EXPECT_EQ (lfo.wave.getPoints().front()->y, 0.75f);
    EXPECT_TRUE (lfo.selectedWaveButton.getValue().isNone()) << "no button asked for";
    EXPECT_EQ (rig.lane (1, 0)[0], 0.875f);

    // An unknown factory wave changes nothing.
    waves.queueModuleSlotUpdate ({ VolumeFlexerId, 0, 1 }, { 3, 5 }, true);
    processor->processChunk ({}, 32);
    EXPECT_EQ (lfo.wave.getPoints().front()->y, 0.75f);
    EXPECT_TRUE (lfo.selectedWaveButton.getValue().isNone());

    // A user wave equal to the current one point for point is not assigned again, but its button is selected.
    auto& mid = rig.section (0, 0).lfo;
    const auto before = mid.wave.getData();
    waves.queueModuleSlotUpdate ({ VolumeFlexerId, 0, 0 }, { 0, 6 }, true);
    processor->processChunk ({}, 32);
    EXPECT_EQ (mid.wave.getData(), before);
    EXPECT_EQ (mid.selectedWaveButton.getValue(), (SelectedWaveId{ 0, 6 }));
}

TEST (FlexerProcessor, EveryWaveSelectionIsAppliedOnceInTheNextRange)
{
    VolumeRig rig;
    auto& one = rig.access->userWaves[1];
    auto& two = rig.access->userWaves[2];
    setWavePoints (one.wave, { { 0, 0.1f, WavePoint::soft } });
    setWavePoints (two.wave, { { 0, 0.2f, WavePoint::soft } });
    auto processor = rig.make();
    auto& waves = processor->getWaveSet();
    auto& lfo = rig.section (1, 0).lfo;

    // Far more requests than the list could ever hold: none is lost, because every pass empties it.
    for (int i = 0; i < 400; ++i)
    {
        const int index = 1 + i % 2;
        waves.queueModuleSlotUpdate ({ VolumeFlexerId, 0, 1 }, { 0, index }, true);
        processor->processChunk ({}, 16);
        ASSERT_EQ (lfo.selectedWaveButton.getValue(), (SelectedWaveId{ 0, index })) << i;
        ASSERT_EQ (lfo.wave.getPoints().front()->y, index == 1 ? 0.1f : 0.2f) << i;
        ASSERT_EQ (waves.getNumPending(), 0);
    }

    // Repeating the last request changes nothing; after a reset it is applied again.
    lfo.selectedWaveButton.set (SelectedWaveId::none());
    waves.queueModuleSlotUpdate ({ VolumeFlexerId, 0, 1 }, { 0, 2 }, true);
    EXPECT_EQ (waves.getNumPending(), 0);
    processor->reset();
    waves.queueModuleSlotUpdate ({ VolumeFlexerId, 0, 1 }, { 0, 2 }, true);
    processor->processChunk ({}, 16);
    EXPECT_EQ (lfo.selectedWaveButton.getValue(), (SelectedWaveId{ 0, 2 }));

    // Requests that name no lane of this module are refused.
    for (const auto& target : { WaveSet::Target{ VolumeFlexerId, 1, 1 },
                                WaveSet::Target{ VolumeFlexerId, -1, 1 },
                                WaveSet::Target{ VolumeFlexerId, 0, 3 },
                                WaveSet::Target{ PanFlexerId, 0, 1 } })
        waves.queueModuleSlotUpdate (target, { 0, 1 }, true);
    waves.queueModuleSlotUpdate ({ VolumeFlexerId, 0, 1 }, { SelectedWaveId::favouriteGroup, 3 }, true);
    EXPECT_EQ (waves.getNumPending(), 0);
}

TEST (FlexerProcessor, DynamicsLaneIsTheConstantOne)
{
    FlexerTestRig<DynamicsFlexerState> rig (DynamicsFlexerId);
    for (int band = 0; band < 3; ++band)
    {
        rig.section (band, 0).lfo.smoothing.set (0.0f);
        setWavePoints (rig.section (band, 0).lfo.wave, triangle);
    }
    RecordingFlexerProcessor processor (&rig.root(), rig.ports(), rig.config, *rig.state);
    rig.updateWaves();
    rig.play (1.0, 120.0, 512);
    processor.processChunk ({}, 512);

    for (int band = 0; band < 3; ++band)
    {
        EXPECT_FALSE (rig.lane (band, 0).isVarying());
        EXPECT_EQ (rig.lane (band, 0)[0], 1.0f);
    }
}

TEST (FlexerProcessor, AboutToSuspendRendersOnlyTheSectionsThatKeepRunning)
{
    struct Case
    {
        float smoothing;
        bool rendered;
    };
    for (const auto& c : { Case{ 0.2f, false }, Case{ 0.21f, true } })
    {
        SCOPED_TRACE (c.smoothing);
        VolumeRig rig;
        rig.config.sections.front().smoothing = false; // the raw packed values are checked
        auto& lfo = rig.section (1, 0).lfo;
        lfo.smoothing.set (c.smoothing);
        auto processor = rig.make();
        rig.play (1.0, 120.0, 512);
        rig.access->autoSuspendLevel = 1;
        rig.lane (1, 0).setConstant (7.0f);

        processor->processChunk ({}, 100);
        EXPECT_EQ (processor->audioRuns, 0) << "the band chain does not run";
        auto& lane = rig.lane (1, 0);
        if (! c.rendered)
        {
            EXPECT_EQ (lane[0], 7.0f);
            continue;
        }
        // Mode 2: ceil(100 / 32) = 4 values, one per 32 samples, packed at the start and then smoothed.
        ASSERT_TRUE (lane.isVarying());
        const double quarterPerSample = 2.0 / FlexerTestRig<VolumeFlexerState>::sampleRate;
        const double first = 0.5 + 0.5 * triangleAt (1.0 / 4.0); // one bar: four quarters
        EXPECT_NEAR (lane[0], first, 1e-3);
        const double third = 0.5 + 0.5 * triangleAt ((1.0 + 64 * quarterPerSample) / 4.0);
        EXPECT_NEAR (lane[2], third, 2e-3);
    }
}

TEST (FlexerProcessor, TriggerSmoothingOffMovesNoSmoother)
{
    VolumeRig rig;
    rig.config.sectionTriggerSmoothing = true;
    rig.config.outputTriggerSmoothing = true;
    rig.access->triggerSmoothing.set (false);
    auto& lfo = rig.section (1, 0).lfo;
    lfo.timingMode.set (LfoTimingMode::Hz);
    lfo.triggerMode.set (LfoTriggerMode::Loop);
    lfo.speed.set (0.3f);
    auto processor = rig.make();
    rig.play (0.0, 120.0, 512);
    processor->processChunk ({}, 512);
    rig.audioMath->advanceChunk (512);

    processor->processChunk ({ note (100) }, 512);
    EXPECT_NEAR (processor->midLane[100], 0.0f, 1e-4f) << "the lane jumps to the wave's start";
    EXPECT_FALSE (processor->getOutputTriggerSmoother()->isArmed());
    EXPECT_FALSE (processor->getOutputTriggerSmoother()->isActive());
}

TEST (FlexerProcessor, RetriggerNeedsSmoothingOnlyForAudibleBandsThatJump)
{
    VolumeRig rig;
    for (int band = 0; band < 3; ++band)
    {
        auto& lfo = rig.section (band, 0).lfo;
        lfo.timingMode.set (LfoTimingMode::Hz);
        lfo.triggerMode.set (LfoTriggerMode::Loop);
        lfo.speed.set (0.3f);
    }
    auto processor = rig.make();
    rig.play (0.0, 120.0, 512);
    processor->processChunk ({}, 512); // every LFO has moved away from the wave's start
    const auto& row = rig.config.sections.front();
    auto& split = rig.state->split;

    struct Case
    {
        const char* name;
        float low, high;
        bool solo;
        Defs::Band selected;
        std::array<bool, 3> needed;
    };
    const Case cases[] = {
        { "all bands audible", 0.3f, 0.7f, false, Defs::Band::mid, { true, true, true } },
        { "empty low band", 0.0f, 0.7f, false, Defs::Band::mid, { false, true, true } },
        { "empty high band", 0.3f, 1.0f, false, Defs::Band::mid, { true, true, false } },
        { "solo high band", 0.3f, 0.7f, true, Defs::Band::high, { false, false, true } },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        split.lowFrequencyParameter.set (c.low);
        split.highFrequencyParameter.set (c.high);
        split.soloSelectedBand.set (c.solo);
        split.selectedBand.set (c.selected);
        for (int band = 0; band < 3; ++band)
            EXPECT_EQ (processor->retriggerNeedsSmoothing (row, band), c.needed[(std::size_t) band]) << band;
        EXPECT_FALSE (processor->retriggerNeedsSmoothing (row, 3));
    }
}

TEST (FlexerProcessor, FreeHertzLfoIsRetriggeredWhenItsModesChange)
{
    VolumeRig rig;
    auto& lfo = rig.section (1, 0).lfo;
    lfo.speed.set (0.5f);
    auto processor = rig.make();
    auto& osc = processor->getSections().front()->bands[1].lfo->getOsc();
    const double hertz = 0.02 * std::exp2 (18.0 * 0.5);

    processor->registerStateListeners(); // Beat timing: nothing happens
    EXPECT_DOUBLE_EQ (osc.getFrequency(), 1.0);

    lfo.timingMode.set (LfoTimingMode::Hz); // the listener retriggers at once: the rate is set
    EXPECT_NEAR (osc.getFrequency(), hertz, 1e-3);
}

TEST (FlexerProcessor, ResetForgetsEventsAndSelectionsAndResetsTheModule)
{
    VolumeRig rig;
    auto processor = rig.make();
    rig.play (0.0, 120.0, 512);
    processor->setLatencyBefore (400); // the note at 300 lands beyond this chunk
    processor->processChunk ({ note (300) }, 512);
    processor->getWaveSet().queueModuleSlotUpdate ({ VolumeFlexerId, 0, 1 }, { 0, 3 }, false);
    ASSERT_FALSE (processor->getEvents().empty());

    processor->reset();
    EXPECT_TRUE (processor->getEvents().empty());
    EXPECT_EQ (processor->getWaveSet().getNumPending(), 0);
    EXPECT_TRUE (processor->getWaveSet().getSlot (1, 0)->lastWave.isNone());
    EXPECT_EQ (processor->moduleResets, 1);
    EXPECT_TRUE (processor->canSuspend()) << "no tail";
}

TEST (FlexerProcessor, TheSidechainLeavesTheChainDelayedByExactlyTheModulesThatDelayIt)
{
    // Drive and Pitch delay the sidechain by their latency (so that the scope and the sidechain followers of the
    // modules after them stay in line with the delayed audio); Oscilloscope and Pan leave it as it came. An impulse
    // on the host's sidechain leaves the chain after the sum of the delaying modules' latencies, whole.
    struct Case
    {
        const char* name;
        std::vector<FlexerId> modules;
    };
    const Case cases[] = {
        { "oscilloscope", { OscilloscopeFlexerId } },
        { "drive", { DriveFlexerId } },
        { "drive, then modules that leave it", { DriveFlexerId, OscilloscopeFlexerId, PanFlexerId } },
        { "pitch and drive", { PitchFlexerId, DriveFlexerId, OscilloscopeFlexerId } },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        AudioProcessor processor;
        processor.enableAllBuses();
        ASSERT_TRUE (processor.getBus (true, 1) != nullptr && processor.getBus (true, 1)->isEnabled());
        processor.setRateAndBufferSizeDetails (44100.0, 512);
        processor.prepareToPlay (44100.0, 512);
        auto& state = processor.getAudioState();
        for (int id = 0; id < numFlexerIds; ++id)
            if (auto* module = state.getFlexerState (static_cast<FlexerId> (id)))
            {
                const bool wanted =
                    std::find (c.modules.begin(), c.modules.end(), static_cast<FlexerId> (id)) != c.modules.end();
                module->visible.set (wanted);
                module->on.set (wanted);
            }

        auto& ports =
            static_cast<AllPorts&> (*processor.getServiceProvider().getService<AllPortsBase> (ServiceDomain::audio));
        const auto& sidechain = ports.getStereoPort (AllPorts::sidechainPort);
        juce::AudioBuffer<float> buffer (4, 512);
        juce::MidiBuffer midi;
        std::vector<float> out;
        constexpr int impulseAt = 8 * 512 + 100;
        for (int block = 0; block < 16; ++block)
        {
            buffer.clear();
            if (block == impulseAt / 512)
                for (int ch = 2; ch < 4; ++ch)
                    buffer.setSample (ch, impulseAt % 512, 1.0f);
            processor.processBlock (buffer, midi);
            for (int i = 0; i < 512; ++i)
                out.push_back (sidechain.isVarying() ? sidechain.getChannel (1)[i] : sidechain.getChannel (1)[0]);
        }

        auto* flexers = processor.getServiceProvider().getService<Flexers> (ServiceDomain::shared);
        int expected = 0;
        for (const auto id : { DriveFlexerId, PitchFlexerId })
            if (std::find (c.modules.begin(), c.modules.end(), id) != c.modules.end())
                expected += flexers->get (id)->getLatency();
        if (std::find (c.modules.begin(), c.modules.end(), DriveFlexerId) != c.modules.end())
            ASSERT_GT (expected, 0);
        ASSERT_LT (impulseAt + expected, (int) out.size());
        for (int i = 0; i < (int) out.size(); ++i)
            ASSERT_EQ (out[(size_t) i], i == impulseAt + expected ? 1.0f : 0.0f) << "sample " << i;
    }
}

TEST (FlexerProcessor, AFollowerOnTheSidechainHearsItInAModuleThatIsNotShown)
{
    // The range sidechain is shared by the modules and copied in only by those that read it: here Pan's mid-band
    // follower alone, while the shown section belongs to a module that is off. A tone on the sidechain (the main
    // input silent) must reach the follower; with a silent sidechain it hears nothing.
    for (const float level : { 0.5f, 0.0f })
    {
        SCOPED_TRACE (level);
        AudioProcessor processor;
        processor.enableAllBuses();
        ASSERT_TRUE (processor.getBus (true, 1) != nullptr && processor.getBus (true, 1)->isEnabled());
        processor.setRateAndBufferSizeDetails (48000.0, 512);
        processor.prepareToPlay (48000.0, 512);
        auto& state = processor.getAudioState();
        for (int id = 0; id < numFlexerIds; ++id)
            if (auto* module = state.getFlexerState (static_cast<FlexerId> (id)))
            {
                module->visible.set (id == PanFlexerId || id == WidthFlexerId);
                module->on.set (id == PanFlexerId);
            }
        state.selectedSection.set (SectionId{ WidthFlexerId, 0 });
        auto& pan = *state.getFlexerState (PanFlexerId);
        auto& follower = *pan.getBandState (Defs::Band::mid)->getSection (0)->getEnvelopeFollowerState();
        follower.active.set (true);
        follower.useSidechain.set (true);
        follower.amount.set (1.0f);
        follower.attack.set (0.0f);

        juce::AudioBuffer<float> buffer (4, 512);
        juce::MidiBuffer midi;
        int t = 0;
        for (int block = 0; block < 40; ++block)
        {
            buffer.clear();
            for (int i = 0; i < 512; ++i, ++t)
                for (int c = 2; c < 4; ++c)
                    buffer.setSample (c, i, level * std::sin (2.0f * 3.14159265f * 200.0f * (float) t / 48000.0f));
            processor.processBlock (buffer, midi);
        }
        ASSERT_EQ (state.selectedSection.getValue().flexerId, WidthFlexerId);

        auto* meter = processor.getServiceProvider()
                          .getService<SharedObjects> (ServiceDomain::shared)
                          ->findEnvelopeFollowerMeter (PanFlexerId, 1, 0);
        ASSERT_NE (meter, nullptr);
        if (level > 0.0f)
            EXPECT_GT (meter->meters[0].value.load(), 0.3f);
        else
            EXPECT_LT (meter->meters[0].value.load(), 0.05f);
    }
}
