#include "WaveControlRig.h"

using WaveControlRig::Rig;

namespace WaveSelectionTestDetail
{
/** Selects every point of the wave at once (no animation). */
WaveSelection& selectAll (Rig& rig)
{
    auto& controller = rig.control->getSelectionController();
    auto& selection = controller.replaceSelection ({ 0, 0, 800, 200 });
    selection.activateForModel (controller.shown, false, false, {});
    return *controller.getSelection();
}

juce::MouseEvent eventOn (Rig& rig,
                          juce::Component& target,
                          juce::Point<int> controlPosition,
                          juce::ModifierKeys mods,
                          juce::Point<int> pressPosition)
{
    return makeMouseEvent (target,
                           target.getLocalPoint (rig.control.get(), controlPosition),
                           mods,
                           1,
                           rig.time,
                           target.getLocalPoint (rig.control.get(), pressPosition),
                           rig.pressTime);
}

/** Drags a handle (or the body) from one point of the wave control to another. */
void dragOn (
    Rig& rig, juce::Component& target, juce::Point<int> from, juce::Point<int> to, juce::ModifierKeys mods = {})
{
    const auto left = mods.withFlags (juce::ModifierKeys::leftButtonModifier);
    target.mouseDown (eventOn (rig, target, from, left, from));
    rig.time += 10;
    target.mouseDrag (eventOn (rig, target, from, left, from)); // anchors the drag
    rig.time += 10;
    target.mouseDrag (eventOn (rig, target, to, left, from));
    target.mouseUp (eventOn (rig, target, to, left, from));
}

juce::Point<int> centreInControl (Rig& rig, juce::Component& handle)
{
    return rig.control->getLocalPoint (&handle, handle.getLocalBounds().getCentre());
}
} // namespace WaveSelectionTestDetail

TEST (WaveSelection, ARubberBandNoLargerThanTheHandleHoverSizeSelectsNothing)
{
    struct Case
    {
        int width, height;
        bool selects;
    };
    for (const auto& c : { Case{ 5, 5, false }, Case{ 5, 6, true }, Case{ 6, 5, true } })
    {
        Rig rig;
        rig.setPoints ({ { 4096, 0.0f, WavePoint::hard }, { 6000, 0.5f, WavePoint::hard } });
        const auto at = rig.pixelOf (rig.points()[0]);
        auto& controller = rig.control->getSelectionController();
        auto& selection = controller.replaceSelection ({ at.x - 2, at.y - 2, c.width, c.height });
        selection.activateForModel (controller.shown, true, false, {});
        if (c.selects)
        {
            ASSERT_NE (controller.getSelection(), nullptr);
            ASSERT_NE (rig.wave().getData()->selection, nullptr);
            EXPECT_EQ (rig.wave().getData()->selection->points.size(), 1u);
            EXPECT_TRUE (controller.shown.getValue());
        }
        else
        {
            EXPECT_EQ (controller.getSelection(), nullptr);
            EXPECT_EQ (rig.wave().getData()->selection, nullptr);
            EXPECT_FALSE (controller.shown.getValue());
        }
    }
}

TEST (WaveSelection, ARubberBandDrawnWithTheMouseSelectsThePointsInsideAsOneStep)
{
    Rig rig;
    rig.setPoints ({ { 1000, -0.9f, WavePoint::hard },
                     { 2000, 0.6f, WavePoint::soft },
                     { 3000, 0.7f, WavePoint::soft },
                     { 7000, -0.9f, WavePoint::hard } });
    rig.press ({ 60, 20 });
    rig.drag ({ 400, 90 }, {}, 250);
    ASSERT_NE (rig.control->getSelectionController().getSelection(), nullptr);
    EXPECT_TRUE (rig.control->getSelectionController().getSelection()->isRectangleMode());
    rig.release ({ 400, 90 });
    const auto& selection = rig.wave().getData()->selection;
    ASSERT_NE (selection, nullptr);
    EXPECT_EQ (selection->points.size(), 2u);
    EXPECT_EQ (rig.undoSteps(), 1);

    // A press beside it clears it, and a new band drawn from there replaces the clearing step.
    rig.press ({ 700, 20 });
    EXPECT_EQ (rig.wave().getData()->selection, nullptr);
    rig.drag ({ 20, 190 }, {}, 250);
    rig.release ({ 20, 190 });
    ASSERT_NE (rig.wave().getData()->selection, nullptr);
    EXPECT_EQ (rig.wave().getData()->selection->points.size(), 4u);
    EXPECT_EQ (rig.undoSteps(), 2);
}

