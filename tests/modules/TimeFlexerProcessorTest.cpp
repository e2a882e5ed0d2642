#include "modules/time/TimeFlexerProcessor.h"

#include "dsp/RingBuffer.h"
#include "engine/SharedObjects.h"
#include "model/TimeFlexerState.h"

#include "support/dsp/ToneFigures.h"
#include "support/engine/ModuleTestHelpers.h"
#include "support/engine/ProductTestInstance.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <functional>
#include <vector>

namespace
{
constexpr auto anyTimeChange = StateUpdateContext::unspecified;

TimeFlexerProcessor* timeOf (ProductTestInstance& instance)
{
    return ModuleTestHelpers::processorOf<TimeFlexerProcessor> (instance, TimeFlexerId);
}

/** Time alone with the whole signal in the mid band, fully wet; every band's largest offset and step mode set. */
void setUpTime (ProductTestInstance& instance, Defs::TimeMaxOffset maxOffset, Defs::TimeStepMode stepMode)
{
    ModuleTestHelpers::showAlone (instance, TimeFlexerId, 0.0f, 1.0f);
    ModuleTestHelpers::inBothTrees (
        instance,
        [&] (PluginState& state)
        {
            auto& time = *static_cast<TimeFlexerState*> (state.getFlexerState (TimeFlexerId));
            for (int b = 0; b < 3; ++b)
            {
                auto& band = *time.getBand (static_cast<Defs::Band> (b));
                band.mix.set (1.0f);
                band.delayTimeMax.setValueIndex ((int) maxOffset, StateUpdateContext::make (anyTimeChange));
                band.stepMode.setValueIndex ((int) stepMode, StateUpdateContext::make (anyTimeChange));
            }
        });
}

/** Sets every band's time LFO in both trees to free running at `hz` (0.02 x 2^(18 speed)), then applies `more`. */
void runTimeLfosAt (ProductTestInstance& instance, double hz, const std::function<void (FlexerLfoState&)>& more = {})
{
    ModuleTestHelpers::inBothTrees (
        instance,
        [&] (PluginState& state)
        {
            auto& time = *static_cast<TimeFlexerState*> (state.getFlexerState (TimeFlexerId));
            for (int b = 0; b < 3; ++b)
            {
                auto& lfo = time.getBand (static_cast<Defs::Band> (b))->time.lfo;
                lfo.timingMode.setValueIndex ((int) LfoTimingMode::Hz, StateUpdateContext::make (anyTimeChange));
                if (more)
                    more (lfo);
                lfo.speed.set ((float) (std::log2 (hz / 0.02) / 18.0));
            }
        });
}

FlexerLfoState& timeLfo (ProductTestInstance& instance, int band)
{
    auto& time = *static_cast<TimeFlexerState*> (instance.audio().getFlexerState (TimeFlexerId));
    return time.getBand (static_cast<Defs::Band> (band))->time.lfo;
}

/** Draws the same points on every band's time wave (audio side, unsmoothed). */
void drawTimeWave (ProductTestInstance& instance, std::vector<WavePoint> points)
{
    auto* waves = instance.processor->getServiceProvider().getService<AbstractWaveProcessor> (ServiceDomain::audio);
    for (int band = 0; band < 3; ++band)
    {
        auto& lfo = timeLfo (instance, band);
        lfo.smoothing.set (0.0f);
        lfo.waveData.getData().inUse = true;
        if (lfo.waveData.getData().samples == nullptr)
            lfo.waveData.getData().allocateTables(); // as the message side gives a lane in use
        auto* wave = waves->findWave (lfo.wave.getId());
        ASSERT_NE (wave, nullptr);
        wave->markDirty();
        wave->update (points);
    }
}

/** A flat lane of value v (0..1) in every band. */
void drawLane (ProductTestInstance& instance, float v)
{
    drawTimeWave (instance, { { 0, 2.0f * v - 1.0f, WavePoint::soft } });
}

/** Runs `input` (mono, on both channels) through the instance in blocks of 512 and returns the left output. */
std::vector<float> runSignal (ProductTestInstance& instance, const std::vector<float>& input, int blockSize = 512)
{
    std::vector<float> output;
    output.reserve (input.size());
    juce::MidiBuffer midi;
    for (std::size_t start = 0; start < input.size(); start += (std::size_t) blockSize)
    {
        const int n = (int) std::min<std::size_t> ((std::size_t) blockSize, input.size() - start);
        juce::AudioBuffer<float> buffer (2, n);
        for (int i = 0; i < n; ++i)
            for (int c = 0; c < 2; ++c)
                buffer.setSample (c, i, input[start + (std::size_t) i]);
        instance.processor->processBlock (buffer, midi);
        output.insert (output.end(), buffer.getReadPointer (0), buffer.getReadPointer (0) + n);
    }
    return output;
}

std::vector<float> sine (int length, double hz, double rate, int start = 0)
{
    std::vector<float> values ((std::size_t) length);
    for (int i = 0; i < length; ++i)
        values[(std::size_t) i] =
            (float) (0.5 * std::sin (2.0 * juce::MathConstants<double>::pi * hz * (start + i) / rate));
    return values;
}

std::vector<float> impulseAt (int length, int position)
{
    std::vector<float> values ((std::size_t) length, 0.0f);
    values[(std::size_t) position] = 1.0f;
    return values;
}

int loudestIndex (const std::vector<float>& values)
{
    int best = 0;
    for (int i = 1; i < (int) values.size(); ++i)
        if (std::abs (values[(std::size_t) i]) > std::abs (values[(std::size_t) best]))
            best = i;
    return best;
}

/** The instance's output offset with Time passing its input: where a lone impulse comes out. */
int baseOffset (ProductTestInstance& instance)
{
    return ModuleTestHelpers::impulseOffset (instance);
}
} // namespace

