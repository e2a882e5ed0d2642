// Making and measuring the factory presets' material, in a unit of its own that the build compiles with optimisation
// (the test code around it compiles without): every process that plays the factory presets makes the material its
// cases play first (the bass line's partials alone took 2.8 s at 48 kHz without optimisation), every render test
// measures the true peak of each take it plays, and the mastered mix runs its limiter a dozen times to find its drive.
#include "FactoryPresetMaterials.h"

#include <array>
#include <deque>

namespace FactoryPresetMaterials::Detail
{
std::vector<double> truePeaksOf (const juce::AudioBuffer<float>& buffer)
{
    constexpr int phases = 8, crossings = 32;
    const int length = buffer.getNumSamples();
    // kernel[p][k]: the weight of sample i + k - crossings + 1 at i + p / phases.
    std::vector<std::vector<double>> kernel ((size_t) phases, std::vector<double> (2 * crossings, 0.0));
    for (int p = 1; p < phases; ++p)
    {
        double sum = 0.0;
        for (int k = 0; k < 2 * crossings; ++k)
        {
            const double x = (double) (k - crossings + 1) - (double) p / phases;
            const double sinc = std::sin (juce::MathConstants<double>::pi * x) / (juce::MathConstants<double>::pi * x);
            const double w = (x + crossings) / (2.0 * crossings);
            const double window = 0.35875 - 0.48829 * std::cos (twoPi * w) + 0.14128 * std::cos (2.0 * twoPi * w)
                                  - 0.01168 * std::cos (3.0 * twoPi * w);
            kernel[(size_t) p][(size_t) k] = sinc * window;
            sum += sinc * window;
        }
        for (auto& weight : kernel[(size_t) p])
            weight /= sum;
    }
    // The weights tap by tap, the phases side by side (phase 0, the sample itself, weighs nothing): each phase's sum
    // still runs over the taps in their order, and the phases' sums go on together.
    std::vector<std::array<double, phases>> taps ((size_t) (2 * crossings));
    for (int k = 0; k < 2 * crossings; ++k)
        for (int p = 0; p < phases; ++p)
            taps[(size_t) k][(size_t) p] = kernel[(size_t) p][(size_t) k];
    std::vector<double> peaks ((size_t) length, 0.0);
    // Each channel with silence either side, as far as the kernel reaches.
    std::vector<double> padded ((size_t) (length + 2 * crossings), 0.0);
    for (int channel = 0; channel < buffer.getNumChannels(); ++channel)
    {
        const auto* samples = buffer.getReadPointer (channel);
        for (int i = 0; i < length; ++i)
            padded[(size_t) (i + crossings)] = samples[i];
        for (int i = 0; i < length; ++i)
        {
            double peak = std::abs ((double) samples[i]);
            const double* around = padded.data() + i + 1;
            double values[phases] = {};
            for (int k = 0; k < 2 * crossings; ++k)
            {
                const auto& weights = taps[(size_t) k];
                for (int p = 0; p < phases; ++p)
                    values[p] += weights[(size_t) p] * around[k];
            }
            for (int p = 1; p < phases; ++p)
                peak = std::max (peak, std::abs (values[p]));
            peaks[(size_t) i] = std::max (peaks[(size_t) i], peak);
        }
    }
    return peaks;
}

juce::AudioBuffer<float>
limited (const juce::AudioBuffer<float>& sum, const std::vector<double>& peaks, double hot, double rate)
{
    juce::AudioBuffer<float> buffer (sum);
    buffer.applyGain ((float) hot);
    const int length = buffer.getNumSamples();
    // The gain each sample needs (never above 1), the least of it over the look-ahead either side (so that the mean
    // below, over a look-ahead either side, stays under what each sample needs), then a release that only slows the
    // gain's rise. The least over the window slides with it: a queue of the samples that may still be the least, their
    // needs rising from its front.
    const int ahead = (int) std::lround (0.0015 * rate);
    std::vector<double> needed ((size_t) length), least ((size_t) length);
    for (int i = 0; i < length; ++i)
        needed[(size_t) i] = std::min (1.0, 1.0 / std::max (hot * peaks[(size_t) i], 1.0e-9));
    std::deque<int> candidates;
    for (int j = 0; j < std::min (length, ahead); ++j)
    {
        while (! candidates.empty() && needed[(size_t) candidates.back()] >= needed[(size_t) j])
            candidates.pop_back();
        candidates.push_back (j);
    }
    for (int i = 0; i < length; ++i)
    {
        if (const int entering = i + ahead; entering < length)
        {
            while (! candidates.empty() && needed[(size_t) candidates.back()] >= needed[(size_t) entering])
                candidates.pop_back();
            candidates.push_back (entering);
        }
        while (candidates.front() < i - ahead)
            candidates.pop_front();
        least[(size_t) i] = needed[(size_t) candidates.front()];
    }
    const double release = 1.0 - std::exp (-1.0 / (0.08 * rate));
    double gain = 1.0, total = 0.0;
    auto* left = buffer.getWritePointer (0);
    auto* right = buffer.getWritePointer (1);
    for (int i = -ahead; i < length; ++i)
    {
        if (i + ahead < length)
            total += least[(size_t) (i + ahead)];
        if (i - ahead - 1 >= 0)
            total -= least[(size_t) (i - ahead - 1)];
        if (i < 0)
            continue;
        const int count = std::min (length - 1, i + ahead) - std::max (0, i - ahead) + 1;
        gain = std::min (total / count, gain + (1.0 - gain) * release);
        left[i] = (float) (left[i] * gain);
        right[i] = (float) (right[i] * gain);
    }
    return buffer;
}

/** 2 to the power of x through pow itself, as the material was first made (without optimisation): an optimiser
    turns pow (2, x) into exp2 (x), whose last bit differs from pow's for some x, and the material would change. */
double twoToThe (double x)
{
    static volatile double two = 2.0;
    return std::pow ((double) two, x);
}

/** A chord of detuned saws (A minor), each ear its own detuning. */
double padAt (int channel, double t)
{
    double pad = 0.0;
    for (double frequency : { 220.0, 261.63, 329.63 })
    {
        const double detuned = frequency * (channel == 0 ? 1.004 : 0.996);
        const double phase = std::fmod (detuned * t, 1.0);
        pad += (2.0 * phase - 1.0) * 0.12;
    }
    return pad;
}

/** A gentle one-pole low-pass (about 3.3 kHz at 48 kHz): a mix, not a test tone. */
void lowPass (juce::AudioBuffer<float>& buffer)
{
    for (int channel = 0; channel < buffer.getNumChannels(); ++channel)
    {
        float z = 0.0f;
        for (int i = 0; i < buffer.getNumSamples(); ++i)
        {
            z += 0.35f * (buffer.getSample (channel, i) - z);
            buffer.setSample (channel, i, z);
        }
    }
}

void scaleToPeak (juce::AudioBuffer<float>& buffer, float decibels)
{
    buffer.applyGain (juce::Decibels::decibelsToGain (decibels) / buffer.getMagnitude (0, buffer.getNumSamples()));
}

/** `sample (channel, seconds)` over the material's length. */
template <class Sample>
juce::AudioBuffer<float> sampled (double rate, Sample&& sample)
{
    juce::AudioBuffer<float> buffer (2, lengthAt (rate));
    for (int channel = 0; channel < 2; ++channel)
    {
        auto* samples = buffer.getWritePointer (channel);
        for (int i = 0; i < buffer.getNumSamples(); ++i)
            samples[i] = (float) sample (channel, i / rate);
    }
    return buffer;
}

/** Kick on every beat, snare on two and four, closed hats on the eighths over the pad at `tempo`, gently low-passed
    unless the saws are to keep their full steps. */
juce::AudioBuffer<float> drumsAndPad (double rate, double tempo = 120.0, bool lowPassed = true)
{
    juce::AudioBuffer<float> buffer (2, lengthAt (rate));
    juce::Random random (1234);
    const int beat = (int) (rate * 60.0 / tempo);
    for (int i = 0; i < buffer.getNumSamples(); ++i)
    {
        const double t = i / rate;
        const int inBeat = i % beat;
        const int beatIndex = i / beat;
        const double tb = inBeat / rate;
        const double kick =
            std::sin (twoPi * (50.0 * tb + 60.0 * 0.03 * (1.0 - std::exp (-tb / 0.03)))) * std::exp (-tb / 0.12);
        const double noise = random.nextDouble() * 2.0 - 1.0;
        const double snare = (beatIndex % 2 == 1) ? noise * std::exp (-tb / 0.07) * 0.6 : 0.0;
        const int inEighth = i % (beat / 2);
        const double hat = noise * std::exp (-(inEighth / rate) / 0.015) * 0.25;
        for (int channel = 0; channel < 2; ++channel)
            buffer.setSample (channel,
                              i,
                              (float) (0.7 * kick + snare + hat * (channel == 0 ? 1.0 : 0.8) + padAt (channel, t)));
    }
    if (lowPassed)
        lowPass (buffer);
    scaleToPeak (buffer, -2.9f);
    return buffer;
}

/** Two bars at 100 BPM repeated: an eighth-note line between E1 and E2, each note a plucked string (a saw whose
    partials fall faster the higher they are) that stops with the next note, some eighths left out; the same in both
    ears. (FactoryPresetMaterials.cpp: its partials cost the most of all the material.) */
juce::AudioBuffer<float> bassLine (double rate)
{
    // MIDI notes of the sixteen eighths, 0 a rest.
    constexpr int notes[] = { 28, 28, 0, 40, 31, 0, 33, 35, 28, 0, 28, 38, 26, 26, 0, 31 };
    const double eighth = 60.0 / 100.0 / 2.0;
    juce::AudioBuffer<float> buffer (2, lengthAt (rate));
    auto* left = buffer.getWritePointer (0);
    for (int i = 0; i < buffer.getNumSamples(); ++i)
    {
        const double t = i / rate;
        const int step = (int) (t / eighth);
        const int note = notes[step % 16];
        if (note == 0)
        {
            left[i] = 0.0f;
            continue;
        }
        const double frequency = 440.0 * twoToThe ((note - 69) / 12.0);
        const double tn = t - step * eighth;
        // A 3 ms release before the next eighth.
        const double release = juce::jlimit (0.0, 1.0, (eighth - tn) / 0.003);
        double value = 0.0;
        for (int k = 1; k * frequency < 4000.0; ++k)
            value += std::sin (twoPi * k * frequency * tn) / k * std::exp (-tn * (3.0 + 0.5 * k));
        left[i] = (float) (value * release);
    }
    buffer.copyFrom (1, 0, buffer, 0, 0, buffer.getNumSamples());
    scaleToPeak (buffer, -3.0f);
    return buffer;
}

juce::AudioBuffer<float> sineAt (double rate, double frequency)
{
    auto buffer = sampled (rate, [&] (int, double t) { return std::sin (twoPi * frequency * t); });
    scaleToPeak (buffer, -6.0f);
    return buffer;
}

/** A two-pole resonator for one formant, its centre and width set every sample. */
struct Formant
{
    double process (double x, double centre, double bandwidth, double rate)
    {
        const double r = std::exp (-juce::MathConstants<double>::pi * bandwidth / rate);
        const double y = (1.0 - r) * x + 2.0 * r * std::cos (twoPi * centre / rate) * y1 - r * r * y2;
        y2 = y1;
        y1 = y;
        return y;
    }
    double y1 = 0.0, y2 = 0.0;
};

/** A voice singing "a", "i", "u", "e" and "o" in turn, two seconds each, gliding between them over half a second in
    pitch (110 to 196 Hz) and formants, with a 5 Hz vibrato: a band-limited saw through three formant resonators. */
juce::AudioBuffer<float> vowel (double rate)
{
    struct Target
    {
        double pitch, f1, f2, f3;
    };
    constexpr Target targets[] = { { 110.0, 800.0, 1150.0, 2900.0 },
                                   { 147.0, 270.0, 2300.0, 3000.0 },
                                   { 131.0, 325.0, 700.0, 2530.0 },
                                   { 196.0, 400.0, 2000.0, 2550.0 },
                                   { 165.0, 450.0, 800.0, 2830.0 } };
    const auto count = (int) std::size (targets);
    juce::AudioBuffer<float> buffer (2, lengthAt (rate));
    Formant formants[3];
    double phase = 0.0;
    for (int i = 0; i < buffer.getNumSamples(); ++i)
    {
        const double t = i / rate;
        const int index = (int) (t / 2.0);
        const auto& from = targets[index % count];
        const auto& to = targets[(index + 1) % count];
        const double glide = juce::jlimit (0.0, 1.0, (std::fmod (t, 2.0) - 1.5) / 0.5);
        const double shape = glide * glide * (3.0 - 2.0 * glide);
        const auto mix = [&] (double a, double b) { return a + (b - a) * shape; };
        const double pitch = mix (from.pitch, to.pitch) * twoToThe (0.2 / 12.0 * std::sin (twoPi * 5.0 * t));
        phase = std::fmod (phase + pitch / rate, 1.0);
        double source = 0.0;
        for (int k = 1; k * pitch < 5000.0; ++k)
            source += std::sin (twoPi * k * phase) / k;
        const double value = formants[0].process (source, mix (from.f1, to.f1), 80.0, rate)
                             + 0.5 * formants[1].process (source, mix (from.f2, to.f2), 90.0, rate)
                             + 0.25 * formants[2].process (source, mix (from.f3, to.f3), 120.0, rate);
        buffer.setSample (0, i, (float) value);
        buffer.setSample (1, i, (float) value);
    }
    scaleToPeak (buffer, -6.0f);
    return buffer;
}

/** One bar at 120 BPM repeated: kicks on one, three and the "and" of three, each a click and a falling sine; snares
    on two and four, noise and a 190 Hz body at full level from their first sample; sixteenth hats, left and right in
    turn. Nothing smooths an attack. */
juce::AudioBuffer<float> drums (double rate, float peak)
{
    juce::AudioBuffer<float> buffer (2, lengthAt (rate));
    juce::Random random (77);
    const double sixteenth = 0.125;
    constexpr bool kicks[16] = { 1, 0, 0, 0, 0, 0, 0, 0, 1, 0, 1, 0, 0, 0, 0, 0 };
    constexpr bool snares[16] = { 0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0 };
    double previousNoise = 0.0, kickStart = -1.0, snareStart = -1.0;
    int previousStep = -1;
    for (int i = 0; i < buffer.getNumSamples(); ++i)
    {
        const double t = i / rate;
        const int step = (int) (t / sixteenth);
        const double ts = t - step * sixteenth;
        if (step != previousStep)
        {
            if (kicks[step % 16])
                kickStart = t;
            if (snares[step % 16])
                snareStart = t;
            previousStep = step;
        }
        const double noise = random.nextDouble() * 2.0 - 1.0;
        double kick = 0.0, snare = 0.0;
        if (kickStart >= 0.0)
        {
            const double tk = t - kickStart;
            kick = std::sin (twoPi * (45.0 * tk + 110.0 * 0.04 * (1.0 - std::exp (-tk / 0.04)))) * std::exp (-tk / 0.18)
                   + (tk < 0.002 ? noise * 0.5 : 0.0);
        }
        if (snareStart >= 0.0)
        {
            const double tn = t - snareStart;
            snare = 0.7 * noise * std::exp (-tn / 0.09) + 0.5 * std::cos (twoPi * 190.0 * tn) * std::exp (-tn / 0.05);
        }
        // A first difference of the noise: a bright hat.
        const double hat = 0.3 * (noise - previousNoise) * std::exp (-ts / 0.02);
        previousNoise = noise;
        const bool hatLeft = step % 2 == 0;
        buffer.setSample (0, i, (float) (0.9 * kick + snare + (hatLeft ? hat : 0.4 * hat)));
        buffer.setSample (1, i, (float) (0.9 * kick + snare + (hatLeft ? 0.4 * hat : hat)));
    }
    scaleToPeak (buffer, peak);
    return buffer;
}

/** Very wide stereo: two chords, one in the mid and a louder one in the side (opposite in the two ears), with hats
    panned hard left and right in turn. */
juce::AudioBuffer<float> wide (double rate)
{
    juce::Random random (99);
    auto buffer = sampled (rate,
                           [&] (int channel, double t)
                           {
                               double mid = 0.0, side = 0.0;
                               for (double frequency : { 110.0, 164.81 })
                                   mid += std::sin (twoPi * frequency * t);
                               for (double frequency : { 329.63, 392.0, 493.88 })
                                   side += 2.0 * std::fmod (frequency * 1.003 * t, 1.0) - 1.0;
                               const int eighth = (int) (t / 0.25);
                               const double hat =
                                   (random.nextDouble() * 2.0 - 1.0) * std::exp (-std::fmod (t, 0.25) / 0.03);
                               const bool hatHere = (eighth % 2 == 0) == (channel == 0);
                               return 0.2 * mid + (channel == 0 ? 0.3 : -0.3) * side + (hatHere ? 0.4 * hat : 0.0);
                           });
    lowPass (buffer);
    scaleToPeak (buffer, -3.0f);
    return buffer;
}

juce::AudioBuffer<float> slapBass (double rate, float peak)
{
    enum Kind
    {
        rest,
        slap,
        pop,
        ghost
    };
    struct Note
    {
        Kind kind;
        int note;
    };
    constexpr Note notes[] = { { slap, 28 },  { rest, 0 }, { ghost, 28 }, { slap, 28 }, { rest, 0 },   { pop, 40 },
                               { ghost, 28 }, { pop, 38 }, { slap, 33 },  { rest, 0 },  { ghost, 33 }, { slap, 33 },
                               { pop, 45 },   { rest, 0 }, { ghost, 31 }, { pop, 43 } };
    const double sixteenth = 60.0 / 100.0 / 4.0;
    juce::Random random (3131);
    std::vector<double> clicks ((size_t) (0.004 * rate) + 1), phases (400);
    for (auto& click : clicks)
        click = random.nextDouble() * 2.0 - 1.0;
    for (auto& phase : phases)
        phase = twoPi * random.nextDouble();
    juce::AudioBuffer<float> buffer (2, lengthAt (rate));
    for (int i = 0; i < buffer.getNumSamples(); ++i)
    {
        const double t = i / rate;
        // The sounding note: the last step that struck one, and the time since.
        int step = (int) (t / sixteenth);
        int next = step + 1;
        while (step > 0 && notes[step % 16].kind == rest)
            --step;
        while (notes[next % 16].kind == rest)
            ++next;
        const auto& note = notes[step % 16];
        const double tn = t - step * sixteenth;
        // A 3 ms release before the next struck note.
        const double release = juce::jlimit (0.0, 1.0, (next * sixteenth - t) / 0.003);
        const double frequency = 440.0 * twoToThe ((note.note - 69) / 12.0);
        const double bright = note.kind == pop ? 5.0 : 3.0;
        const double decay = note.kind == ghost ? 40.0 : 3.0;
        double value = 0.0;
        for (int k = 1; k * frequency < 8000.0; ++k)
        {
            const double envelope = std::exp (-tn * (decay + 0.6 * k));
            if (envelope < 1.0e-6)
                break;
            const double attack = 1.0 + bright * std::min (1.0, k / 8.0) * std::exp (-tn * 30.0);
            value += std::sin (twoPi * k * frequency * tn + phases[(size_t) k]) / k * attack * envelope;
        }
        const auto sample = (size_t) (tn * rate);
        if (note.kind != ghost && sample < clicks.size())
            value += 0.15 * clicks[sample] * (1.0 - (double) sample / (double) clicks.size());
        value *= release * (note.kind == ghost ? 0.5 : 1.0);
        buffer.setSample (0, i, (float) value);
        buffer.setSample (1, i, (float) value);
    }
    scaleToPeak (buffer, peak);
    return buffer;
}

/** A bright lead: a saw (its steps smoothed over a sample, so it does not alias) playing a held melody of one-second
    notes between A3 and A4 with a 5.5 Hz vibrato of a quarter tone, each note starting over 10 ms, the right ear a few
    cents off. */
juce::AudioBuffer<float> lead (double rate, float peak)
{
    constexpr int notes[] = { 57, 60, 64, 67, 69, 67, 64, 62 };
    juce::AudioBuffer<float> buffer (2, lengthAt (rate));
    for (int channel = 0; channel < 2; ++channel)
    {
        double phase = 0.0;
        for (int i = 0; i < buffer.getNumSamples(); ++i)
        {
            const double t = i / rate;
            const int note = notes[(int) t % (int) std::size (notes)];
            const double vibrato = 0.25 * std::sin (twoPi * 5.5 * t) + (channel == 0 ? 0.0 : 0.05);
            const double step = 440.0 * twoToThe ((note - 69 + vibrato) / 12.0) / rate;
            phase += step;
            phase -= std::floor (phase);
            // PolyBLEP: the saw's jump smoothed over a sample either side.
            double value = 2.0 * phase - 1.0;
            if (phase < step)
            {
                const double x = phase / step;
                value -= x + x - x * x - 1.0;
            }
            else if (phase > 1.0 - step)
            {
                const double x = (phase - 1.0) / step;
                value -= x * x + x + x + 1.0;
            }
            const double attack = juce::jmin (1.0, std::fmod (t, 1.0) / 0.01);
            buffer.setSample (channel, i, (float) (value * attack));
        }
    }
    scaleToPeak (buffer, peak);
    return buffer;
}

/** A dense mix limited hard: the drums-and-pad loop with a saw bass, driven into a soft clip, so that its crest
    factor is low; gently low-passed, or with its saws' full sample steps as a synthesizer that does not band-limit
    them draws them. */
juce::AudioBuffer<float> dense (double rate, float peak, double tempo = 120.0, bool lowPassed = true)
{
    auto buffer = drumsAndPad (rate, tempo, lowPassed);
    for (int i = 0; i < buffer.getNumSamples(); ++i)
    {
        const double t = i / rate;
        const double bass = 0.4 * (2.0 * std::fmod (55.0 * t, 1.0) - 1.0);
        for (int channel = 0; channel < 2; ++channel)
            buffer.setSample (channel, i, (float) std::tanh (4.0 * (buffer.getSample (channel, i) + bass)));
    }
    if (lowPassed)
        lowPass (buffer);
    scaleToPeak (buffer, peak);
    return buffer;
}

/** A mastered full mix: the drums and the pad with their full steps, a saw bass an octave under the pad's root and
    the bright lead, summed into a true-peak look-ahead limiter (`limited`) as hot as takes its crest factor down to an
    ordinary modern master's (`masterCrest`), then set to a true peak of -1 dBFS, as a master meant for any player
    is: a dense master whose peaks sit at the ceiling again and again, its RMS -8.6 dBFS. */
juce::AudioBuffer<float> mastered (double rate)
{
    auto sum = drumsAndPad (rate, 120.0, false);
    const auto& melody = lead (rate, -9.0f);
    const int length = sum.getNumSamples();
    for (int i = 0; i < length; ++i)
    {
        const double bass = 0.3 * (2.0 * std::fmod (110.0 * i / rate, 1.0) - 1.0);
        for (int channel = 0; channel < 2; ++channel)
            sum.setSample (channel, i, (float) (sum.getSample (channel, i) + bass + melody.getSample (channel, i)));
    }
    const auto peaks = truePeaksOf (sum);
    const auto crestOf = [] (const juce::AudioBuffer<float>& buffer)
    {
        double power = 0.0;
        for (int channel = 0; channel < 2; ++channel)
            for (int i = 0; i < buffer.getNumSamples(); ++i)
                power += (double) buffer.getSample (channel, i) * buffer.getSample (channel, i);
        const auto rms = std::sqrt (power / (2.0 * buffer.getNumSamples()));
        return juce::Decibels::gainToDecibels ((double) buffer.getMagnitude (0, buffer.getNumSamples()) / rms);
    };
    // The limiter's drive (dB) that gives the master its crest: the harder it is driven, the lower its crest. Its
    // samples' peak stands for its true peak here, which the limiter holds within a hundredth of a dB of it.
    double low = 0.0, high = 30.0;
    for (int round = 0; round < 12; ++round)
    {
        const double middle = 0.5 * (low + high);
        (crestOf (limited (sum, peaks, juce::Decibels::decibelsToGain (middle), rate)) > masterCrest ? low : high) =
            middle;
    }
    auto buffer = limited (sum, peaks, juce::Decibels::decibelsToGain (high), rate);
    buffer.applyGain (juce::Decibels::decibelsToGain (-1.0f - (float) truePeakOf (buffer)));
    return buffer;
}

/** A bright guitar strummed on the beats and the eighths after two and four: six plucked strings of an E major
    chord (Karplus-Strong, little damping), a down strum from the low string, an up strum from the high one, the
    strings 6 ms apart, each string panned a little. */
juce::AudioBuffer<float> strum (double rate, float peak)
{
    constexpr double strings[] = { 82.41, 123.47, 164.81, 207.65, 246.94, 329.63 };
    constexpr double strums[] = { 0.0, 0.5, 0.75, 1.0, 1.5, 1.75 }; // in beats of a bar of two beats
    juce::AudioBuffer<float> buffer (2, lengthAt (rate));
    buffer.clear();
    juce::Random random (5150);
    const double beat = 0.5;
    for (double bar = 0.0; bar * beat < seconds; bar += 2.0)
        for (size_t s = 0; s < std::size (strums); ++s)
        {
            const bool down = s % 3 != 2;
            for (int k = 0; k < 6; ++k)
            {
                const int string = down ? k : 5 - k;
                const int start = (int) std::lround (((bar + strums[s]) * beat + 0.006 * k) * rate);
                const int period = juce::jmax (2, (int) std::lround (rate / strings[string]));
                std::vector<double> line ((size_t) period);
                double mean = 0.0;
                for (auto& value : line)
                    mean += (value = random.nextDouble() * 2.0 - 1.0) / period;
                // Without its mean: a string rings about zero, it carries no offset.
                for (auto& value : line)
                    value -= mean;
                const double pan = 0.35 * (string / 5.0 - 0.5);
                const double level = down ? 0.3 : 0.2;
                const int length = juce::jmin (buffer.getNumSamples() - start, (int) (0.75 * beat * rate));
                for (int i = 0; i < length; ++i)
                {
                    const auto here = (size_t) (i % period), next = (size_t) ((i + 1) % period);
                    const double value = line[here];
                    line[here] = 0.998 * (0.8 * value + 0.2 * line[next]);
                    const double fade = juce::jmin (1.0, (length - i) / (0.004 * rate));
                    buffer.addSample (0, start + i, (float) (level * value * fade * (1.0 - pan)));
                    buffer.addSample (1, start + i, (float) (level * value * fade * (1.0 + pan)));
                }
            }
        }
    scaleToPeak (buffer, peak);
    return buffer;
}

/** A kick every half bar at 120 BPM whose body falls from 150 Hz to a 45 Hz sub that rings for a second. */
juce::AudioBuffer<float> subKick (double rate, float peak)
{
    auto buffer = sampled (rate,
                           [] (int, double t)
                           {
                               const double tk = std::fmod (t, 1.0);
                               const double phase = 45.0 * tk + 105.0 * 0.03 * (1.0 - std::exp (-tk / 0.03));
                               return std::sin (twoPi * phase) * std::exp (-tk / 0.45);
                           });
    scaleToPeak (buffer, peak);
    return buffer;
}
} // namespace FactoryPresetMaterials::Detail

