#include "SheetTestHelpers.h"

#include <gtest/gtest.h>

TEST (WaveButtonStyles, MidiTagsFallBackToTextForEveryBandWithoutAModule)
{
    BothPalettes sheets;
    const auto& back = BackgroundElementAttributes::get();
    const auto& label = LabelElementAttributes::get();
    for (const auto* styles : sheets.both())
    {
        const auto text = styles->getColours().text;
        for (const auto band : { Defs::Band::low, Defs::Band::high })
        {
            EXPECT_EQ (colourIn (styles->createMidiTagBack (NoFlexerId, band), back.NORMAL), text);
            EXPECT_EQ (colourIn (styles->createMidiTagText (NoFlexerId, band), label.NORMAL), text);
        }
        EXPECT_EQ (styles->createMidiTagShade (NoFlexerId, Defs::Band::low),
                   styles->createMidiTagShade (CrushFlexerId, Defs::Band::high));
        EXPECT_EQ (styles->createMidiTagTextDark (NoFlexerId, Defs::Band::low),
                   styles->createMidiTagTextDark (PitchFlexerId, Defs::Band::mid));
    }
}

TEST (WaveButtonStyles, PreviewsAndBackgroundsHaveTwoLooks)
{
    const ProductStyles styles{ std::make_unique<Colours> (Colours::Default{}) };
    const auto& c = styles.getColours();
    const auto& wave = WaveElementAttributes::get();

    const auto none = styles.createWaveButtonPreview (NoFlexerId, Defs::Band::low);
    EXPECT_EQ (colourIn (none[0], wave.ON), c.makeOn (c.text));
    const auto accent = styles.createWaveButtonPreview (NoFlexerId, Defs::Band::mid);
    ASSERT_EQ (accent.size(), 2u);
    EXPECT_EQ (colourIn (accent[0], wave.ON).getARGB(), 0xffec7811u);
    EXPECT_EQ (colourIn (accent[0], wave.ON_OVER), juce::Colour (0xffec7811).brighter (0.2f));
    EXPECT_EQ (colourIn (accent[1], wave.NORMAL), c.textOver);
    EXPECT_EQ (colourIn (accent[1], wave.ON), colourIn (accent[1], wave.ON_OVER));
    EXPECT_EQ (*accent[0].get (wave.THICKNESS), 1.3f);
    EXPECT_EQ (*accent[1].get (wave.BORDERS), juce::BorderSize<float> (3.5f, 3.0f, 3.5f, 3.0f));

    const auto& back = BackgroundElementAttributes::get();
    const auto backgrounds = styles.createWaveButtonBackground();
    EXPECT_EQ (*backgrounds[0].get (back.CORNERS), Corners{});
    EXPECT_EQ (*backgrounds[1].get (back.CORNERS), (Corners{ 3.0f, true, true, false, false }));

    const auto plain = styles.createPlainButtonBackground();
    const auto remove = styles.createWaveDropDownDeleteBackground();
    EXPECT_EQ (*remove.get (back.CORNERS), (Corners{ 3.0f, false, false, true, false }));
    EXPECT_EQ (colourIn (remove, back.OVER), c.dangerOver);
    EXPECT_EQ (colourIn (remove, back.NORMAL), colourIn (plain, back.NORMAL));
    EXPECT_EQ (*styles.createWaveDropDownSaveBackground().get (back.CORNERS),
               (Corners{ 3.0f, false, false, false, true }));
}

TEST (WaveButtonStyles, MidiSwitchAndTransparentIcons)
{
    const ProductStyles styles{ std::make_unique<Colours> (Colours::Default{}) };
    const auto& svg = SvgElementAttributes::get();
    const auto midi = styles.createMidiSwitchIcon();
    ASSERT_EQ (midi.size(), 2u);
    EXPECT_EQ (midi[0].size(), 3u);
    EXPECT_EQ (paletteIn (midi[0], svg.NORMAL), styles.getColours().text.withAlpha ((juce::uint8) 64));
    EXPECT_EQ (juce::Colour (0x80123456).withMultipliedAlpha (0.25f).getARGB(), 0x20123456u);
    EXPECT_EQ (paletteIn (midi[1], svg.ON).getARGB(), 0xffff0000u);

    const auto save = styles.createUserWaveSaveIcon();
    EXPECT_EQ (paletteIn (save, svg.NORMAL).getARGB(), 0x00ffffffu);
    for (const auto* state : { &svg.ON, &svg.ON_OVER, &svg.ON_DOWN })
        EXPECT_EQ (paletteIn (save, *state).getAlpha(), 0);
    EXPECT_EQ (paletteIn (save, svg.OVER), styles.getColours().textOver);
}
