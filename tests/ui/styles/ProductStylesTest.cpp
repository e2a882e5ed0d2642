#include "ui/styles/ProductStyles.h"
#include "core/Preferences.h"
#include "model/FlexerCatalogue.h"
#include "support/core/CoreMemoryPreferenceStore.h"
#include "tables/PreferenceKeys.h"
#include "ui/styles/StyleAttributeCatalogue.h"
#include "ui/styles/StyleWrapper.h"

#include <gtest/gtest.h>

namespace
{
/** An editor's provider with in-memory preferences. */
struct StylesPreferencesFixture
{
    explicit StylesPreferencesFixture (std::optional<juce::String> colourMode)
    {
        info.productIdentifier = "com.kestrelon.tests.styles";
        auto preferences =
            std::make_unique<Preferences> (provider, info, std::make_shared<CoreMemoryPreferenceStore>());
        if (colourMode.has_value())
            preferences->setValue (PreferenceKeys::colourMode(), *colourMode);
        provider.addService<Preferences> (ServiceDomain::shared, std::move (preferences));
    }

    ServiceProvider provider;
    ProductInfo info;
};

juce::Colour colourOf (const AttributeList& list, const ColourAttribute& attribute)
{
    const auto* colour = list.get (attribute);
    return colour != nullptr ? *colour : juce::Colour();
}

juce::Colour paletteColourOf (const AttributeList& list, const PaletteAttribute& attribute)
{
    const auto* palette = list.get (attribute);
    return palette != nullptr && palette->size() == 1 && palette->front().index == 0 ? palette->front().colour
                                                                                     : juce::Colour (0x12345678);
}
} // namespace

TEST (ProductStyles, ThePaletteFollowsTheColourModePreference)
{
    const std::pair<std::optional<juce::String>, bool> cases[] = {
        { std::nullopt, false },   { juce::String(), false }, { "default", false },
        { "HighContrast", false }, { "highContrast", true },
    };
    for (const auto& [mode, high] : cases)
    {
        StylesPreferencesFixture fixture{ mode };
        const ProductStyles styles{ fixture.provider };
        EXPECT_EQ (styles.getColours().highContrast, high) << mode.value_or ("(absent)");
    }

    const ProductStyles withoutPreferences{ ServiceProvider() };
    EXPECT_FALSE (withoutPreferences.getColours().highContrast);
}

TEST (ProductStyles, AccentGettersAndVersion)
{
    const ProductStyles styles{ std::make_unique<Colours> (Colours::Default{}) };
    EXPECT_EQ (styles.getVersion(), 0);
    EXPECT_EQ (styles.getAccentColour().getARGB(), 0xffec7811u);
    EXPECT_EQ (styles.getStrongAccentColour().getARGB(), 0xffec7811u);
    EXPECT_EQ (styles.getSoftAccentColour().getARGB(), 0xccec7811u);
    EXPECT_EQ (styles.getBrightColour().getARGB(), 0xffffffffu);
    EXPECT_EQ (styles.getControlBackColour(), styles.getColours().controlBack);
    styles.createIcon();
    EXPECT_EQ (styles.getVersion(), 0);
}

