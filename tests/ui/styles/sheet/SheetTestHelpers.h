#pragma once

#include "ui/styles/ProductStyles.h"
#include "ui/styles/StyleAttributeCatalogue.h"

/** The style sheet on each palette, for checks that must hold in both. */
struct BothPalettes
{
    ProductStyles standard{ std::make_unique<Colours> (Colours::Default{}) };
    ProductStyles high{ std::make_unique<Colours> (Colours::HighContrast{}) };

    std::array<const ProductStyles*, 2> both() const { return { &standard, &high }; }
};

/** The colour under a colour attribute, or an unlikely marker when absent. */
inline juce::Colour colourIn (const AttributeList& list, const ColourAttribute& attribute)
{
    const auto* colour = list.get (attribute);
    return colour != nullptr ? *colour : juce::Colour (0x01020304);
}

/** The colour of a one-entry palette at index 0, or an unlikely marker. */
inline juce::Colour paletteIn (const AttributeList& list, const PaletteAttribute& attribute)
{
    const auto* palette = list.get (attribute);
    return palette != nullptr && palette->size() == 1 && palette->front().index == 0 ? palette->front().colour
                                                                                     : juce::Colour (0x01020304);
}

inline float fontHeightIn (const AttributeList& list, const FontAttribute& attribute)
{
    const auto* font = list.get (attribute);
    return font != nullptr && font->has_value() ? (*font)->getHeight() : -1.0f;
}
