#include "support/ui/KitTestEditor.h"

#include "state/FloatState.h"
#include "state/IntBasedState.h"
#include "ui/kit/ClickControl.h"
#include "ui/kit/TriggerIndicator.h"
#include "ui/kit/elements/SmoothingCurveElement.h"
#include "ui/kit/elements/WaveElement.h"
#include "ui/styles/StyleAttributeCatalogue.h"

#include <gtest/gtest.h>

namespace
{
/** A passive element of the given size as a part of a control bound to a value. */
template <typename Element>
struct PartRig
{
    PartRig (AttributeList style, float value, int width, int height)
        : state (value)
        , control (editor.provider, state)
    {
        element = new Element (editor.provider, StyleWrapper());
        element->applyStyle ({ std::move (style) });
        control.addPart (0, element);
        control.setSize (width, height);
        element->setBounds (0, 0, width, height);
    }

    juce::Image render() { return renderComponent (*element); }

    KitTestEditor editor;
    FloatState state;
    ClickControl control;
    Element* element = nullptr;
};

/** The end points of a path's segments, in order (start points included). */
std::vector<juce::Point<float>> endPoints (const juce::Path& path)
{
    std::vector<juce::Point<float>> points;
    for (juce::Path::Iterator it (path); it.next();)
    {
        switch (it.elementType)
        {
            case juce::Path::Iterator::startNewSubPath:
            case juce::Path::Iterator::lineTo:
                points.push_back ({ it.x1, it.y1 });
                break;
            case juce::Path::Iterator::quadraticTo:
                points.push_back ({ it.x2, it.y2 });
                break;
            case juce::Path::Iterator::cubicTo:
                points.push_back ({ it.x3, it.y3 });
                break;
            case juce::Path::Iterator::closePath:
                break;
        }
    }
    return points;
}

bool isEmpty (const juce::Image& image)
{
    for (int y = 0; y < image.getHeight(); ++y)
        for (int x = 0; x < image.getWidth(); ++x)
            if (image.getPixelAt (x, y).getAlpha() != 0)
                return false;
    return true;
}
} // namespace

TEST (SmoothingCurveElement, TheStepRoundsItsCornerWithTheValue)
{
    // A 40 x 40 element with handle radius 4: the curve's box is (4, 4, 32, 32).
    struct Case
    {
        float t;
        std::vector<juce::Point<float>> expected; // start, end of the vertical line, end of the curve, final end
    };
    for (const auto& c : { Case{ 0.0f, { { 4, 4 }, { 4, 36 }, { 4, 36 }, { 36, 36 } } },
                           Case{ 0.5f, { { 4, 4 }, { 4, 20 }, { 20, 36 }, { 36, 36 } } },
                           Case{ 1.0f, { { 4, 4 }, { 4, 4 }, { 36, 36 }, { 36, 36 } } } })
    {
        const auto path = SmoothingCurveElement::createCurve (40.0f, 40.0f, 4.0f, c.t);
        EXPECT_EQ (endPoints (path), c.expected) << "t " << c.t;
    }
    // At t = 1 the curve bends towards the bottom-left corner: its control points lie left of and below the
    // diagonal.
    const auto path = SmoothingCurveElement::createCurve (40.0f, 40.0f, 4.0f, 1.0f);
    EXPECT_TRUE (path.getBounds().contains (juce::Rectangle<float> (4.0f, 4.0f, 32.0f, 32.0f)));
    EXPECT_EQ (SmoothingCurveElement::handleCentre (40.0f, 40.0f, 4.0f), juce::Point<float> (4.0f, 36.0f));
}

TEST (SmoothingCurveElement, DrawsCurveAndHandleInTheStateColours)
{
    const auto& a = SmoothingCurveElementAttributes::get();
    AttributeList style;
    style.set (a.HANDLE_RADIUS, 4.0f);
    style.set (a.THICKNESS, 2.0f);
    style.set (a.NORMAL, juce::Colours::blue);
    style.set (a.DISABLED, juce::Colours::grey);
    style.set (a.HANDLE_NORMAL, juce::Colours::red);
    style.set (a.HANDLE_DISABLED, juce::Colours::white);
    PartRig<SmoothingCurveElement> rig (style, 0.0f, 40, 40);

    auto image = rig.render();
    EXPECT_EQ (image.getPixelAt (4, 36), juce::Colours::red) << "the handle sits at the step's corner";
    EXPECT_EQ (image.getPixelAt (4, 20), juce::Colours::blue) << "t = 0: the left side of the box";
    EXPECT_EQ (image.getPixelAt (20, 36), juce::Colours::blue) << "and the bottom";
    EXPECT_EQ (image.getPixelAt (20, 20).getAlpha(), 0);

    rig.state.setValueNormalised ({}, 1.0f);
    image = rig.render();
    EXPECT_EQ (image.getPixelAt (4, 20).getAlpha(), 0) << "t = 1: no vertical line";
    EXPECT_EQ (image.getPixelAt (4, 36), juce::Colours::red) << "the handle stays, whatever the value";

    rig.control.setEnabled (false);
    image = rig.render();
    EXPECT_EQ (image.getPixelAt (4, 36), juce::Colours::white);
    EXPECT_EQ (image.getPixelAt (35, 35).getAlpha(), 0xff);
    EXPECT_EQ (image.getPixelAt (35, 35).getRed(), juce::Colours::grey.getRed()) << "the disabled curve colour";
}

