#include "support/ui/KitTestEditor.h"

#include "engine/SharedObjects.h"
#include "state/FloatState.h"
#include "ui/kit/ClickControl.h"
#include "ui/kit/elements/BarElement.h"

#include <gtest/gtest.h>

namespace
{
/** A bar of the given size as a part of a control bound to a value. */
struct BarRig
{
    BarRig (BarElement::Geometry geometry, AttributeList style, float value, int width = 20, int height = 100)
        : state (value)
        , control (editor.provider, state)
    {
        bar = new BarElement (editor.provider, std::move (geometry), StyleWrapper());
        bar->applyStyle ({ std::move (style) });
        control.addPart (0, bar);
        control.setSize (width, height);
    }

    juce::Rectangle<float> bounds() { return bar->getShape().getBounds(); }

    KitTestEditor editor;
    FloatState state;
    ClickControl control;
    BarElement* bar = nullptr;
};
} // namespace

TEST (BarElement, VerticalBarFromTheBottomKeepsRoomForTheHandle)
{
    AttributeList style;
    style.set (BarElement::handleHeightAttribute(), 6);
    BarRig rig (BarElement::vertical (false), style, 0.5f);
    EXPECT_EQ (rig.bounds(), juce::Rectangle<float> (0.0f, 47.0f, 20.0f, 53.0f));
    rig.state.setValueNormalised ({}, 0.0f);
    EXPECT_EQ (rig.bounds(), juce::Rectangle<float> (0.0f, 94.0f, 20.0f, 6.0f));
}

TEST (BarElement, CentredBarRoundsOnlyItsOuterEndUnlessAdaptIsOff)
{
    AttributeList style;
    style.set (BarElement::cornersAttribute(), Corners{ 4.0f, true, true, true, true });
    BarRig rig (BarElement::vertical (true), style, 0.75f);
    EXPECT_EQ (rig.bounds(), juce::Rectangle<float> (0.0f, 25.0f, 20.0f, 25.0f));
    // Top corners only: the bottom edge is a straight line at y = 50 across the whole width.
    EXPECT_TRUE (rig.bar->getShape().contains (0.5f, 49.5f));
    EXPECT_FALSE (rig.bar->getShape().contains (0.5f, 25.5f));

    rig.state.setValueNormalised ({}, 0.5f);
    EXPECT_FLOAT_EQ (rig.bounds().getHeight(), 0.0f);

    style.set (BarElement::adaptCornersAttribute(), false);
    BarRig allFour (BarElement::vertical (true), style, 0.75f);
    EXPECT_FALSE (allFour.bar->getShape().contains (0.5f, 49.5f));
}

TEST (BarElement, PillRadiusAddedBordersAndAbsoluteArea)
{
    AttributeList pill;
    pill.set (BarElement::cornersAttribute(), Corners{ Corners::halfOfShorterSide, true, true, true, true });
    BarRig rig (BarElement::vertical (false), pill, 1.0f, 10, 100);
    EXPECT_FALSE (rig.bar->getShape().contains (0.3f, 0.3f)) << "radius 5 rounds the corner away";
    EXPECT_TRUE (rig.bar->getShape().contains (5.0f, 0.5f));

    AttributeList grown;
    grown.set (BarElement::inAddBordersAttribute(), juce::BorderSize<float> (1.0f));
    grown.set (BarElement::bordersAttribute(), juce::BorderSize<float> (10.0f));
    BarRig added (BarElement::horizontal (false), grown, 0.5f, 100, 40);
    EXPECT_EQ (added.bounds(), juce::Rectangle<float> (9.0f, 9.0f, 42.0f, 22.0f));

    AttributeList absolute;
    absolute.set (BarElement::relativeAreaAttribute(), false);
    BarRig pixels (
        [] (float) {
            return std::pair{ juce::Rectangle<float> (2.0f, 3.0f, 5.0f, 6.0f), 6 };
        },
        absolute,
        0.0f);
    EXPECT_EQ (pixels.bounds(), juce::Rectangle<float> (2.0f, 3.0f, 5.0f, 6.0f));
}

TEST (BarElement, ValueChangesKeepTheAreaAndResizesDropIt)
{
    BarRig rig (BarElement::horizontal (false), {}, 0.25f, 100, 10);
    EXPECT_EQ (rig.bounds(), juce::Rectangle<float> (0.0f, 0.0f, 25.0f, 10.0f));
    rig.state.setValueNormalised ({}, 0.5f);
    EXPECT_TRUE (rig.bar->hasArea());
    EXPECT_EQ (rig.bounds(), juce::Rectangle<float> (0.0f, 0.0f, 50.0f, 10.0f));
    rig.control.setSize (200, 10);
    EXPECT_FALSE (rig.bar->hasArea());
    EXPECT_EQ (rig.bounds(), juce::Rectangle<float> (0.0f, 0.0f, 100.0f, 10.0f));
}

TEST (MeterElement, GeometriesTurnLevelsIntoPixels)
{
    const juce::Rectangle<int> area (0, 0, 10, 100);
    struct MeterCase
    {
        const char* name;
        MeterElement::Geometry geometry;
        float control, level;
        juce::Rectangle<int> first, second;
    };
    const MeterCase cases[] = {
        { "vertical -30 dB", MeterElement::vertical (-60.0f, 0.0f), 0.0f, -30.0f, { 0, 50, 10, 50 }, {} },
        { "vertical below range draws nothing", MeterElement::vertical (-60.0f, 0.0f), 0.0f, -70.0f, {}, {} },
        { "from top", MeterElement::verticalFromTop (0.0f, 1.0f), 0.0f, 0.25f, { 0, 0, 10, 75 }, {} },
        { "bipolar zero draws nothing", MeterElement::verticalBipolar (-1.0f, 1.0f), 0.0f, 0.0f, {}, {} },
        { "bipolar up", MeterElement::verticalBipolar (-1.0f, 1.0f), 0.0f, 0.5f, { 0, 25, 10, 25 }, {} },
        { "bipolar down", MeterElement::verticalBipolar (-1.0f, 1.0f), 0.0f, -0.5f, { 0, 50, 10, 25 }, {} },
        { "above threshold",
          MeterElement::verticalWithAbove (0.0f, 1.0f),
          0.25f,
          0.75f,
          { 0, 75, 10, 25 },
          { 0, 25, 10, 50 } },
        { "below threshold", MeterElement::verticalWithAbove (0.0f, 1.0f), 0.25f, 0.2f, { 0, 80, 10, 20 }, {} },
    };
    for (const auto& c : cases)
    {
        const auto [first, second] = c.geometry (c.control, c.level, area);
        if (c.first.isEmpty())
            EXPECT_LE (first.getHeight(), 0) << c.name;
        else
            EXPECT_EQ (first, c.first) << c.name;
        EXPECT_EQ (second, c.second) << c.name;
    }
}

TEST (MeterElement, AtomicPeakKeepsTheLargestSinceTheLastRead)
{
    AtomicPeakValue peak;
    const auto read = MeterElement::atomicPeak (peak);
    peak.update (0.5f);
    peak.update (0.3f);
    EXPECT_FLOAT_EQ (read(), 0.5f);
    EXPECT_FLOAT_EQ (read(), 0.5f) << "no write in between: the last peak stays";
    peak.update (0.1f);
    EXPECT_FLOAT_EQ (read(), 0.1f) << "the first write after a read replaces the level";
}
