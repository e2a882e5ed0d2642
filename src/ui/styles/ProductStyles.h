#pragma once

#include "core/ServiceProvider.h"
#include "model/FlexerId.h"
#include "model/ModuleDefs.h"
#include "ui/styles/LibraryBaseStyles.h"
#include "ui/styles/StylesBase.h"
#include "ui/styles/colours/Colours.h"

class Preferences;

/** The product's style sheet ("StylesBase", editor domain): every style function of the editor, reading one
    palette chosen from the "ColourMode" preference when the sheet is built, the module catalogue's colours and
    constants. Style functions are const, have no side effects and are run once per argument tuple by the styles
    cache. Immutable once built; message thread.
*/
class ProductStyles : public BaseStyles, public LibraryBaseStyles, public StylesBase
{
public:
    /** Reads "ColourMode" from the shared domain's "Preferences" (absent service or value: the default palette). */
    explicit ProductStyles (const ServiceProvider& provider);

    /** Builds the sheet on a given palette. */
    explicit ProductStyles (std::unique_ptr<Colours> colours);

    ~ProductStyles() override;

    int getVersion() const override { return 0; }

    const Colours& getColours() const noexcept { return m_colours; }

    // Colours of the module catalogue. FlexerId 16 (none), or any id outside the catalogue, takes the fallbacks.
    /** Catalogue slot 2; the accent colour for no module. */
    juce::Colour getModuleColour (FlexerId id) const;
    /** Catalogue slot 0; the palette's `deepBack` for no module. */
    juce::Colour getDarkModuleColour (FlexerId id) const;
    /** Catalogue slot 1 + band; for no module (or a band outside 0..2) `text` for band 0, else the accent. */
    juce::Colour getModuleBandColour (FlexerId id, Defs::Band band) const;

    // BaseStyles
    juce::Colour getAccentColour() const override;
    juce::Colour getBrightColour() const override;
    juce::Colour getSoftAccentColour() const override;
    juce::Colour getStrongAccentColour() const override;
    juce::Colour getControlBackColour() const override;
    AttributeList createButtonIcon() const override;

    // LibraryBaseStyles
    AttributeList createSyncButtonIcon() const override;
    AttributeList createPresetChooserArrowIcon() const override;
    AttributeList createSearchResetButtonIcon() const override;

    // Shared base lists: each builds the seven state entries of one element class.
    /** `SvgElement` palettes in the text colours; ON states copy NORMAL, OVER and DOWN. */
    AttributeList createIcon() const;
    /** `SvgElement` palettes in the text colours with ON states from `colour`. */
    AttributeList createOnColouredIcon (const juce::Colour& colour) const;
    /** `LabelElement` colours in the text colours with ON states from `colour`. */
    AttributeList createOnColouredLabel (const juce::Colour& colour) const;
    /** `BackgroundElement` in the button backs; ON states and DISABLED copy their plain states. */
    AttributeList createButtonBackground() const;
    /** `BackgroundElement` in the dark button backs. */
    AttributeList createDarkButtonBackground() const;
    /** `BackgroundElement` in the plain backgrounds. */
    AttributeList createPlainButtonBackground() const;

    /** A caption label: Verdana 11 in `secondaryText` with the given justification. */
    AttributeList createCaptionLabel (juce::Justification::Flags justification) const;
    /** The icon of the module-coloured toggle buttons. */
    AttributeList createModuleToggleIcon() const;
    /** The background of the module-coloured toggle buttons: ON states in the module's band colour. */
    AttributeList createModuleToggleBackground (FlexerId id, Defs::Band band) const;

private:
    const Preferences* m_preferences = nullptr;
    std::unique_ptr<Colours> m_ownedColours;
    const Colours& m_colours;
};
