#include "WaveControlRig.h"

using WaveControlRig::Rig;

namespace WaveControlTestDetail
{
void expectPoint (const WavePoint& actual, int x, float y, int factor)
{
    EXPECT_EQ (actual.x, x);
    EXPECT_NEAR (actual.y, y, 1.0e-6f);
    EXPECT_EQ (actual.factor, factor);
}
} // namespace WaveControlTestDetail

TEST (WaveControl, AClickOnFreeSpaceMakesOnePointAtTheReleasePosition)
{
    struct Case
    {
        bool snapped;
        juce::ModifierKeys mods;
        int x;
        float y;
        int factor;
    };
    const auto shift = juce::ModifierKeys (juce::ModifierKeys::shiftModifier);
    const auto ctrl = juce::ModifierKeys (juce::ModifierKeys::ctrlModifier);
    const Case cases[] = {
        { false, {}, 4101, 0.028902f, WavePoint::hard },   { true, {}, 4096, 0.0f, WavePoint::hard },
        { false, shift, 4096, 0.0f, WavePoint::hard },     { true, shift, 4101, 0.028902f, WavePoint::hard },
        { false, ctrl, 4101, 0.028902f, WavePoint::soft },
    };
    for (const auto& c : cases)
    {
        Rig rig;
        rig.settings.isSnapped.set (c.snapped);
        rig.click ({ 400, 100 }, c.mods);
        const auto points = rig.points();
        ASSERT_EQ (points.size(), 1u);
        WaveControlTestDetail::expectPoint (points[0], c.x, c.y, c.factor);
        EXPECT_EQ (rig.undoSteps(), 1);
        ASSERT_FALSE (rig.services.mouse->warps.empty());
        EXPECT_EQ (rig.services.mouse->warps.back(), rig.pixelOf (points[0]).toFloat())
            << "the pointer goes onto the point";
        EXPECT_EQ (rig.control->getCurrentGesture(), rig.control->getDefaultGesture());
    }
}

TEST (WaveControl, ADraggedPointSnapsOntoANeighbourInItsCellOrTheNearerGridLine)
{
    Rig rig;
    rig.settings.isSnapped.set (true);
    rig.setPoints ({ { 130, 0.5f, WavePoint::hard }, { 1000, 0.5f, WavePoint::hard } });
    const auto start = rig.pixelOf (rig.points()[1]);
    rig.move (start);
    rig.press (start);
    rig.drag ({ 25, start.y }); // x 137: the neighbour at 130 is nearer than the cell's 128
    EXPECT_EQ (rig.points()[1].x, 130);
    // The edit travels to the audio side and back; the drag goes on.
    rig.trees.audioQueue.processTasks();
    rig.trees.uiQueue.processTasks();
    EXPECT_TRUE (rig.control->getCurrentGesture()->updatesCurve());
    EXPECT_FALSE (rig.control->isIgnoringUntilMouseDown());
    EXPECT_FLOAT_EQ (rig.points()[1].y, 0.5f);
    rig.drag ({ 31, start.y }); // x 200: 256 is nearer than 130 and 128
    EXPECT_EQ (rig.points()[1].x, 256);
    EXPECT_TRUE (rig.control->getCurrentGesture()->showsCrosshairs());
    rig.release ({ 31, start.y });
    EXPECT_EQ (rig.undoSteps(), 1) << "the whole drag is one undo step";
    rig.log()->undo();
    EXPECT_EQ (rig.points()[1].x, 1000);
}

TEST (WaveControl, ADragThatChangesNothingRecordsNoUndoStep)
{
    Rig rig;
    // A point that sits exactly where its pixel maps back to, so that dragging back restores it.
    const auto& geometry = rig.control->getGeometry();
    const WavePoint original{ geometry.pixelToX (206), geometry.pixelToY (100.0f), WavePoint::hard };
    rig.setPoints ({ original, { 6000, 0.5f, WavePoint::soft } });
    const auto start = rig.pixelOf (rig.points()[0]);
    ASSERT_EQ (start, juce::Point<int> (206, 100));
    rig.move (start);
    rig.press (start);
    rig.drag (start + juce::Point<int> (40, 30));
    EXPECT_NE (rig.points()[0].x, original.x);
    rig.drag (start);
    rig.release (start, {}, 500);
    EXPECT_EQ (rig.points()[0].x, original.x);
    EXPECT_EQ (rig.undoSteps(), 0);

    // A press on the curve inserts a soft point and drags it on: insertion and drag are one step.
    rig.setPoints ({ { 0, -0.5f, WavePoint::hard }, { 4096, 0.5f, WavePoint::hard } });
    const auto onCurve = rig.control->getGeometry().toPixel (2048.0f, 0.0f);
    rig.move (onCurve);
    ASSERT_TRUE (rig.control->getPointsController().getCurveCandidate().has_value());
    rig.press (onCurve);
    rig.drag (onCurve + juce::Point<int> (0, -20));
    rig.release (onCurve + juce::Point<int> (0, -20));
    EXPECT_EQ (rig.points().size(), 3u);
    EXPECT_EQ (rig.points()[1].factor, WavePoint::soft);
    EXPECT_EQ (rig.undoSteps(), 1);
    rig.log()->undo();
    EXPECT_EQ (rig.points().size(), 2u);
}

