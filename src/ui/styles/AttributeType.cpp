#include "ui/styles/AttributeType.h"

juce::Path Corners::makeOutline (juce::Rectangle<float> area) const
{
    const auto cornerRadius =
        radius == halfOfShorterSide ? 0.5f * juce::jmin (area.getWidth(), area.getHeight()) : juce::jmax (0.0f, radius);
    juce::Path outline;
    outline.addRoundedRectangle (area.getX(),
                                 area.getY(),
                                 area.getWidth(),
                                 area.getHeight(),
                                 cornerRadius,
                                 cornerRadius,
                                 topLeft,
                                 topRight,
                                 bottomLeft,
                                 bottomRight);
    return outline;
}