namespace FactoryPresetMaterials
{
const juce::AudioBuffer<float>& materialAt (Material material, double rate)
{
    static std::map<std::pair<Material, double>, juce::AudioBuffer<float>> made;
    const auto key = std::make_pair (material, rate);
    if (auto found = made.find (key); found != made.end())
        return found->second;
    juce::AudioBuffer<float> buffer;
    switch (material)
    {
        case Material::loop:
            buffer = Detail::drumsAndPad (rate);
            break;
        case Material::pad:
            buffer = Detail::sampled (rate, Detail::padAt);
            Detail::lowPass (buffer);
            Detail::scaleToPeak (buffer, -6.0f);
            break;
        case Material::sine:
            buffer = Detail::sineAt (rate, 440.0);
            break;
        case Material::bass:
            buffer = Detail::bassLine (rate);
            break;
        case Material::lowTone:
            buffer = Detail::sineAt (rate, 110.0);
            break;
        case Material::vowel:
            buffer = Detail::vowel (rate);
            break;
        case Material::drums:
            buffer = Detail::drums (rate, -3.0f);
            break;
        case Material::quietDrums:
            buffer = Detail::drums (rate, -33.0f);
            break;
        case Material::wide:
            buffer = Detail::wide (rate);
            break;
        case Material::lead:
        case Material::softLead:
            buffer = Detail::lead (rate, material == Material::lead ? -3.0f : -6.0f);
            break;
        case Material::dense:
        case Material::softDense:
            buffer = Detail::dense (rate, material == Material::dense ? -3.0f : -6.0f);
            break;
        case Material::stepped:
        case Material::stepped60:
        case Material::stepped174:
            buffer = Detail::dense (rate, -3.0f, tempoOf (material), false);
            break;
        case Material::mastered:
            buffer = Detail::mastered (rate);
            break;
        case Material::steppedMaster:
            buffer = Detail::dense (rate, -1.0f, 120.0, false);
            break;
        case Material::strum:
        case Material::softStrum:
            buffer = Detail::strum (rate, material == Material::strum ? -3.0f : -6.0f);
            break;
        case Material::subKick:
        case Material::softSubKick:
            buffer = Detail::subKick (rate, material == Material::subKick ? -3.0f : -6.0f);
            break;
        case Material::quietBass:
            // The bass line as made for its loud take (the same samples), only scaled.
            buffer = materialAt (Material::bass, rate);
            Detail::scaleToPeak (buffer, -11.0f);
            break;
    }
    return made.emplace (key, std::move (buffer)).first->second;
}
} // namespace FactoryPresetMaterials
