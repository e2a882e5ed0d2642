#include "ArtPage.h"
#include "Gallery.h"

#include <gtest/gtest.h>

// The art page is the review sheet of the whole set: a drawing or picture that no sheet shows would go unseen.
TEST (UiGallery, ArtPageShowsEveryDrawingAndPictureOnItsSheets)
{
    const auto missing = ArtPage::findArtMissingFromTheSheets();
    EXPECT_TRUE (missing.isEmpty()) << missing.joinIntoString (", ");

    GallerySession session;
    ASSERT_TRUE (session.isReady());
    const auto pages = Gallery::getPages();
    const auto art = std::find_if (pages.begin(), pages.end(), [] (const GalleryPage& p) { return p.name == "art"; });
    ASSERT_NE (art, pages.end());
    juce::StringArray names;
    for (const auto& picture : art->render (session))
        names.add (picture.name);
    for (const auto* name : { "modules",
                              "main_screen",
                              "module_editors",
                              "panels",
                              "wave_editor",
                              "library",
                              "logos_and_shades",
                              "background_100",
                              "background_200",
                              "background_small_200",
                              "background_preset_browser_100",
                              "library_pictures_small",
                              "library_pictures_large" })
        EXPECT_TRUE (names.contains (name)) << name;
}
