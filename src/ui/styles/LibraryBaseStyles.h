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

    // The preset library's own styles (fixed colours; the accent comes from the base styles).
    virtual AttributeList createSyncStatusLabel() const;
    virtual AttributeList createSyncProgressBar() const;
    virtual AttributeList createSyncButtonLabel() const;
    virtual AttributeList createPresetBrowserTitle() const;
    virtual AttributeList createLikedFilterIcon() const;
    virtual AttributeList createBrowserCloseButtonBackground() const;
    virtual AttributeList createBrowserCloseButtonIcon() const;
    virtual AttributeList createTableHeaderTitle() const;
    virtual AttributeList createTableHeaderInfo() const;
    virtual AttributeList createSearchControl() const;
    virtual AttributeList createPresetTableView() const;
    virtual AttributeList createPresetTableHint() const;
    virtual AttributeList createPresetLineLikeIcon() const;
    virtual AttributeList createPresetLineMenuIcon() const;
    virtual AttributeList createPresetLineName() const;
    virtual AttributeList createPresetLineBackground() const;
    virtual AttributeList createPackButtonName() const;
    virtual AttributeList createPackButtonFrame() const;
    virtual AttributeList createSubPackButtonName() const;
    virtual AttributeList createPackButtonImage() const;
    virtual AttributeList createSubPackButtonBackground() const;
    virtual AttributeList createPackGroupButtonName() const;
    virtual AttributeList createPackFilterArrow() const;

protected:
    const BaseStyles& m_baseStyles;
};
