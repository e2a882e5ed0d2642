#include "LibraryTestSupport.h"
#include "dsp/FftPffft.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <optional>
#include <tuple>
#include <vector>

// The factory presets that move the Time module's read point or step a flanger, heard on sustained tones as a musician
// hears them through the assembled processor with the host's transport playing at 120 BPM: a tape stop comes to a halt
// and starts again without a click, a spin ends clean, and the edges of repeated slices and liquid steps fade instead
// of clicking, at every sample rate and host block size.
namespace FactoryPresetMotionDetail
{
/** A bar at 120 BPM in 4/4, in seconds. */
constexpr double bar = 2.0;

struct Setting
{
    double rate;
    int block;
};

/** The rates hosts run, with host blocks from tiny to larger than the engine's chunks, odd and even. */
constexpr Setting everySetting[] = { { 44100.0, 441 }, { 44100.0, 2048 }, { 48000.0, 32 },
                                     { 48000.0, 512 }, { 96000.0, 441 },  { 96000.0, 2048 } };

juce::String nameOf (const Setting& setting)
{
    return juce::String (setting.rate / 1000.0, 1) + " kHz, blocks of " + juce::String (setting.block);
}

/** `seconds` of `sample (channel, time)` at `rate`, peaking at -6 dBFS. It fades in over 10 ms: the start of the
    history that a repeat plays again is the input's, not a click. */
template <class Sample>
juce::AudioBuffer<float> tone (double rate, double seconds, Sample&& sample)
{
    const int length = (int) (seconds * rate);
    const int fade = (int) (0.01 * rate);
    juce::AudioBuffer<float> buffer (2, length);
    for (int channel = 0; channel < 2; ++channel)
        for (int i = 0; i < length; ++i)
        {
            const double in = i < fade ? 0.5 - 0.5 * std::cos (juce::MathConstants<double>::pi * i / fade) : 1.0;
            buffer.setSample (channel, i, (float) (in * sample (channel, i / rate)));
        }
    buffer.applyGain (juce::Decibels::decibelsToGain (-6.0f) / buffer.getMagnitude (0, length));
    return buffer;
}

/** A steady 440 Hz sine in both ears. */
juce::AudioBuffer<float> sine (double rate, double seconds)
{
    return tone (rate,
                 seconds,
                 [] (int, double t) { return std::sin (juce::MathConstants<double>::twoPi * 440.0 * t); });
}

/** A held pad: an A minor triad of soft tones, each with its octave and twelfth, the ears a little apart. */
juce::AudioBuffer<float> pad (double rate, double seconds)
{
    return tone (rate,
                 seconds,
                 [] (int channel, double t)
                 {
                     double sum = 0.0;
                     for (const double note : { 220.0, 261.63, 329.63 })
                         for (const auto& [harmonic, level] : { std::pair{ 1.0, 1.0 }, { 2.0, 0.4 }, { 3.0, 0.15 } })
                             sum += level
                                    * std::sin (juce::MathConstants<double>::twoPi * note * harmonic
                                                    * (channel == 0 ? 1.003 : 0.997) * t
                                                + harmonic);
                     return sum;
                 });
}

/** The factory preset `name` on a product at `rate`, played from the start of a moving transport in host blocks of
    `block` samples, as a host plays it; the output lined up with the input (the chain's latency taken off). */
juce::AudioBuffer<float> play (const juce::String& name, const juce::AudioBuffer<float>& input, double rate, int block)
{
    ProductTestInstance instance ({}, rate, block);
    EXPECT_TRUE (loadFactoryPreset (instance, name)) << name;
    PlayingTransport transport;
    transport.rate = rate;
    instance.processor->reset();
    const auto played = playFromTheStart (instance, transport, input, block);
    const int latency = played.getNumSamples() - input.getNumSamples();
    juce::AudioBuffer<float> output (2, input.getNumSamples());
    for (int channel = 0; channel < 2; ++channel)
        output.copyFrom (channel, 0, played, channel, latency, input.getNumSamples());
    return output;
}

/** The largest change from one sample to the next in either ear, over the samples [from, to). */
float largestStep (const juce::AudioBuffer<float>& buffer, int from = 0, int to = -1)
{
    to = to < 0 ? buffer.getNumSamples() : std::min (to, buffer.getNumSamples());
    float largest = 0.0f;
    for (int channel = 0; channel < buffer.getNumChannels(); ++channel)
        for (int i = std::max (from, 1); i < to; ++i)
            largest = std::max (largest, std::abs (buffer.getSample (channel, i) - buffer.getSample (channel, i - 1)));
    return largest;
}

/** The largest step a few milliseconds of fade allow beyond the input's own: a whole swing of the input (peak to
    peak) spread over 2 ms. A 4 ms smoothstep between two reads of the input stays within it; a jump does not. */
float allowedStep (const juce::AudioBuffer<float>& input, double rate)
{
    const auto peak = input.getMagnitude (0, input.getNumSamples());
    return largestStep (input) + 2.0f * peak / (float) (0.002 * rate);
}

/** The loudest 20 ms of the output above 4 kHz over the samples [from, to): the RMS of both ears' content above
    4 kHz in Hann windows of about 20 ms (half overlapping), in dBFS (a full-scale sine reads -3 dBFS). */
double loudestAbove4k (const juce::AudioBuffer<float>& buffer, double rate, int from = 0, int to = -1)
{
    to = to < 0 ? buffer.getNumSamples() : std::min (to, buffer.getNumSamples());
    int size = 256;
    while (size < 0.02 * rate)
        size *= 2;
    FftPffft fft (size);
    auto in = FftPffft::allocate (size);
    auto out = FftPffft::allocate (size);
    double windowEnergy = 0.0;
    for (int i = 0; i < size; ++i)
        windowEnergy += juce::square (0.5 - 0.5 * std::cos (juce::MathConstants<double>::twoPi * i / size));
    const int firstBin = (int) std::ceil (4000.0 * size / rate);
    double loudest = 0.0;
    for (int start = std::max (0, from); start + size <= to; start += size / 2)
    {
        double meanSquare = 0.0;
        for (int channel = 0; channel < 2; ++channel)
        {
            for (int i = 0; i < size; ++i)
                in[(size_t) i] = buffer.getSample (channel, start + i)
                                 * (float) (0.5 - 0.5 * std::cos (juce::MathConstants<double>::twoPi * i / size));
            fft.forwardOrdered (in.get(), out.get());
            double energy = juce::square ((double) out[1]) / 2.0;
            for (int bin = firstBin; bin < size / 2; ++bin)
                energy += juce::square ((double) out[(size_t) (2 * bin)])
                          + juce::square ((double) out[(size_t) (2 * bin + 1)]);
            meanSquare += 2.0 * energy / size / windowEnergy / 2.0;
        }
        loudest = std::max (loudest, meanSquare);
    }
    return 10.0 * std::log10 (loudest + 1.0e-30);
}

/** How a pitch track tells a cycle from a ripple: against the sine's level held at -6 dBFS, or against the level it
    swung to over its last cycle, for a sine whose level falls as it plays. */
enum class Level
{
    held,
    falling
};

/** The pitch of a -6 dBFS sine as it plays: the frequency between each two rising zero crossings of the left ear in
    the stretch [from, to) seconds, with the time of the second. A crossing counts once the sine has been below a tenth
    of its level (a held level's, or the furthest it swung over its last counted cycle and since), so a read point at
    rest near zero does not count its ripples as cycles. */
std::vector<std::pair<double, double>>
pitchTrack (const juce::AudioBuffer<float>& buffer, double rate, double from, double to, Level level = Level::held)
{
    std::vector<std::pair<double, double>> track;
    double previous = -1.0;
    bool below = false;
    float swing = 0.0f, lastSwing = 0.0f;
    const int end = std::min (buffer.getNumSamples(), (int) (to * rate));
    for (int i = std::max (1, (int) (from * rate)); i < end; ++i)
    {
        const float a = buffer.getSample (0, i - 1), b = buffer.getSample (0, i);
        swing = std::max (swing, std::abs (a));
        const float tenth = level == Level::held ? 0.05f : 0.1f * std::max (swing, lastSwing);
        below = below || a < -tenth;
        if (! below || a >= 0.0f || b < 0.0f)
            continue;
        below = false;
        lastSwing = swing;
        swing = 0.0f;
        const double time = ((double) (i - 1) + (double) a / (double) (a - b)) / rate;
        if (previous >= 0.0)
            track.push_back ({ time, 1.0 / (time - previous) });
        previous = time;
    }
    return track;
}

/** Where a falling pitch track rises again (by more than a percent and half a hertz): the first such entry, or none. */
std::optional<std::pair<double, double>> firstRise (const std::vector<std::pair<double, double>>& track)
{
    for (size_t i = 1; i < track.size(); ++i)
        if (track[i].second > track[i - 1].second * 1.01 + 0.5)
            return track[i];
    return std::nullopt;
}

/** The entries of a pitch track further than `cents` from `frequency`. */
size_t offPitch (const std::vector<std::pair<double, double>>& track, double frequency, double cents = 2.0)
{
    return (size_t) std::count_if (track.begin(),
                                   track.end(),
                                   [&] (const auto& entry)
                                   { return std::abs (1200.0 * std::log2 (entry.second / frequency)) > cents; });
}

/** The most the output may carry above 4 kHz where the input carries nothing there: 24 dB under the stutters' slice
    edges on a pure tone before they faded (-26 dBFS) and 33 dB under the liquid bursts (-17 dBFS). A single step of a
    tenth of full scale reads about -52 dBFS in these windows; faded edges read -70 dBFS and under, the gliding
    flanger -55 dBFS. */
constexpr double highBandLimit = -50.0;
} // namespace FactoryPresetMotionDetail