TEST (TimeFlexerProcessor, TheProductRunsTimeWithAHistoryRingPerBand)
{
    ProductTestInstance instance ({}, 44100.0);
    ASSERT_NE (timeOf (instance), nullptr) << "Time runs its own processor";
    setUpTime (instance, Defs::TimeMaxOffset::tenMs, Defs::TimeStepMode::instant);
    instance.run (512);
    for (int band = 0; band < 3; ++band)
    {
        auto* ring = timeOf (instance)->getBandClient (band).getDelay().getRing();
        ASSERT_NE (ring, nullptr) << "the product context hands every band a ring";
        EXPECT_EQ (ring->getSize(), 1 << 21);
    }
    EXPECT_EQ (timeOf (instance)->getLatency(), 0);
}

TEST (TimeFlexerProcessor, WithTheTransportStoppedTheOutputIsTheInput)
{
    ProductTestInstance instance ({}, 44100.0);
    setUpTime (instance, Defs::TimeMaxOffset::oneBar, Defs::TimeStepMode::smooth);
    drawLane (instance, 0.0f); // the largest offset, were the transport playing
    const int offset = baseOffset (instance);

    const auto input = sine (4096, 440.0, 44100.0);
    const auto output = runSignal (instance, input);
    for (int i = 2048; i < 4096; ++i)
        ASSERT_NEAR (output[(std::size_t) i], input[(std::size_t) (i - offset)], 1e-4f) << i;
    EXPECT_FALSE (timeOf (instance)->getBandClient (1).isActive());
    EXPECT_FALSE (timeOf (instance)->hasTail()) << "a stopped transport has nothing pending";
}

