#include "support/state/LinkedStateTrees.h"
#include "support/ui/KitTestEditor.h"

#include "state/ClassDescriptorBuilder.h"
#include "state/ComplexStateModel.h"
#include "state/FloatState.h"
#include "ui/kit/SliderWaveConnector.h"
#include "ui/kit/UiKeys.h"
#include "ui/kit/elements/LabelElement.h"

#include <gtest/gtest.h>

namespace
{
/** A document with one drawn wave and a dirty flag, edited through the user-edit environment (with the wave's own
    undo log), as the plug-in's message side is. */
class ConnectorDocument : public ComplexStateModel
{
public:
    BoolState dirty{ false };
    WaveStateModel wave;

    static const TypeDescriptor& getStaticDescriptor()
    {
        static const auto descriptor = TypeDescriptorBuilder::build (
            ClassDescriptorBuilder<ConnectorDocument, ComplexStateModelDescriptor<ConnectorDocument>> (
                "ConnectorDocument")
                .withMember ("dirty", &ConnectorDocument::dirty)
                .withMember ("wave", &ConnectorDocument::wave));
        return *descriptor;
    }

    const TypeDescriptor& getTypeDescriptor() const override { return getStaticDescriptor(); }
    ComplexStateModel* createEmpty() const override { return new ConnectorDocument(); }
};

/** A vertical 40 x 100 slider on a private value, connected to the document's wave. Drags go through the slider's
    mouse listener: 0.005 per pixel, upwards positive. */
struct ConnectorRig
{
    explicit ConnectorRig (std::vector<float> ys, bool snap = false, float snapStep = 0.25f)
    {
        for (size_t i = 0; i < ys.size(); ++i)
            wave().getWaveModifier().addPoint ((int) i * 1000, ys[i], WavePoint::soft, {});
        if (auto* log = trees.waveLog())
            log->clear();
        slider = std::make_unique<MoveControl> (editor.provider, ValueAdapterCarrier (sliderValue));
        slider->setBounds (0, 0, 40, 100);
        valuePart = new LabelElement (editor.provider, LabelText(), {});
        slider->addPart (PartKeys::VALUE, valuePart);
        mouse.emplace (*slider);
        mouse->listeners.push_back (&slider->getMouseListener());
        connector = new SliderWaveConnector (
            *slider,
            wave(),
            nullptr,
            [] (const WaveStateModel& w, const BoolState*) { return juce::String (w.getPoints().size()) + " pts"; },
            snapStep,
            snap);
    }

    WaveStateModel& wave() { return trees.messageTree.wave; }
    std::vector<float> ys()
    {
        std::vector<float> result;
        for (const auto& p : wave().getPoints())
            result.push_back (p->y);
        return result;
    }
    int undoSteps() { return trees.waveLog()->getNumSteps(); }

    /** Presses, arms the drag (the anchor moves to (100, 100)), and leaves the pointer there. */
    void press (juce::ModifierKeys mods = {})
    {
        editor.mouse->pointer = { 20.0f, 50.0f };
        mouse->press ({ 20, 50 }, mods);
        mouse->drag ({ 20, 49 }, mods);
        y = 49;
    }

    /** Moves the pointer up by `pixels` (down when negative), counted from the arming point. */
    void dragTo (int pixelsAboveStart, juce::ModifierKeys mods = {})
    {
        y = 49 - pixelsAboveStart;
        mouse->drag ({ 20, y }, mods);
    }

    void release() { mouse->release ({ 20, y }); }

    KitTestEditor editor;
    LinkedStateTrees<ConnectorDocument, 256> trees;
    FloatState sliderValue{ 0.5f };
    std::unique_ptr<MoveControl> slider;
    LabelElement* valuePart = nullptr;
    std::optional<MouseDriver> mouse;
    SliderWaveConnector* connector = nullptr;
    int y = 49;
};

constexpr float tolerance = 1.0e-5f;
} // namespace

