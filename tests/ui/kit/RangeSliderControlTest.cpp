#include "support/ui/KitTestEditor.h"

#include "state/FloatState.h"
#include "ui/kit/RangeSliderControl.h"

#include <gtest/gtest.h>

namespace
{
/** A range slider 200 px wide: handles 10 px, middle 4 px, borders 3 px each side, minimum distance d. */
struct RangeRig
{
    RangeRig (float lowValue, float highValue, float d, int width = 200)
        : low (0.2f)
        , high (0.8f)
    {
        low.setValueNormalised ({}, lowValue);
        high.setValueNormalised ({}, highValue);
        slider = std::make_unique<RangeSliderControl> (editor.provider,
                                                       ValueAdapterCarrier (low),
                                                       ValueAdapterCarrier (high));
        AttributeList style;
        style.set (RangeSliderControl::handleSizeAttribute(), 10);
        style.set (RangeSliderControl::minimumMiddleSizeAttribute(), 4);
        style.set (RangeSliderControl::minimumDistanceAttribute(), d);
        style.set (RangeSliderControl::bordersAttribute(), juce::BorderSize<float> (0.0f, 3.0f, 0.0f, 3.0f));
        slider->applyStyle ({ style });
        slider->setBounds (0, 0, width, 20);
        mouse.emplace (*slider);
        mouse->listeners.push_back (&slider->getMouseListener());
    }

    /** Travel T = 200 - (20 + 4 + 6) = 170. */
    static constexpr int travel = 170;

    void pressAt (int x, juce::ModifierKeys mods = {})
    {
        mouse->enter ({ x, 10 });
        mouse->move ({ x, 10 });
        editor.mouse->pointer = { (float) x, 10.0f };
        mouse->press ({ x, 10 }, mods);
    }

    /** Arms the drag at x + 1, then moves horizontally by dx from there. */
    void dragBy (int x, int dx)
    {
        mouse->drag ({ x + 1, 10 });
        mouse->drag ({ x + 1 + dx, 10 });
    }

    KitTestEditor editor;
    FloatState low, high;
    std::unique_ptr<RangeSliderControl> slider;
    std::optional<MouseDriver> mouse;
};
} // namespace

TEST (RangeSliderControl, GeometryPlacesHandlesFromClampedValues)
{
    struct GeometryCase
    {
        float low, high, d;
        int lowCentre, highCentre;
    };
    // low centre = 3 + 5 + int(170 lowC / (1 - d)); high centre = 10 + 4 + 5 + 3 + int(170 (highC - d) / (1 - d)).
    const GeometryCase cases[] = {
        { 0.0f, 1.0f, 0.0f, 8, 22 + 170 },
        { 0.5f, 0.5f, 0.0f, 8 + 85, 22 + 85 },
        { 0.2f, 0.21f, 0.05f, 8 + (int) (170.0f * 0.2f / 0.95f), 22 + (int) (170.0f * 0.2f / 0.95f) },
        { -0.5f, 2.0f, 0.1f, 8, 22 + 170 },
        { 1.0f, 1.0f, 0.1f, 8 + 170, 22 + 170 },
    };
    for (const auto& c : cases)
    {
        RangeRig rig (c.low, c.high, c.d);
        const auto g = rig.slider->getGeometry();
        EXPECT_EQ (g.travel, RangeRig::travel);
        EXPECT_EQ (g.lowCentre, c.lowCentre) << c.low << " " << c.high;
        EXPECT_EQ (g.highCentre, c.highCentre) << c.low << " " << c.high;
    }

    RangeRig clamped (0.2f, 0.21f, 0.05f);
    EXPECT_FLOAT_EQ (clamped.slider->getGeometry().highC, 0.25f);
    EXPECT_FLOAT_EQ (clamped.high.getValueNormalised(), 0.21f) << "reading never writes back";
}

TEST (RangeSliderControl, HitTestSplitsHandlesAndBand)
{
    RangeRig rig (0.0f, 1.0f, 0.0f);
    const auto g = rig.slider->getGeometry();
    EXPECT_EQ (rig.slider->hitPart (-4), RangeSliderControl::lowHandle);
    EXPECT_EQ (rig.slider->hitPart (g.lowCentre + 4), RangeSliderControl::lowHandle);
    EXPECT_EQ (rig.slider->hitPart (g.lowCentre + 5), RangeSliderControl::middleBand);
    EXPECT_EQ (rig.slider->hitPart (g.highCentre - 6), RangeSliderControl::middleBand);
    EXPECT_EQ (rig.slider->hitPart (g.highCentre - 5), RangeSliderControl::highHandle);
    EXPECT_EQ (rig.slider->hitPart (200), RangeSliderControl::none);
}

