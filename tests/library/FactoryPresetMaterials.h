#pragma once

#include "core/JuceHeaders.h"

#include <cmath>
#include <map>

/** The material the factory presets are auditioned on, sixteen seconds of each at any sample rate: a mix, sustained
    tones that let a feedback or a long response build up, a voice, a bass line, drums with sharp transients (loud and
    30 dB down) and very wide stereo. Every kind is made from its definition and scaled to its stated peak. */
namespace FactoryPresetMaterials
{
constexpr double seconds = 16.0;

enum class Material
{
    loop,       ///< drums over a pad at 120 BPM, peaking at -2.9 dBFS
    pad,        ///< the pad alone, held, -6 dBFS
    sine,       ///< a 440 Hz sine held, -6 dBFS
    bass,       ///< a plucked mono bass line at 100 BPM, -3 dBFS
    lowTone,    ///< a 110 Hz sine held, -6 dBFS
    vowel,      ///< a sung vowel gliding in pitch and formants, -6 dBFS
    drums,      ///< drums with sharp attacks at 120 BPM, -3 dBFS
    quietDrums, ///< the same drums 30 dB down
    wide        ///< a pad and hats whose side outweighs their mid, -3 dBFS
};

constexpr Material allMaterials[] = { Material::loop,  Material::pad,        Material::sine,
                                      Material::bass,  Material::lowTone,    Material::vowel,
                                      Material::drums, Material::quietDrums, Material::wide };

inline const char* nameOf (Material material)
{
    switch (material)
    {
        case Material::loop:
            return "loop";
        case Material::pad:
            return "pad";
        case Material::sine:
            return "sine";
        case Material::bass:
            return "bass";
        case Material::lowTone:
            return "low tone";
        case Material::vowel:
            return "vowel";
        case Material::drums:
            return "drums";
        case Material::quietDrums:
            return "quiet drums";
        case Material::wide:
            return "wide";
    }
    return "";
}

/** The tempo the host plays while the material sounds. */
inline double tempoOf (Material material)
{
    return material == Material::bass ? 100.0 : 120.0;
}

inline int lengthAt (double rate)
{
    return (int) std::lround (seconds * rate);
}

namespace Detail
{
constexpr double twoPi = juce::MathConstants<double>::twoPi;

/** A chord of detuned saws (A minor), each ear its own detuning. */
inline double padAt (int channel, double t)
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
inline void lowPass (juce::AudioBuffer<float>& buffer)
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

inline void scaleToPeak (juce::AudioBuffer<float>& buffer, float decibels)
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

/** Kick on every beat, snare on two and four, closed hats on the eighths over the pad, gently low-passed. */
inline juce::AudioBuffer<float> drumsAndPad (double rate)
{
    juce::AudioBuffer<float> buffer (2, lengthAt (rate));
    juce::Random random (1234);
    const int beat = (int) (rate * 0.5);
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
    lowPass (buffer);
    scaleToPeak (buffer, -2.9f);
    return buffer;
}

/** Two bars at 100 BPM repeated: an eighth-note line between E1 and E2, each note a plucked string (a saw whose
    partials fall faster the higher they are) that stops with the next note, some eighths left out. */
inline juce::AudioBuffer<float> bassLine (double rate)
{
    // MIDI notes of the sixteen eighths, 0 a rest.
    constexpr int notes[] = { 28, 28, 0, 40, 31, 0, 33, 35, 28, 0, 28, 38, 26, 26, 0, 31 };
    const double eighth = 60.0 / 100.0 / 2.0;
    auto buffer = sampled (rate,
                           [&] (int, double t)
                           {
                               const int step = (int) (t / eighth);
                               const int note = notes[step % 16];
                               if (note == 0)
                                   return 0.0;
                               const double frequency = 440.0 * std::pow (2.0, (note - 69) / 12.0);
                               const double tn = t - step * eighth;
                               // A 3 ms release before the next eighth.
                               const double release = juce::jlimit (0.0, 1.0, (eighth - tn) / 0.003);
                               double value = 0.0;
                               for (int k = 1; k * frequency < 4000.0; ++k)
                                   value +=
                                       std::sin (twoPi * k * frequency * tn) / k * std::exp (-tn * (3.0 + 0.5 * k));
                               return value * release;
                           });
    scaleToPeak (buffer, -3.0f);
    return buffer;
}

inline juce::AudioBuffer<float> sineAt (double rate, double frequency)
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
inline juce::AudioBuffer<float> vowel (double rate)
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
        const double pitch = mix (from.pitch, to.pitch) * std::pow (2.0, 0.2 / 12.0 * std::sin (twoPi * 5.0 * t));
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
inline juce::AudioBuffer<float> drums (double rate, float peak)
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
inline juce::AudioBuffer<float> wide (double rate)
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
} // namespace Detail

/** The material at a sample rate, made once per process. */
inline const juce::AudioBuffer<float>& materialAt (Material material, double rate)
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
    }
    return made.emplace (key, std::move (buffer)).first->second;
}
} // namespace FactoryPresetMaterials
