#include "support/ui/KitTestEditor.h"

#include "ui/kit/TipView.h"
#include "ui/kit/UiKeys.h"
#include "ui/kit/elements/LabelElement.h"
#include "ui/kit/elements/TextElement.h"

#include <gtest/gtest.h>

namespace
{
/** A text part of a fixed measured size. */
struct SizedText : TextElement
{
    SizedText (const ServiceProvider& sp, int width)
        : TextElement (sp, StyleWrapper())
        , textWidth (width)
    {
    }
    std::optional<ElementSize> getPreferredSize() const override { return ElementSize{ textWidth, 14 }; }
    int textWidth;
};

struct TipRig
{
    explicit TipRig (int textWidth, int stripWidth = 300)
    {
        view = std::make_unique<TipView> (editor.provider, [this] { return now; });
        text = new SizedText (editor.provider, textWidth);
        view->addPart (PartKeys::BACK_ELEMENT, new LabelElement (editor.provider, {}, {}));
        view->addPart (PartKeys::TEXT_ELEMENT, text);
        view->addPart (PartKeys::LEFT_GRADIENT_ELEMENT, new LabelElement (editor.provider, {}, {}));
        view->addPart (PartKeys::RIGHT_GRADIENT_ELEMENT, new LabelElement (editor.provider, {}, {}));
        view->setBounds (0, 0, stripWidth, 20);
    }

    /** Posts a tip as a tip client would; one drain delivers it, the view's task applies it at the next. */
    void tip (const juce::String& t)
    {
        editor.eventFactory->post (StringEvent (EventIds::statusText, t), nullptr);
        drainTwice();
    }

    void drainTwice()
    {
        editor.drain();
        editor.drain();
    }

    void advanceTo (juce::int64 ms)
    {
        now = start + ms;
        view->getTipLayout().step();
    }

    KitTestEditor editor;
    juce::int64 now = 5000;
    juce::int64 start = 5000;
    std::unique_ptr<TipView> view;
    SizedText* text = nullptr;
};
} // namespace

TEST (TipView, ShowsTheLatestTipOnOneLineAndHidesWhenEmpty)
{
    TipRig rig (100);
    rig.tip ("Gain");
    EXPECT_EQ (rig.view->getCurrentText(), "Gain");
    EXPECT_EQ (rig.text->getText(), "Gain");
    EXPECT_TRUE (rig.view->isVisible());

    rig.editor.eventFactory->post (StringEvent (EventIds::statusText, "First"), nullptr);
    rig.editor.eventFactory->post (StringEvent (EventIds::statusText, "Two\nlines"), nullptr);
    rig.drainTwice();
    EXPECT_EQ (rig.text->getText(), "Two lines") << "only the last event counts, on one line";

    rig.tip ({});
    EXPECT_FALSE (rig.view->isVisible());
}

TEST (TipView, FittingTextIsCentredAndStill)
{
    TipRig rig (200);
    rig.tip ("Fits");
    auto& layout = rig.view->getTipLayout();
    EXPECT_EQ (layout.getPosition(), -1);
    EXPECT_EQ (rig.text->getBounds(), juce::Rectangle<int> (50, 3, 200, 14));
    EXPECT_EQ (rig.view->findPart (PartKeys::LEFT_GRADIENT_ELEMENT)->getRight(), 0);
    EXPECT_EQ (rig.view->findPart (PartKeys::RIGHT_GRADIENT_ELEMENT)->getX(), 300);
}

TEST (TipView, WideTextScrollsThroughTheSixSegmentCycle)
{
    TipRig rig (400);
    rig.tip ("Wide");
    auto& layout = rig.view->getTipLayout();

    std::vector<int> durations;
    for (const auto& s : layout.getSegments())
        durations.push_back (s.end - s.start);
    EXPECT_EQ (durations, (std::vector<int>{ 1500, 255, 255, 1700, 255, 1500 }));
    EXPECT_EQ (layout.getCycleLength(), 5465);

    struct Moment
    {
        int ms, offset, leftEdge, rightInset;
    };
    const Moment moments[] = {
        { 1000, 0, 0, 15 },          { 1500 + 85, 0, 6, 15 },    { 1755 + 100, 0, 15, 15 }, { 2010 + 170, -11, 15, 15 },
        { 3710 + 34, -100, 15, 13 }, { 3965 + 10, -100, 15, 0 }, { 5465 + 10, 0, 0, 15 },
    };
    for (const auto& m : moments)
    {
        rig.advanceTo (m.ms);
        EXPECT_EQ (layout.getOffset(), m.offset) << m.ms;
        EXPECT_EQ (layout.getLeftEdge(), m.leftEdge) << m.ms;
        EXPECT_EQ (layout.getRightInset(), m.rightInset) << m.ms;
        EXPECT_EQ (rig.text->getX(), m.offset) << m.ms;
    }
    EXPECT_EQ (rig.view->findPart (PartKeys::RIGHT_GRADIENT_ELEMENT)->getX(), 300 - 15);
}

TEST (TipView, RepeatedTextDoesNotRestartAndTimeNeverRunsBack)
{
    TipRig rig (400);
    rig.tip ("Wide");
    rig.advanceTo (2500);
    const auto position = rig.view->getTipLayout().getPosition();
    rig.tip ("Wide");
    EXPECT_EQ (rig.view->getTipLayout().getPosition(), position);

    rig.advanceTo (100);
    EXPECT_EQ (rig.view->getTipLayout().getPosition(), position) << "a clock going back changes nothing";
}

TEST (TipView, ZeroSpeedAndZeroCycleDoNotStall)
{
    TipRig rig (400);
    AttributeList style;
    style.set (TipView::millisecondsPerPixelAttribute(), 0);
    style.set (TipView::scrollDelayAttribute(), 0);
    style.set (TipView::blendWidthAttribute(), 0);
    rig.view->applyStyle ({ style });
    rig.tip ("Wide");
    auto& layout = rig.view->getTipLayout();
    EXPECT_GT (layout.getCycleLength(), 0) << "the speed is at least one millisecond per pixel";
    rig.advanceTo (50);
    EXPECT_LT (layout.getOffset(), 0);

    TipRig still (310);
    AttributeList noTime;
    noTime.set (TipView::scrollDelayAttribute(), 0);
    noTime.set (TipView::blendWidthAttribute(), 0);
    noTime.set (TipView::millisecondsPerPixelAttribute(), 1);
    still.text->textWidth = 300;
    still.view->applyStyle ({ noTime });
    still.tip ("Fits exactly");
    still.advanceTo (10);
    EXPECT_EQ (still.view->getTipLayout().getPosition(), -1);
}