TEST (ProductStyles, SharedBaseListsHoldTheirSevenStates)
{
    for (const bool high : { false, true })
    {
        const ProductStyles styles{ high ? std::make_unique<Colours> (Colours::HighContrast{})
                                         : std::make_unique<Colours> (Colours::Default{}) };
        const auto& c = styles.getColours();
        const auto& back = BackgroundElementAttributes::get();
        const auto& svg = SvgElementAttributes::get();
        const auto& label = LabelElementAttributes::get();

        const auto button = styles.createButtonBackground();
        EXPECT_EQ (button.size(), 7u);
        EXPECT_EQ (colourOf (button, back.NORMAL), c.buttonBack);
        EXPECT_EQ (colourOf (button, back.ON), c.buttonBack);
        EXPECT_EQ (colourOf (button, back.DISABLED), c.buttonBack);
        EXPECT_EQ (colourOf (button, back.ON_DOWN), c.backgroundLighter);

        const auto icon = styles.createIcon();
        EXPECT_EQ (icon.size(), 7u);
        EXPECT_EQ (paletteColourOf (icon, svg.ON_OVER), c.textOver);
        EXPECT_EQ (paletteColourOf (icon, svg.DISABLED), c.textDisabled);
        EXPECT_EQ (paletteColourOf (icon, svg.NORMAL), high ? juce::Colour (0xfff3f3f7) : juce::Colour (0xffafafb2));

        const auto white = styles.createOnColouredIcon (juce::Colours::white);
        EXPECT_EQ (paletteColourOf (white, svg.ON), juce::Colour (0xffffffff));
        EXPECT_EQ (paletteColourOf (white, svg.ON_DOWN), juce::Colour (0xffffffff));
        EXPECT_EQ (styles.createPresetChooserArrowIcon(), white);
        EXPECT_EQ (styles.createSearchResetButtonIcon(), white);

        const auto orange = styles.createOnColouredLabel (juce::Colour (0xffec7811));
        EXPECT_EQ (colourOf (orange, label.ON_OVER), juce::Colour (0xffec7811).brighter (0.2f));
        EXPECT_EQ (colourOf (orange, label.NORMAL), c.text);

        const auto dark = styles.createDarkButtonBackground();
        EXPECT_EQ (dark.size(), 7u);
        EXPECT_EQ (colourOf (dark, back.DISABLED), c.darkButtonBackDisabled);
        EXPECT_EQ (styles.createButtonIcon(), icon);
        EXPECT_EQ (styles.createSyncButtonIcon(), icon);
    }
}

TEST (ProductStyles, ModuleToggleBackgroundTakesTheBandColourOrItsFallback)
{
    const ProductStyles styles{ std::make_unique<Colours> (Colours::Default{}) };
    const auto& back = BackgroundElementAttributes::get();
    const auto& c = styles.getColours();
    const auto plain = styles.createPlainButtonBackground();

    const auto none0 = styles.createModuleToggleBackground (NoFlexerId, Defs::Band::low);
    EXPECT_EQ (colourOf (none0, back.ON), c.text);
    const auto none2 = styles.createModuleToggleBackground (NoFlexerId, Defs::Band::high);
    EXPECT_EQ (colourOf (none2, back.ON), juce::Colour (0xffec7811));

    const auto midColour = juce::Colour (getFlexerConfig (FilterFlexerId).colours[2]);
    const auto filter = styles.createModuleToggleBackground (FilterFlexerId, Defs::Band::mid);
    EXPECT_EQ (colourOf (filter, back.ON), midColour);
    EXPECT_EQ (colourOf (filter, back.ON_OVER), midColour.brighter (0.2f));
    EXPECT_EQ (colourOf (filter, back.ON_DOWN), midColour.brighter (0.4f));
    for (const auto* state : { &back.NORMAL, &back.OVER, &back.DOWN, &back.DISABLED })
        EXPECT_EQ (colourOf (filter, *state), colourOf (plain, *state));
    ASSERT_NE (filter.get (back.CORNERS), nullptr);
    EXPECT_EQ (*filter.get (back.CORNERS), (Corners{ 3.0f, true, true, true, true }));

    EXPECT_EQ (styles.getModuleColour (static_cast<FlexerId> (42)), juce::Colour (0xffec7811))
        << "an id outside the catalogue takes the no-module fallback";
}

TEST (ProductStyles, CaptionLabelAndModuleToggleIcon)
{
    const ProductStyles styles{ std::make_unique<Colours> (Colours::Default{}) };
    const auto& label = LabelElementAttributes::get();
    for (const auto flags : { juce::Justification::centredLeft, juce::Justification::topLeft })
    {
        const auto caption = styles.createCaptionLabel (flags);
        EXPECT_EQ (caption.get (label.JUSTIFICATION)->getFlags(), flags);
        EXPECT_FLOAT_EQ ((*caption.get (label.FONT))->getHeight(), 11.0f);
        EXPECT_EQ (colourOf (caption, label.NORMAL), styles.getColours().secondaryText);
    }
    EXPECT_EQ (juce::Justification::centredLeft, 33);
    EXPECT_EQ (juce::Justification::topLeft, 9);

    const auto& svg = SvgElementAttributes::get();
    const auto icon = styles.createModuleToggleIcon();
    EXPECT_EQ (icon.size(), 6u);
    EXPECT_EQ (paletteColourOf (icon, svg.ON), styles.getColours().deepBack);
    EXPECT_EQ (paletteColourOf (icon, svg.ON_DOWN), juce::Colour (0xff000000));
}

