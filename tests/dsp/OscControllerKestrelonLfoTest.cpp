#include <gtest/gtest.h>

#include "DspTestRoot.h"

#include "dsp/LfoLength.h"
#include "dsp/OscControllerKestrelonLfo.h"
#include "dsp/WaveData.h"
#include "dsp/WaveOsc.h"

#include <cmath>
#include <vector>

namespace
{
constexpr int lfoTableSize = 8192;

/** Sample i of the wave is i / 8192: an output value reads back as the LFO phase. */
WaveData makeLfoRamp()
{
    WaveData ramp;
    ramp.allocateTables();
    for (int i = 0; i < lfoTableSize; ++i)
    {
        ramp.samples->data[i] = static_cast<float> (i) / lfoTableSize;
        ramp.segments->data[i] = { 0.0f, 0.0f, 1.0f / lfoTableSize, static_cast<float> (i) / lfoTableSize };
    }
    ramp.rendered = true;
    return ramp;
}

/** A section's LFO: its settings, the transport, the oscillator and its controller. */
struct Lfo
{
    int timingMode = OscControllerKestrelonLfo::timingBeat;
    int triggerMode = OscControllerKestrelonLfo::triggerFollowTransport;
    int length = 15;
    float speed = 0.0f;
    float transposition = 0.0f;
    int quality = 1;

    TransportInputs transport;
    std::vector<double> history = std::vector<double> (16384, 0.0);
    PitchAudioMath pitch;
    MonoPort lane;
    WaveData wave = makeLfoRamp();
    WaveOsc osc{ testRoot(), { &quality, &lane, nullptr }, transport };
    OscControllerKestrelonLfo controller{
        testRoot(), { &timingMode, &triggerMode, &length, &speed, &transposition }, transport, pitch
    };

    Lfo()
    {
        transport.sampleRate = 48000.0;
        transport.tempo = 120.0;
        transport.quarterNoteHistory = history;
        osc.setWave (&wave);
    }

    /** Fills the history as a host playing from `start` quarter notes at the current tempo. */
    void play (double start)
    {
        const double perSample = transport.tempo / 60.0 / transport.sampleRate;
        for (std::size_t i = 0; i < history.size(); ++i)
            history[i] = start + static_cast<double> (i) * perSample;
    }

    void process (int n, int offset = 0) { controller.process (osc, n, offset, 0); }
};
} // namespace

TEST (LfoLength, TableHoldsReducedBarFractions)
{
    struct Case
    {
        int value;
        LfoLengthFraction expected;
    };
    for (const auto& c : { Case{ 0, { 1, 128 } },
                           Case{ 3, { 1, 24 } }, // 1/16 triplet
                           Case{ 5, { 3, 32 } }, // dotted 1/16
                           Case{ 9, { 1, 6 } },  // 1/4 triplet
                           Case{ 11, { 3, 8 } }, // dotted 1/4
                           Case{ 12, { 1, 3 } }, // 1/2 triplet
                           Case{ 14, { 3, 4 } },
                           Case{ 15, { 1, 1 } },
                           Case{ 16, { 3, 2 } },
                           Case{ 22, { 32, 1 } } })
        EXPECT_EQ (getLfoLength (c.value), c.expected) << c.value;

    // Stored values outside the table read the nearest entry instead of past its end.
    EXPECT_EQ (getLfoLength (-3), getLfoLength (0));
    EXPECT_EQ (getLfoLength (99), getLfoLength (22));
}