TEST (WaveControl, AnUndoOrAForeignChangeDuringADragEndsItAndTheRestOfTheGestureIsIgnored)
{
    for (const bool byUndo : { true, false })
    {
        Rig rig;
        rig.setPoints ({ { 2048, 0.0f, WavePoint::hard } });
        rig.click ({ 600, 60 }); // one recorded step to undo
        ASSERT_EQ (rig.undoSteps(), 1);
        const auto start = rig.pixelOf (rig.points()[0]);
        rig.move (start);
        rig.press (start);
        rig.drag (start + juce::Point<int> (30, 0));
        ASSERT_NE (rig.points()[0].x, 2048);

        if (byUndo)
            rig.log()->undo();
        else
        {
            WaveStateModel preset;
            preset.getWaveModifier().addPoint (100, -0.25f, WavePoint::hard, {});
            StateUpdateContext forced = StateUpdateContext::make (StateUpdateContext::forced);
            rig.wave().getWaveModifier().assign (preset, forced);
        }
        const auto afterInterruption = rig.points();
        const auto stepsAfterInterruption = rig.undoSteps();
        EXPECT_EQ (rig.control->getCurrentGesture(), rig.control->getDefaultGesture());
        EXPECT_TRUE (rig.control->isIgnoringUntilMouseDown());

        rig.drag (start + juce::Point<int> (80, 40));
        rig.release (start + juce::Point<int> (80, 40));
        EXPECT_EQ (rig.points(), afterInterruption) << "the rest of the gesture does nothing";
        EXPECT_TRUE (rig.log()->isRecording());
        EXPECT_EQ (rig.undoSteps(), stepsAfterInterruption) << "nothing recorded for the interrupted drag";
        if (byUndo)
            EXPECT_TRUE (rig.log()->canRedo()) << "the interrupted drag does not wipe the redo step";

        rig.press ({ 700, 150 });
        EXPECT_FALSE (rig.control->isIgnoringUntilMouseDown());
        rig.release ({ 700, 150 });
    }
}

TEST (WaveControl, ThePointLimitRefusesClicksAndInsertionsWithATipAndChangesNothing)
{
    Rig rig;
    std::vector<WavePoint> full;
    for (int i = 0; i < 500; ++i)
        full.push_back ({ 6000 + i, -0.5f, WavePoint::hard });
    rig.setPoints (full);

    rig.click ({ 107, 50 }); // free space
    EXPECT_EQ (rig.points().size(), 500u);
    EXPECT_EQ (rig.services.tips().back(), WaveControlRig::tooManyPointsText());

    const auto onCurve = rig.control->getGeometry().toPixel (1000.0f, -0.5f);
    rig.move (onCurve);
    ASSERT_TRUE (rig.control->getPointsController().getCurveCandidate().has_value());
    rig.press (onCurve);
    EXPECT_EQ (rig.control->getCurrentGesture(), rig.control->getDefaultGesture()) << "no gesture starts";
    rig.drag (onCurve + juce::Point<int> (0, -40));
    rig.release (onCurve + juce::Point<int> (0, -40));
    EXPECT_EQ (rig.points(), full);
    EXPECT_EQ (rig.undoSteps(), 0);
    EXPECT_EQ (rig.services.tips().back(), WaveControlRig::tooManyPointsText());
}

TEST (WaveControl, AClickOnAPointTogglesItsCornerAfterTheDoubleClickDelayAndADoubleClickDeletesIt)
{
    struct Case
    {
        int factor;
        juce::ModifierKeys mods;
        int expected;
    };
    const Case cases[] = {
        { WavePoint::soft, {}, WavePoint::hard },
        { WavePoint::medium, {}, WavePoint::hard },
        { WavePoint::hard, {}, WavePoint::soft },
        { WavePoint::hard, juce::ModifierKeys (juce::ModifierKeys::shiftModifier), WavePoint::medium },
        { WavePoint::soft, juce::ModifierKeys (juce::ModifierKeys::altModifier), WavePoint::medium }
    };
    for (const auto& c : cases)
    {
        Rig rig;
        rig.setPoints ({ { 4096, 0.25f, c.factor } });
        const auto at = rig.pixelOf (rig.points()[0]);
        rig.click (at, c.mods);
        rig.tick (250);
        EXPECT_EQ (rig.points()[0].factor, c.factor) << "waits for a possible double-click";
        rig.tick (60);
        EXPECT_EQ (rig.points()[0].factor, c.expected);
        EXPECT_EQ (rig.undoSteps(), 1);
    }

    Rig rig;
    rig.setPoints ({ { 4096, 0.25f, WavePoint::soft }, { 6000, -0.5f, WavePoint::hard } });
    rig.doubleClick (rig.pixelOf (rig.points()[0]));
    rig.tick (400);
    ASSERT_EQ (rig.points().size(), 1u);
    EXPECT_EQ (rig.points()[0].x, 6000) << "deleted, and the toggle never applied to anything";
}