TEST (ProductStyles, ResolvesThroughTheStylesCacheUnderEveryNamingClass)
{
    ServiceProvider provider;
    StylesCache::registerIn (provider);
    provider.addService<StylesBase> (ServiceDomain::editor,
                                     std::make_unique<ProductStyles> (std::make_unique<Colours> (Colours::Default{})));

    const auto& viaBase = StyleWrapper (&BaseStyles::createButtonIcon).resolve (provider);
    const auto& viaLibrary = StyleWrapper (&LibraryBaseStyles::createSearchResetButtonIcon).resolve (provider);
    const auto& viaProduct =
        StyleWrapper (&ProductStyles::createModuleToggleBackground, { NoFlexerId, Defs::Band::low }).resolve (provider);
    ASSERT_EQ (viaBase.size(), 1u);
    ASSERT_EQ (viaLibrary.size(), 1u);
    ASSERT_EQ (viaProduct.size(), 1u);
    EXPECT_EQ (paletteColourOf (viaLibrary[0], SvgElementAttributes::get().ON), juce::Colour (0xffffffff));
}

TEST (ProductStyles, EveryWrapperSignatureResolvesThroughTheCache)
{
    ServiceProvider provider;
    auto& cache = StylesCache::registerIn (provider);
    provider.addService<StylesBase> (ServiceDomain::editor,
                                     std::make_unique<ProductStyles> (std::make_unique<Colours> (Colours::Default{})));
    const StyleWrapper wrappers[] = {
        StyleWrapper (&ProductStyles::createIcon),
        StyleWrapper (&ProductStyles::createFlexerButton),
        StyleWrapper (&ProductStyles::createFlexerScreenModuleIcon, { FilterFlexerId }),
        StyleWrapper (&ProductStyles::createFlexerButtonName, { FilterFlexerId }),
        StyleWrapper (&ProductStyles::createWaveCurve, { FilterFlexerId, Defs::Band::low }),
        StyleWrapper (&ProductStyles::createActiveMarker, { FilterFlexerId, Defs::Band::low }),
        StyleWrapper (&ProductStyles::createControlCaption, { FilterFlexerId, Defs::Band::low, true }),
        StyleWrapper (&ProductStyles::createEnvFollowerMeter, { FilterFlexerId, Defs::Band::low, true, false }),
        StyleWrapper (&ProductStyles::createFlexerAddButtonLabel, { FilterFlexerId, true }),
        StyleWrapper (&ProductStyles::createSliderHandle, { true }),
        StyleWrapper (&ProductStyles::createMenuValue, { false }),
        StyleWrapper (&ProductStyles::createLfoPanelBox, { true, false }),
        StyleWrapper (&ProductStyles::createBandRangeSliderValue, { true, FilterFlexerId, Defs::Band::low }),
        StyleWrapper (&ProductStyles::createScopeSelectorBack, { Corners::Target::left }),
        StyleWrapper (&ProductStyles::createCaptionLabel, { juce::Justification::centredLeft }),
        StyleWrapper (&BaseStyles::createDialogTitle),
        StyleWrapper (&BaseStyles::createScreenTextKinds),
        StyleWrapper (&LibraryBaseStyles::createPresetLineName),
    };
    for (const auto& wrapper : wrappers)
        EXPECT_FALSE (wrapper.resolve (provider).empty());
    EXPECT_EQ (cache.getNumSubcaches(), 18u) << "one subcache per signature";
}
