#include "FactorySoundHomes.h"
#include "LibraryTestSupport.h"
#include "support/engine/ModuleTestHelpers.h"
#include "support/engine/ProductTestInstance.h"

#include "model/AllFlexerStates.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>

// The transitions a musician makes while the transport runs, through the assembled processor as a host drives it:
// the host's bypass button switched between blocks of 32 to 64 samples, a phrase after digital silence (the plug-in
// suspends itself after a second of it), and where a preset's sound lies in time against the latency it reports.
namespace FactoryPresetTransitionsDetail
{
/** A 440 Hz sine of amplitude 0.5, `seconds` long: its own largest step is small, so that any edge shows. */
juce::AudioBuffer<float> sine (double rate, double seconds)
{
    juce::AudioBuffer<float> buffer (2, (int) std::lround (seconds * rate));
    for (int i = 0; i < buffer.getNumSamples(); ++i)
        for (int channel = 0; channel < 2; ++channel)
            buffer.setSample (channel,
                              i,
                              (float) (0.5 * std::sin (juce::MathConstants<double>::twoPi * 440.0 * i / rate)));
    return buffer;
}

/** A factory preset (or a state the test sets up) in an instance of its own, playing from the transport's start. */
struct Player
{
    Player (const juce::String& name, double rate, const std::function<void (ProductTestInstance&)>& setUp = {})
        : home (FactorySoundHomes::withSounds())
        , instance ({}, rate, 512)
    {
        transport.rate = rate;
        if (setUp)
            setUp (instance);
        else
            loaded = loadFactoryPreset (instance, name);
        // Every sound the state names reaches the audio side first.
        instance.processor->setPlayHead (&transport);
        waitForSoundsOnTheAudioSide (instance);
        instance.processor->reset();
        // The reset's restarts and the loaded state reach every module before the transport moves.
        for (int k = 0; k < 8; ++k)
        {
            juce::AudioBuffer<float> silence (2, 512);
            silence.clear();
            juce::MidiBuffer midi;
            instance.processor->processBlock (silence, midi);
        }
    }

    ~Player() { instance.processor->setPlayHead (nullptr); }

    /** Plays the input from the transport's start in host blocks of 32 to 64 samples (the same sizes on every run),
        the host's bypass on for the blocks that start in [bypassFrom, bypassTo); `beforeBlock` (if any) is told each
        block's start first. Returns the output, of the input's length. */
    juce::AudioBuffer<float> play (const juce::AudioBuffer<float>& input,
                                   int bypassFrom = -1,
                                   int bypassTo = -1,
                                   const std::function<void (int)>& beforeBlock = {})
    {
        auto* bypass = instance.findParameter ("Bypass");
        juce::Random sizes (99);
        const int length = input.getNumSamples();
        juce::AudioBuffer<float> output (2, length);
        for (int start = 0; start < length;)
        {
            const int count = std::min (32 + sizes.nextInt (33), length - start);
            if (beforeBlock)
                beforeBlock (start);
            if (bypass != nullptr)
                bypass->setValueNotifyingHost (start >= bypassFrom && start < bypassTo ? 1.0f : 0.0f);
            juce::AudioBuffer<float> block (2, count);
            for (int channel = 0; channel < 2; ++channel)
                block.copyFrom (channel, 0, input, channel, start, count);
            transport.samples = start;
            juce::MidiBuffer midi;
            instance.processor->processBlock (block, midi);
            for (int channel = 0; channel < 2; ++channel)
                output.copyFrom (channel, start, block, channel, 0, count);
            start += count;
        }
        return output;
    }

    /** The first block start at or after `sample` in the sizes `play` uses. */
    static int blockStartFrom (int sample)
    {
        juce::Random sizes (99);
        int start = 0;
        while (start < sample)
            start += 32 + sizes.nextInt (33);
        return start;
    }

    int latency() const { return instance.processor->getLatencySamples(); }

    UserHome home;
    ProductTestInstance instance;
    PlayingTransport transport;
    bool loaded = true;
};

/** The largest difference between neighbouring samples over [from, to) in either channel. */
float largestStep (const juce::AudioBuffer<float>& buffer, int from, int to)
{
    float largest = 0.0f;
    for (int channel = 0; channel < buffer.getNumChannels(); ++channel)
        for (int i = std::max (1, from); i < std::min (to, buffer.getNumSamples()); ++i)
            largest = std::max (largest, std::abs (buffer.getSample (channel, i) - buffer.getSample (channel, i - 1)));
    return largest;
}

/** The longest run of samples over [from, to) at which both channels are exactly 0. */
int longestSilence (const juce::AudioBuffer<float>& buffer, int from, int to)
{
    int longest = 0, run = 0;
    for (int i = from; i < std::min (to, buffer.getNumSamples()); ++i)
    {
        run = buffer.getSample (0, i) == 0.0f && buffer.getSample (1, i) == 0.0f ? run + 1 : 0;
        longest = std::max (longest, run);
    }
    return longest;
}

/** The level over [from, from + length) in dBFS, taken as -60 below it: quieter than that is no sound of the phrase. */
double rmsDecibels (const juce::AudioBuffer<float>& buffer, int from, int length)
{
    double sum = 0.0;
    for (int channel = 0; channel < 2; ++channel)
        for (int i = from; i < from + length; ++i)
            sum += (double) buffer.getSample (channel, i) * buffer.getSample (channel, i);
    return 10.0 * std::log10 (std::max (1.0e-6, sum / (2.0 * length)));
}
} // namespace FactoryPresetTransitionsDetail