TEST (TimeFlexerProcessor, FixedLanesDelayByWholeSamples)
{
    struct Case
    {
        Defs::TimeMaxOffset maxOffset;
        float lane;
        double rate;
        int delay;
    };
    // trunc of the offset 2t (1 - lane) in samples; the product is taken in single precision, so 10 ms at 44.1 kHz
    // is 441 samples, not 440.
    const Case cases[] = {
        { Defs::TimeMaxOffset::tenMs, 0.5f, 44100.0, 441 },
        { Defs::TimeMaxOffset::tenMs, 0.5f, 48000.0, 480 },
        { Defs::TimeMaxOffset::twoAndAHalfMs, 0.0f, 44100.0, 220 }, // "5ms" reaches 5 ms
        { Defs::TimeMaxOffset::twentyMs, 0.25f, 96000.0, 2880 },
        { Defs::TimeMaxOffset::tenMs, 1.0f, 44100.0, 0 }, // the top of the wave plays the live signal
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (testing::Message() << (int) c.maxOffset << " lane " << c.lane << " at " << c.rate);
        ProductTestInstance instance ({}, c.rate);
        setUpTime (instance, c.maxOffset, Defs::TimeStepMode::smooth);
        drawLane (instance, 1.0f);
        const int offset = baseOffset (instance);

        TestPlayHead head;
        instance.processor->setPlayHead (&head);
        drawLane (instance, c.lane);
        const auto output = runSignal (instance, impulseAt (8192, 1000));
        EXPECT_EQ (loudestIndex (output) - 1000 - offset, c.delay);
        EXPECT_NEAR (output[(std::size_t) (1000 + offset + c.delay)], 1.0f, 1e-6f) << "a whole-sample read";
        instance.processor->setPlayHead (nullptr);
    }
}

TEST (TimeFlexerProcessor, OneBarAtTheBottomIsTwoSecondsOfSilenceThenTheSignalOneBarLate)
{
    const double rate = 44100.0;
    ProductTestInstance instance ({}, rate);
    setUpTime (instance, Defs::TimeMaxOffset::oneBar, Defs::TimeStepMode::smooth);
    drawLane (instance, 1.0f);
    const int offset = baseOffset (instance);

    // A second of sound played live, then a stop: none of it may come back after the restart.
    TestPlayHead head; // 120 BPM: one bar is 240 / 120 = 2 s = 88,200 samples
    instance.processor->setPlayHead (&head);
    runSignal (instance, sine (44100, 300.0, rate));
    head.playing = false;
    runSignal (instance, sine (512, 300.0, rate));
    head.playing = true;
    drawLane (instance, 0.0f);
    const int bar = 88200;
    const auto input = sine (bar + 8192, 440.0, rate);
    const auto output = runSignal (instance, input);

    float early = 0.0f;
    for (int i = offset + 2; i < offset + bar; ++i)
        early = std::max (early, std::abs (output[(std::size_t) i]));
    EXPECT_LT (early, 1e-6f) << "silent for one bar";
    for (int i = offset + bar; i < (int) output.size(); ++i)
        ASSERT_NEAR (output[(std::size_t) i], input[(std::size_t) (i - offset - bar)], 1e-5f) << i;
    instance.processor->setPlayHead (nullptr);
}

TEST (TimeFlexerProcessor, PlaybackThatStopsAndStartsAgainNeverReplaysTheOldHistory)
{
    const double rate = 44100.0;
    ProductTestInstance instance ({}, rate);
    setUpTime (instance, Defs::TimeMaxOffset::tenMs, Defs::TimeStepMode::instant);
    drawLane (instance, 0.0f); // 20 ms = 882 samples back
    const int offset = baseOffset (instance);
    TestPlayHead head;
    instance.processor->setPlayHead (&head);
    runSignal (instance, sine (8192, 500.0, rate));
    EXPECT_TRUE (timeOf (instance)->hasTail()) << "the ring holds sound within the largest offset";

    head.playing = false;
    runSignal (instance, sine (512, 500.0, rate));
    head.playing = true;
    const auto output = runSignal (instance, std::vector<float> (4096, 0.0f));
    float peak = 0.0f;
    for (std::size_t i = (std::size_t) offset; i < output.size(); ++i)
        peak = std::max (peak, std::abs (output[i]));
    EXPECT_LT (peak, 1e-6f) << "the history started afresh, without the sound from before the stop";

    // Silence longer than the largest offset leaves nothing pending.
    EXPECT_FALSE (timeOf (instance)->hasTail());
    instance.processor->setPlayHead (nullptr);
}