TEST (RangeSliderControl, HandleDragsStopAtTheMinimumDistance)
{
    {
        RangeRig rig (0.2f, 0.5f, 0.05f);
        const auto x = rig.slider->getGeometry().lowCentre;
        rig.pressAt (x);
        rig.dragBy (x, 150);
        EXPECT_FLOAT_EQ (rig.low.getValueNormalised(), 0.45f);
        EXPECT_FLOAT_EQ (rig.high.getValueNormalised(), 0.5f);
        rig.mouse->release ({ x, 10 });
    }
    {
        RangeRig rig (0.2f, 0.5f, 0.05f);
        const auto x = rig.slider->getGeometry().highCentre;
        rig.pressAt (x);
        rig.dragBy (x, -150);
        EXPECT_FLOAT_EQ (rig.high.getValueNormalised(), 0.25f);
        rig.mouse->release ({ x, 10 });
    }
}

TEST (RangeSliderControl, BandDragKeepsThePixelGapUntilAnEnd)
{
    RangeRig rig (0.2f, 0.4f, 0.05f);
    const auto g0 = rig.slider->getGeometry();
    const auto x = (g0.lowCentre + g0.highCentre) / 2;
    rig.pressAt (x);
    rig.mouse->drag ({ x + 1, 10 });
    for (int dx : { 3, 10, 17, 40 })
    {
        rig.mouse->drag ({ x + 1 + dx, 10 });
        const auto g = rig.slider->getGeometry();
        EXPECT_EQ (g.highCentre - g.lowCentre, g0.highCentre - g0.lowCentre) << dx;
        EXPECT_GT (g.lowCentre, g0.lowCentre) << dx;
    }

    rig.mouse->drag ({ x + 1 + 1000, 10 });
    EXPECT_NEAR (rig.low.getValueNormalised(), 0.95f, 1.0e-5f);
    EXPECT_NEAR (rig.high.getValueNormalised(), 1.0f, 1.0e-5f);
    rig.mouse->release ({ x, 10 });

    RangeRig left (0.2f, 0.4f, 0.05f);
    left.pressAt (x);
    left.dragBy (x, -1000);
    EXPECT_NEAR (left.low.getValueNormalised(), 0.0f, 1.0e-5f);
    EXPECT_NEAR (left.high.getValueNormalised(), 0.05f, 1.0e-5f);
    left.mouse->release ({ x, 10 });
}

TEST (RangeSliderControl, CtrlPressCentresTheBandOrMovesTheHandle)
{
    {
        RangeRig rig (0.1f, 0.3f, 0.0f);
        const auto g = rig.slider->getGeometry();
        rig.pressAt ((g.lowCentre + g.highCentre) / 2, juce::ModifierKeys::ctrlModifier);
        rig.mouse->release ({ 0, 10 });
        const auto after = rig.slider->getGeometry();
        EXPECT_EQ (after.lowCentre, 8 + (int) (170.0f * 0.4f));
        EXPECT_EQ (after.highCentre - after.lowCentre, g.highCentre - g.lowCentre);
    }
    {
        RangeRig rig (0.1f, 0.3f, 0.05f);
        rig.pressAt (rig.slider->getGeometry().lowCentre, juce::ModifierKeys::ctrlModifier);
        EXPECT_FLOAT_EQ (rig.low.getValueNormalised(), 0.25f);
        rig.mouse->release ({ 0, 10 });
    }
}

TEST (RangeSliderControl, ParameterPressPicksTheHandleAndMovesNothing)
{
    const juce::ModifierKeys chord (juce::ModifierKeys::ctrlModifier | juce::ModifierKeys::altModifier
                                    | juce::ModifierKeys::commandModifier);
    RangeRig rig (0.2f, 0.6f, 0.0f);
    const auto g = rig.slider->getGeometry();
    rig.pressAt (g.highCentre, chord);
    EXPECT_EQ (rig.slider->getParameterValueAdapter(), &rig.high);
    rig.mouse->drag ({ g.highCentre + 50, 10 }, chord);
    rig.mouse->release ({ g.highCentre + 50, 10 }, chord);
    EXPECT_FLOAT_EQ (rig.high.getValueNormalised(), 0.6f);

    rig.pressAt ((g.lowCentre + g.highCentre) / 2, chord);
    EXPECT_EQ (rig.slider->getParameterValueAdapter(), nullptr);
    rig.mouse->release ({ 0, 10 }, chord);
}

TEST (RangeSliderControl, DoubleClickOnTheBandRestoresBothDefaults)
{
    RangeRig rig (0.5f, 0.55f, 0.1f);
    const auto g = rig.slider->getGeometry();
    const auto x = (g.lowCentre + g.highCentre) / 2;
    rig.pressAt (x);
    rig.mouse->release ({ x, 10 });
    rig.mouse->doubleClick ({ x, 10 });
    EXPECT_FLOAT_EQ (rig.low.getValueNormalised(), 0.2f);
    EXPECT_FLOAT_EQ (rig.high.getValueNormalised(), 0.8f);
}

