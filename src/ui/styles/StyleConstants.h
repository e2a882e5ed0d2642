#pragma once

#include "core/JuceHeaders.h"

/** Fixed colours and insets shared by the style sheet, the palettes and the module editors. Read-only; any thread. */
namespace StyleConstants
{
/** The product's accent (opaque orange); the same in both palettes. */
inline constexpr juce::uint32 accentColourArgb = 0xffec7811;
/** The second colour handed to the style sheet with the accent. */
inline constexpr juce::uint32 accentPartnerColourArgb = 0xffffffff;
/** The near-black that module wave panels mix with white into their override colour. */
inline constexpr juce::uint32 wavePanelShadeArgb = 0xff0f0f12;

inline juce::Colour accentColour()
{
    return juce::Colour (accentColourArgb);
}

/** Where a module's wave area lies inside its wave panel, in pixels (top 16, left 12, bottom 11, right 13). */
inline juce::BorderSize<int> waveAreaInsets()
{
    return { 16, 12, 11, 13 };
}

/** The wave control's inner insets that a module's wave panel sets: none (0, 0, 0, 0). */
inline juce::BorderSize<int> waveControlInnerInsets()
{
    return { 0, 0, 0, 0 };
}

/** The wave control's margin that a module's wave panel sets (8 on every side). */
inline juce::BorderSize<int> waveControlMarginInsets()
{
    return { 8, 8, 8, 8 };
}

/** Where a wave panel's optional extra element lies inside the panel's wave control (top 3, left 12, bottom 3,
    right 5). */
inline juce::BorderSize<int> wavePanelExtraElementInsets()
{
    return { 3, 12, 3, 5 };
}

/** Where the spectrum display of a band-split module editor lies inside its box (10 on every side). */
inline juce::BorderSize<int> bandSplitSpectrumInsets()
{
    return { 10, 10, 10, 10 };
}

/** Where a module editor's controls lie inside its control area (top 10, left 0, bottom 10, right 10). */
inline juce::BorderSize<int> moduleControlAreaInsets()
{
    return { 10, 0, 10, 10 };
}
} // namespace StyleConstants