TEST (OscControllerKestrelonLfo, RateFollowsTimingMode)
{
    struct Case
    {
        const char* name;
        int timing;
        int length;
        float speed;
        float transposition;
        double expectedHz;
    };
    const std::vector<Case> cases{
        { "one bar at 120", OscControllerKestrelonLfo::timingBeat, 15, 0.0f, 0.0f, 0.5 },
        { "1/16 triplet at 120", OscControllerKestrelonLfo::timingBeat, 3, 0.0f, 0.0f, 12.0 },
        { "slowest free rate", OscControllerKestrelonLfo::timingHz, 0, 0.0f, 0.0f, 0.02 },
        { "middle free rate", OscControllerKestrelonLfo::timingHz, 0, 0.5f, 0.0f, 10.24 },
        { "fastest free rate", OscControllerKestrelonLfo::timingHz, 0, 1.0f, 0.0f, 5242.88 },
        { "note 0 before any trigger", OscControllerKestrelonLfo::timingNote, 0, 0.0f, 0.0f, 8.175799 },
        { "note 0 an octave up", OscControllerKestrelonLfo::timingNote, 0, 0.0f, 12.0f, 16.351598 },
    };
    for (const auto& c : cases)
    {
        Lfo lfo;
        lfo.timingMode = c.timing;
        lfo.length = c.length;
        lfo.speed = c.speed;
        lfo.transposition = c.transposition;
        lfo.process (64);
        EXPECT_NEAR (lfo.osc.getFrequency(), c.expectedHz, c.expectedHz * 1e-6) << c.name;
        EXPECT_NEAR (lfo.controller.getFrequency(), c.expectedHz, c.expectedHz * 1e-6) << c.name;
    }

    // A timing mode outside 0 .. 2 leaves the rate as it was.
    Lfo lfo;
    lfo.timingMode = OscControllerKestrelonLfo::timingHz;
    lfo.speed = 0.5f;
    lfo.process (64);
    lfo.timingMode = 7;
    lfo.process (64);
    EXPECT_NEAR (lfo.osc.getFrequency(), 10.24, 1e-5);
    EXPECT_EQ (lfo.controller.getFrequency(), 1.0f);
}

TEST (OscControllerKestrelonLfo, BarRatePhaseIsLockedToTheHostPosition)
{
    Lfo lfo;
    lfo.length = 13; // half a bar: 2 quarter notes, 1 Hz at 120

    // Quarter note 6 is phase 3.0, which wraps to 0.
    lfo.play (6.0);
    lfo.process (512);
    EXPECT_NEAR (lfo.lane[0], 0.0f, 1e-6f);
    EXPECT_NEAR (lfo.lane[480], 480.0 / 48000.0, 1e-6);

    // Quarter note 5 is phase 2.5.
    lfo.play (5.0);
    lfo.process (512);
    EXPECT_NEAR (lfo.lane[0], 0.5f, 1e-6f);
    EXPECT_NEAR (lfo.lane[100], 0.5 + 100.0 / 48000.0, 1e-6);

    // Behind the transport by a latency of 480 samples, the phase is that of the sample
    // heard now: 9,520 samples into playback at 1/24,000 quarter note per sample.
    lfo.play (0.0);
    lfo.transport.chunkIndex = 10000;
    lfo.process (512, 480);
    EXPECT_NEAR (lfo.lane[0], 9520.0 / 24000.0 / 2.0, 1e-6);
}

TEST (OscControllerKestrelonLfo, FreeRatePhaseRunsOnFromBlockToBlock)
{
    Lfo lfo;
    lfo.timingMode = OscControllerKestrelonLfo::timingHz;
    lfo.speed = 0.5f; // 10.24 Hz
    lfo.play (3.7);   // the transport does not move a free-running LFO
    for (int block = 0; block < 3; ++block)
        lfo.process (512);
    lfo.process (512);
    const double phase = std::fmod (3.0 * 512.0 * 10.24 / 48000.0, 1.0);
    EXPECT_NEAR (lfo.lane[0], phase, 1e-6);
    EXPECT_NEAR (lfo.lane[511], phase + 511.0 * 10.24 / 48000.0, 1e-6);
}