// A Time module shown while the transport plays (a switch into a Time preset) holds what it would hold had it been
// playing: its first blocks read the chain's input from before it joined. Shown while the transport stands, it starts
// empty when playback starts, as the track does.
TEST (TimeFlexerProcessor, AModuleThatJoinsWhilePlayingReadsThePastAndOneThatJoinsStoppedStartsEmpty)
{
    const double rate = 44100.0;
    constexpr int reach = 882; // the lane's bottom: 20 ms back
    for (const bool playing : { true, false })
    {
        SCOPED_TRACE (playing ? "shown while the transport plays" : "shown while it stands");
        ProductTestInstance instance ({}, rate);
        setUpTime (instance, Defs::TimeMaxOffset::tenMs, Defs::TimeStepMode::instant);
        drawLane (instance, 0.0f);
        const int offset = baseOffset (instance);
        const auto show = [&] (bool visible)
        {
            ModuleTestHelpers::inBothTrees (instance,
                                            [visible] (PluginState& state)
                                            { state.getFlexerState (TimeFlexerId)->visible.set (visible); });
        };
        show (false);
        TestPlayHead head;
        instance.processor->setPlayHead (&head);
        constexpr int before = 8192, after = 4096;
        const auto input = sine (before + after, 500.0, rate);
        runSignal (instance, { input.begin(), input.begin() + before });
        if (! playing)
        {
            head.playing = false;
            runSignal (instance, std::vector<float> (512, 0.0f));
        }
        show (true);
        head.playing = true;
        const auto output = runSignal (instance, { input.begin() + before, input.end() });

        if (playing)
        {
            for (int i = offset + 2; i < after; ++i)
                ASSERT_NEAR (output[(std::size_t) i], input[(std::size_t) (before + i - offset - reach)], 1e-4f) << i;
        }
        else
        {
            float early = 0.0f;
            for (int i = offset + 2; i < offset + reach; ++i)
                early = std::max (early, std::abs (output[(std::size_t) i]));
            EXPECT_LT (early, 1e-6f) << "the history starts with the playback";
            for (int i = offset + reach + 2; i < after; ++i)
                ASSERT_NEAR (output[(std::size_t) i], input[(std::size_t) (before + i - offset - reach)], 1e-4f) << i;
        }
        instance.processor->setPlayHead (nullptr);
    }
}

