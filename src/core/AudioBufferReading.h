#pragma once

#include "core/JuceHeaders.h"

/** The longest file, in samples per channel, that readAudioToBuffer accepts (about 11 minutes at 48 kHz). */
inline constexpr juce::int64 maxReadableAudioLength = juce::int64{ 1 } << 25;

/** The most channels that readAudioToBuffer accepts. */
inline constexpr int maxReadableAudioChannels = 64;

/** The most samples of all channels together that readAudioToBuffer accepts: a stereo file of the longest length
    (256 MB of floats). A header may claim any length and channel count whatever the file holds, and the buffer is
    sized from it before anything is read. */
inline constexpr juce::int64 maxReadableAudioSamples = 2 * maxReadableAudioLength;

/** Magnitudes at or below this (2^-20) count as silence when trimming. */
inline constexpr float audioTrimThreshold = 9.5367431640625e-07f;

/** Reads a whole audio file (an impulse response) into the buffer, sized to the reader's channels and
    length; with trim, cuts the silent tail after the last audible sample of any channel. Stores the
    reader's sample rate when sampleRate is not null.

    Returns false, leaving buffer and sample rate untouched, when there is no reader or the file has no
    channels, more than maxReadableAudioChannels, a length that is not between 1 and
    maxReadableAudioLength, or more than maxReadableAudioSamples samples in all. The reader stays owned by the caller. Any thread but the audio thread.
*/
bool readAudioToBuffer (juce::AudioFormatReader* reader,
                        juce::AudioBuffer<float>& buffer,
                        bool trim,
                        double* sampleRate);

/** The number of samples that trimming keeps: one past the last sample of any channel whose magnitude is
    above audioTrimThreshold, or 0 when all are silent.

    The last audible sample is kept, and sample 0 counts like any other: cutting the buffer at that sample's index
    instead would drop the final audible sample of every file and leave a one-sample impulse response (a plain
    click, a common test response) empty.
*/
int getTrimmedLength (const juce::AudioBuffer<float>& buffer);
