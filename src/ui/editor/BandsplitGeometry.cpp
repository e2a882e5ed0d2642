#include "ui/editor/BandsplitGeometry.h"

#include "engine/RangeSpreading.h"

namespace BandsplitGeometry
{
int slopeDecibels (int slope) noexcept
{
    return slope <= 0 ? 6 : (slope == 1 ? 12 : 24);
}

int slopeWidth (int slope, int editorWidth) noexcept
{
    const double octave = editorWidth / 10.0;
    return (int) (72.0 / slopeDecibels (slope) * octave);
}

Layout layOut (float low, float high, int lowSlope, int highSlope, int width, int height)
{
    Layout layout;
    if (width <= 0 || height <= 0)
        return layout;
    const std::array<float, 2> splits{ low, high };
    const std::array<int, 2> slopes{ slopeWidth (lowSlope, width), slopeWidth (highSlope, width) };
    int x0 = 0;
    float c = -0.05f;
    for (int i = 0; i < 3; ++i)
    {
        c += 0.05f;
        float v = i < 2 ? juce::jmax (splits[(size_t) i], c) : 1.0f;
        if (i == 0)
            v = juce::jmin (v, 0.95f);
        const int x = (int) (v * (float) width);
        const int bw = x - x0;
        const int left = i == 0 ? 0 : slopes[(size_t) i - 1];
        const int right = i == 2 ? 0 : slopes[(size_t) i];
        c = v;
        layout.leftSlope[(size_t) i] = left;
        layout.rightSlope[(size_t) i] = right;
        layout.slopes[(size_t) i] = { x0 - left, 0, left + bw + right, height - 5 };
        layout.bands[(size_t) i] = { x0, 0, bw, height };
        if (i < 2)
        {
            layout.splitX[(size_t) i] = x;
            layout.handles[(size_t) i] = { x - 16, 0, 32, height };
        }
        x0 = x;
    }
    return layout;
}

bool handleHits (juce::Rectangle<int> handle, juce::Rectangle<int> sibling, int editorWidth, int iconTop, int x, int y) noexcept
{
    if (y >= iconTop)
        return true;
    const int X = handle.getX();
    const int W = handle.getWidth();
    int leftInset = 0;
    int rightInset = 0;
    if (sibling.getX() > X)
    {
        leftInset = juce::jmin (W / 2 - 1, juce::jmax (12 - X, 0));
        rightInset = juce::jmax (X + W - sibling.getX() + 12, 0) / 2;
    }
    else
    {
        leftInset = juce::jmax (sibling.getRight() - X + 12, 0) / 2;
        rightInset = juce::jmin (W / 2 - 1, juce::jmax (X + W - editorWidth + 12, 0));
    }
    return leftInset <= x && x < leftInset + juce::jmax (W - leftInset - rightInset, 0) && 0 <= y
           && y < juce::jmax (handle.getHeight(), 9) - 9;
}

float constrainSplit (bool lowSplit, float value, float otherSplit) noexcept
{
    if (lowSplit)
        return juce::jlimit (0.0f, juce::jmax (0.0f, otherSplit - 0.05f), value);
    // The lower bound wins when both bind.
    return juce::jmax (juce::jmin (1.0f, otherSplit + 0.05f), juce::jmin (value, 1.0f));
}

std::pair<float, float> dragCentre (float startLow, float startHigh, float value) noexcept
{
    const float d = (value - 0.5f) * 2.0f;
    return { juce::jmin (juce::jmax (startLow + d, 0.0f), 0.95f), juce::jmin (juce::jmax (startHigh + d, 0.05f), 1.0f) };
}

std::vector<std::pair<int, int>> spreadIntervals (std::vector<std::pair<int, int>> intervals, int width)
{
    auto moveTo = [] (std::pair<int, int>& interval, int start)
    {
        interval.second += start - interval.first;
        interval.first = start;
    };
    // Overlapping neighbours share the boundary between them.
    intervals = spreadOverlappingRanges (intervals);
    int bound = 1;
    for (auto& interval : intervals)
    {
        if (interval.first < bound)
            moveTo (interval, bound);
        bound = interval.second;
    }
    bound = width + 1;
    for (auto it = intervals.rbegin(); it != intervals.rend(); ++it)
    {
        if (it->second <= bound)
            break;
        moveTo (*it, bound - (it->second - it->first));
        bound = it->first;
    }
    return intervals;
}
} // namespace BandsplitGeometry