TEST (TimeFlexerProcessor, AJumpOfTheWaveCrossFadesOverFourMilliseconds)
{
    // A wave that sits at the top (no offset) for half a cycle and at the bottom (20 ms) for the other: a ramp
    // input read through it jumps where the wave jumps. "Instant" takes the jump as it is; "Smooth" blends over
    // trunc(0.004 x rate) samples that end one to two samples after the jump, and matches "Instant" elsewhere.
    for (double rate : { 44100.0, 96000.0 })
    {
        SCOPED_TRACE (rate);
        const int fade = (int) (0.004f * (float) rate);
        std::vector<std::vector<float>> outputs;
        std::vector<int> segmentLengths;
        for (auto mode : { Defs::TimeStepMode::instant, Defs::TimeStepMode::smooth })
        {
            ProductTestInstance instance ({}, rate);
            setUpTime (instance, Defs::TimeMaxOffset::tenMs, mode);
            runTimeLfosAt (instance, 2.0); // a free LFO at 2 Hz
            drawTimeWave (instance,
                          { { 0, 1.0f, WavePoint::hard },
                            { 4095, 1.0f, WavePoint::hard },
                            { 4096, -1.0f, WavePoint::hard },
                            { 8191, -1.0f, WavePoint::hard } });
            TestPlayHead head;
            instance.processor->setPlayHead (&head);
            std::vector<float> ramp ((std::size_t) (2.5 * rate));
            for (std::size_t i = 0; i < ramp.size(); ++i)
                ramp[i] = (float) i / 100000.0f;
            outputs.push_back (runSignal (instance, ramp));
            if (mode == Defs::TimeStepMode::smooth)
            {
                ASSERT_NE (timeOf (instance), nullptr);
                auto& client = timeOf (instance)->getBandClient (1);
                for (int k = 0; k < client.getNumSegments(); ++k)
                    segmentLengths.push_back (client.getSegment (k).end - client.getSegment (k).start);
            }
            instance.processor->setPlayHead (nullptr);
        }
        const auto& instant = outputs[0];
        const auto& smooth = outputs[1];

        // The jumps of the instant read: the samples where the output falls back by about 20 ms of ramp.
        const float fall = (float) (0.02 * rate) / 100000.0f;
        std::vector<int> jumps;
        for (int i = 1; i < (int) instant.size(); ++i)
            if (instant[(std::size_t) i - 1] - instant[(std::size_t) i] > 0.5f * fall)
                jumps.push_back (i);
        ASSERT_GE (jumps.size(), 4u) << "the wave jumps to its bottom twice a second";

        for (int jump : jumps)
        {
            SCOPED_TRACE (jump);
            // Smooth differs from instant only within the fade before the jump (and up to two samples after).
            int first = -1;
            int last = -1;
            for (int i = jump - 3 * fade; i < jump + 3 * fade && i < (int) smooth.size(); ++i)
                if (std::abs (smooth[(std::size_t) i] - instant[(std::size_t) i]) > 1e-4f * fall)
                {
                    if (first < 0)
                        first = i;
                    last = i;
                }
            ASSERT_GE (first, 0);
            EXPECT_GE (first, jump - fade - 1);
            EXPECT_LE (last, jump + 2);
            EXPECT_GE (last - first + 1, fade - 4);

            // No sample-to-sample fall in the smooth output comes near the jump.
            float steepest = 0.0f;
            for (int i = first; i <= last + 1; ++i)
                steepest = std::max (steepest, smooth[(std::size_t) i - 1] - smooth[(std::size_t) i]);
            EXPECT_LT (steepest, 0.1f * fall);
        }
        for (int length : segmentLengths)
            EXPECT_EQ (length, fade);
    }
}

TEST (TimeFlexerProcessor, HalfSpansFollowTheTableAndBadRatesGiveNoOffset)
{
    struct Case
    {
        int value;
        double tempo;
        double lfoRate;
        float halfSpan;
    };
    const Case cases[] = {
        { 0, 120.0, 0.5, 1.0f }, // one LFO cycle of 2 s
        { 1, 120.0, 1.0, 1.0f }, // "1 Bar": 240 / tempo in all
        { 2, 90.0, 1.0, 240.0f / 90.0f },
        { 3, 120.0, 1.0, 4.0f },
        { 4, 120.0, 1.0, 8.0f },
        { 5, 120.0, 1.0, 0.0025f },
        { 6, 120.0, 1.0, 0.01f },
        { 7, 120.0, 1.0, 0.02f },
        { 8, 120.0, 1.0, 0.0f }, // out of range
        { -1, 120.0, 1.0, 0.0f },
        { 0, 120.0, 0.0, 0.0f }, // a rate of zero: no offset instead of an endless one
        { 0, 120.0, -3.0, 0.0f },
        { 0, 120.0, std::nan (""), 0.0f },
        { 1, 0.0, 1.0, 120.0f }, // the tempo is at least 1
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (testing::Message() << c.value << " " << c.tempo << " " << c.lfoRate);
        EXPECT_FLOAT_EQ (TimeFlexerModulation::halfSpanSeconds (c.value, c.tempo, c.lfoRate), c.halfSpan);
    }
    EXPECT_EQ (TimeFlexerModulation::crossFadeLength (44100.0), 176);
    EXPECT_EQ (TimeFlexerModulation::crossFadeLength (48000.0), 192);
}