TEST (WaveSelection, FlipsMirrorThePointsInsideTheirBoxAndKeepTheirObjectsOrder)
{
    Rig rig;
    rig.setPoints (
        { { 1000, -0.5f, WavePoint::soft }, { 2000, 0.5f, WavePoint::medium }, { 4000, 0.0f, WavePoint::hard } });
    auto& selection = WaveSelectionTestDetail::selectAll (rig);
    const auto objects = rig.wave().getPoints();
    const auto sameObjects = [&]
    {
        for (size_t i = 0; i < objects.size(); ++i)
            if (rig.wave().getData()->selection->points[i] != rig.wave().getPoints()[i].get())
                return false;
        return true;
    };

    selection.flipHorizontal();
    const std::vector<WavePoint> horizontal{ { 1000, 0.0f, WavePoint::hard },
                                             { 3000, 0.5f, WavePoint::medium },
                                             { 4000, -0.5f, WavePoint::soft } };
    EXPECT_EQ (rig.points(), horizontal);
    EXPECT_TRUE (sameObjects()) << "the selected objects keep their list order";

    selection.flipVertical();
    const std::vector<WavePoint> vertical{ { 1000, 0.0f, WavePoint::hard },
                                           { 3000, -0.5f, WavePoint::medium },
                                           { 4000, 0.5f, WavePoint::soft } };
    EXPECT_EQ (rig.points(), vertical);
    EXPECT_EQ (rig.undoSteps(), 3) << "selecting and each flip are one step each";

    selection.move ({ 10000.0f, 0.0f });
    const std::vector<WavePoint> moved{ { 5192, 0.0f, WavePoint::hard },
                                        { 7192, -0.5f, WavePoint::medium },
                                        { 8192, 0.5f, WavePoint::soft } };
    EXPECT_EQ (rig.points(), moved) << "a move stops at the wave's end and keeps the layout";
}

TEST (WaveSelection, SnappingPicksTheNearerGridValueAndTheLowerOnATie)
{
    Rig rig;
    rig.setPoints ({ { 1000, 0.1f, WavePoint::hard }, { 3000, 0.3f, WavePoint::hard } });
    auto& selection = WaveSelectionTestDetail::selectAll (rig);
    auto& grid = rig.control->getGrid();
    grid.c1 = 4;
    grid.c2 = 4;
    grid.c3 = 1; // 16 divisions in all
    grid.m1 = 1;
    grid.m2 = 2;
    grid.m3 = 4; // 4 value steps per unit
    EXPECT_EQ (selection.snapToGrid ({ 1000.0f, 0.0f }).x, 1024.0f);
    EXPECT_EQ (selection.snapToGrid ({ 768.0f, 0.0f }).x, 512.0f);
    EXPECT_EQ (selection.snapToGrid ({ 0.0f, 0.125f }).y, 0.0f);
    EXPECT_EQ (selection.snapToGrid ({ 0.0f, 0.2f }).y, 0.25f);
}

