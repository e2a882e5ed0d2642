#pragma once

#include "engine/NoiseFlexerNoiseDefinition.h"
#include "engine/StreamCryptFactory.h"
#include "tables/FilePathProviderIds.h"

/** Turns a Noise band's file path into the definition it plays. Runs on the thread that changes the band's file
    (the message thread); decoding is synchronous. */
class NoiseDefinitionLoader
{
public:
    static constexpr const char* offName = FilePathProviderIds::noiseOffEntry;
    static constexpr const char* whiteName = FilePathProviderIds::noiseWhiteEntry;
    static constexpr const char* generatedSuffix = FilePathProviderIds::generatedSuffix;
    static constexpr const char* basicPrefix = "1 NOISE/1 Basic/";
    static constexpr double maxSampleRate = 192000.0;

    /** The definition of a generated name: off for every name but white noise; always basic. */
    static NoiseDefinitionPtr makeGenerated (const juce::String& path);

    /** Decodes the first one or two channels of a reader into 16-bit samples; null when the reader has no
        channel, fewer than 2 samples or a sample rate above 192 kHz. Non-finite samples become 0. */
    static NoiseDefinitionPtr decode (juce::AudioFormatReader& reader, bool basic);

    /** The whole road for a path: generated names, then the file, read through transform when one is given
        (downloaded content) and directly otherwise. Null when the file cannot be opened or decoded. */
    static NoiseDefinitionPtr
    load (const juce::String& path, const juce::File& file, const StreamCryptFactory::Transform& transform);

    /** True when the path names the basic noise folder (case-sensitive). */
    static bool isBasicPath (const juce::String& path) { return path.startsWith (basicPrefix); }
};