TEST (FactoryPresetTransitions, LeavingTheHostsBypassFadesIntoAWetSignalThatIsAlreadyPlaying)
{
    using namespace FactoryPresetTransitionsDetail;
    constexpr double rate = 48000.0;
    const auto input = sine (rate, 4.5);
    const int bypassFrom = Player::blockStartFrom ((int) (2.0 * rate));
    const int bypassTo = Player::blockStartFrom ((int) (3.0 * rate));
    // Space Echo and Repeat Fade came back after 991 ms: the window covers more than that.
    const int window = (int) (1.3 * rate);

    for (const char* name : { "Space Echo",
                              "Repeat Fade",
                              "Repeater",
                              "Breakdown",
                              "Scratch",
                              "Stutter Pitch",
                              "Syncopes",
                              "Dub Repeats",
                              "Arpeggiator",
                              "Pitch Glide",
                              "Extreme Pitch",
                              "Pitch Pattern" })
    {
        SCOPED_TRACE (name);
        Player reference (name, rate);
        ASSERT_TRUE (reference.loaded);
        const auto wet = reference.play (input);
        Player player (name, rate);
        const auto played = player.play (input, bypassFrom, bypassTo);
        const int latency = player.latency();
        ASSERT_EQ (latency, reference.latency());

        // While bypassed: the input, delayed by the latency the host was told.
        const int settled = bypassFrom + latency + (int) (0.01 * rate);
        float dryError = 0.0f;
        for (int i = settled; i < bypassTo; ++i)
            dryError = std::max (dryError, std::abs (played.getSample (0, i) - input.getSample (0, i - latency)));
        EXPECT_LT (dryError, 1.0e-6f) << "the bypassed sound is the input at the latency " << latency;

        // Leaving it: no run of silence the preset's own sound does not have, no edge larger than four times the
        // largest step of either sound, and once the fade is over (at the latency) the preset's sound as it plays.
        EXPECT_LE (longestSilence (played, bypassTo, bypassTo + window),
                   longestSilence (wet, bypassTo, bypassTo + window));
        const float bound = 4.0f
                            * std::max (largestStep (wet, (int) (0.5 * rate), input.getNumSamples()),
                                        largestStep (input, 0, input.getNumSamples()));
        EXPECT_LE (largestStep (played, bypassTo, bypassTo + window), bound);
        const int faded = bypassTo + latency + (int) (0.002 * rate) + 1;
        float wetError = 0.0f;
        for (int channel = 0; channel < 2; ++channel)
            for (int i = faded; i < bypassTo + window; ++i)
                wetError = std::max (wetError, std::abs (played.getSample (channel, i) - wet.getSample (channel, i)));
        EXPECT_LT (wetError, 1.0e-4f) << "after the fade the sound is the one that played on through the bypass";
    }
}