TEST (WaveControl, TheHoverTipShowsThePointsPosition)
{
    Rig rig;
    rig.setPoints ({ { 2048, 0.5f, WavePoint::hard } });
    rig.move (rig.pixelOf (rig.points()[0]));
    rig.control->getPointsController().updateTip (true);
    EXPECT_EQ (
        rig.services.tips().back(),
        TextManager::format (texts().wavePosition, { { "xValue", "0.250" }, { "yValue", "0.75" }, { "yLabel", "y" } }));
    rig.control->setYFormatter ("dB", [] (float v) { return juce::String (v * 10.0f, 1) + " dB"; });
    rig.control->getPointsController().updateTip (true);
    EXPECT_EQ (rig.services.tips().back(),
               TextManager::format (texts().wavePosition,
                                    { { "xValue", "0.250" }, { "yValue", "7.5 dB" }, { "yLabel", "dB" } }));
}

TEST (WaveControl, AnAreaWithoutWidthNeverDividesAndTakesNoEdits)
{
    for (const int width : { 25, 10, 0 })
    {
        Rig rig;
        rig.control->setSize (width, 200);
        EXPECT_EQ (rig.control->getGeometry().pixelToX (5), 0);
        rig.setPoints ({ { 1000, 0.5f, WavePoint::hard }, { 5000, -0.5f, WavePoint::soft } });
        rig.control->getCurve().updatePaths();
        EXPECT_TRUE (rig.control->getCurve().getCurvePath().isEmpty());
        rig.move ({ 3, 100 });
        rig.press ({ 3, 100 });
        rig.drag ({ 8, 60 });
        rig.release ({ 8, 60 });
        rig.settings.editMode.set (2);
        rig.move ({ 3, 100 });
        rig.press ({ 3, 100 });
        rig.drag ({ 9, 40 });
        rig.release ({ 9, 40 });
        SUCCEED();
    }
}

TEST (WaveControl, EngineEventsSwitchTheBypassedLook)
{
    Rig rig;
    rig.control->respond (ActionEvent (EventIds::processorReleased));
    EXPECT_TRUE (rig.control->isBypassed());
    EXPECT_TRUE (rig.control->getCurve().bypassed);
    rig.control->respond (ActionEvent (EventIds::processorPrepared));
    EXPECT_FALSE (rig.control->getCurve().bypassed);
}

TEST (WaveControl, APointDraggedOntoANeighbourSticksThenJumpsOverItAndTheMouseReturnsToIt)
{
    Rig rig;
    rig.setPoints (
        { { 1000, 0.0f, WavePoint::hard }, { 2000, 0.0f, WavePoint::hard }, { 6000, 0.5f, WavePoint::hard } });
    const auto start = rig.pixelOf (rig.points()[0]);
    const auto neighbour = rig.pixelOf (rig.points()[1]).x;
    rig.move (start);
    rig.press (start);
    rig.drag ({ neighbour + 4, start.y });
    EXPECT_EQ (rig.points()[0].x, 2000) << "sticks at the neighbour's x";
    rig.drag ({ neighbour + 49, start.y });
    EXPECT_EQ (rig.points()[0].x, 2000);
    const auto* sticking = rig.wave().getPoints()[0].get();
    rig.drag ({ neighbour + 50, start.y });
    ASSERT_EQ (rig.points().size(), 3u);
    EXPECT_NE (rig.wave().getPoints()[0].get(), sticking);
    EXPECT_EQ (rig.control->getPointsController().getHoveredPoint().get(), rig.wave().getPoints()[1].get())
        << "re-inserted after the neighbour and still the dragged point";

    const auto before = rig.points();
    for (int i = 0; i < 8; ++i)
        rig.drag ({ 400, start.y });
    EXPECT_EQ (rig.points(), before) << "the next 8 drag events are spent";
    EXPECT_EQ (rig.services.mouse->warps.back(), juce::Point<float> ((float) neighbour, (float) start.y))
        << "the mouse is put back onto the point";
    rig.drag ({ 400, start.y });
    EXPECT_EQ (rig.points()[1].x, rig.control->getGeometry().pixelToX (400));
    rig.release ({ 400, start.y });
    EXPECT_EQ (rig.undoSteps(), 1);
}