TEST (WaveSelection, HandleDragsStopAtTheirLimitsAndAreOneUndoStep)
{
    Rig rig;
    rig.setPoints (
        { { 2000, -0.5f, WavePoint::hard }, { 3000, 0.5f, WavePoint::hard }, { 4000, 0.0f, WavePoint::hard } });
    auto& selection = WaveSelectionTestDetail::selectAll (rig);
    ASSERT_TRUE (selection.hasWidth() && selection.hasHeight() && selection.isSkewAllowed());

    // The right side dragged far beyond the wave's end stops at 8192 and pushes the pointer back.
    auto& right = selection.getSideHandle (1);
    ASSERT_TRUE (right.isVisible());
    const auto from = WaveSelectionTestDetail::centreInControl (rig, right);
    const auto warpsBefore = rig.services.mouse->warps.size();
    WaveSelectionTestDetail::dragOn (rig, right, from, from + juce::Point<int> (700, 0));
    EXPECT_FLOAT_EQ (selection.getCorner (WaveSelection::topRight).x, 8192.0f);
    EXPECT_EQ (rig.points().back().x, 8192);
    EXPECT_EQ (rig.points().front().x, 2000);
    EXPECT_GT (rig.services.mouse->warps.size(), warpsBefore);
    EXPECT_EQ (rig.undoSteps(), 2) << "selecting, then the whole drag";
    EXPECT_EQ (rig.control->getCurrentGesture(), rig.control->getDefaultGesture());

    // The top-left corner dragged right past the top-right stops at its x: the selection never turns over.
    auto& topLeft = selection.getCornerHandle (WaveSelection::topLeft);
    const auto cornerFrom = WaveSelectionTestDetail::centreInControl (rig, topLeft);
    WaveSelectionTestDetail::dragOn (rig, topLeft, cornerFrom, cornerFrom + juce::Point<int> (790, 0));
    EXPECT_FLOAT_EQ (selection.getCorner (WaveSelection::topLeft).x, selection.getCorner (WaveSelection::topRight).x);
    for (const auto& p : rig.points())
        EXPECT_EQ (p.x, 8192);
    EXPECT_EQ (rig.undoSteps(), 3);
}

TEST (WaveSelection, HandlesOfferOnlyTheRulesTheSelectionsExtentAllows)
{
    struct Case
    {
        std::vector<WavePoint> points;
        bool corners, topBottom, leftRight, control;
    };
    const Case cases[] = {
        { { { 1000, -0.5f, 3 }, { 2000, 0.5f, 3 }, { 3000, 0.0f, 3 } }, true, true, true, true },
        { { { 1000, -0.5f, 3 }, { 2000, 0.5f, 3 } }, true, true, true, false },   // two points: no shear
        { { { 1000, 0.2f, 3 }, { 2000, 0.2f, 3 } }, false, false, true, true },   // no height
        { { { 1000, -0.5f, 3 }, { 1000, 0.5f, 3 } }, false, true, false, false }, // no width
        { { { 1000, 0.2f, 3 } }, false, false, false, true },                     // one point
    };
    for (const auto& c : cases)
    {
        Rig rig;
        rig.setPoints (c.points);
        auto& selection = WaveSelectionTestDetail::selectAll (rig);
        EXPECT_EQ (selection.getCornerHandle (0).isVisible(), c.corners);
        EXPECT_EQ (selection.getSideHandle (0).isVisible(), c.topBottom);
        EXPECT_EQ (selection.getSideHandle (1).isVisible(), c.leftRight);
        selection.controlHeld = true;
        selection.updateHandleVisibility();
        EXPECT_EQ (selection.getSideHandle (1).isVisible(), c.leftRight && c.control);
    }

    Rig rig;
    rig.setPoints ({ { 1000, -0.5f, 3 }, { 2000, 0.5f, 3 }, { 3000, 0.0f, 3 } });
    auto& selection = WaveSelectionTestDetail::selectAll (rig);
    using T = WaveSelection::HandleTarget;
    const WaveSelection::Targets topLeftNone{ { 0, 1, 3, 9, 1 },
                                              { 0, 0, 11, 1, 1 },
                                              { 3, 0, 11, 2, 1 },
                                              { 1, 1, 2, 9, 1 } };
    EXPECT_EQ (selection.getCornerHandle (0).lists[0], topLeftNone);
    const WaveSelection::Targets topLeftOption{ { 0, 1, 7, 9, 1 },  { 0, 0, 11, 4, 1 },  { 3, 0, 11, 6, 1 },
                                                { 1, 1, 5, 9, 1 },  { 2, 1, 11, 5, -1 }, { 2, 0, 6, 9, -1 },
                                                { 1, 0, 4, 9, -1 }, { 3, 1, 11, 7, -1 } };
    EXPECT_EQ (selection.getCornerHandle (0).lists[1], topLeftOption);
    EXPECT_EQ (selection.getCornerHandle (0).lists[3],
               (WaveSelection::Targets{ T{ 0, 1, 3, 9, 1 }, T{ 2, 1, 11, 1, -1 } }));
    const WaveSelection::Targets rightControl{ { 1, 0, 0, 9, 1 },
                                               { 2, 0, 3, 9, 1 },
                                               { 1, 1, 11, 9, 1 },
                                               { 2, 1, 11, 9, 1 } };
    EXPECT_EQ (selection.getSideHandle (1).lists[2], rightControl);
}

