#include "support/ui/KitTestEditor.h"

#include "state/IntBasedState.h"
#include "ui/kit/menus/FlipControl.h"

#include <gtest/gtest.h>

namespace
{
void clickOn (ClickControl& control)
{
    control.setBounds (0, 0, 20, 20);
    MouseDriver mouse (control);
    mouse.enter();
    mouse.press ({ 5, 5 });
    mouse.release ({ 5, 5 });
}
} // namespace

TEST (FlipControl, ForwardFlipTogglesABoolAndShowsOn)
{
    KitTestEditor editor;
    BoolState state (false);
    FlipControl flip (editor.provider, state);
    clickOn (flip);
    EXPECT_TRUE (state.getValueIndex() == 1);
    EXPECT_TRUE (flip.isOn());
    EXPECT_EQ (flip.getControlState(), ControlState::ON_OVER);
    clickOn (flip);
    EXPECT_EQ (state.getValueIndex(), 0);
    EXPECT_FALSE (flip.isOn());
}

TEST (FlipControl, StepButtonsDisableThemselvesAtTheEnds)
{
    KitTestEditor editor;
    IntState<4> state (0);
    FlipControl previous (editor.provider, state, {}, 1, false);
    FlipControl next (editor.provider, state, {}, 0, false);
    EXPECT_FALSE (previous.isEnabled());
    EXPECT_TRUE (next.isEnabled());

    state.setValueIndex (2, {});
    EXPECT_TRUE (previous.isEnabled());
    clickOn (previous);
    EXPECT_EQ (state.getValueIndex(), 1);

    state.setValueIndex (3, {});
    EXPECT_FALSE (next.isEnabled());
    clickOn (next);
    EXPECT_EQ (state.getValueIndex(), 3) << "a disabled step button does not click";

    FlipControl wrapping (editor.provider, state, {}, 0, true);
    EXPECT_TRUE (wrapping.isEnabled());
    clickOn (wrapping);
    EXPECT_EQ (state.getValueIndex(), 0) << "kept enabled, it wraps to the first";
}

TEST (FlipControl, PartWithoutValueStepsItsOwnersValue)
{
    KitTestEditor editor;
    IntState<4> state (3);
    ClickControl owner (editor.provider, state);
    auto* next = new FlipControl (editor.provider, {}, {}, 0, false);
    owner.addPart (0, next);
    EXPECT_FALSE (next->isEnabled());
    state.setValueIndex (1, {});
    EXPECT_TRUE (next->isEnabled()) << "the owner passes its value changes on";
}

TEST (SetControl, ExactlyOneOfARowIsOn)
{
    KitTestEditor editor;
    IntState<4> state (0);
    std::vector<std::unique_ptr<SetControl>> row;
    for (int i = 0; i < 3; ++i)
        row.push_back (std::make_unique<SetControl> (editor.provider, state, nullptr, i + 1));

    for (int pick : { 1, 0, 2, 2 })
    {
        clickOn (*row[(size_t) pick]);
        EXPECT_EQ (state.getValueIndex(), pick + 1);
        for (int i = 0; i < 3; ++i)
            EXPECT_EQ (row[(size_t) i]->isOn(), i == pick);
    }

    SetControl unbound (editor.provider, {}, nullptr, 0);
    EXPECT_FALSE (unbound.isOn());
}
