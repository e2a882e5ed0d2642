#pragma once

#include "core/JuceHeaders.h"

/** The keys of the two file-path providers that module states name, the library paths whose sound the plug-in makes
    itself (".generated", no file behind them) and the file patterns of the user's sample and impulse-response
    folders. Any thread. */
namespace FilePathProviderIds
{
/** Provider of impulse responses (Reverb bands' "impulseResponseFile"). */
inline constexpr const char* reverbFilePathProviderId = "ReverbFilePathProviderId";
/** Provider of noise samples (Noise bands' "file"). */
inline constexpr const char* noiseFilePathProviderId = "NoiseFilePathProviderId";

/** The ending that marks a generated entry. */
inline constexpr const char* generatedSuffix = ".generated";
/** No noise: noise generator 0; a new Noise band's file. */
inline constexpr const char* noiseOffEntry = "1 NOISE/1 Basic/0 Off 0.generated";
/** White noise: noise generator 1. */
inline constexpr const char* noiseWhiteEntry = "1 NOISE/1 Basic/1 White Noise 110.generated";
/** No impulse response; a new Reverb band's file. */
inline constexpr const char* reverbOffEntry = "01 HALL/00 Standard/00 Off 0.generated";
/** The embedded hall "ir_standard_hall_1.wav". */
inline constexpr const char* reverbStandardHallEntry = "01 HALL/00 Standard/00 Standard Hall 1 0.generated";

/** The user folders' file patterns, in order: "*.wav", "*.aif", "*.aiff", "*.flac". Built once on first use. */
const juce::StringArray& getAudioFileWildcards();
} // namespace FilePathProviderIds
