#include "KitTestElements.h"
#include "support/ui/KitTestEditor.h"

#include "state/FloatState.h"
#include "ui/kit/MoveControl.h"
#include "ui/kit/UiKeys.h"

#include <gtest/gtest.h>

namespace
{
/** Records the gesture phases and values a state broadcasts. */
struct StateLog
{
    explicit StateLog (FloatState& state)
        : listener (state.createValueAdapterListener (false,
                                                      [this] (ValueAdapter& adapter, StateUpdateContext context)
                                                      {
                                                          if (context.getPhase() == StateUpdateContext::gestureBegin)
                                                              ++begins;
                                                          else if (context.getPhase() == StateUpdateContext::gestureEnd)
                                                              ++ends;
                                                          else
                                                              values.push_back (adapter.getValueNormalised());
                                                      }))
    {
    }

    std::unique_ptr<StateListener> listener;
    int begins = 0;
    int ends = 0;
    std::vector<float> values;
};

/** A vertical slider of 40 x 100 at the screen's origin, on a state. */
struct SliderRig
{
    explicit SliderRig (float value, float defaultValue = 0.5f)
        : state (defaultValue)
    {
        state.setValueNormalised ({}, value);
        control = std::make_unique<MoveControl> (editor.provider, ValueAdapterCarrier (state));
        control->setBounds (0, 0, 40, 100);
        mouse.emplace (*control);
        mouse->listeners.push_back (&control->getMouseListener());
        log.emplace (state);
    }

    /** Presses at (20, 50) and makes the first movement, which arms the drag and re-bases the anchor at (100, 100)
        (the arming point clamped 100 px inside the display); later events count from the arming point. */
    void pressAndArm (juce::ModifierKeys mods = {})
    {
        editor.mouse->pointer = { 20.0f, 50.0f };
        mouse->press ({ 20, 50 }, mods);
        mouse->drag ({ 20, 49 }, mods);
    }

    KitTestEditor editor;
    FloatState state;
    std::unique_ptr<MoveControl> control;
    std::optional<MouseDriver> mouse;
    std::optional<StateLog> log;
};
} // namespace

TEST (MoveControl, StartsAtTheStatesValue)
{
    SliderRig rig (0.3f);
    EXPECT_FLOAT_EQ (rig.control->getValue(), 0.3f);
    EXPECT_FLOAT_EQ (rig.control->getDefaultValue(), 0.5f);
    EXPECT_TRUE (rig.log->values.empty()) << "building the control writes nothing";
}

TEST (MoveControl, FortyPixelsUpMovesByTheSensitivityWithOneGesture)
{
    SliderRig rig (0.5f);
    rig.pressAndArm();
    rig.mouse->drag ({ 20, 9 });
    EXPECT_NEAR (rig.state.getValueNormalised(), 0.7f, 1.0e-5f);
    rig.mouse->release ({ 20, 9 });

    EXPECT_EQ (rig.log->begins, 1);
    EXPECT_EQ (rig.log->ends, 1);
    EXPECT_EQ (rig.editor.mouse->pointer, juce::Point<float> (20.0f, 50.0f)) << "the pointer reappears at the press";
    EXPECT_FALSE (rig.editor.mouse->hidden);
}

TEST (MoveControl, ShiftSwitchesToFineModeWithoutAJump)
{
    SliderRig rig (0.5f);
    rig.pressAndArm (juce::ModifierKeys::shiftModifier);
    EXPECT_FLOAT_EQ (rig.state.getValueNormalised(), 0.5f) << "the first event with Shift only re-anchors";
    rig.editor.mouse->runPosted();
    EXPECT_EQ (rig.editor.mouse->pointer, juce::Point<float> (100.0f, 100.0f)) << "pointer back at the anchor";

    rig.mouse->drag ({ 100, 60 }, juce::ModifierKeys::shiftModifier);
    EXPECT_NEAR (rig.state.getValueNormalised(), 0.51f, 1.0e-5f);
    rig.mouse->release ({ 100, 60 });
    EXPECT_EQ (rig.log->begins, 1);
    EXPECT_EQ (rig.log->ends, 1);
}

