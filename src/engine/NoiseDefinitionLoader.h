#pragma once

#include "engine/NoiseFlexerNoiseDefinition.h"
#include "engine/StreamCryptFactory.h"
#include "tables/FilePathProviderIds.h"

/** Turns a Noise band's file path into the definition it plays. Decoding runs on the thread that calls it: the
    bands' worker (see ThreadedNoiseDefinitionLoader), never the message or audio thread. */
class NoiseDefinitionLoader
{
public:
    static constexpr const char* offName = FilePathProviderIds::noiseOffEntry;
    static constexpr const char* whiteName = FilePathProviderIds::noiseWhiteEntry;
    static constexpr const char* generatedSuffix = FilePathProviderIds::generatedSuffix;
    static constexpr const char* basicPrefix = "1 NOISE/1 Basic/";
    static constexpr double maxSampleRate = 192000.0;

    /** The largest downloaded noise file read: no download may hold more (the sync refuses larger ones). */
    static constexpr juce::int64 maxDownloadedFileBytes = juce::int64{ 64 } * 1024 * 1024;

    /** The definition of a generated name: off for every name but white noise; always basic. */
    static NoiseDefinitionPtr makeGenerated (const juce::String& path);

    /** Decodes the first one or two channels of a reader into 16-bit samples; null when the reader has no
        channel, fewer than 2 samples, more samples in the decoded channels together than maxReadableAudioSamples
        (a header may claim any length, and the buffers are sized from it) or a sample rate above 192 kHz.
        Non-finite samples become 0. */
    static NoiseDefinitionPtr decode (juce::AudioFormatReader& reader, bool basic);

    /** The whole road for a path: generated names, then the file, read through transform when one is given
        (downloaded content, at most maxDownloadedFileBytes before and after the transform) and directly otherwise.
        Null when the file cannot be opened or decoded, is cut short or too large; the file is left as it is. */
    static NoiseDefinitionPtr
    load (const juce::String& path, const juce::File& file, const StreamCryptFactory::Transform& transform);

    /** False for an uncompressed (WAV or AIFF) file whose stream ends before the last of the samples its header
        names: a file cut short (a download that stopped, a copy that failed), whose reader would give silence for the
        rest. True for every other reader. Reads the first sample frame. */
    static bool holdsItsSamples (juce::AudioFormatReader& reader);

    /** True when the path names the basic noise folder (case-sensitive). */
    static bool isBasicPath (const juce::String& path) { return path.startsWith (basicPrefix); }
};
