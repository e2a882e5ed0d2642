#include "SheetTestHelpers.h"
#include "model/FlexerCatalogue.h"

#include <gtest/gtest.h>

TEST (ModuleScreenStyles, AddButtonsAndQuickPresets)
{
    const ProductStyles styles{ std::make_unique<Colours> (Colours::Default{}) };
    const auto& label = LabelElementAttributes::get();
    const auto none = styles.createFlexerAddButtonLabel (NoFlexerId, false);
    EXPECT_EQ (colourIn (none, label.DOWN).getARGB(), 0xffec7811u);
    EXPECT_EQ (colourIn (none, label.ON_OVER).getARGB(), 0x4cec7811u);

    auto tool = styles.createFlexerAddButtonLabel (DynamicsFlexerId, true);
    const auto plain = styles.createFlexerAddButtonLabel (DynamicsFlexerId, false);
    EXPECT_FLOAT_EQ (fontHeightIn (tool, label.FONT), 21.0f);
    EXPECT_FLOAT_EQ (fontHeightIn (plain, label.FONT), 31.0f);
    tool.set (label.FONT, *plain.get (label.FONT));
    tool.set (label.BORDERS, *plain.get (label.BORDERS));
    tool.set (label.JUSTIFICATION, *plain.get (label.JUSTIFICATION));
    EXPECT_EQ (tool, plain) << "tool and plain labels differ only in font, borders and justification";

    EXPECT_EQ (styles.createFlexerAddButtonCaption().get (label.DOWN), nullptr);
    EXPECT_EQ (styles.createFlexerAddButtonIcon().get (SvgElementAttributes::get().DISABLED), nullptr);

    const auto& back = BackgroundElementAttributes::get();
    const auto quick = styles.createQuickPresetButtonBack();
    EXPECT_EQ (colourIn (quick, back.NORMAL), styles.getColours().softHighlight);
    EXPECT_EQ (colourIn (quick, back.ON), styles.getColours().darkButtonBack);
    for (const auto* state : { &label.ON, &label.ON_OVER, &label.ON_DOWN })
        EXPECT_EQ (colourIn (styles.createQuickPresetButtonLabel(), *state), juce::Colours::white);
}

TEST (ModuleScreenStyles, ModuleButtonsChooseTheirLookByIndex)
{
    BothPalettes sheets;
    for (const auto* styles : sheets.both())
    {
        const auto& c = styles->getColours();
        const auto& button = FlexerButtonAttributes::get();
        const auto backs = styles->createFlexerButton();
        ASSERT_EQ (backs.size(), 4u);
        EXPECT_EQ (backs[0], backs[1]);
        EXPECT_EQ (backs[2], backs[3]);
        EXPECT_EQ (colourIn (backs[2], button.BACK), c.flexerButtonBackOver);
        EXPECT_EQ (colourIn (backs[0], button.BACK), c.flexerButtonBack);

        const auto& label = LabelElementAttributes::get();
        const auto colour = juce::Colour (getFlexerConfig (CrushFlexerId).colours[2]);
        const auto dark = juce::Colour (getFlexerConfig (CrushFlexerId).colours[0]);
        const auto names = styles->createFlexerButtonName (CrushFlexerId);
        ASSERT_EQ (names.size(), 4u);
        EXPECT_EQ (colourIn (names[0], label.NORMAL), c.iconGrey);
        EXPECT_EQ (colourIn (names[1], label.NORMAL), dark);
        EXPECT_EQ (colourIn (names[2], label.ON_DOWN), c.text);
        EXPECT_EQ (colourIn (names[3], label.NORMAL), colour);
        EXPECT_EQ (styles->createFlexerButtonMoveIcon (CrushFlexerId), styles->createFlexerButtonIcon (CrushFlexerId));

        const auto& back = BackgroundElementAttributes::get();
        const auto close = styles->createFlexerScreenCloseBackground();
        EXPECT_EQ (colourIn (close, back.NORMAL).getARGB(), 0xff38383bu);
        EXPECT_EQ (styles->createFlexerButtonToolBackground (NoFlexerId),
                   styles->createFlexerButtonToolBackground (TimeFlexerId));
    }

    const auto& svg = SvgElementAttributes::get();
    const auto icon = sheets.standard.createFlexerScreenModuleIcon (NoFlexerId);
    EXPECT_EQ (paletteIn (icon, svg.NORMAL).getARGB(), 0xffec7811u);
    EXPECT_EQ (paletteIn (icon, svg.ON).getARGB(), 0x4cec7811u);
    EXPECT_EQ (paletteIn (sheets.standard.createFlexerScreenCloseIcon(), svg.NORMAL).getARGB(), 0xb2ffffffu);

    // The dark module colour of no module falls back instead of reading past the catalogue.
    EXPECT_EQ (paletteIn (sheets.standard.createFlexerButtonIcon (NoFlexerId)[1], svg.NORMAL),
               sheets.standard.getColours().deepBack);
}