TEST (TimeFlexerProcessor, PublishesTheShownLaneValueWhileItsLaneIsSelectedAndTheEditorIsOpen)
{
    ProductTestInstance instance ({}, 48000.0);
    setUpTime (instance, Defs::TimeMaxOffset::tenMs, Defs::TimeStepMode::smooth);
    auto* shared = instance.processor->getServiceProvider().getService<SharedObjects> (ServiceDomain::shared);
    const auto setEditorOpen = [&instance] (bool open)
    {
        ModuleTestHelpers::inBothTrees (instance,
                                        [open] (PluginState& state) { state.getMetaData().editorOpen.set (open); });
    };

    // No editor: nothing is published.
    setEditorOpen (false);
    shared->timeLaneValue.store (-1.0f);
    drawLane (instance, 0.25f);
    instance.run (512);
    EXPECT_EQ (shared->timeLaneValue.load(), -1.0f);

    setEditorOpen (true);
    instance.run (512);
    EXPECT_NEAR (shared->timeLaneValue.load(), 0.25f, 1e-6f);
    EXPECT_FALSE (shared->timeOneShotFinished.load());

    // Another module's section selected: the value stands.
    ModuleTestHelpers::inBothTrees (instance,
                                    [] (PluginState& state) {
                                        state.selectedSection.set (SectionId{ VolumeFlexerId, 0 });
                                    });
    drawLane (instance, 0.75f);
    instance.run (512);
    EXPECT_NEAR (shared->timeLaneValue.load(), 0.25f, 1e-6f);
}

TEST (TimeFlexerProcessor, AnEndedOneShotLeavesTheBandAtTheLiveSignal)
{
    // A one-shot of a wave held at its bottom (the largest offset, 20 ms): while it plays the band replays the signal
    // 20 ms late; once it has ended the lane holds +1, so the band plays the live signal again and the editor is told
    // the run has finished.
    const double rate = 48000.0;
    for (auto mode : { Defs::TimeStepMode::instant, Defs::TimeStepMode::smooth })
    {
        SCOPED_TRACE ((int) mode);
        ProductTestInstance instance ({}, rate);
        setUpTime (instance, Defs::TimeMaxOffset::tenMs, mode);
        drawLane (instance, 1.0f);
        const int offset = baseOffset (instance);
        auto* shared = instance.processor->getServiceProvider().getService<SharedObjects> (ServiceDomain::shared);
        ModuleTestHelpers::inBothTrees (instance,
                                        [] (PluginState& state) { state.getMetaData().editorOpen.set (true); });

        // A 10 Hz one-shot started by notes: one run lasts 4,800 samples.
        runTimeLfosAt (instance,
                       10.0,
                       [] (FlexerLfoState& lfo)
                       {
                           lfo.triggerMode.setValueIndex ((int) LfoTriggerMode::OneShot,
                                                          StateUpdateContext::make (anyTimeChange));
                           lfo.triggerSource.setValueIndex ((int) LfoTriggerSource::Midi,
                                                            StateUpdateContext::make (anyTimeChange));
                       });
        drawLane (instance, 0.0f);
        TestPlayHead head;
        instance.processor->setPlayHead (&head);
        runSignal (instance, std::vector<float> (2048, 0.0f));

        // The run starts with a note at the start of a block of a steady sine.
        const int total = 16 * 512;
        const auto input = sine (total, 440.0, rate);
        std::vector<float> output;
        for (int start = 0; start < total; start += 512)
        {
            juce::MidiBuffer midi;
            if (start == 0)
                midi.addEvent (juce::MidiMessage::noteOn (1, 60, (juce::uint8) 100), 0);
            juce::AudioBuffer<float> buffer (2, 512);
            for (int i = 0; i < 512; ++i)
                for (int c = 0; c < 2; ++c)
                    buffer.setSample (c, i, input[(std::size_t) (start + i)]);
            instance.processor->processBlock (buffer, midi);
            output.insert (output.end(), buffer.getReadPointer (0), buffer.getReadPointer (0) + 512);
        }

        // While the run plays (after the first 20 ms of history): the signal 960 samples late. The lane of a playing
        // LFO varies, so the read goes through the band-limited sinc kernel: close to the sample, not equal to it.
        const int late = 960;
        for (int i = offset + 1500; i < offset + 4000; ++i)
            ASSERT_NEAR (output[(std::size_t) i], input[(std::size_t) (i - offset - late)], 2e-3f) << i;
        // Well after its end (and any fade back): the live signal.
        for (int i = offset + 6000; i < total; ++i)
            ASSERT_NEAR (output[(std::size_t) i], input[(std::size_t) (i - offset)], 1e-4f) << i;
        EXPECT_TRUE (shared->timeOneShotFinished.load());
        EXPECT_NEAR (shared->timeLaneValue.load(), 1.0f, 1e-6f);
        instance.processor->setPlayHead (nullptr);
    }
}

