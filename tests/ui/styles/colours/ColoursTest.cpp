#include "ui/styles/colours/Colours.h"

#include <gtest/gtest.h>

#include <cmath>

TEST (Colours, OnlyTheExactHighContrastModeSelectsTheHighContrastPalette)
{
    const std::pair<const char*, bool> cases[] = {
        { "", false },
        { "default", false },
        { "HighContrast", false },
        { "highcontrast", false },
        { "highContrast ", false },
        { "highContrast", true },
    };
    for (const auto& [mode, high] : cases)
    {
        EXPECT_EQ (Colours::isHighContrastMode (mode), high) << mode;
        EXPECT_EQ (Colours::createForColourMode (mode)->highContrast, high) << mode;
        EXPECT_EQ (Colours::createForColourMode (mode)->backgroundLight.getARGB(), high ? 0xff1b1b1eu : 0xff202024u);
    }
}

TEST (Colours, DarkestGreysNamedAndFixedColoursKeepTheirValueInHighContrast)
{
    const Colours standard{ Colours::Default{} };
    const Colours high{ Colours::HighContrast{} };
    const juce::Colour Colours::*kept[] = {
        &Colours::background,       &Colours::backgroundDisabled,
        &Colours::displayBack,      &Colours::displayBackDisabled,
        &Colours::flexerButtonBack, &Colours::flexerButtonBackDisabled,
        &Colours::lfoPanelBack,     &Colours::tabBackOn,
        &Colours::darkBack,         &Colours::deepBack,
        &Colours::iconDark,         &Colours::hoverLabelBack,
        &Colours::hoverLabelText,   &Colours::secondLayerColour,
        &Colours::pureWhite,        &Colours::clear,
    };
    for (auto member : kept)
        EXPECT_EQ (standard.*member, high.*member) << (standard.*member).toDisplayString (true);

    for (auto member : { &Colours::backgroundOver, &Colours::backgroundDown, &Colours::viewBack })
        EXPECT_LT ((high.*member).getBrightness(), (standard.*member).getBrightness());

    for (auto member : { &Colours::backgroundLighter,
                         &Colours::textDown,
                         &Colours::dangerOver,
                         &Colours::redButton,
                         &Colours::clippingColour })
        EXPECT_EQ (standard.*member, high.*member);

    EXPECT_EQ (standard.softHighlight.getARGB(), 0x33727274u);
    EXPECT_EQ (high.softHighlight.getARGB(), 0x336e6e70u);
    EXPECT_EQ (standard.inactiveOverlay.getARGB(), 0xb22e2e32u);
    EXPECT_EQ (high.bypassOverlay.getARGB(), 0xb2444447u);
}

TEST (Colours, DerivedMembersFollowTheirDerivation)
{
    for (const auto& palette : { Colours (Colours::Default{}), Colours (Colours::HighContrast{}) })
    {
        EXPECT_EQ (palette.inactiveOverlay, palette.panelBack.withAlpha ((juce::uint8) 0xb2));
        EXPECT_EQ (palette.bypassOverlay, palette.headerBack.withAlpha ((juce::uint8) 0xb2));
        EXPECT_EQ (palette.layerColour, palette.valueText.withAlpha ((juce::uint8) 0xcc));
        EXPECT_EQ (palette.softHighlight, palette.sectionBack.brighter (0.6f).withAlpha ((juce::uint8) 0x33));
        EXPECT_EQ (palette.secondLayerColour, juce::Colour (0xffec7811).withAlpha ((juce::uint8) 0xcc));
    }

    // The integer blend of lightblue toward a colour: x + ((y - x) * n >> 8), flooring.
    const auto blend = [] (juce::Colour toward, int amount, juce::uint8 alpha)
    {
        const auto lightBlue = juce::Colour (0xffadd8e6);
        const auto channel = [amount] (int x, int y) { return (juce::uint8) (x + (((y - x) * amount) >> 8)); };
        return juce::Colour (channel (lightBlue.getRed(), toward.getRed()),
                             channel (lightBlue.getGreen(), toward.getGreen()),
                             channel (lightBlue.getBlue(), toward.getBlue()),
                             alpha);
    };
    const Colours standard{ Colours::Default{} };
    const Colours high{ Colours::HighContrast{} };
    EXPECT_EQ (standard.layerFrozenColour, blend (standard.valueText, 165, 0xdc));
    EXPECT_EQ (high.layerFrozenColour, blend (high.valueText, 112, 0xe6));
    EXPECT_EQ (standard.secondLayerFrozenColour, blend (juce::Colour (0xffec7811), 238, 0xcf));
    EXPECT_EQ (high.secondLayerFrozenColour, blend (juce::Colour (0xffec7811), 208, 0xd4));
}