TEST (MoveControl, ReachingTheTopReanchorsSoReversingActsAtOnce)
{
    SliderRig rig (0.9f);
    rig.pressAndArm();
    rig.mouse->drag ({ 20, -60 });
    EXPECT_FLOAT_EQ (rig.state.getValueNormalised(), 1.0f);
    rig.editor.mouse->runPosted();
    EXPECT_EQ (rig.editor.mouse->pointer, juce::Point<float> (100.0f, 100.0f));

    rig.editor.mouse->now = rig.mouse->time;
    rig.mouse->drag ({ 100, 110 });
    EXPECT_NEAR (rig.state.getValueNormalised(), 0.95f, 1.0e-5f);
    rig.mouse->release ({ 100, 110 });
}

TEST (MoveControl, DraggingBackToWhereTheDragBeganRestoresTheStartValue)
{
    SliderRig rig (0.5f);
    rig.pressAndArm();
    rig.mouse->drag ({ 20, 29 });
    EXPECT_NEAR (rig.state.getValueNormalised(), 0.6f, 1.0e-5f);
    rig.mouse->drag ({ 20, 49 });
    EXPECT_EQ (rig.state.getValueNormalised(), 0.5f) << "back at the arming point: exactly the start value";
    rig.mouse->drag ({ 20, 49 });
    EXPECT_EQ (rig.log->values.size(), 2u) << "staying there writes nothing more";
    rig.mouse->drag ({ 20, 69 });
    EXPECT_NEAR (rig.state.getValueNormalised(), 0.4f, 1.0e-5f) << "and the drag goes on from there";
    rig.mouse->release ({ 20, 69 });
    EXPECT_EQ (rig.log->begins, 1);
    EXPECT_EQ (rig.log->ends, 1);
}

TEST (MoveControl, PressWithoutMovementWritesNothingButBracketsAGesture)
{
    SliderRig rig (0.4f);
    rig.mouse->press ({ 20, 50 });
    rig.mouse->release ({ 20, 50 });
    EXPECT_TRUE (rig.log->values.empty());
    EXPECT_EQ (rig.log->begins, 1);
    EXPECT_EQ (rig.log->ends, 1);
}

TEST (MoveControl, CtrlPressResetsInsideTheGestureAndDoubleClickResets)
{
    SliderRig rig (0.2f, 0.6f);
    rig.pressAndArm (juce::ModifierKeys::ctrlModifier);
    EXPECT_FLOAT_EQ (rig.state.getValueNormalised(), 0.6f);
    rig.mouse->drag ({ 20, 29 }, juce::ModifierKeys::ctrlModifier);
    EXPECT_NEAR (rig.state.getValueNormalised(), 0.7f, 1.0e-5f) << "the drag starts from the default";
    rig.mouse->release ({ 20, 29 });
    EXPECT_EQ (rig.log->begins, 1);
    EXPECT_EQ (rig.log->ends, 1);

    rig.mouse->doubleClick ({ 20, 50 });
    EXPECT_FLOAT_EQ (rig.state.getValueNormalised(), 0.6f);
}

TEST (MoveControl, HostChordIgnoresTheWholeGesture)
{
    SliderRig rig (0.5f);
    const juce::ModifierKeys hostChord (juce::ModifierKeys::ctrlModifier | juce::ModifierKeys::altModifier
                                        | juce::ModifierKeys::commandModifier);
    rig.mouse->press ({ 20, 50 }, hostChord);
    rig.mouse->drag ({ 20, 10 }, hostChord);
    rig.mouse->release ({ 20, 10 }, hostChord);
    EXPECT_FLOAT_EQ (rig.state.getValueNormalised(), 0.5f);
    EXPECT_EQ (rig.log->begins, 0);
    EXPECT_EQ (rig.log->ends, 0);
}