TEST (SmoothingCurveElement, MissingAttributesAndValueTakeTheirDefaults)
{
    KitTestEditor editor;
    SmoothingCurveElement element (editor.provider, {});
    EXPECT_FLOAT_EQ (element.getHandleRadius(), 1.0f);
    EXPECT_FLOAT_EQ (element.getThickness(), 1.0f);
    EXPECT_FLOAT_EQ (element.getSmoothing(), 0.0f) << "no control, no adapter: the unsmoothed step";
}

TEST (WaveElement, ThicknessFollowsTheStateWithTheFallbackChain)
{
    const auto& a = WaveElementAttributes::get();
    struct Case
    {
        std::optional<float> thickness, thicknessOn;
        float off, on;
    };
    for (const auto& c : { Case{ 3.0f, {}, 3.0f, 3.0f }, Case{ {}, {}, 0.0f, 0.0f }, Case{ 2.0f, 5.0f, 2.0f, 5.0f } })
    {
        AttributeList style;
        if (c.thickness)
            style.set (a.THICKNESS, *c.thickness);
        if (c.thicknessOn)
            style.set (a.THICKNESS_ON, *c.thicknessOn);
        PartRig<WaveElement> rig (style, 0.0f, 40, 20);
        for (auto state : { ControlState::NORMAL, ControlState::OVER, ControlState::DOWN, ControlState::DISABLED })
            EXPECT_FLOAT_EQ (rig.element->stateValue (state, WaveElement::thicknesses()), c.off);
        for (auto state : { ControlState::ON, ControlState::ON_OVER, ControlState::ON_DOWN })
            EXPECT_FLOAT_EQ (rig.element->stateValue (state, WaveElement::thicknesses()), c.on);
    }
}

TEST (WaveElement, SamplesAreLaidIntoTheInsetAreaAndStroked)
{
    const auto& a = WaveElementAttributes::get();
    AttributeList style;
    style.set (a.NORMAL, juce::Colours::yellow);
    style.set (a.THICKNESS, 2.0f);
    style.set (a.BORDERS, juce::BorderSize<float> (2.0f, 1.0f, 4.0f, 3.0f));
    PartRig<WaveElement> rig (style, 0.0f, 100, 50);
    EXPECT_TRUE (isEmpty (rig.render())) << "an empty outline paints nothing";

    // Base border 2: w = 96 - 4 = 92, h = 46 - 6 = 40, x0 = 3, centre line y = 24.
    const float samples[] = { 1.0f, 0.0f, -1.0f, 0.0f };
    rig.element->setSamples (samples, 4);
    EXPECT_EQ (endPoints (rig.element->getOutline()),
               (std::vector<juce::Point<float>>{ { 3, 4 }, { 3, 4 }, { 26, 24 }, { 49, 44 }, { 72, 24 } }));
    const auto image = rig.render();
    EXPECT_EQ (image.getPixelAt (49, 43), juce::Colours::yellow);
    EXPECT_EQ (image.getPixelAt (80, 24).getAlpha(), 0);

    rig.element->setSamples (nullptr, 0);
    EXPECT_TRUE (rig.element->getOutline().isEmpty());
    juce::Path startsOnly;
    startsOnly.startNewSubPath (5.0f, 5.0f);
    rig.element->setOutline (startsOnly);
    EXPECT_TRUE (isEmpty (rig.render())) << "start points alone draw nothing";
}

TEST (TriggerIndicator, AChangeFlashesTheTargetThatFadesOverTheTicks)
{
    KitTestEditor editor;
    BoolState trigger{ false };
    juce::Component light;
    light.setVisible (true);
    TriggerIndicator indicator (editor.provider);
    indicator.setTarget (&light, 0.75f);
    indicator.listenTo (trigger);

    editor.timerSlaves->tickAll();
    EXPECT_FALSE (light.isVisible()) << "hidden at the first tick before any change";

    trigger.set (true);
    editor.timerSlaves->tickAll();
    EXPECT_TRUE (light.isVisible());
    EXPECT_NEAR (light.getAlpha(), 0.5625f, 0.5f / 255.0f);
    editor.timerSlaves->tickAll();
    EXPECT_NEAR (light.getAlpha(), 0.316f, 0.5f / 255.0f);
    for (int tick = 3; tick <= 10; ++tick)
        editor.timerSlaves->tickAll();
    EXPECT_GT (light.getAlpha(), 0.0f);
    editor.timerSlaves->tickAll();
    EXPECT_EQ (light.getAlpha(), 0.0f) << "the opacity reaches 0 at the 11th tick";
    for (int tick = 12; tick <= 25; ++tick)
        editor.timerSlaves->tickAll();
    EXPECT_TRUE (light.isVisible());
    editor.timerSlaves->tickAll();
    EXPECT_FALSE (light.isVisible()) << "hidden at the 26th tick";
}

TEST (TriggerIndicator, EveryChangeRestartsTheFadeWhateverTheValue)
{
    KitTestEditor editor;
    BoolState trigger{ false };
    juce::Component light;
    TriggerIndicator indicator (editor.provider);
    indicator.setTarget (&light, 0.75f);
    indicator.listenTo (trigger);

    trigger.set (true);
    editor.timerSlaves->tickAll();
    editor.timerSlaves->tickAll();
    trigger.set (false); // 100 ms later, back to the old value: still a trigger
    EXPECT_FLOAT_EQ (indicator.getIntensity(), 1.0f);
    for (int tick = 1; tick <= 25; ++tick)
        editor.timerSlaves->tickAll();
    EXPECT_TRUE (light.isVisible());
    editor.timerSlaves->tickAll();
    EXPECT_FALSE (light.isVisible());
}
