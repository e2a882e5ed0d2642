#pragma once

#include "ui/kit/elements/SvgElement.h"
#include "ui/svg/Svg.h"

/** Draws every state's picture of the icon in `space` instead of the one its resource's name gives (a drawing without
    a colour variant in its name that is still to take the style's colours), then applies the palettes again. Message
    thread. */
inline void setSvgElementColourSpace (SvgElement& element, const Svg::IndexedColourSpace& space)
{
    for (int state = 0; state < controlStateCount; ++state)
        if (auto* svg = element.getSvg ((ControlState) state))
            svg->setColourSpace (space);
    element.styleChanged();
}