TEST (MoveControl, WheelStepsScaleWithModifiers)
{
    struct WheelCase
    {
        juce::ModifierKeys mods;
        float expected;
    };
    const WheelCase cases[] = {
        { {}, 0.5f + 5.0f * 0.005f },
        { juce::ModifierKeys::ctrlModifier, 0.5f + 25.0f * 0.005f },
        { juce::ModifierKeys::shiftModifier, 0.5f + 5.0f * 0.005f / 20.0f },
        { juce::ModifierKeys (juce::ModifierKeys::shiftModifier | juce::ModifierKeys::ctrlModifier),
          0.5f + 25.0f * 0.005f },
    };
    for (const auto& c : cases)
    {
        SliderRig rig (0.5f);
        rig.mouse->wheel (1.0f, c.mods);
        EXPECT_NEAR (rig.state.getValueNormalised(), c.expected, 1.0e-6f);
        EXPECT_EQ (rig.log->begins, 0) << "wheel steps are plain changes";
    }
}

TEST (MoveControl, OutsideChangesMoveTheValueButGestureNotificationsDoNot)
{
    SliderRig rig (0.5f);
    struct Follower : MouseMovable::Listener
    {
        void valueChanged (float) override { ++calls; }
        int calls = 0;
    } follower;
    rig.control->addListener (follower);

    rig.state.setValueNormalised ({}, 0.25f);
    EXPECT_FLOAT_EQ (rig.control->getValue(), 0.25f);
    rig.state.beginGesture();
    rig.state.endGesture();
    EXPECT_FLOAT_EQ (rig.control->getValue(), 0.25f);
    EXPECT_EQ (follower.calls, 0) << "following the state tells no drag listener";
    rig.control->removeListener (follower);
}

TEST (MouseMovable, SnapPointsChooseTheNearestAndStep)
{
    KitTestEditor editor;
    juce::Component component;
    MouseMovable movable (editor.provider, component);
    movable.setSnapPoints ({ 0.8f, 0.2f, 0.5f });

    struct SnapCase
    {
        int direction;
        float value;
        float expected;
    };
    const SnapCase cases[] = {
        { 0, 0.3f, 0.2f },  { 0, 0.4f, 0.5f }, { 0, 0.9f, 0.8f },  { 1, 0.5f, 0.8f },
        { -1, 0.2f, 0.2f }, { 1, 0.8f, 0.8f }, { 0, 0.36f, 0.5f }, { -1, 0.6f, 0.2f },
    };
    for (const auto& c : cases)
        EXPECT_FLOAT_EQ (movable.findSnapPoint (c.direction, c.value), c.expected) << c.direction << " " << c.value;
}

TEST (MouseMovable, ListenersHearChangesNewestFirstAndDeletion)
{
    KitTestEditor editor;
    juce::Component component;
    auto movable = std::make_unique<MouseMovable> (editor.provider, component);
    std::vector<juce::String> calls;
    struct Named : MouseMovable::Listener
    {
        Named (juce::String n, std::vector<juce::String>& c)
            : name (n)
            , calls (c)
        {
        }
        void valueChanged (float) override { calls.push_back (name); }
        void movableBeingDeleted (MouseMovable&) override { calls.push_back (name + " gone"); }
        juce::String name;
        std::vector<juce::String>& calls;
    };
    Named a ("a", calls), b ("b", calls);
    movable->addListener (a);
    movable->addListener (b);
    movable->addListener (a);

    movable->setValue (0.3f);
    movable->setValue (0.3f);
    movable.reset();
    EXPECT_EQ (calls, (std::vector<juce::String>{ "b", "a", "b gone", "a gone" }));
}

