#pragma once

#include "core/JuceHeaders.h"

#include <array>

/** Names shared by everything that stores or finds waves: the type and member names of a
    wave in the state document, the keys of the wave JSON format and the file names of the
    favourite waves and the wave clipboard. Any thread: immutable after first use.
*/
namespace WaveIdentifiers
{
/** "WaveStateModel": the element type of a wave in the state document. */
const juce::Identifier& getWaveTypeName();

/** "points": the wave's single member, its list of points. */
const juce::String& getPointsKey();

/** "Point": the element type of one point. */
const juce::Identifier& getPointTypeName();

/** The point's members in document order: "x", "y", "factor". */
const std::array<juce::String, 3>& getPointMemberNames();

/** Keys of the wave JSON format: "version", "waveSize", "points" and per point "x", "y", "f". */
namespace Json
{
inline constexpr const char* version = "version";
inline constexpr const char* waveSize = "waveSize";
inline constexpr const char* points = "points";
inline constexpr const char* x = "x";
inline constexpr const char* y = "y";
inline constexpr const char* factor = "f";
} // namespace Json

/** The nine favourite wave file names, "Wave1.json" to "Wave9.json"; entry k names slot k. */
const std::array<juce::String, 9>& getFavoriteWaveFileNames();

/** "favoriteWaves": the folder inside the product data folder that holds one folder per module. */
const juce::String& getFavoriteWavesFolderName();

/** "Brellinox/WaveClipboard.json": the wave clipboard file, relative to the user application data folder. */
const juce::String& getWaveClipboardPath();
} // namespace WaveIdentifiers
