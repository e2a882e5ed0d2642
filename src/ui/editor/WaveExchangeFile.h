#pragma once

#include "core/JuceHeaders.h"

class FlexerFavoriteWaveHandler;

/** The wave exchange file: one JSON object with "version" 1 and, for every module that keeps favourite waves, an
    array of its nine favourite slots named by the module's display name (a wave JSON object, or null for an empty
    slot), in catalogue order, with "\r\n" line ends. The main menu's "Import Waves" and "Export Waves" read and
    write it. Message thread. */
namespace WaveExchangeFile
{
/** Files larger than this are refused on import. */
inline constexpr juce::int64 maximumFileSize = 10000000;

/** Whether a module has favourite waves to exchange (it has a factory wave library and is offered). */
bool exchangesModule (int module);

/** The file's text for the current favourites. */
juce::String write (const FlexerFavoriteWaveHandler& favourites);

/** Writes the file through a temporary file that replaces the target only when complete. */
juce::Result exportTo (const FlexerFavoriteWaveHandler& favourites, const juce::File& file);

/** Checks the file and takes its favourites: a module's array of exactly nine elements replaces its slots, where
    null empties a slot and an element that is not a wave keeps it; a module missing or of another length is left
    alone. False, changing nothing, when the file is refused (missing, a folder, over 10,000,000 bytes, empty, not
    JSON, not an object, or "version" not the integer 1). */
bool importFrom (FlexerFavoriteWaveHandler& favourites, const juce::File& file);
} // namespace WaveExchangeFile