TEST (Colours, ColourFunctionsDeriveStateColours)
{
    const Colours palette{ Colours::Default{} };
    const auto black = juce::Colour (0xff000000);
    const auto white = juce::Colour (0xffffffff);
    const auto orange = juce::Colour (0x80ec7811);

    EXPECT_EQ (palette.makeOnOver (black).getARGB(), 0xff2a2a2au);
    EXPECT_EQ (palette.makeOnOver (white), white);
    EXPECT_EQ (palette.makeOnOver (orange).getAlpha(), 0x80);
    EXPECT_EQ (palette.makeOnDown (black).getARGB(), 0xff484848u) << "255 - 255 * 5 / 7 = 72.9, truncated";
    EXPECT_EQ (palette.makeOn (orange), orange);
    EXPECT_EQ (palette.makeTranslucentOn (orange).getARGB(), 0x4cec7811u);
    EXPECT_EQ (palette.makeOverlay (orange).getARGB(), 0xb2ec7811u);
    EXPECT_EQ (palette.makeMarkerOver (orange).getARGB(), 0x40ec7811u);
    EXPECT_EQ (palette.makeMarkerDown (orange), orange);
    EXPECT_EQ (palette.makeMarkerOn (orange), orange);
    EXPECT_EQ (palette.makeSecondaryDown (palette.secondaryTextOver), palette.secondaryTextOver);
    EXPECT_EQ (palette.makeSlope (orange).getARGB(), 0x0dec7811u);
}

TEST (Colours, HighContrastValuesFollowTheBrightnessRule)
{
    const Colours standard{ Colours::Default{} };
    const Colours high{ Colours::HighContrast{} };
    const auto hc = [] (juce::Colour c)
    {
        const auto b = juce::jmax (c.getRed(), c.getGreen(), c.getBlue()) / 255.0;
        return c.withBrightness ((float) std::tanh (4.0 * std::pow (b, 1.8)));
    };
    const juce::Colour Colours::*plainMembers[] = {
        &Colours::backgroundLight,
        &Colours::backgroundLighter,
        &Colours::backgroundOver,
        &Colours::backgroundDown,
        &Colours::dangerOver,
        &Colours::dangerDown,
        &Colours::greyButton,
        &Colours::greyButtonOver,
        &Colours::greyButtonDown,
        &Colours::redButton,
        &Colours::redButtonOver,
        &Colours::redButtonDown,
        &Colours::redButtonDisabled,
        &Colours::accentText,
        &Colours::accentTextOver,
        &Colours::accentTextDown,
        &Colours::buttonBack,
        &Colours::buttonBackOver,
        &Colours::buttonBackDown,
        &Colours::buttonBackDisabled,
        &Colours::darkButtonBack,
        &Colours::darkButtonBackOver,
        &Colours::darkButtonBackDown,
        &Colours::darkButtonBackDisabled,
        &Colours::chooserButtonBack,
        &Colours::chooserButtonBackOver,
        &Colours::chooserButtonBackDown,
        &Colours::chooserButtonBackDisabled,
        &Colours::brightText,
        &Colours::displayBackOver,
        &Colours::displayBackDown,
        &Colours::viewBack,
        &Colours::viewBackOver,
        &Colours::viewBackDown,
        &Colours::viewBackDisabled,
        &Colours::flexerButtonBackOver,
        &Colours::flexerButtonBackDrag,
        &Colours::flexerButtonBackOn,
        &Colours::controlBack,
        &Colours::controlBackOver,
        &Colours::controlBackDown,
        &Colours::controlBackOn,
        &Colours::controlBackDisabled,
        &Colours::text,
        &Colours::textOver,
        &Colours::textDown,
        &Colours::textDisabled,
        &Colours::errorText,
        &Colours::lightText,
        &Colours::dimText,
        &Colours::dimTextOver,
        &Colours::dimTextDown,
        &Colours::dimTextOn,
        &Colours::dimTextDisabled,
        &Colours::mutedTextBright,
        &Colours::mutedText,
        &Colours::mutedTextOver,
        &Colours::mutedTextDown,
        &Colours::panelBack,
        &Colours::sectionBack,
        &Colours::tabBack,
        &Colours::tabBackOver,
        &Colours::tabBackDown,
        &Colours::insetBack,
        &Colours::valueText,
        &Colours::headerBack,
        &Colours::secondaryText,
        &Colours::secondaryTextOver,
        &Colours::itemTextDim,
        &Colours::bandTextActive,
        &Colours::itemText,
        &Colours::itemTextOver,
        &Colours::itemTextDisabled,
        &Colours::axisLabelText,
        &Colours::iconGrey,
        &Colours::waveLabelText,
        &Colours::clippingColour,
    };
    int mismatches = 0;
    for (auto member : plainMembers)
    {
        const auto expected = hc (standard.*member);
        const auto actual = high.*member;
        // withBrightness rebuilds R, G and B in floating point; allow one step of rounding per channel.
        const bool close = std::abs (expected.getRed() - actual.getRed()) <= 1
                           && std::abs (expected.getGreen() - actual.getGreen()) <= 1
                           && std::abs (expected.getBlue() - actual.getBlue()) <= 1
                           && expected.getAlpha() == actual.getAlpha();
        if (! close)
            ADD_FAILURE() << (standard.*member).toDisplayString (true) << " -> " << actual.toDisplayString (true)
                          << ", rule gives " << expected.toDisplayString (true) << " (" << ++mismatches << ")";
    }
}
