#include "support/ui/KitTestEditor.h"

#include "resources/BinaryObject.h"
#include "ui/kit/ImagePanel.h"
#include "ui/kit/SyncStatusDisplay.h"

#include <gtest/gtest.h>

namespace
{
const char imagePanelSvg[] =
    "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"30\" height=\"12\" viewBox=\"0 0 30 12\">"
    "<rect width=\"30\" height=\"12\" fill=\"#00ff00\"/></svg>";
const BinaryObject imagePanelSvgResource{ "image-panel-test.svg", imagePanelSvg, (int) sizeof (imagePanelSvg) - 1 };

juce::MemoryBlock pngOf (int width, int height)
{
    juce::Image image (juce::Image::ARGB, width, height, true);
    image.clear (image.getBounds(), juce::Colours::white);
    juce::MemoryOutputStream stream;
    juce::PNGImageFormat().writeImageToStream (image, stream);
    return stream.getMemoryBlock();
}
} // namespace

TEST (ImagePanel, TakesThePicturesSizeAndANewPictureReplacesTheOld)
{
    KitTestEditor editor;
    ImagePanel panel (editor.provider);
    panel.setTopLeftPosition (5, 6);

    const auto png = pngOf (200, 100);
    const BinaryObject bitmap{ "picture.png", static_cast<const char*> (png.getData()), (int) png.getSize() };
    panel.setImage (bitmap, true);
    EXPECT_EQ (panel.getBounds(), juce::Rectangle<int> (5, 6, 100, 50));
    EXPECT_EQ (renderComponent (panel).getPixelAt (50, 25).getAlpha(), 255);

    panel.setImage (imagePanelSvgResource, false);
    EXPECT_EQ (panel.getBounds(), juce::Rectangle<int> (5, 6, 30, 12));
    ASSERT_NE (panel.getDrawable(), nullptr);
    EXPECT_FALSE (panel.getImage().isValid()) << "the bitmap went";

    panel.setImage (imagePanelSvgResource, false);
    EXPECT_EQ (panel.getNumChildComponents(), 1) << "a second drawing replaces the first";

    const char garbage[] = "not a picture";
    panel.setImage (BinaryObject{ "bad.png", garbage, (int) sizeof (garbage) }, false);
    EXPECT_EQ (panel.getBounds(), juce::Rectangle<int> (5, 6, 0, 0));
    EXPECT_EQ (panel.getNumChildComponents(), 0);
}

TEST (SyncStatusDisplay, ARunShowsItsProgressAndTheFinishRestoresTheView)
{
    KitTestEditor editor;
    juce::Component syncControl, secondDisplay;
    ProgressBar progress (editor.provider, {});
    progress.setVisible (false);
    secondDisplay.setVisible (false);
    int rebuilds = 0, savingMarksCleared = 0;
    SyncStatusDisplay display (
        { &syncControl, &progress, &secondDisplay, [&] { ++savingMarksCleared; }, [&] { ++rebuilds; } });
    SimpleStateModel<SyncStatus> status;
    display.listenTo (status);
    EXPECT_FALSE (progress.isVisible()) << "an idle status changes nothing";
    EXPECT_EQ (rebuilds, 0);

    status.set ({ "Syncing", 0.0f, SyncStatus::running });
    EXPECT_FALSE (syncControl.isEnabled());
    EXPECT_TRUE (progress.isVisible());
    EXPECT_TRUE (secondDisplay.isVisible());

    status.set ({ "Syncing", 0.5f, SyncStatus::running });
    EXPECT_TRUE (progress.isVisible());
    EXPECT_FLOAT_EQ (progress.m_progress, 0.5f);
    bool clicks = true, childClicks = true;
    progress.getInterceptsMouseClicks (clicks, childClicks);
    EXPECT_FALSE (clicks) << "the progress display lets the mouse through";

    status.set ({ "Done", 1.0f, SyncStatus::finished });
    EXPECT_TRUE (syncControl.isEnabled());
    EXPECT_FALSE (progress.isVisible());
    EXPECT_FALSE (secondDisplay.isVisible());
    EXPECT_EQ (rebuilds, 1);
    EXPECT_EQ (savingMarksCleared, 1);
    EXPECT_EQ (display.getStatus().message, "Done");

    status.set ({ "Checking", 0.25f, 2 }); // another state: text and progress only
    EXPECT_TRUE (syncControl.isEnabled());
    EXPECT_TRUE (progress.isVisible());
    EXPECT_EQ (rebuilds, 1);
}
