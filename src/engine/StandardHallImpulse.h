#pragma once

#include "core/JuceHeaders.h"

/** The built-in hall impulse response as the bytes of a stereo 16-bit WAV file at 44.1 kHz: 2.5 seconds of
    decorrelated noise under an exponential decay (RT60 about 2.2 s), with a short pre-delay and a darker tail.
    Built once per process from a fixed seed, so every instance and every run plays the same hall. Any thread. */
namespace StandardHallImpulse
{
/** The WAV bytes; built on first use under a one-time guard. */
const juce::MemoryBlock& getWavBytes();
} // namespace StandardHallImpulse
