#include "SheetTestHelpers.h"

#include <gtest/gtest.h>

TEST (MainScreenAndDialogStyles, HeaderButtonsFollowThePalette)
{
    BothPalettes sheets;
    for (const auto* styles : sheets.both())
    {
        const auto& c = styles->getColours();
        EXPECT_EQ (styles->createButtonIcon(), styles->createIcon());

        const auto rounded = styles->createRoundedButtonBackground();
        const auto& back = BackgroundElementAttributes::get();
        EXPECT_EQ (colourIn (rounded, back.NORMAL), c.buttonBack);
        EXPECT_EQ (*rounded.get (back.CORNERS), Corners{});
        EXPECT_EQ (rounded.size(), 8u);

        const auto plain = styles->createPlainIcon();
        EXPECT_EQ (paletteIn (plain, SvgElementAttributes::get().DOWN), c.textDown);
        EXPECT_EQ (plain.size(), 3u);

        const auto fade = styles->createFadeGradient();
        const auto a = colourIn (fade, GradientElementAttributes::get().A);
        const auto b = colourIn (fade, GradientElementAttributes::get().B);
        EXPECT_EQ (a, c.controlBack);
        EXPECT_EQ (b.getAlpha(), 0);
        EXPECT_EQ (b.withAlpha ((juce::uint8) 0xff), a);
    }
    EXPECT_NE (sheets.standard.createPlainIcon(), sheets.high.createPlainIcon());
}

TEST (MainScreenAndDialogStyles, TextKindsAndAccents)
{
    BothPalettes sheets;
    const auto& kind = TextElementKindAttributes::get();
    const auto accents = sheets.standard.createScreenTextAccentKinds();
    ASSERT_EQ (accents.size(), 2u);
    EXPECT_EQ (colourIn (accents[0], kind.KIND_COLOUR).getARGB(), 0xccec7811u);
    EXPECT_EQ (colourIn (accents[1], kind.KIND_COLOUR).getARGB(), 0xffec7811u);
    EXPECT_TRUE ((*accents[0].get (kind.KIND_FONT))->isBold());

    const auto& text = TextElementAttributes::get();
    const auto dialog = sheets.standard.createDialogText();
    EXPECT_FLOAT_EQ (fontHeightIn (dialog, text.FONT), 15.0f);
    EXPECT_EQ (colourIn (dialog, text.COLOUR).getARGB(), 0xb2ffffffu);
    EXPECT_EQ (dialog.get (text.JUSTIFICATION)->getFlags(), juce::Justification::topLeft);

    const auto info = sheets.standard.createDialogInfoTextKinds();
    ASSERT_EQ (info.size(), 2u);
    EXPECT_FLOAT_EQ (fontHeightIn (info[1], kind.KIND_FONT), 14.0f);
    EXPECT_EQ (colourIn (sheets.standard.createDialogErrorText(), text.COLOUR).getARGB(), 0xffc1343fu);

    const auto tip = sheets.standard.createTipView();
    EXPECT_EQ (*tip.get (TipViewAttributes::get().MILLISECONDS_PER_PIXEL), 18);
    EXPECT_EQ (*tip.get (TipViewAttributes::get().SCROLL_DELAY), 1500);
}

TEST (MainScreenAndDialogStyles, DialogRowsKeepTheirFixedColoursInBothPalettes)
{
    BothPalettes sheets;
    EXPECT_EQ (sheets.standard.createDialogButtonLabel(), sheets.high.createDialogButtonLabel());
    EXPECT_EQ (sheets.standard.createDialogButtonBackground(), sheets.high.createDialogButtonBackground());
    EXPECT_EQ (sheets.standard.createDialogPanel(), sheets.high.createDialogPanel());

    const auto& back = BackgroundElementAttributes::get();
    const auto buttons = sheets.standard.createDialogButtonBackground();
    EXPECT_EQ (colourIn (buttons, back.NORMAL).getARGB(), 0x0affffffu);
    EXPECT_EQ (colourIn (buttons, back.ON_DOWN).getARGB(), 0x30ffffffu);
    EXPECT_EQ (colourIn (buttons, back.DISABLED).getARGB(), 0x05ffffffu);

    const auto& label = LabelElementAttributes::get();
    const auto caption = sheets.standard.createDialogButtonLabel();
    EXPECT_EQ (colourIn (caption, label.DISABLED).getARGB(), 0x47ffffffu);
    EXPECT_EQ (caption.get (label.JUSTIFICATION)->getFlags(), juce::Justification::centred);

    const auto title = sheets.standard.createDialogTitle();
    EXPECT_EQ (colourIn (title, label.NORMAL).getARGB(), 0xffec7811u);
    EXPECT_TRUE ((*title.get (label.FONT))->isBold());
    EXPECT_EQ (colourIn (sheets.standard.createDialogOverlay(), BoxAttributes::get().BACK).getARGB(), 0xd9000000u);

    const auto menu = sheets.standard.createMenuBuilder();
    EXPECT_EQ (*menu.get (MenuBuilderAttributes::get().BORDERS), juce::BorderSize<float> (2.0f, 3.0f, 0.0f, 0.0f));
}