TEST (FactoryPresetTransitions, APhraseAfterSilenceComesOutWholeFromTheReportedLatencyAsOverAQuietFloor)
{
    using namespace FactoryPresetTransitionsDetail;
    constexpr double rate = 48000.0;
    const int burstAt = Player::blockStartFrom ((int) (2.5 * rate));
    const int length = burstAt + (int) (0.5 * rate);
    const auto tone = sine (rate, 0.4);

    // The input: digital silence (or a -80 dBFS noise floor) and the sine from burstAt on, for 0.4 s.
    const auto makeInput = [&] (bool floor)
    {
        juce::AudioBuffer<float> input (2, length);
        input.clear();
        juce::Random noise (5);
        for (int i = 0; i < length; ++i)
            for (int channel = 0; channel < 2; ++channel)
            {
                const float burst =
                    i >= burstAt && i - burstAt < tone.getNumSamples() ? tone.getSample (channel, i - burstAt) : 0.0f;
                input.setSample (channel, i, burst + (floor ? 1.0e-4f * (2.0f * noise.nextFloat() - 1.0f) : 0.0f));
            }
        return input;
    };
    const auto silent = makeInput (false);
    const auto floored = makeInput (true);

    const auto delayModule = [] (ProductTestInstance& instance)
    { ModuleTestHelpers::showAlone (instance, DelayFlexerId, 0.0f, 1.0f); };
    struct Case
    {
        const char* name;
        std::function<void (ProductTestInstance&)> setUp;
    };
    for (const auto& c : { Case{ "Arpeggiator", {} },
                           Case{ "Pitch Glide", {} },
                           Case{ "Extreme Pitch", {} },
                           Case{ "Pitch Pattern", {} },
                           Case{ "Tape Wobble", {} },
                           Case{ "Repeater", {} },
                           Case{ "Swelling Hall", {} },
                           Case{ "Space Echo", {} },
                           Case{ "Delay module", delayModule } })
    {
        SCOPED_TRACE (c.name);
        Player rested (c.name, rate, c.setUp);
        ASSERT_TRUE (rested.loaded);
        bool suspended = false;
        const auto afterSilence = rested.play (silent,
                                               -1,
                                               -1,
                                               [&] (int start)
                                               {
                                                   if (start == burstAt)
                                                       suspended = rested.instance.audio().autoSuspendLevel.getValue()
                                                                   != Defs::AutoSuspendLevel::processing;
                                               });
        EXPECT_TRUE (suspended) << "the plug-in rested over the silence";
        Player floor (c.name, rate, c.setUp);
        const auto overFloor = floor.play (floored);

        // The first 30 ms from the reported latency on, in 5 ms steps, at the level the same phrase has over a floor
        // (within what the lanes' phases, which rest with the plug-in, change in a shifted sine's level).
        const int latency = rested.latency();
        ASSERT_EQ (latency, floor.latency());
        const int step = (int) (0.005 * rate);
        for (int part = 0; part < 6; ++part)
        {
            const int from = burstAt + latency + part * step;
            const auto expected = rmsDecibels (overFloor, from, step);
            EXPECT_NEAR (rmsDecibels (afterSilence, from, step), expected, 1.5)
                << "5 ms from " << part * 5 << " ms after the latency " << latency;
        }
    }
}

TEST (FactoryPresetTransitions, AWowsSoundLiesAtTheReportedLatencyAndSwingsBehindItAndBack)
{
    // Impulses every sixteenth of a bar over two bars: the read rests on the live sound at the start of the wow's
    // cycle, where an impulse arrives exactly at the latency the host was told, and lies behind it elsewhere, never
    // before it nor further back than the wow's depth. The Time module reads only the past, so the wow cannot swing
    // around the latency it reports: on average its sound lies behind it, by no more than half the wow's depth.
    using namespace FactoryPresetTransitionsDetail;
    struct Case
    {
        const char* name;
        double deepest; // seconds
    };
    for (const auto& c : { Case{ "Tape Wobble", 0.005 }, Case{ "Worn Cassette", 0.005 }, Case{ "Vinyl Dust", 0.0011 } })
        for (const double rate : { 44100.0, 48000.0, 96000.0 })
        {
            SCOPED_TRACE (juce::String (c.name) + " at " + juce::String (rate));
            // A record's crackle and its tone filter (a low-pass smears an impulse's peak a few samples on) stay out
            // of the way of the impulses' peaks.
            Player player (c.name,
                           rate,
                           [&] (ProductTestInstance& instance)
                           {
                               loadFactoryPreset (instance, c.name);
                               ModuleTestHelpers::inBothTrees (instance,
                                                               [] (PluginState& state)
                                                               {
                                                                   state.noise.on.set (false);
                                                                   state.filter.on.set (false);
                                                               });
                           });
            const int spacing = (int) std::lround (0.125 * rate);
            juce::AudioBuffer<float> input (2, 33 * spacing);
            input.clear();
            for (int k = 0; k < 32; ++k)
                for (int channel = 0; channel < 2; ++channel)
                    input.setSample (channel, k * spacing, 0.5f);
            const auto output = player.play (input);
            const int latency = player.latency();
            EXPECT_EQ (latency, 16);

            int nearest = std::numeric_limits<int>::max(), furthest = 0;
            double behind = 0.0;
            for (int k = 0; k < 32; ++k)
            {
                int arrival = k * spacing;
                for (int i = k * spacing; i < (k + 1) * spacing; ++i)
                    if (std::abs (output.getSample (0, i)) > std::abs (output.getSample (0, arrival)))
                        arrival = i;
                nearest = std::min (nearest, arrival - k * spacing);
                furthest = std::max (furthest, arrival - k * spacing);
                behind += (double) (arrival - k * spacing - latency) / 32.0;
            }
            std::printf (
                "%s at %.0f Hz: %d samples of latency reported, the sound %.1f to %.1f ms after it, %.2f ms on "
                "average\n",
                c.name,
                rate,
                latency,
                1000.0 * (nearest - latency) / rate,
                1000.0 * (furthest - latency) / rate,
                1000.0 * behind / rate);
            EXPECT_EQ (nearest, latency) << "the impulse at the start of the wow's cycle";
            EXPECT_LE (furthest, latency + (int) std::ceil (c.deepest * rate) + 1);
            EXPECT_GE (furthest, latency + (int) (0.8 * c.deepest * rate)) << "the wow swings";
            EXPECT_LE (behind, 0.5 * c.deepest * rate) << "the sound's mean delay behind the reported latency";
        }
}