TEST (TimeFlexerProcessor, AToneReadBetweenItsSamplesKeepsItsLevelAndItsShape)
{
    // A band-limited tone's peaks lie between its samples: at a quarter of the rate, whose samples here sit 45 degrees
    // either side of them, 3 dB over every sample. A read swinging smoothly between 20 and 5 ms behind the live sound
    // (a soft wave at 1 Hz, its speed off the normal by up to about 2 %) plays the tone's shape between those samples:
    // it comes out at its level and its peak (the 63-tap kernel is flat far beyond these tones), a pure tone within the
    // band its speeds shift it over (what lies outside is the kernel's own error), with no sample held at a bound.
    // (Reads within half the kernel of the live sound have no samples ahead to weigh: the swing stays clear of them.)
    for (const auto c : tonesNearAQuarterOfTheRate)
    {
        SCOPED_TRACE (testing::Message() << c.frequency << " Hz at " << c.rate);
        ProductTestInstance instance ({}, c.rate);
        setUpTime (instance, Defs::TimeMaxOffset::tenMs, Defs::TimeStepMode::smooth);
        drawLane (instance, 1.0f);
        const int offset = baseOffset (instance);

        TestPlayHead head;
        instance.processor->setPlayHead (&head);
        runTimeLfosAt (instance, 1.0);
        drawTimeWave (instance, { { 0, -1.0f, WavePoint::soft }, { 4096, 0.5f, WavePoint::soft } });
        constexpr double amplitude = 0.5;
        const auto input = sineBetweenItsSamples ((int) (3.0 * c.rate), c.frequency, c.rate, amplitude);
        const auto output = runSignal (instance, input);
        instance.processor->setPlayHead (nullptr);
        const auto figures = toneFiguresOf (output,
                                            (size_t) (offset + (int) (0.1 * c.rate)),
                                            output.size(),
                                            c.rate,
                                            amplitude,
                                            0.95 * c.frequency,
                                            1.05 * c.frequency);
        std::printf ("%.0f Hz at %.0f Hz: level %+.3f dB, peak %+.3f dB, %.1f %% held, distortion %.1f dB\n",
                     c.frequency,
                     c.rate,
                     figures.level,
                     figures.peak,
                     100.0 * figures.held,
                     figures.distortion);
        EXPECT_NEAR (figures.level, 0.0, 0.05);
        EXPECT_NEAR (figures.peak, 0.0, 0.05);
        EXPECT_LT (figures.held, 0.01);
        EXPECT_LT (figures.distortion, -60.0);
    }
}
