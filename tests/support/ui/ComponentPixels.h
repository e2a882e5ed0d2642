#pragma once

#include "core/JuceHeaders.h"

#include <cstdlib>

/** Pixels of components as a screen shows them, for tests that check what is drawn. Message thread. */
namespace ComponentPixels
{
/** The component and its children painted with the software renderer on a transparent image of its size. */
inline juce::Image paint (juce::Component& component)
{
    juce::Image image (juce::Image::ARGB, component.getWidth(), component.getHeight(), true, juce::SoftwareImageType());
    juce::Graphics g (image);
    component.paintEntireComponent (g, true);
    return image;
}

/** Whether each of the four channels of two colours lies within the tolerance of the other's. */
inline bool near (juce::Colour a, juce::Colour b, int tolerance)
{
    return std::abs (a.getRed() - b.getRed()) <= tolerance && std::abs (a.getGreen() - b.getGreen()) <= tolerance
           && std::abs (a.getBlue() - b.getBlue()) <= tolerance && std::abs (a.getAlpha() - b.getAlpha()) <= tolerance;
}
} // namespace ComponentPixels
