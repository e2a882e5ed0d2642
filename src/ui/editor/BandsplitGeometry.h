#pragma once

#include "core/JuceHeaders.h"

#include <array>
#include <vector>

/** The geometry of the crossover editor: where its three bands, two handles and three slope shapes go for given
    split values and slopes, which part of a handle takes the mouse, and how the splits follow a drag. Splits are
    normalised (0 to 1 across the editor's width, ten octaves). Pure functions; any thread. */
namespace BandsplitGeometry
{
/** Slope indices: 0 "6dB", 1 "12dB", 2 "24dB". */
int slopeDecibels (int slope) noexcept;

/** The width in pixels over which a slope falls 72 dB, for an editor `editorWidth` wide (ten octaves). */
int slopeWidth (int slope, int editorWidth) noexcept;

struct Layout
{
    /** Band i's area: from its left split to its right split, the editor's full height. */
    std::array<juce::Rectangle<int>, 3> bands;
    /** The slope shape of band i, widened by its left and right slope widths. */
    std::array<juce::Rectangle<int>, 3> slopes;
    std::array<int, 3> leftSlope{};
    std::array<int, 3> rightSlope{};
    /** The x of each split and the grip of its handle, 32 pixels centred on it. */
    std::array<int, 2> splitX{};
    std::array<juce::Rectangle<int>, 2> handles;
};

/** Places the bands: each split at least 0.05 right of the one before, the low split at most 0.95. Empty for a zero
    width or height. */
Layout layOut (float low, float high, int lowSlope, int highSlope, int width, int height);

/** Whether a point (in the handle's own coordinates) takes the handle. `handle` and `sibling` are the two handles'
    bounds in the editor; `iconTop` is the y of the handle's icon, which always hits. Near the editor's outer edge a
    handle gives up what lies within 12 pixels of it, and two close handles share the space up to 12 pixels around
    their midpoint, which belongs to the middle band. */
bool handleHits (juce::Rectangle<int> handle, juce::Rectangle<int> sibling, int editorWidth, int iconTop, int x, int y) noexcept;

/** The read-outs of the active splits (intervals [start, end) in split order) moved apart so they do not overlap
    (both meet at the middle of their overlap), then right so the first starts at 1 or later, then left so the last
    ends at width + 1 or earlier. */
std::vector<std::pair<int, int>> spreadIntervals (std::vector<std::pair<int, int>> intervals, int width);

/** A split dragged to `value`: the low split stays 0.05 below the high one, the high one 0.05 above the low one. */
float constrainSplit (bool lowSplit, float value, float otherSplit) noexcept;

/** Both splits after a middle-band drag whose movable started at 0.5 and is now at `value`. */
std::pair<float, float> dragCentre (float startLow, float startHigh, float value) noexcept;
} // namespace BandsplitGeometry
