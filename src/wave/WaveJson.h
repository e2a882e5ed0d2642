#pragma once

#include "core/JuceHeaders.h"
#include "wave/WavePoint.h"

#include <optional>
#include <vector>

/** The wave JSON format: the content of every wave file (favourites, the wave clipboard, the
    favourites export) and of the embedded factory waves.

    {"version": 1, "waveSize": 8192, "points": [{"x": int, "y": number, "f": int}, ...]}

    Written as juce::JSON lays it out (one member per line, two-space indent), UTF-8 without a
    byte-order mark, every line ending in CR LF. Reading accepts only version 1 and a waveSize
    from 1 to 65536; it examines at most the first 500 points and skips every point whose x is
    not an integer in 0..waveSize, whose y is not a number within -1..1 as a float, or whose f
    is not an integer 1..3. Positions are rescaled to 8192 steps; the result is ordered by x,
    points of equal x in file order. Any thread: nothing here keeps state.
*/
namespace WaveJson
{
/** The most elements of "points" that a reader examines. */
inline constexpr int maxPoints = 500;

/** The largest wave text read (a file, the clipboard): 500 points as the writer lays them out take about 40 kB, so
    anything larger is no wave of this format. */
inline constexpr juce::int64 maxTextBytes = 256 * 1024;

/** The JSON object of a point list, keys in the order "version", "waveSize", "points". */
juce::var toJson (const std::vector<WavePoint>& points);

/** The wave file text of a point list. */
juce::String toJsonText (const std::vector<WavePoint>& points);

/** Replaces the file with the wave file text through a temporary file beside it, so readers
    never see half a file. False when the file could not be replaced; it is then unchanged.
*/
bool writeJsonFile (const std::vector<WavePoint>& points, const juce::File& file);

/** The points of a parsed wave JSON object, or nothing when the object is rejected (not an
    object, a version other than the integer 1, a bad waveSize, no "points" array). A wave
    with no usable point is a wave with no points, not a rejection. When `messages` is given,
    the reasons for a rejection and for every skipped point are appended to it.
*/
std::optional<std::vector<WavePoint>> fromJson (const juce::var& json, juce::StringArray* messages = nullptr);

/** Parses a wave text behind the bounds: a text larger than maxTextBytes or nested deeper than any wave is refused
    before the JSON parser sees it. False, with the reason appended to `messages` when given, when the text is
    refused or is not valid JSON. */
bool parseText (const juce::String& text, juce::var& json, juce::StringArray* messages = nullptr);

/** The text of a wave file, read with the size cap (never more than maxTextBytes + 1 bytes). Nothing when the file is
    missing, too large or unreadable; the reason is appended to `messages` when given. The file is left as it is. */
std::optional<juce::String> readFileText (const juce::File& file, juce::StringArray* messages = nullptr);

/** As fromJson, after parseText; nothing when the text is refused or not valid JSON. A text in the writer's own layout
    is read without the parser, to the same points. */
std::optional<std::vector<WavePoint>> fromJsonText (const juce::String& text, juce::StringArray* messages = nullptr);
} // namespace WaveJson
