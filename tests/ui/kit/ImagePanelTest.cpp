#include "support/ui/KitTestEditor.h"

#include "resources/BinaryObject.h"
#include "ui/kit/ImagePanel.h"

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
