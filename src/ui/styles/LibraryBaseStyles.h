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

    /** The sync button's icon: the plain icon style. */
    virtual AttributeList createSyncButtonIcon() const = 0;
    /** The preset chooser's arrow icon: white ON states. */
    virtual AttributeList createPresetChooserArrowIcon() const = 0;
    /** The search reset button's icon: the same style as the chooser's arrow icon. */
    virtual AttributeList createSearchResetButtonIcon() const = 0;

protected:
    const BaseStyles& m_baseStyles;
};
