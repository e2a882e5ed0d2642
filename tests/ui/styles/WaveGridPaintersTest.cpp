#include "ui/styles/WaveGridPainters.h"

#include <gtest/gtest.h>

namespace
{
/** The rows of the picture that hold a pixel of the colour, and the columns it spans on the first such row. */
struct Lines
{
    std::vector<int> rows;
    int firstX = -1, lastX = -1;
};

Lines findLines (const juce::Image& image, juce::Colour colour)
{
    Lines lines;
    for (int y = 0; y < image.getHeight(); ++y)
        for (int x = 0; x < image.getWidth(); ++x)
            if (image.getPixelAt (x, y) == colour)
            {
                if (lines.rows.empty() || lines.rows.back() != y)
                    lines.rows.push_back (y);
                if (lines.rows.size() == 1)
                {
                    lines.firstX = lines.firstX < 0 ? x : lines.firstX;
                    lines.lastX = x;
                }
            }
    return lines;
}

juce::Image paintTenDivisions (int width, int height, juce::BorderSize<int> insets)
{
    juce::Image image (juce::Image::ARGB, width + 2, height, true, juce::SoftwareImageType());
    juce::Graphics g (image);
    WaveGridPainters::paintTenDivisions (g, width, height, insets, juce::Colours::red);
    return image;
}

/** A grid as the wave panels hand their painters: its size, insets, current style and standard drawing. */
struct GridFixture : juce::Component
{
    juce::BorderSize<int> getGridInsets() const { return insets; }
    const AttributeList& getGridStyle() const { return style; }
    void paintStandardGrid (juce::Graphics&) { ++standardPaints; }

    juce::BorderSize<int> insets;
    AttributeList style;
    int standardPaints = 0;
};
} // namespace

TEST (WaveGridPainters, TenDivisionsLieOnTenthsBetweenTheInsets)
{
    struct Case
    {
        int width, height;
        juce::BorderSize<int> insets;
        std::vector<int> rows;
        int firstX, lastX;
    };
    const Case cases[] = {
        { 50, 101, {}, { 0, 10, 20, 30, 40, 50, 60, 70, 80, 90, 100 }, 0, 50 },
        // (103 - 16 - 11 - 1) / 10 = 7.5 per line, truncated per line, the last on the row above the bottom inset;
        // the right end is width - right + 1.
        { 60, 103, { 16, 12, 11, 13 }, { 16, 23, 31, 38, 46, 53, 61, 68, 76, 83, 91 }, 12, 47 },
    };
    for (const auto& c : cases)
    {
        const auto lines = findLines (paintTenDivisions (c.width, c.height, c.insets), juce::Colours::red);
        EXPECT_EQ (lines.rows, c.rows) << c.height;
        EXPECT_EQ (lines.firstX, c.firstX);
        EXPECT_EQ (lines.lastX, c.lastX);
    }

    // Nothing when the right end does not lie right of the left inset.
    EXPECT_TRUE (findLines (paintTenDivisions (20, 50, { 0, 10, 0, 11 }), juce::Colours::red).rows.empty());
    EXPECT_FALSE (findLines (paintTenDivisions (20, 50, { 0, 10, 0, 10 }), juce::Colours::red).rows.empty());
}

TEST (WaveGridPainters, LineFamiliesFallBackToWhiteAtTheirAlpha)
{
    const auto& a = WaveGridAttributes::get();
    const AttributeList empty;
    EXPECT_EQ (WaveGridPainters::lineColour (empty, a.NARROW), juce::Colour (0x08ffffff));
    EXPECT_EQ (WaveGridPainters::lineColour (empty, a.MEDIUM), juce::Colour (0x0dffffff));
    EXPECT_EQ (WaveGridPainters::lineColour (empty, a.WIDE_VERTICAL), juce::Colour (0x14ffffff));
    EXPECT_EQ (WaveGridPainters::lineColour (empty, a.WIDE_HORIZONTAL), juce::Colour (0x14ffffff));
    EXPECT_EQ (WaveGridPainters::lineColour (empty, a.NOTE_LINES), juce::Colour (0x2bffffff));
    EXPECT_EQ (WaveGridPainters::lineColour (empty, a.CENTER), juce::Colour()) << "no fallback of its own";

    AttributeList styled;
    styled.set (a.NARROW, juce::Colours::orange);
    EXPECT_EQ (WaveGridPainters::lineColour (styled, a.NARROW), juce::Colours::orange);
}

// The shared painters as grids use them: the standard one runs the grid's own drawing; the ten-division one draws
// in the grid's "MEDIUM" colour, or its fallback, within the grid's insets.
TEST (WaveGridPainters, SharedPaintersDrawTheGridTheyAreGiven)
{
    GridFixture grid;
    grid.setSize (40, 21);
    juce::Image image (juce::Image::ARGB, 40, 21, true, juce::SoftwareImageType());
    {
        juce::Graphics g (image);
        WaveGridPainters::standard<GridFixture>() (&grid, g);
    }
    EXPECT_EQ (grid.standardPaints, 1);

    auto painter = WaveGridPainters::tenDivisions<GridFixture>();
    {
        juce::Graphics g (image);
        painter (&grid, g);
    }
    EXPECT_EQ (findLines (image, juce::Colour (0x0dffffff)).rows.size(), 11u) << "the fallback colour";

    grid.style.set (WaveGridAttributes::get().MEDIUM, juce::Colours::blue);
    image.clear (image.getBounds());
    {
        juce::Graphics g (image);
        painter (&grid, g);
    }
    EXPECT_EQ (findLines (image, juce::Colours::blue).rows,
               (std::vector<int>{ 0, 2, 4, 6, 8, 10, 12, 14, 16, 18, 20 }));
}
