#include "Gallery.h"

#include <gtest/gtest.h>

TEST (UiGallery, EveryControlRendersVisiblyInEveryStateAndPalette)
{
    for (const auto highContrast : { false, true })
    {
        KitGallery gallery (highContrast);
        const auto items = gallery.render();
        ASSERT_GE (items.size(), 17u);

        for (const auto& item : items)
        {
            ASSERT_EQ ((int) item.images.size(), controlStateCount) << item.name;
            for (const auto& [state, image] : item.images)
            {
                EXPECT_TRUE (image.isValid()) << item.name;
                EXPECT_TRUE (KitGallery::hasVisiblePixels (image))
                    << item.name << " " << getControlStateName (state) << (highContrast ? " high contrast" : "");
            }
        }
    }
}

TEST (UiGallery, WritesOnePicturePerControlAndState)
{
    KitGallery gallery;
    const auto items = gallery.render();
    juce::TemporaryFile folder;
    const auto written = KitGallery::writeImages (items, folder.getFile());
    EXPECT_EQ (written, (int) items.size() * controlStateCount);
    EXPECT_TRUE (folder.getFile().getChildFile ("ClickControl_ON_DOWN.png").existsAsFile());
    folder.getFile().deleteRecursively();
}
