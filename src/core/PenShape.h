#pragma once

#include "core/JuceHeaders.h"

#include <array>
#include <vector>

/** A shape that the wave editor's pen draws into a wave: points in 0..1 and the knots built from them.
    Copied by value.
*/
class PenShape
{
public:
    /** One point: x along the shape and y, both 0 to 1; factor the point type, 1 soft to 3 hard. */
    struct Point
    {
        float x = 0.0f;
        float y = 0.0f;
        int factor = 1;
    };

    /** How many knots a shape can hold. */
    static constexpr int maxKnots = 1509;

    PenShape();

    /** Appends a point and its knots: one for factor 1, otherwise two, and a third when the factor is odd.
        Knots beyond maxKnots are not added.
    */
    void addPoint (int factor, float x, float y);

    /** The three shapes the editor offers: the straight line, the plateau and the rise. */
    static std::vector<PenShape> createEditorShapes();

    /** Set on the straight line only. */
    bool lineFlag = false;
    std::vector<Point> points;
    int knotCount = 0;
    /** A point's x × 256, truncated toward zero. */
    std::array<int, maxKnots> knotPositions{};
    std::array<float, maxKnots> knotValues{};
    /** Kept for the pen tool; unused here. */
    std::vector<juce::uint8> data;
    bool dataFlag = true;
};
