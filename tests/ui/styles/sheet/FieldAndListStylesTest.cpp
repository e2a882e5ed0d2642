#include "SheetTestHelpers.h"

#include <gtest/gtest.h>

TEST (FieldAndListStyles, NotificationButtonTakesTheDarkBackground)
{
    BothPalettes sheets;
    for (const auto* styles : sheets.both())
    {
        const auto& c = styles->getColours();
        const auto& back = BackgroundElementAttributes::get();
        const auto button = styles->createNotificationButtonBackground();
        EXPECT_EQ (colourIn (button, back.NORMAL), c.darkButtonBack);
        EXPECT_EQ (colourIn (button, back.ON_DOWN), c.darkButtonBackDown);
        EXPECT_EQ (colourIn (button, back.DISABLED), c.darkButtonBackDisabled);
        EXPECT_EQ (*button.get (back.CORNERS), Corners{});
        for (const auto& [key, value] : button.getValues())
            if (const auto* colour = value.get<AttributeType::Colour>())
                EXPECT_NE (colour->getAlpha(), 0) << key.toString();

        const auto& label = LabelElementAttributes::get();
        const auto caption = styles->createNotificationButtonLabel();
        EXPECT_EQ (colourIn (caption, label.NORMAL), c.accentText);
        EXPECT_EQ (colourIn (caption, label.DOWN), c.accentTextDown);
        EXPECT_EQ (*caption.get (label.BORDERS), juce::BorderSize<float> (1.0f, 5.0f, 1.0f, 5.0f));
        EXPECT_EQ (paletteIn (styles->createNotificationButtonIcon(), SvgElementAttributes::get().OVER),
                   c.accentTextOver);
    }
    EXPECT_EQ (sheets.high.getColours().accentText.getARGB(), 0xffff8214u);
}

TEST (FieldAndListStyles, LibraryOverridesShareTheirBases)
{
    BothPalettes sheets;
    const auto& styles = sheets.standard;
    const LibraryBaseStyles& library = styles;
    EXPECT_EQ (library.createSyncButtonBackground(), styles.createRoundedButtonBackground());
    EXPECT_EQ (library.createSyncButtonIcon(), styles.createButtonIcon());
    EXPECT_EQ (library.createPresetChooserArrowBackground(), library.createPresetChooserButtonBackground());
    EXPECT_EQ (library.createPresetChooserArrowIcon(), library.createSearchResetButtonIcon());

    const auto& back = BackgroundElementAttributes::get();
    const auto reset = library.createSearchResetButtonBackground();
    EXPECT_FLOAT_EQ (reset.get (back.CORNERS)->radius, 2.0f);
    for (const auto* unset : { &back.ON, &back.ON_OVER, &back.ON_DOWN, &back.DISABLED })
        EXPECT_EQ (reset.get (*unset), nullptr);
    EXPECT_EQ (colourIn (reset, back.OVER).getARGB(), 0xffff4040u);

    const auto& label = LabelElementAttributes::get();
    const auto chooser = library.createPresetChooserButtonLabel();
    EXPECT_EQ (colourIn (chooser, label.ON_OVER), juce::Colours::white);
    EXPECT_FLOAT_EQ (fontHeightIn (chooser, label.FONT), 14.0f);

    const auto like = library.createPresetChooserLikeIcon();
    EXPECT_EQ (paletteIn (like, SvgElementAttributes::get().ON), styles.getColours().redButton);
    EXPECT_EQ (paletteIn (sheets.high.createPresetChooserLikeIcon(), SvgElementAttributes::get().NORMAL).getARGB(),
               0xff535358u);
}

TEST (FieldAndListStyles, FieldsAndUnusedLabels)
{
    BothPalettes sheets;
    const auto& styles = sheets.standard;
    const auto& editor = EditorControlAttributes::get();
    const auto field = styles.createDialogTextField();
    EXPECT_EQ (colourIn (field, editor.SELECTED_TEXT_BACK).getARGB(), 0x80ec7811u);
    EXPECT_TRUE (*field.get (editor.CARET_VISIBLE));
    EXPECT_EQ (colourIn (styles.createSearchField(), editor.CARET), juce::Colours::white);

    const auto& back = BackgroundElementAttributes::get();
    const auto grey = styles.createGreyButtonBackground();
    EXPECT_EQ (colourIn (grey, back.OVER), colourIn (grey, back.DOWN));
    EXPECT_EQ (colourIn (grey, back.ON), colourIn (grey, back.NORMAL));

    const auto& label = LabelElementAttributes::get();
    EXPECT_TRUE ((*styles.createLinkLabel().get (label.FONT))->isUnderlined());
    EXPECT_EQ (colourIn (styles.createToggleLabel(), label.ON), juce::Colour (0xff00ffff));
    EXPECT_EQ (styles.createSmallCaption().get (label.JUSTIFICATION)->getFlags(), juce::Justification::bottomLeft);
}
