#include "support/ui/KitTestEditor.h"

#include "ui/kit/ClickControl.h"
#include "ui/kit/UiKeys.h"
#include "ui/kit/elements/BackgroundElements.h"
#include "ui/styles/StyleAttributeCatalogue.h"

#include <gtest/gtest.h>

TEST (FrameElement, SquareFramesDrawInsideTheBounds)
{
    KitTestEditor editor;
    AttributeList style;
    style.set (FrameElementAttributes::get().NORMAL, juce::Colours::white);
    FrameElement frame (editor.provider, {});
    frame.applyStyle ({ style });
    frame.setSize (40, 20);
    const auto image = renderComponent (frame);
    EXPECT_EQ (image.getPixelAt (0, 10).getAlpha(), 255);
    EXPECT_EQ (image.getPixelAt (1, 10).getAlpha(), 255) << "2 pixels by default";
    EXPECT_EQ (image.getPixelAt (2, 10).getAlpha(), 0);
    EXPECT_EQ (image.getPixelAt (39, 10).getAlpha(), 255);
}

TEST (GradientElement, EndsFollowTheControlStateAndTheBorders)
{
    KitTestEditor editor;
    ClickControl control (editor.provider);
    const auto& a = GradientElementAttributes::get();
    AttributeList style;
    style.set (a.A, juce::Colours::red);
    style.set (a.B, juce::Colours::blue);
    style.set (a.A_OVER, juce::Colours::green);
    auto* gradient = new GradientElement (editor.provider, GradientElement::toRight(), {});
    gradient->applyStyle ({ style });
    control.addPart (PartKeys::BACK, gradient);
    control.setSize (100, 20);

    auto image = renderComponent (*gradient);
    EXPECT_GT (image.getPixelAt (0, 10).getRed(), 240);
    EXPECT_GT (image.getPixelAt (99, 10).getBlue(), 240);

    MouseDriver (control).enter();
    EXPECT_FALSE (gradient->hasFill()) << "a state change drops the fill";
    image = renderComponent (*gradient);
    EXPECT_GT (image.getPixelAt (0, 10).getGreen(), 100) << "A_OVER while hovered";
    EXPECT_GT (image.getPixelAt (99, 10).getBlue(), 240) << "B has no OVER: it falls back to B";
    EXPECT_TRUE (gradient->hasArea());

    style.set (a.BORDERS, juce::BorderSize<float> (2.0f));
    gradient->applyStyle ({ style });
    image = renderComponent (*gradient);
    EXPECT_EQ (image.getPixelAt (1, 1).getAlpha(), 0);
    EXPECT_EQ (image.getPixelAt (2, 2).getAlpha(), 255);
    EXPECT_EQ (image.getPixelAt (98, 18).getAlpha(), 0);
}

TEST (PngBackgroundElement, DrawsItsImageAtHalfSize)
{
    KitTestEditor editor;
    juce::Image picture (juce::Image::ARGB, 200, 100, true);
    picture.clear (picture.getBounds(), juce::Colours::white);
    AttributeList style;
    style.set (PngBackgroundElementAttributes::get().OPACITY, 0.5f);
    PngBackgroundElement element (editor.provider, picture, {});
    element.applyStyle ({ style });
    EXPECT_EQ (element.getPreferredSize(), (ElementSize{ 100, 50 }));
    element.setSize (100, 50);
    const auto image = renderComponent (element);
    EXPECT_NEAR (image.getPixelAt (50, 25).getAlpha(), 128, 2);
    EXPECT_NEAR (image.getPixelAt (99, 49).getAlpha(), 128, 2);
}