TEST (MousePositioning, PointerReturnsToTheSameSpotOfAMovedHandle)
{
    SliderRig rig (0.5f);
    auto* handle = new ProbeElement (rig.editor.provider);
    rig.control->addPart (PartKeys::HANDLE, handle);
    rig.control->m_relayoutOnValueChange = true;
    auto* state = &rig.state;
    rig.control->setLayout (std::make_unique<LambdaControlLayout> (
        [state] (LambdaControlLayout& layout) {
            layout.setPartBounds (PartKeys::HANDLE,
                                  { 10, (int) (90.0f - 80.0f * state->getValueNormalised()), 20, 10 });
        }));
    rig.control->layOutNow();
    MousePositioning::viaHandle (rig.control.get(), PartKeys::HANDLE, {});

    const auto before = handle->getBounds();
    const juce::Point<int> onHandle (before.getX() + 5, before.getY() + 3);
    rig.editor.mouse->pointer = onHandle.toFloat();
    rig.mouse->press (onHandle);
    rig.mouse->drag (onHandle - juce::Point<int> (0, 1));
    rig.mouse->drag (onHandle - juce::Point<int> (0, 51));
    rig.mouse->release (onHandle);
    const auto moved = handle->getPosition() - before.getPosition();
    EXPECT_NE (moved.y, 0);
    EXPECT_EQ (rig.editor.mouse->pointer, (onHandle + moved).toFloat());

    // A press beside the handle puts the pointer back where it was pressed.
    const juce::Point<int> beside (35, 5);
    rig.editor.mouse->pointer = beside.toFloat();
    rig.mouse->press (beside);
    rig.mouse->drag (beside - juce::Point<int> (0, 1));
    rig.mouse->drag (beside - juce::Point<int> (0, 21));
    rig.mouse->release (beside);
    EXPECT_EQ (rig.editor.mouse->pointer, beside.toFloat());
}

#include "ui/kit/MouseMovableStateAdapter.h"

TEST (MouseMovableStateAdapter, DragsEditTheStateAsOneGestureAndOutsideChangesStayQuiet)
{
    KitTestEditor editor;
    FloatState state (0.5f);
    StateLog log (state);
    juce::Component component;
    component.setBounds (0, 0, 40, 100);
    auto movable = std::make_unique<MouseMovable> (editor.provider, component);
    new MouseMovableStateAdapter (editor.provider, state, *movable);
    EXPECT_FLOAT_EQ (movable->getValue(), 0.5f);

    struct Follower : MouseMovable::Listener
    {
        void valueChanged (float) override { ++calls; }
        int calls = 0;
    } follower;
    movable->addListener (follower);
    state.setValueNormalised ({}, 0.25f);
    EXPECT_FLOAT_EQ (movable->getValue(), 0.25f);
    EXPECT_EQ (follower.calls, 0) << "a change made elsewhere records no new edit";
    movable->removeListener (follower);

    MouseDriver mouse (component);
    mouse.listeners.push_back (&movable->getMouseListener());
    editor.mouse->pointer = { 20.0f, 50.0f };
    mouse.press ({ 20, 50 });
    mouse.drag ({ 20, 49 });
    mouse.drag ({ 20, 29 });
    mouse.release ({ 20, 29 });
    EXPECT_NEAR (state.getValueNormalised(), 0.35f, 1.0e-5f);
    EXPECT_EQ (log.begins, 1);
    EXPECT_EQ (log.ends, 1);

    movable.reset(); // the adapter goes with it
    EXPECT_EQ (log.ends, 1) << "closing an idle control ends no gesture it never began";
    state.setValueNormalised ({}, 0.9f);
}

TEST (MouseMovableStateAdapter, ClosingDuringADragEndsItsGestureOnce)
{
    KitTestEditor editor;
    FloatState state (0.5f);
    StateLog log (state);
    juce::Component component;
    component.setBounds (0, 0, 40, 100);
    auto movable = std::make_unique<MouseMovable> (editor.provider, component);
    new MouseMovableStateAdapter (editor.provider, state, *movable);

    MouseDriver mouse (component);
    mouse.listeners.push_back (&movable->getMouseListener());
    editor.mouse->pointer = { 20.0f, 50.0f };
    mouse.press ({ 20, 50 });
    mouse.drag ({ 20, 40 });
    EXPECT_EQ (log.begins, 1);
    movable.reset();
    EXPECT_EQ (log.ends, 1) << "the host is not left inside a gesture, and gets no second end";
}