TEST (OscControllerKestrelonLfo, NoteRateRestartsAtATriggerAndFollowsItsNote)
{
    Lfo lfo;
    lfo.timingMode = OscControllerKestrelonLfo::timingNote;
    lfo.triggerMode = OscControllerKestrelonLfo::triggerLoop;
    lfo.transposition = -12.0f;
    EXPECT_TRUE (lfo.controller.isTriggered());

    lfo.process (300);
    // A trigger: phase 0, running, and the note of the event (A4, one octave down: 220 Hz).
    lfo.osc.setPhase (0.0);
    lfo.osc.start();
    lfo.controller.getNoteController().setNote (69);
    lfo.process (512);
    EXPECT_NEAR (lfo.lane[0], 0.0f, 1e-6f);
    EXPECT_NEAR (lfo.osc.getFrequency(), 220.0, 1e-3);
    lfo.process (512);
    EXPECT_NEAR (lfo.lane[0], std::fmod (512.0 * 220.0 / 48000.0, 1.0), 1e-5);

    lfo.controller.getNoteController().setNote (300); // out of range: the highest note
    EXPECT_EQ (lfo.controller.getNoteController().getNote(), 127);
}

TEST (OscControllerKestrelonLfo, TriggerModeChoosesTransportLoopOrOneShot)
{
    struct Case
    {
        const char* name;
        int timing;
        int trigger;
        bool triggered;
        bool oneShot;
    };
    const std::vector<Case> cases{
        { "bar rate following the transport", 0, 0, false, false },
        { "free rate following the transport", 1, 0, false, false },
        { "retriggered loop", 1, 1, true, false },
        { "retriggered one-shot", 1, 2, true, true },
        { "note rate with one-shot trigger still loops", 2, 2, true, false },
    };
    for (const auto& c : cases)
    {
        Lfo lfo;
        lfo.timingMode = c.timing;
        lfo.triggerMode = c.trigger;
        lfo.play (1.25);
        lfo.process (64);
        EXPECT_EQ (lfo.controller.isTriggered(), c.triggered) << c.name;
        EXPECT_EQ (lfo.osc.isOneShot(), c.oneShot) << c.name;
        // A looping LFO starts by itself; a one-shot waits for its trigger.
        EXPECT_EQ (lfo.osc.isFinished(), c.oneShot) << c.name;
    }

    // A retriggered bar-rate LFO keeps its own phase instead of taking the transport's.
    Lfo lfo;
    lfo.triggerMode = OscControllerKestrelonLfo::triggerLoop;
    lfo.length = 13;
    lfo.play (5.0);
    lfo.osc.setPhase (0.25);
    lfo.process (64);
    EXPECT_NEAR (lfo.lane[0], 0.25f, 1e-6f);
    EXPECT_NEAR (lfo.osc.getFrequency(), 1.0, 1e-9);
}

TEST (OscControllerKestrelonLfo, RetriggerResynchronisesOnlyAnLfoThatFollowsTheTransport)
{
    struct Case
    {
        const char* name;
        int timingMode;
        int triggerMode;
        double expectedPhase;
    };
    // Half a bar at 120: 1 Hz, the host at quarter note 5 (phase 2.5); a retriggered LFO keeps its phase 0.125.
    const Case cases[] = {
        { "bar rate following the transport", OscControllerKestrelonLfo::timingBeat, 0, 2.5 },
        { "bar rate retriggered", OscControllerKestrelonLfo::timingBeat, 1, 0.125 },
        { "free rate following the transport", OscControllerKestrelonLfo::timingHz, 0, 0.125 },
        { "note rate", OscControllerKestrelonLfo::timingNote, 0, 0.125 },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        Lfo lfo;
        lfo.length = 13;
        lfo.speed = 0.5f;
        lfo.timingMode = c.timingMode;
        lfo.triggerMode = c.triggerMode;
        lfo.play (5.0);
        lfo.osc.setPhase (0.125);
        lfo.osc.setFrequency (0.0);

        lfo.controller.retrigger (lfo.osc, 1, 0);
        EXPECT_NEAR (lfo.osc.getPhase(), c.expectedPhase, 1e-9);
        EXPECT_NEAR (lfo.osc.getFrequency(), lfo.controller.getFrequency(), 1e-4) << "the rate is always set";
    }
}