TEST (SliderWaveConnector, TheSliderShowsTheWavesLevelAndItsValueText)
{
    ConnectorRig rig ({ -0.5f, 0.1f });
    EXPECT_NEAR (rig.sliderValue.getValueNormalised(), 0.5f + (-0.2f) / 2.0f, tolerance);
    EXPECT_FLOAT_EQ (rig.slider->getDefaultValue(), 0.5f) << "a double-click asks for level 0";
    EXPECT_EQ (rig.valuePart->getCurrentText(), "2 pts");

    rig.wave().getWaveModifier().addPoint (3000, 1.0f, WavePoint::soft, {});
    EXPECT_NEAR (rig.sliderValue.getValueNormalised(), 0.5f + (0.6f / 3.0f) / 2.0f, tolerance);
    EXPECT_EQ (rig.valuePart->getCurrentText(), "3 pts");
}

TEST (SliderWaveConnector, DraggingOverAnEmptyWaveMakesOneHardPointThatFollows)
{
    ConnectorRig rig ({});
    rig.press();
    rig.dragTo (40); // slider 0.5 -> 0.7: level 0.4
    ASSERT_EQ (rig.wave().getPoints().size(), 1u);
    const auto& point = *rig.wave().getPoints()[0];
    EXPECT_EQ (point.x, 0);
    EXPECT_EQ (point.factor, WavePoint::hard);
    EXPECT_NEAR (point.y, 0.4f, tolerance);

    rig.dragTo (60); // a further 0.1 of slider travel moves the point by 0.1
    ASSERT_EQ (rig.wave().getPoints().size(), 1u);
    EXPECT_NEAR (rig.wave().getPoints()[0]->y, 0.5f, tolerance);
    rig.release();
    EXPECT_EQ (rig.undoSteps(), 1) << "the whole drag is one undo step";
    rig.trees.waveLog()->undo();
    EXPECT_TRUE (rig.wave().getPoints().empty());
}

TEST (SliderWaveConnector, PointsStopAtTheEdgesAndADragPastTheEdgeDoesNothing)
{
    ConnectorRig rig ({ 0.5f, 1.0f }); // level 0.75
    rig.press();
    rig.dragTo (20); // offset 0.1
    EXPECT_NEAR (rig.connector->getOffset(), 0.1f, tolerance);
    EXPECT_EQ (rig.ys()[1], 1.0f);
    EXPECT_NEAR (rig.connector->getLevel(), 0.8f, tolerance) << "the clamped point holds the level back";
    rig.dragTo (30);  // offset 0.15
    rig.dragTo (200); // offset past 0.5: every point at 1
    EXPECT_EQ (rig.ys(), (std::vector<float>{ 1.0f, 1.0f }));
    EXPECT_FLOAT_EQ (rig.connector->getLevel(), 1.0f);
    const auto offset = rig.connector->getOffset();
    rig.dragTo (220);
    EXPECT_EQ (rig.connector->getOffset(), offset) << "at level 1 a further upward step changes nothing";
    rig.release();
}

TEST (SliderWaveConnector, AResetBringsAPartlyClampedWaveToLevelZero)
{
    ConnectorRig rig ({ 1.0f, 1.0f, 1.0f, -0.4f }); // level 0.65
    const auto stepsBefore = rig.undoSteps();
    rig.slider->resetToDefault (rig.slider->getDefaultValue());
    EXPECT_NEAR (rig.connector->getLevel(), 0.0f, 1.0e-4f);
    EXPECT_NEAR (SliderWaveConnector::levelOf (rig.wave()), 0.0f, 1.0e-4f);
    EXPECT_EQ (rig.ys()[3], -1.0f) << "the lowest point stops at -1";
    EXPECT_GT (rig.ys()[0], 0.3f) << "so the others move less than the first offset";
    EXPECT_EQ (rig.undoSteps(), stepsBefore + 1);
}

