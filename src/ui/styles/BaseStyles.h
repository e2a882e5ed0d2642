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

    // Main screen and dialogs.
    virtual AttributeList createRoundedButtonBackground() const = 0;
    virtual AttributeList createUpdateMarker() const = 0;
    virtual AttributeList createAccentIcon() const = 0;
    virtual AttributeList createPlainIcon() const = 0;
    virtual AttributeList createMenuBuilder() const = 0;
    virtual AttributeList createScreenText() const = 0;
    virtual AttributeListSet createScreenTextKinds() const = 0;
    virtual AttributeListSet createScreenTextAccentKinds() const = 0;
    virtual AttributeList createFadeGradient() const = 0;
    virtual AttributeList createTipView() const = 0;
    virtual AttributeList createTransparentBackground() const = 0;
    virtual AttributeList createDialogText() const = 0;
    virtual AttributeListSet createDialogTextBoldKind() const = 0;
    virtual AttributeListSet createDialogTextKinds() const = 0;
    virtual AttributeList createDialogInfoText() const = 0;
    virtual AttributeListSet createDialogInfoTextBoldKind() const = 0;
    virtual AttributeListSet createDialogInfoTextKinds() const = 0;
    virtual AttributeList createDialogErrorText() const = 0;
    virtual AttributeListSet createDialogErrorTextBoldKind() const = 0;
    virtual AttributeListSet createDialogErrorTextKinds() const = 0;
    virtual AttributeList createDialogButtonLabel() const = 0;
    virtual AttributeList createDialogButtonIcon() const = 0;
    virtual AttributeList createDialogButtonBackground() const = 0;
    virtual AttributeList createDialogTitle() const = 0;
    virtual AttributeList createDialogOverlay() const = 0;
    virtual AttributeList createDialogPanel() const = 0;

    // Text fields, notifications, lists and labels.
    virtual AttributeList createDialogTextField() const = 0;
    virtual AttributeList createDialogTextFieldBackground() const = 0;
    virtual AttributeList createDialogTextFieldHint() const = 0;
    virtual AttributeList createSearchField() const = 0;
    virtual AttributeList createSearchFieldHint() const = 0;
    virtual AttributeList createCentredGreyLabel() const = 0;
    virtual AttributeList createNotificationButtonBackground() const = 0;
    virtual AttributeList createNotificationButtonLabel() const = 0;
    virtual AttributeList createNotificationButtonIcon() const = 0;
    virtual AttributeList createRoundedPanel() const = 0;
    virtual AttributeList createSmallCaption() const = 0;
    virtual AttributeList createCornerIcon() const = 0;
    virtual AttributeList createListItemLabel() const = 0;
    virtual AttributeList createListItemBackground() const = 0;
    virtual AttributeList createLinkLabel() const = 0;
    virtual AttributeList createGreyButtonBackground() const = 0;
    virtual AttributeList createLightGreyLabel() const = 0;
    virtual AttributeList createToggleLabel() const = 0;

protected:
    juce::Colour m_accentColour{ StyleConstants::accentColourArgb };
    juce::Colour m_brightColour{ StyleConstants::accentPartnerColourArgb };
};