TEST (FactoryPresetTape, TapeStopFallsToAHaltAndStartsAgainWithoutAClick)
{
    // Bar 1 plays live, bar 2 slows down to a standstill, bar 3 plays live again: the pitch of a held sine falls and
    // never rises on the way down (a read point that turned and ran backwards would rise again), reaches a few hertz
    // by the bar line, and comes back at 440 Hz. No sample steps further than the sine's own steps and a fade's.
    using namespace FactoryPresetMotionDetail;
    for (const auto& setting : everySetting)
    {
        SCOPED_TRACE (nameOf (setting));
        const auto input = sine (setting.rate, 3.0 * bar);
        const auto output = play ("Tape Stop", input, setting.rate, setting.block);

        const auto live = pitchTrack (output, setting.rate, 0.1, bar - 0.1);
        // The return to the live signal fades in over the last 4 ms of the bar.
        // Its level falls with its speed (see below): the stop's cycles are told by their own swing.
        const auto stop = pitchTrack (output, setting.rate, bar, 2.0 * bar - 0.005, Level::falling);
        const auto again = pitchTrack (output, setting.rate, 2.0 * bar + 0.02, 3.0 * bar - 0.1);
        ASSERT_GT (live.size(), 700u);
        ASSERT_GT (stop.size(), 100u);
        ASSERT_GT (again.size(), 700u);
        EXPECT_EQ (offPitch (live, 440.0), 0u) << "bar 1 does not play live";
        if (const auto rise = firstRise (stop))
            ADD_FAILURE() << "the pitch rises again at " << rise->first << " s, to " << rise->second << " Hz";
        EXPECT_LT (stop.back().second, 30.0) << "no halt by the bar line";
        EXPECT_GT (stop.back().first, 2.0 * bar - 0.25) << "the stop halts too early";
        EXPECT_EQ (offPitch (again, 440.0), 0u) << "bar 3 does not play live";

        const auto step = largestStep (output);
        const auto above4k = loudestAbove4k (output, setting.rate);
        std::printf ("Tape Stop, %s: largest step %.4f (sine %.4f, allowed %.4f), above 4 kHz %.1f dBFS, pitch at the "
                     "bar line %.1f Hz\n",
                     nameOf (setting).toRawUTF8(),
                     step,
                     largestStep (input),
                     allowedStep (input, setting.rate),
                     above4k,
                     stop.back().second);
        EXPECT_LE (step, allowedStep (input, setting.rate)) << "a click";
        EXPECT_LT (above4k, highBandLimit) << "a zip";
    }
}