TEST (SliderWaveConnector, ADragIsOneUndoStepUnlessItChangesNothing)
{
    struct Case
    {
        std::vector<float> ys;
        bool snap;
        int endPixels;
        int expectedSteps;
    };
    for (const auto& c : { Case{ { 0.0f, 0.2f }, false, 30, 1 },
                           Case{ { 0.0f, 0.2f }, false, -30, 1 },
                           Case{ { 1.0f, 1.0f }, false, 30, 0 },  // already at the top
                           Case{ { 0.0f, 0.2f }, true, 10, 0 } }) // 0.05 snaps back to 0
    {
        ConnectorRig rig (c.ys, c.snap, 0.25f);
        rig.press();
        rig.dragTo (c.endPixels / 2);
        rig.dragTo (c.endPixels);
        rig.release();
        EXPECT_EQ (rig.undoSteps(), c.expectedSteps) << c.endPixels;
        EXPECT_TRUE (rig.trees.waveLog()->isRecording()) << "recording resumes";
        if (c.expectedSteps == 1)
        {
            EXPECT_NE (rig.ys(), c.ys);
            rig.trees.waveLog()->undo();
            EXPECT_EQ (rig.ys(), c.ys) << "one undo restores the wave from before the drag";
        }
    }
}

TEST (SliderWaveConnector, SnappingMovesInStepsUnlessFine)
{
    ConnectorRig rig ({ 0.0f, 0.0f }, true, 0.25f);
    rig.press();
    rig.dragTo (20); // offset 0.1 snaps to 0
    EXPECT_EQ (rig.ys(), (std::vector<float>{ 0.0f, 0.0f }));
    rig.dragTo (30); // offset 0.15 snaps to 0.25
    EXPECT_EQ (rig.ys(), (std::vector<float>{ 0.25f, 0.25f }));
    rig.release();

    ConnectorRig fine ({ 0.0f, 0.0f }, true, 0.25f);
    fine.press (juce::ModifierKeys::shiftModifier);
    fine.editor.mouse->runPosted();                      // the drag enters fine mode
    fine.dragTo (40, juce::ModifierKeys::shiftModifier); // 40 px in fine mode: 0.01
    ASSERT_TRUE (fine.slider->getMouseListener().isFine());
    EXPECT_NEAR (fine.ys()[0], fine.connector->getOffset(), tolerance);
    EXPECT_GT (fine.ys()[0], 0.0f) << "fine mode moves freely";
    EXPECT_LT (fine.ys()[0], 0.25f);
    fine.release();

    // A wheel step is smaller than a snapping step and still moves the wave.
    ConnectorRig wheel ({ 0.0f, 0.0f }, true, 0.25f);
    juce::MouseWheelDetails details{};
    details.deltaY = 0.5f;
    wheel.slider->getMouseListener().mouseWheelMove (wheel.mouse->event ({ 20, 50 }), details);
    EXPECT_GT (wheel.ys()[0], 0.0f);
    EXPECT_LT (wheel.ys()[0], 0.25f);
}

TEST (SliderWaveConnector, AnEditDuringTheDragRestartsFromTheEditedWave)
{
    ConnectorRig rig ({ 0.0f, 0.0f });
    rig.press();
    rig.dragTo (20); // offset 0.1
    EXPECT_NEAR (rig.ys()[0], 0.1f, tolerance);

    // The wave editor moves the first point.
    const auto* first = rig.wave().getPoints()[0].get();
    rig.wave().getWaveModifier().replacePoint (first, { 0, -0.5f, WavePoint::soft }, {});
    EXPECT_EQ (rig.connector->getOffset(), 0.0f);

    rig.dragTo (30); // a further 0.05
    EXPECT_NEAR (rig.ys()[0], -0.45f, tolerance);
    EXPECT_NEAR (rig.ys()[1], 0.15f, tolerance);
    rig.release();
}

TEST (SliderWaveConnector, GoesWithItsSlider)
{
    ConnectorRig rig ({ 0.3f });
    rig.slider.reset();
    // The connector deleted itself and no longer listens: editing the wave must not reach it.
    rig.wave().getWaveModifier().addPoint (500, 0.1f, WavePoint::soft, {});
    EXPECT_EQ (rig.wave().getPoints().size(), 2u);
}
