#pragma once

#include "ui/styles/AttributeList.h"
#include "ui/styles/StyleAttributeCatalogue.h"

#include <functional>

/** How a wave grid draws its lines: a function of the grid and the graphics context. Every grid holds its own copy,
    so a panel that replaces its grid's painter changes no other grid. */
template <class Grid>
using WaveGridPainter = std::function<void (Grid*, juce::Graphics&)>;

/** The shared wave-grid painters and the colours of the grid's line families. Message thread. */
namespace WaveGridPainters
{
/** The colour of a line family ("NARROW", "MEDIUM", "WIDE_VERTICAL", "WIDE_HORIZONTAL", "NOTE_LINES", ...) in the
    grid's style; where the style leaves it out, white at the family's fallback alpha (transparent black for the
    families without one). */
juce::Colour lineColour (const AttributeList& style, const TypedAttributeId<AttributeType::Colour>& family);

/** The ten-division grid of a width x height grid with the insets: 11 horizontal one-pixel lines from x = left to
    x = width - right + 1, the first at y = top and each following (height - top - bottom - 1) / 10 lower (summed
    in floating point, truncated per line), so the last lies on the last row above the bottom inset. Nothing when
    that right end does not lie right of the left inset. */
void paintTenDivisions (
    juce::Graphics& g, int width, int height, const juce::BorderSize<int>& insets, juce::Colour colour);

/** The painter every new wave grid starts with: the grid's own standard drawing, `Grid::paintStandardGrid`. One
    shared object; grids take copies of it. */
template <class Grid>
const WaveGridPainter<Grid>& standard()
{
    static const WaveGridPainter<Grid> painter = &Grid::paintStandardGrid;
    return painter;
}

/** The ten-division painter of the level modules' wave panels: their grids take a copy of it. It reads the grid's
    size, its insets (`getGridInsets`) and its "MEDIUM" colour from its current style (`getGridStyle`). */
template <class Grid>
const WaveGridPainter<Grid>& tenDivisions()
{
    static const WaveGridPainter<Grid> painter = [] (Grid* grid, juce::Graphics& g)
    {
        paintTenDivisions (g,
                           grid->getWidth(),
                           grid->getHeight(),
                           grid->getGridInsets(),
                           lineColour (grid->getGridStyle(), WaveGridAttributes::get().MEDIUM));
    };
    return painter;
}
} // namespace WaveGridPainters