TEST (FactoryPresetTape, TapeStopFallsInLevelWithItsSpeed)
{
    // A tape's output falls with its speed: every cycle of a held -6 dBFS sine in the stop swings as far below -6 dBFS
    // as its pitch is below 440 Hz (within 2 dB, while it plays faster than a tenth of its speed), so the crawl
    // before the halt does not hold the level of the few samples it reads.
    using namespace FactoryPresetMotionDetail;
    for (const auto& setting : { everySetting[0], everySetting[3], everySetting[5] })
    {
        SCOPED_TRACE (nameOf (setting));
        const auto input = sine (setting.rate, 2.0 * bar + 0.1);
        const auto output = play ("Tape Stop", input, setting.rate, setting.block);
        const auto stop = pitchTrack (output, setting.rate, bar, 2.0 * bar - 0.005, Level::falling);
        ASSERT_GT (stop.size(), 100u);
        double worst = 0.0, worstAt = 0.0;
        for (const auto& [time, frequency] : stop)
        {
            if (frequency < 44.0)
                continue;
            const int start = (int) ((time - 1.0 / frequency) * setting.rate);
            const auto swing = output.getMagnitude (0, start, (int) (setting.rate / frequency));
            const auto off =
                juce::Decibels::gainToDecibels (swing / 0.5) - juce::Decibels::gainToDecibels (frequency / 440.0);
            if (std::abs (off) > std::abs (worst))
                std::tie (worst, worstAt) = std::pair (off, frequency);
        }
        std::printf ("Tape Stop, %s: level and speed at most %+.2f dB apart (at %.0f Hz)\n",
                     nameOf (setting).toRawUTF8(),
                     worst,
                     worstAt);
        EXPECT_LT (std::abs (worst), 2.0) << "the level does not follow the speed";
    }
}

