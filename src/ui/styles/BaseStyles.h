#pragma once

#include "ui/styles/AttributeList.h"
#include "ui/styles/StyleConstants.h"
#include "ui/styles/StylesHelper.h"

/** The general part of the style sheet: the sheet's accent colours and the general element styles that elements
    bind through `BaseStyles`. Only ProductStyles is ever built; it gives every body. Message thread.
*/
class BaseStyles : public StylesHelper
{
public:
    virtual ~BaseStyles() = default;

    virtual juce::Colour getAccentColour() const = 0;
    virtual juce::Colour getBrightColour() const = 0;
    /** The accent at alpha 0xcc. */
    virtual juce::Colour getSoftAccentColour() const = 0;
    virtual juce::Colour getStrongAccentColour() const = 0;
    virtual juce::Colour getControlBackColour() const = 0;

    /** The icons of the header buttons: the plain icon style. */
    virtual AttributeList createButtonIcon() const = 0;

protected:
    juce::Colour m_accentColour{ StyleConstants::accentColourArgb };
    juce::Colour m_brightColour{ StyleConstants::accentPartnerColourArgb };
};
