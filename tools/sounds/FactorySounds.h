#pragma once

#include "core/JuceHeaders.h"

#include <optional>

/** The library's noise samples and reverb impulse responses, synthesised from their names: noise colours and
    textures, hums, drones and one-shot percussion for "noise"; rooms, halls, plates, springs, gated, slap and special
    spaces for "reverb". Every sound is made from a seed derived from its path, so the same path always gives the same
    bytes. Any thread; nothing is shared between calls. */
namespace FactorySounds
{
struct Sound
{
    juce::AudioBuffer<float> audio;
    double sampleRate = 48000.0;
};

/** Noise samples are matched on their loudest 400 ms: the RMS of that window, in dBFS. */
constexpr double noiseLoudnessDb = -18.0;
/** Impulse responses are matched on their energy, the sum of squares per channel at 48 kHz: the level of the built-in
    hall ("Standard Hall 1", 44.1 kHz), so that choosing another response keeps the level. A response whose energy
    sits in a few discrete echoes would pass the peak ceiling at that energy: it stops at the ceiling instead, a little
    under the level (the slaps "Back Slapper", "Slap Backer" and "Slap Fight", 0.3 to 0.9 dB). */
constexpr double impulseResponseEnergy = 51.0;
/** No single frequency of an impulse response's long-window spectrum stands more than this (dB) over the mean power
    of the third of an octave around it, in either ear, nor in their sum or difference. */
constexpr double frequencyExcessDb = 3.5;
/** No sample reaches above this. */
constexpr float peakCeiling = 0.97f;

/** The sound of a library row of a kind ("noise" or "reverb"); none for a generated entry (made by the plug-in
    itself) or for a name this library does not hold. */
std::optional<Sound> render (const juce::String& kind, const juce::String& path);

/** The loudest 400 ms of a sound: the RMS over both channels, in dBFS. */
double shortTermLoudnessDb (const juce::AudioBuffer<float>& audio, double sampleRate);

/** The mean over the channels of each channel's sum of squares. */
double energy (const juce::AudioBuffer<float>& audio);

/** A sound as a 16-bit PCM WAV file, quantised with triangular dither from a seed (deterministic). */
juce::MemoryBlock toWav (const Sound& sound, juce::uint32 seed);

/** True for a file's bytes exactly as an earlier version of these sounds made them for a sound they make otherwise
    now (the first 16 hexadecimal digits of its SHA-256): the installer makes such a file again. */
bool isEarlierMaking (const juce::MemoryBlock& bytes);

/** The seed a path gives (FNV-1a over its UTF-8 bytes). */
juce::uint32 seedOf (const juce::String& kind, const juce::String& path);
} // namespace FactorySounds