TEST (FactoryPresetTape, BackspinSlowsToRestAndEndsEveryBarClean)
{
    // Each bar plays live for two beats, then is thrown backwards, fast at first, and slows down to rest at the bar
    // line, where the live signal returns. The spin reads several times faster than real time by design, and the throw
    // turns the read point at once, so they are what they are; the spin's end and the return make no step beyond the
    // sine's and a fade's, and nothing near a click above 4 kHz.
    using namespace FactoryPresetMotionDetail;
    for (const auto& setting : everySetting)
    {
        SCOPED_TRACE (nameOf (setting));
        const auto input = sine (setting.rate, 2.0 * bar + 0.5);
        const auto output = play ("Backspin", input, setting.rate, setting.block);
        for (const double end : { bar, 2.0 * bar })
        {
            SCOPED_TRACE (end);
            const auto spin = pitchTrack (output, setting.rate, end - 0.45 * bar, end - 0.005);
            ASSERT_GT (spin.size(), 50u);
            if (const auto rise = firstRise (spin))
                ADD_FAILURE() << "the spin speeds up again at " << rise->first << " s, to " << rise->second << " Hz";
            EXPECT_LT (spin.back().second, 55.0) << "the spin does not come to rest by the bar line";

            const int from = (int) ((end - 0.1) * setting.rate), to = (int) ((end + 0.05) * setting.rate);
            const auto step = largestStep (output, from, to);
            const auto above4k = loudestAbove4k (output, setting.rate, from, to);
            std::printf ("Backspin, %s: around %.0f s largest step %.4f (allowed %.4f), above 4 kHz %.1f dBFS\n",
                         nameOf (setting).toRawUTF8(),
                         end,
                         step,
                         allowedStep (input, setting.rate),
                         above4k);
            EXPECT_LE (step, allowedStep (input, setting.rate)) << "the spin's end clicks";
            EXPECT_LT (above4k, highBandLimit) << "the spin's end zips";
        }
    }
}

TEST (FactoryPresetSlices, SliceEdgesAndLiquidStepsFadeInsteadOfClicking)
{
    // Repeated slices jump the read point back and forth, a liquid pattern steps its flanger: on a held sine and a
    // held pad every edge fades over a few milliseconds. Neither input has anything above 4 kHz, so what the output
    // has there is the edges' crackle. The Time presets only read the input again, so their steps stay within the
    // input's own and a fade's; the flanger lifts and colours the tone with partials of its own (its loop saturates),
    // so its steps are its sound's, and its edges show above 4 kHz. Repeats a whole number of the sine's periods apart
    // join without a jump whatever they do; the pad's partials never line up so.
    using namespace FactoryPresetMotionDetail;
    for (const auto* name : { "Eighth Stutter", "Triplet Stutter", "Repeater", "Syncopes", "Creative Liquid" })
        for (const auto& setting : { everySetting[0], everySetting[3], everySetting[5] })
            for (const bool tone : { true, false })
            {
                SCOPED_TRACE (juce::String (name) + ", " + (tone ? "sine" : "pad") + ", " + nameOf (setting));
                const auto input = tone ? sine (setting.rate, 2.0 * bar) : pad (setting.rate, 2.0 * bar);
                const auto output = play (name, input, setting.rate, setting.block);
                const auto step = largestStep (output);
                const auto above4k = loudestAbove4k (output, setting.rate);
                std::printf ("%s, %s, %s: largest step %.4f (input %.4f, allowed %.4f), above 4 kHz %.1f dBFS\n",
                             name,
                             tone ? "sine" : "pad",
                             nameOf (setting).toRawUTF8(),
                             step,
                             largestStep (input),
                             allowedStep (input, setting.rate),
                             above4k);
                if (juce::String (name) != "Creative Liquid")
                    EXPECT_LE (step, allowedStep (input, setting.rate)) << "a click";
                EXPECT_LT (above4k, highBandLimit) << "a click's crackle";
            }
}
