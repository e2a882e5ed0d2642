#include "Gallery.h"

#include <gtest/gtest.h>

namespace
{
/** Whether the picture shows something besides its backdrop: a pixel that differs from the top-left one. */
bool showsSomething (const juce::Image& image)
{
    const juce::Image::BitmapData data (image, juce::Image::BitmapData::readOnly);
    const auto corner = data.getPixelColour (0, 0);
    for (int y = 0; y < data.height; ++y)
        for (int x = 0; x < data.width; ++x)
            if (data.getPixelColour (x, y) != corner)
                return true;
    return false;
}

int countPrefixed (const std::vector<GalleryPicture>& pictures, const juce::String& suffix)
{
    return (int) std::count_if (pictures.begin(),
                                pictures.end(),
                                [&] (const GalleryPicture& p) { return p.name.endsWith (suffix); });
}
} // namespace

// Every page draws with the product's own editor services, on both palettes: each picture is drawn and shows more
// than its backdrop, so a look the style sheet lacks shows up here as an empty picture.
TEST (UiGallery, EveryPageDrawsVisiblePicturesOnBothPalettes)
{
    std::map<juce::String, std::vector<GalleryPicture>> defaultPages;
    for (const auto highContrast : { false, true })
    {
        GallerySession session (highContrast);
        ASSERT_TRUE (session.isReady());
        for (const auto& page : Gallery::getPages())
        {
            auto pictures = page.render (session);
            EXPECT_FALSE (pictures.empty()) << page.name;
            for (const auto& picture : pictures)
            {
                ASSERT_TRUE (picture.image.isValid()) << page.name << "/" << picture.name;
                EXPECT_TRUE (showsSomething (picture.image))
                    << page.name << "/" << picture.name << (highContrast ? " high contrast" : "");
            }
            if (! highContrast)
                defaultPages[page.name] = std::move (pictures);
        }
    }

    ASSERT_EQ (defaultPages.count ("kit"), 1u);
    EXPECT_GE (defaultPages["kit"].size(), (size_t) (16 * controlStateCount));
    EXPECT_EQ (countPrefixed (defaultPages["kit"], "_NORMAL") * controlStateCount + 1, (int) defaultPages["kit"].size())
        << "every kind in every state, and the sheet of them all";
    ASSERT_EQ (defaultPages.count ("dialogs"), 1u);
    EXPECT_EQ (defaultPages["dialogs"].size(), 18u);
    ASSERT_EQ (defaultPages.count ("menus"), 1u);
    ASSERT_EQ (defaultPages.count ("editor"), 1u);
}

TEST (UiGallery, WritesOnePicturePerPictureIntoThePageFolder)
{
    GallerySession session;
    ASSERT_TRUE (session.isReady());
    const auto pages = Gallery::getPages();
    const auto kit = std::find_if (pages.begin(), pages.end(), [] (const GalleryPage& p) { return p.name == "kit"; });
    ASSERT_NE (kit, pages.end());
    const auto pictures = kit->render (session);
    juce::TemporaryFile folder;
    EXPECT_EQ (Gallery::writePictures ("kit", pictures, folder.getFile()), (int) pictures.size());
    EXPECT_TRUE (folder.getFile().getChildFile ("kit/ClickControl_ON_DOWN.png").existsAsFile());
    folder.getFile().deleteRecursively();
}