TEST (RangeSliderControl, WithoutRoomTheSliderIsImmovable)
{
    struct NoRoomCase
    {
        int width;
        float d;
    };
    for (const auto c :
         { NoRoomCase{ 30, 0.0f }, NoRoomCase{ 10, 0.0f }, NoRoomCase{ 200, 1.0f }, NoRoomCase{ 200, 1.5f } })
    {
        RangeRig rig (0.2f, 0.6f, c.d, c.width);
        const auto g = rig.slider->getGeometry();
        EXPECT_FALSE (g.movable);
        for (int x : { g.lowCentre, (g.lowCentre + g.highCentre) / 2, g.highCentre })
        {
            rig.pressAt (x);
            rig.dragBy (x, 30);
            rig.mouse->release ({ x, 10 });
        }
        EXPECT_FLOAT_EQ (rig.low.getValueNormalised(), 0.2f) << c.width << " " << c.d;
        EXPECT_FLOAT_EQ (rig.high.getValueNormalised(), 0.6f) << c.width << " " << c.d;
    }
}

TEST (RangeSliderControl, HandlesWithoutTipsShowTheControlsTip)
{
    RangeRig rig (0.2f, 0.6f, 0.0f);
    rig.slider->setTip ("Range");
    rig.slider->setHighTip ("High");
    const auto g = rig.slider->getGeometry();

    rig.mouse->enter ({ g.highCentre, 10 });
    rig.mouse->move ({ g.highCentre, 10 });
    EXPECT_EQ (rig.editor.tips().back(), "High");
    rig.mouse->move ({ g.lowCentre, 10 });
    EXPECT_EQ (rig.editor.tips().back(), "Range");
    rig.mouse->exit();
    EXPECT_EQ (rig.editor.tips().back(), "");
}

#include "ui/kit/UiKeys.h"
#include "ui/kit/elements/RangeSliderElements.h"

namespace
{
juce::Colour pixel (juce::Component& c, int x, int y)
{
    return renderComponent (c).getPixelAt (x, y);
}
} // namespace

TEST (RangeSliderElements, OnlyTheActivePartShowsHoverAndPress)
{
    RangeRig rig (0.2f, 0.6f, 0.0f);
    auto* front = new RangeSliderElement (rig.editor.provider);
    AttributeList style;
    const auto& bar = RangeSliderElement::barColours();
    const auto& handle = RangeSliderElement::handleColours();
    style.set (bar[ControlState::NORMAL], juce::Colours::blue);
    style.set (bar[ControlState::OVER], juce::Colours::cyan);
    style.set (handle[ControlState::NORMAL], juce::Colours::red);
    style.set (handle[ControlState::OVER], juce::Colours::yellow);
    front->applyStyle ({ style });
    rig.slider->addPart (PartKeys::FRONT, front);
    rig.slider->layOutNow();
    const auto g = rig.slider->getGeometry();
    const auto middle = (g.lowCentre + g.highCentre) / 2;

    EXPECT_EQ (pixel (*front, g.highCentre, 10), juce::Colours::red);
    EXPECT_EQ (pixel (*front, middle, 10), juce::Colours::blue);

    rig.mouse->enter ({ g.highCentre, 10 });
    rig.mouse->move ({ g.highCentre, 10 });
    EXPECT_EQ (pixel (*front, g.highCentre, 10), juce::Colours::yellow) << "the hovered handle";
    EXPECT_EQ (pixel (*front, g.lowCentre, 10), juce::Colours::red) << "the other handle stays normal";
    EXPECT_EQ (pixel (*front, middle, 10), juce::Colours::blue);

    rig.mouse->move ({ middle, 10 });
    EXPECT_EQ (pixel (*front, middle, 10), juce::Colours::cyan);
    EXPECT_EQ (pixel (*front, g.highCentre, 10), juce::Colours::red) << "no handle emphasis without the flag";
}

TEST (RangeSliderElements, BackSegmentsEndAtTheHandles)
{
    RangeRig rig (0.0f, 1.0f, 0.0f);
    auto* back = new RangeSliderBackElement (rig.editor.provider);
    AttributeList style;
    style.set (RangeSliderBackElement::colours()[ControlState::NORMAL], juce::Colours::green);
    back->applyStyle ({ style });
    rig.slider->addPart (PartKeys::BACK, back);
    rig.slider->layOutNow();
    const auto g = rig.slider->getGeometry();
    // The low segment runs from 0 to the low centre + H/2; drawing the middle, everything up to the high handle.
    EXPECT_EQ (pixel (*back, 0, 10), juce::Colours::green);
    EXPECT_EQ (pixel (*back, g.lowCentre + 4, 10), juce::Colours::green);

    back->m_drawMiddle = false;
    EXPECT_EQ (pixel (*back, g.lowCentre + 3 * 5 - 1, 10), juce::Colours::green);
    EXPECT_EQ (pixel (*back, g.lowCentre + 3 * 5 + 1, 10).getAlpha(), 0) << "without the middle, 3 H/2 past the centre";
}
