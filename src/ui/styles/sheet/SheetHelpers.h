#pragma once

#include "ui/styles/AttributeList.h"
#include "ui/styles/ConfigurableAttribute.h"

/** Small value helpers shared by the style functions of the sheet. */
namespace SheetHelpers
{
/** Opaque white with its alpha byte replaced. */
inline juce::Colour whiteAt (int alpha)
{
    return juce::Colours::white.withAlpha ((juce::uint8) alpha);
}

/** A copy of a state list without the hover and press colours of the ON state. */
inline AttributeList withoutOnHover (AttributeList list, const ColourAttribute& onOver, const ColourAttribute& onDown)
{
    list.erase (onOver.key());
    list.erase (onDown.key());
    return list;
}
} // namespace SheetHelpers
