#include "ModuleEditorPages.h"

#include "model/FlexerCatalogue.h"

#include <gtest/gtest.h>

TEST (ModuleEditorPages, EveryOfferedModuleShowsItsFrameInBothPalettes)
{
    int offered = 0;
    for (const auto id : getStandardFlexerIds())
        offered += getFlexerConfig (id).available ? 1 : 0;

    std::map<FlexerId, juce::Colour> firstPaletteWave;
    for (const auto highContrast : { false, true })
    {
        const auto pages = ModuleEditorPages::render (highContrast);
        ASSERT_EQ ((int) pages.size(), offered);
        for (const auto& [id, image] : pages)
        {
            SCOPED_TRACE (getFlexerConfig (id).name.toStdString() + (highContrast ? " high contrast" : ""));
            ASSERT_TRUE (image.isValid());
            EXPECT_EQ (image.getBounds(), juce::Rectangle<int> (0, 0, 1040, 517));
            // The strip (right of the mix slider, where no control sits) and the wave area differ from each other,
            // and the wave area holds the lane's wave in the module's colour somewhere along its middle column. The
            // Oscilloscope always shows its scope over the whole editor.
            if (id != OscilloscopeFlexerId)
                EXPECT_NE (image.getPixelAt (1035, 60), image.getPixelAt (700, 300));
            std::set<juce::uint32> waveColumn;
            for (int y = 130; y < 420; ++y)
                waveColumn.insert (image.getPixelAt (520, y).getARGB());
            EXPECT_GT (waveColumn.size(), 1u);
        }
    }
}
