#include "core/PenShape.h"

PenShape::PenShape() = default;

void PenShape::addPoint (int factor, float x, float y)
{
    points.push_back ({ x, y, factor });

    const auto position = static_cast<int> (x * 256.0f);
    const int knots = factor == 1 ? 1 : (factor % 2 != 0 ? 3 : 2);

    for (int i = 0; i < knots && knotCount < maxKnots; ++i)
    {
        knotPositions[(size_t)knotCount] = position;
        knotValues[(size_t)knotCount] = y;
        ++knotCount;
    }
}

std::vector<PenShape> PenShape::createEditorShapes()
{
    std::vector<PenShape> shapes (3);

    shapes[0].lineFlag = true;
    shapes[0].addPoint (3, 0.0f, 0.0f);
    shapes[0].addPoint (3, 1.0f, 1.0f);

    shapes[1].addPoint (3, 0.0f, 0.0f);
    shapes[1].addPoint (1, 0.375f, 1.0f);
    shapes[1].addPoint (1, 0.625f, 1.0f);
    shapes[1].addPoint (3, 1.0f, 0.0f);

    shapes[2].addPoint (3, 0.0f, 0.0f);
    shapes[2].addPoint (1, 0.375f, 0.0f);
    shapes[2].addPoint (1, 0.625f, 1.0f);
    shapes[2].addPoint (3, 1.0f, 1.0f);

    return shapes;
}
