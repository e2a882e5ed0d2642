#pragma once

#include "core/JuceHeaders.h"

/** The layout marks that menu builders write into popup-menu item texts and the product look-and-feel reads when
    it measures and draws a menu. The look-and-feel derives from this class. */
class MenuLayoutMark
{
public:
    virtual ~MenuLayoutMark() = default;

    /** An item text starting with this is a layout row: "t" top marker, "b" bottom marker, a number a spacer. */
    static const juce::String& rowMark();
    /** "#{" width "}": room for the item's icon. */
    static const juce::String& iconWidthMark();
    /** "#(" height ")": the row height of a text-block line. */
    static const juce::String& rowHeightMark();
    /** "#=" eight hex digits: the ARGB text colour of a text-block line. */
    static const juce::String& colourMark();
    /** Marks the look-and-feel defines and the builders never write. */
    static const juce::String& bracketMark();
    static const juce::String& indentMark();
    static const juce::String& percentMark();
};