TEST (WaveSelection, AClickOnTheBodyWithShiftOrOptionClearsItAndARightPressAsksForTheMenu)
{
    struct Case
    {
        juce::ModifierKeys mods;
        bool clears;
    };
    for (const auto& c : { Case{ {}, false },
                           Case{ juce::ModifierKeys (juce::ModifierKeys::shiftModifier), true },
                           Case{ juce::ModifierKeys (juce::ModifierKeys::altModifier), true } })
    {
        Rig rig;
        rig.setPoints ({ { 1000, -0.5f, 3 }, { 2000, 0.5f, 3 }, { 3000, 0.0f, 3 } });
        auto& selection = WaveSelectionTestDetail::selectAll (rig);
        const auto inside = rig.control->getLocalPoint (&selection, selection.getLocalBounds().getCentre());
        const auto left = c.mods.withFlags (juce::ModifierKeys::leftButtonModifier);
        selection.mouseDown (WaveSelectionTestDetail::eventOn (rig, selection, inside, left, inside));
        selection.mouseUp (WaveSelectionTestDetail::eventOn (rig, selection, inside, left, inside));
        EXPECT_EQ (rig.wave().getData()->selection == nullptr, c.clears);
        EXPECT_EQ (rig.control->getSelectionController().getSelection() == nullptr, c.clears);
    }

    Rig rig;
    rig.setPoints ({ { 1000, -0.5f, 3 }, { 2000, 0.5f, 3 }, { 3000, 0.0f, 3 } });
    auto& selection = WaveSelectionTestDetail::selectAll (rig);
    std::vector<juce::Point<int>> menus;
    rig.control->showEditMenu = [&menus] (juce::Point<int> at) { menus.push_back (at); };
    const auto inside = rig.control->getLocalPoint (&selection, selection.getLocalBounds().getCentre());
    selection.mouseDown (WaveSelectionTestDetail::eventOn (rig,
                                                           selection,
                                                           inside,
                                                           juce::ModifierKeys (juce::ModifierKeys::rightButtonModifier),
                                                           inside));
    EXPECT_EQ (menus.size(), 1u);
    EXPECT_FALSE (selection.isDragging());
}

TEST (WaveSelection, OptionMirrorsACornerDragAboutTheCentreAndControlShearsVertically)
{
    struct Case
    {
        juce::ModifierKeys mods;
        juce::Point<int> move;
        std::vector<WavePoint> expected;
    };
    const auto option = juce::ModifierKeys (juce::ModifierKeys::altModifier);
    const auto control = juce::ModifierKeys (juce::ModifierKeys::ctrlModifier);
    // 50 pixels are 528 wave steps; 20 pixels up are 0.2312 of y.
    const Case cases[] = {
        { option, { 50, 0 }, { { 2528, -0.5f, 3 }, { 3000, 0.5f, 3 }, { 3472, 0.0f, 3 } } },
        { option, { 200, 0 }, { { 3000, -0.5f, 3 }, { 3000, 0.5f, 3 }, { 3000, 0.0f, 3 } } }, // stops at the middle
        { control, { 50, -20 }, { { 2000, -0.5f, 3 }, { 3000, 0.5f + 0.5f * 20.0f / 86.5f, 3 }, { 4000, 0.0f, 3 } } },
    };
    for (const auto& c : cases)
    {
        Rig rig;
        rig.setPoints ({ { 2000, -0.5f, 3 }, { 3000, 0.5f, 3 }, { 4000, 0.0f, 3 } });
        auto& selection = WaveSelectionTestDetail::selectAll (rig);
        auto& corner = selection.getCornerHandle (WaveSelection::topLeft);
        const auto from = WaveSelectionTestDetail::centreInControl (rig, corner);
        WaveSelectionTestDetail::dragOn (rig, corner, from, from + c.move, c.mods);
        const auto points = rig.points();
        ASSERT_EQ (points.size(), c.expected.size());
        for (size_t i = 0; i < points.size(); ++i)
        {
            EXPECT_EQ (points[i].x, c.expected[i].x) << "point " << i;
            EXPECT_NEAR (points[i].y, c.expected[i].y, 1.0e-5f) << "point " << i;
        }
        EXPECT_EQ (rig.undoSteps(), 2);
    }
}
