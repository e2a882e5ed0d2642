#include "support/ui/KitTestEditor.h"

#include "state/IntBasedState.h"
#include "ui/kit/Box.h"
#include "ui/kit/ClickControl.h"
#include "ui/kit/UiKeys.h"
#include "ui/kit/elements/LabelElement.h"

#include <gtest/gtest.h>

TEST (LabelElement, TextKindsFollowTheValue)
{
    KitTestEditor editor;
    IntState<3> state (1);
    ClickControl control (editor.provider, state);
    auto* fixed = new LabelElement (editor.provider, LabelText ("Fixed"), {});
    auto* own = new LabelElement (editor.provider, LabelText (std::function<juce::String (int)>{}), {});
    auto* made =
        new LabelElement (editor.provider,
                          LabelText (std::function<juce::String (int)> ([] (int i) { return "#" + juce::String (i); })),
                          {});
    control.addPart (PartKeys::LABEL, fixed);
    control.addPart (PartKeys::VALUE, own);
    control.addPart (PartKeys::CAPTION, made);

    EXPECT_EQ (fixed->getCurrentText(), "Fixed");
    EXPECT_EQ (own->getCurrentText(), state.getValueText());
    EXPECT_EQ (made->getCurrentText(), "#1");
    state.setValueIndex (2, {});
    EXPECT_EQ (made->getCurrentText(), "#2");

    LabelElement orphan (editor.provider, LabelText (std::function<juce::String (float)>{}), {});
    EXPECT_EQ (orphan.getCurrentText(), "") << "no adapter: empty";
}

TEST (LabelElement, BordersShapeTheTextAreaAndNormalColoursEveryState)
{
    KitTestEditor editor;
    AttributeList style;
    style.set (LabelElement::bordersAttribute(), juce::BorderSize<float> (2.0f, 4.0f, 2.0f, 4.0f));
    style.set (LabelElement::colours()[ControlState::NORMAL], juce::Colours::white);
    LabelElement label (editor.provider, LabelText ("x"), {});
    label.applyStyle ({ style });
    label.setSize (100, 20);
    EXPECT_EQ (label.getTextArea(), juce::Rectangle<int> (4, 2, 92, 16));
    for (int s = 0; s < controlStateCount; ++s)
        EXPECT_EQ (label.stateValue ((ControlState) s, LabelElement::colours()), juce::Colours::white);
}

TEST (BackgroundElement, CornersShapeTheFill)
{
    KitTestEditor editor;
    struct CornerCase
    {
        const char* name;
        Corners corners;
        bool cornerPixelFilled; // the top-left pixel
        bool bottomLeftFilled;
    };
    const CornerCase cases[] = {
        { "top corners only", { 6.0f, true, true, false, false }, false, true },
        { "pill", { Corners::halfOfShorterSide, true, true, true, true }, false, false },
        { "radius without flags", { 6.0f, false, false, false, false }, true, true },
        { "no radius", { 0.0f, true, true, true, true }, true, true },
    };
    for (const auto& c : cases)
    {
        AttributeList style;
        style.set (BackgroundElement::colours()[ControlState::NORMAL], juce::Colours::red);
        style.set (BackgroundElement::cornersAttribute(), c.corners);
        BackgroundElement back (editor.provider, {});
        back.applyStyle ({ style });
        back.setSize (40, 20);
        const auto image = renderComponent (back);
        EXPECT_EQ (image.getPixelAt (0, 0).getAlpha() == 255, c.cornerPixelFilled) << c.name;
        EXPECT_EQ (image.getPixelAt (0, 19).getAlpha() == 255, c.bottomLeftFilled) << c.name;
        EXPECT_EQ (image.getPixelAt (20, 10).getAlpha(), 255) << c.name;
    }

    AttributeList rounded;
    rounded.set (BackgroundElement::colours()[ControlState::NORMAL], juce::Colours::red);
    rounded.set (BackgroundElement::cornersAttribute(), Corners{ 6.0f, true, true, false, false });
    BackgroundElement back (editor.provider, {});
    back.applyStyle ({ rounded });
    back.setSize (40, 20);
    renderComponent (back);
    EXPECT_EQ (back.getCornerPath().getBounds().getWidth(), 40.0f);
    back.setSize (60, 20);
    renderComponent (back);
    EXPECT_EQ (back.getCornerPath().getBounds().getWidth(), 60.0f) << "rebuilt at the new size";
}

TEST (Box, PaintsItsBackAndPassesClicksToChildren)
{
    KitTestEditor editor;
    Box plain (editor.provider, {});
    plain.setSize (40, 20);
    EXPECT_FALSE (renderComponent (plain).getPixelAt (20, 10).getAlpha() != 0) << "no BACK draws nothing";

    AttributeList style;
    style.set (Box::backAttribute(), juce::Colours::blue);
    style.set (Box::cornersAttribute(), Corners{ Corners::halfOfShorterSide, true, true, true, true });
    Box pill (editor.provider, {});
    pill.applyStyle ({ style });
    pill.setSize (40, 20);
    const auto image = renderComponent (pill);
    EXPECT_EQ (image.getPixelAt (20, 10).getAlpha(), 255);
    EXPECT_EQ (image.getPixelAt (1, 1).getAlpha(), 0) << "radius 10 on 40 x 20";
    EXPECT_FLOAT_EQ (pill.getShape().getBounds().getWidth(), 40.0f);

    bool self = true, children = false;
    pill.getInterceptsMouseClicks (self, children);
    EXPECT_FALSE (self);
    EXPECT_TRUE (children);
}