TEST (WaveControl, OnlyTheActiveAreaIsHitAndARightPressOpensTheMenus)
{
    Rig rig;
    rig.control->setBorders ({ 16, 12, 11, 13 }, { 4, 10, 4, 10 });
    EXPECT_FALSE (rig.control->hitTest (5, 100));
    EXPECT_FALSE (rig.control->hitTest (400, 198));
    EXPECT_TRUE (rig.control->hitTest (10, 4));
    EXPECT_FALSE (rig.control->hitTest (790, 100));

    std::vector<juce::Point<int>> menus;
    rig.control->showEditMenu = [&menus] (juce::Point<int> at) { menus.push_back (at); };
    rig.setPoints ({ { 4096, 0.0f, WavePoint::hard } });
    rig.move ({ 200, 30 });
    rig.control->mouseDown (rig.event ({ 200, 30 }, juce::ModifierKeys (juce::ModifierKeys::rightButtonModifier)));
    ASSERT_EQ (menus.size(), 1u) << "beside the points: the wave edit menu";
    EXPECT_EQ (rig.control->getCurrentGesture(), rig.control->getDefaultGesture());
    EXPECT_EQ (rig.points().size(), 1u);
}

TEST (WaveControl, ADoubleClickOnFreeSpaceKeepsThePointItsFirstClickMade)
{
    Rig rig;
    rig.doubleClick ({ 300, 80 });
    EXPECT_EQ (rig.points().size(), 1u);

    const auto at = rig.pixelOf (rig.points()[0]);
    rig.time += 50;
    rig.press (at, {}, 3);
    rig.release (at, {}, 5, 3);
    rig.control->mouseDoubleClick (rig.event (at, Rig::left(), 3));
    EXPECT_TRUE (rig.points().empty()) << "a triple click deletes it, however soon";

    rig.doubleClick ({ 300, 80 });
    rig.tick (400);
    ASSERT_EQ (rig.points().size(), 1u);
    EXPECT_EQ (rig.points()[0].factor, WavePoint::hard) << "a multiple click toggles nothing";
}

namespace WaveControlTestDetail
{
/** Collects what a component's children ask to repaint. */
struct RepaintRecorder : juce::CachedComponentImage
{
    void paint (juce::Graphics&) override {}
    bool invalidateAll() override
    {
        ++everything;
        return true;
    }
    bool invalidate (const juce::Rectangle<int>& area) override
    {
        areas.add (area);
        return true;
    }
    void releaseResources() override {}

    int takeArea()
    {
        areas.consolidate();
        int sum = 0;
        for (const auto& r : areas)
            sum +=
                r.getIntersection ({ 0, 0, 800, 200 }).getWidth() * r.getIntersection ({ 0, 0, 800, 200 }).getHeight();
        areas.clear();
        return sum;
    }

    juce::RectangleList<int> areas;
    int everything = 0;
};
} // namespace WaveControlTestDetail

TEST (WaveControl, ADraggedPointRepaintsOnlyWhereThePictureChanges)
{
    Rig rig;
    std::vector<WavePoint> points;
    for (int i = 0; i < 8; ++i)
        points.push_back ({ i * 1024, i % 2 == 0 ? -0.5f : 0.5f, WavePoint::hard });
    rig.setPoints (points);
    juce::Component frame;
    frame.setBounds (0, 0, 800, 200);
    frame.setVisible (true);
    auto* recorder = new WaveControlTestDetail::RepaintRecorder();
    frame.setCachedComponentImage (recorder);
    frame.addAndMakeVisible (*rig.control);
    rig.tick();
    recorder->takeArea();
    recorder->everything = 0;

    rig.move ({ 700, 30 }); // beside the curve and the points: nothing changes
    EXPECT_EQ (recorder->takeArea(), 0);

    const auto start = rig.pixelOf (rig.points()[3]);
    rig.move (start);
    rig.press (start);
    recorder->takeArea();
    int total = 0, largest = 0;
    for (int i = 1; i <= 60; ++i) // one second of events at 60 per second
    {
        rig.drag (start + juce::Point<int> (i % 20, -i), {}, 16);
        const auto area = recorder->takeArea();
        total += area;
        largest = std::max (largest, area);
    }
    rig.release (start + juce::Point<int> (0, -60));
    const auto mean = (double) total / 60.0 / (800.0 * 200.0);
    std::cout << "repainted per drag event: mean " << juce::String (mean * 100.0, 1) << " % of the control, largest "
              << juce::String (largest * 100.0 / (800.0 * 200.0), 1) << " %\n";
    EXPECT_EQ (recorder->everything, 0) << "no drag step repaints the whole control";
    EXPECT_LT (mean, 0.3);
    frame.removeChildComponent (rig.control.get());
}
