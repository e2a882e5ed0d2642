#include "modules/time/TimeFlexerModulation.h"

#include "dsp/RingBuffer.h"
#include "dsp/TransportInputs.h"
#include "dsp/WaveData.h"
#include "dsp/WaveOsc.h"
#include "engine/AudioMath.h"
#include "model/FlexerLfoState.h"
#include "model/TimeFlexerState.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
constexpr auto anyChange = StateUpdateContext::unspecified;

/** One Time band on its own at 48 kHz with the transport playing, over a drawn wave that sits at +1 for the first
    half of its cycle and at -1 for the second (steps at 0 and 4,096), played by its own oscillator at 10 Hz
    (4,800 samples per cycle). */
struct TimeBandRig
{
    static constexpr double rate = 48000.0;
    static constexpr double lfoRate = 10.0;

    ServiceProvider services;
    AudioNode root{ services };
    AudioMath math{ services };
    TransportInputs transport;
    TimeFlexerBandState state;
    FlexerLfoState lfoState;
    WaveData wave;
    int quality = 1;
    MonoPort oscOutput, lane, delayTimes;
    StereoPort band;
    WaveOsc osc{ &root, { &quality, &oscOutput, nullptr }, transport };
    std::unique_ptr<TimeFlexerModulation> client;

    TimeBandRig()
    {
        math.setSampleRate (512, rate);
        juce::AudioPlayHead::PositionInfo position;
        position.setIsPlaying (true);
        position.setBpm (120.0);
        math.syncToHost (position, 512);
        transport.sampleRate = rate;

        wave.allocateTables();
        for (int i = 0; i < 8192; ++i)
            wave.samples->data[i] = i < 4096 ? 1.0f : -1.0f;
        wave.rendered = true;
        wave.inUse = true;
        wave.endMode = 0;
        wave.createJumpPositions();
        wave.jumpPositions->push_back (0);
        wave.jumpPositions->push_back (4096);
        osc.setWave (&wave);
        osc.setEndValueOverride (1.0f);
        osc.setFrequency (lfoRate);

        state.delayTimeMax.setValueIndex ((int) Defs::TimeMaxOffset::tenMs, StateUpdateContext::make (anyChange));
        state.ringBufferContainer.set (std::make_shared<RingBuffer> (1 << 16));
        lane.setConstant (1.0f);
        client = std::make_unique<TimeFlexerModulation> (&root,
                                                         TimeFlexerModulation::Ports{ &band, &lane, &delayTimes },
                                                         state,
                                                         TimeFlexerModulation::Lfo{ &osc, &wave, &lfoState },
                                                         math,
                                                         transport);
    }

    /** One block of n samples from the oscillator at `phase`, then the band. */
    void processAt (double phase, int n = 512)
    {
        osc.setPhase (phase);
        osc.process (n, 0);
        for (int c = 0; c < 2; ++c)
            for (int i = 0; i < n; ++i)
                band.getChannel (c)[i] = 0.1f;
        band.setVarying (true);
        client->process (n);
    }
};
} // namespace

TEST (TimeFlexerModulation, StepsAheadBecomeCrossFadeSegmentsEndingOneToTwoSamplesAfterTheStep)
{
    // Phase 0.45: the step at 4,096 lies (0.5 - 0.45) x 4,800 = 240 samples ahead; the fade of trunc(0.004 x 48,000) =
    // 192 samples ends at ceil(240) + 1 = 241. After the step the wave stays at -1: value -1, slope 0. The next step
    // (at the cycle's end) lies 2,640 samples ahead, beyond the block.
    TimeBandRig rig;
    rig.processAt (0.45);
    ASSERT_EQ (rig.client->getNumSegments(), 1);
    const auto& segment = rig.client->getSegment (0);
    EXPECT_EQ (segment.end, 241);
    EXPECT_EQ (segment.start, 241 - 192);
    EXPECT_EQ (segment.value, -1.0f);
    EXPECT_EQ (segment.slope, 0.0f);

    // "Instant" finds none; neither does a block that ends before any fade begins.
    rig.state.stepMode.setValueIndex (1, StateUpdateContext::make (anyChange));
    rig.processAt (0.45);
    EXPECT_EQ (rig.client->getNumSegments(), 0);
    rig.state.stepMode.setValueIndex (0, StateUpdateContext::make (anyChange));
    rig.processAt (0.1, 64);
    EXPECT_EQ (rig.client->getNumSegments(), 0);

    // A step just behind the block start still has its fade running: the segment begins before the block.
    rig.processAt (0.5 - 100.0 / 4800.0);
    ASSERT_GE (rig.client->getNumSegments(), 1);
    EXPECT_LT (rig.client->getSegment (0).start, 0);
    EXPECT_EQ (rig.client->getSegment (0).end - rig.client->getSegment (0).start, 192);
}

TEST (TimeFlexerModulation, AOneShotEndsWithAFadeBackToZeroOffset)
{
    // One-shot play (not note timing): the end of the run (phase 1, unit 0) is an event of its own, held at +1.
    TimeBandRig rig;
    rig.lfoState.triggerMode.setValueIndex ((int) LfoTriggerMode::OneShot, StateUpdateContext::make (anyChange));
    rig.osc.setOneShot (true);
    rig.osc.start();
    rig.processAt (0.95);
    ASSERT_EQ (rig.client->getNumSegments(), 1);
    const auto& end = rig.client->getSegment (0);
    // The end lies (1 - 0.95) x 4,800 = 240 samples ahead (a hair more in double precision): the fade ends one to two
    // samples after it, at ceil of that distance plus one.
    EXPECT_EQ (end.end, (int) std::ceil ((1.0 - 0.95) * 4800.0) + 1);
    EXPECT_GE (end.end, 241);
    EXPECT_LE (end.end, 242);
    EXPECT_EQ (end.value, 1.0f);
    EXPECT_EQ (end.slope, 0.0f);

    // Once the run has ended and stays ended, nothing is looked for.
    rig.processAt (0.0);
    EXPECT_TRUE (rig.osc.isFinished());
    EXPECT_EQ (rig.client->getNumSegments(), 0);
}

TEST (TimeFlexerModulation, WithoutARingOrTransportTheBandPassesAndNothingIsPending)
{
    TimeBandRig rig;
    rig.state.ringBufferContainer.set (nullptr);
    rig.lane.setConstant (0.0f);
    rig.processAt (0.2);
    EXPECT_EQ (rig.band.getChannel (0)[100], 0.1f);
    EXPECT_FALSE (rig.client->hasTail());

    // A ring arriving through the band's transfer state is taken at once.
    rig.state.ringBufferContainer.set (std::make_shared<RingBuffer> (1 << 16));
    ASSERT_NE (rig.client->getDelay().getRing(), nullptr);
    rig.processAt (0.2);
    EXPECT_EQ (rig.band.getChannel (0)[100], 0.0f) << "20 ms back lies before playback began";
    EXPECT_TRUE (rig.client->hasTail());

    // A stopped transport: the band passes and nothing is pending; the next playing block starts afresh.
    juce::AudioPlayHead::PositionInfo stopped;
    stopped.setIsPlaying (false);
    rig.math.syncToHost (stopped, 512);
    rig.processAt (0.2);
    EXPECT_EQ (rig.band.getChannel (0)[100], 0.1f);
    EXPECT_FALSE (rig.client->isActive());
    EXPECT_FALSE (rig.client->hasTail());
}
