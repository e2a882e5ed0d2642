#pragma once

#include "ui/styles/BaseStyles.h"

/** The preset library view's part of the style sheet. Its colours come from the BaseStyles it is given (the sheet
    itself). Message thread.
*/
class LibraryBaseStyles : public StylesHelper
{
public:
    explicit LibraryBaseStyles (const BaseStyles& baseStyles)
        : m_baseStyles (baseStyles)
    {
    }

    virtual ~LibraryBaseStyles() = default;

    // Library styles that the product's sheet gives.
    virtual AttributeList createSyncButtonBackground() const = 0;
    /** The sync button's icon: the plain icon style. */
    virtual AttributeList createSyncButtonIcon() const = 0;
    virtual AttributeList createPresetChooser() const = 0;
    virtual AttributeList createPresetChooserButtonBackground() const = 0;
    virtual AttributeList createPresetChooserButtonLabel() const = 0;
    virtual AttributeList createPresetChooserLikeIcon() const = 0;
    /** The chooser's arrow buttons: the chooser button background, called virtually. */
    virtual AttributeList createPresetChooserArrowBackground() const = 0;
    virtual AttributeList createSearchResetButtonBackground() const = 0;
    /** The preset chooser's arrow icon: white ON states. */
    virtual AttributeList createPresetChooserArrowIcon() const = 0;
    /** The search reset button's icon: the same style as the chooser's arrow icon. */
    virtual AttributeList createSearchResetButtonIcon() const = 0;

protected:
    const BaseStyles& m_baseStyles;
};
