#include "support/ui/KitTestEditor.h"

#include "ui/kit/ClickControl.h"

#include <gtest/gtest.h>

namespace
{
struct CountingClick : ClickControl
{
    using ClickControl::ClickControl;
    void clicked (juce::ModifierKeys mods) override { seen.push_back (mods.getRawFlags()); }
    std::vector<int> seen;
};

struct GestureCase
{
    const char* name;
    bool clickOnPress;
    std::vector<juce::Point<int>> path; // press at the first point, drag through the middle, release at the last
    int expectedClicks;
};

const auto chord = juce::ModifierKeys (juce::ModifierKeys::ctrlModifier | juce::ModifierKeys::altModifier
                                       | juce::ModifierKeys::commandModifier);
} // namespace

TEST (ClickControl, GesturesClickOnlyWhenReleasedOver)
{
    const GestureCase cases[] = {
        { "press and release inside", false, { { 5, 5 }, { 6, 6 } }, 1 },
        { "press, out, release outside", false, { { 5, 5 }, { 90, 5 }, { 90, 5 } }, 0 },
        { "press, out and back in, release", false, { { 5, 5 }, { 90, 5 }, { 10, 5 }, { 10, 5 } }, 1 },
        { "click at the press, released outside", true, { { 5, 5 }, { 90, 5 }, { 90, 5 } }, 1 },
        { "click at the press, released inside", true, { { 5, 5 }, { 6, 6 } }, 1 },
    };

    for (const auto& c : cases)
    {
        KitTestEditor editor;
        CountingClick control (editor.provider);
        control.setBounds (0, 0, 40, 20);
        control.m_clickOnMouseDown = c.clickOnPress;
        int callbacks = 0;
        control.setOnClick ([&] { ++callbacks; });
        MouseDriver mouse (control);

        mouse.enter();
        mouse.press (c.path.front());
        for (size_t i = 1; i + 1 < c.path.size(); ++i)
            mouse.drag (c.path[i]);
        mouse.release (c.path.back());

        EXPECT_EQ ((int) control.seen.size(), c.expectedClicks) << c.name;
        EXPECT_EQ (callbacks, c.expectedClicks) << c.name;
    }
}

TEST (ClickControl, ModifierRules)
{
    KitTestEditor editor;
    CountingClick control (editor.provider);
    control.setBounds (0, 0, 40, 20);
    std::vector<int> callbackMods;
    control.m_clickOnMouseDown = false;
    MouseDriver mouse (control);
    mouse.enter();

    mouse.press ({ 5, 5 }, juce::ModifierKeys::shiftModifier);
    mouse.release ({ 5, 5 }, juce::ModifierKeys::shiftModifier);
    mouse.press ({ 5, 5 }, juce::ModifierKeys::commandModifier);
    mouse.release ({ 5, 5 }, juce::ModifierKeys::commandModifier);
    ASSERT_EQ (control.seen.size(), 2u);
    EXPECT_TRUE (juce::ModifierKeys (control.seen[0]).isShiftDown());
    EXPECT_TRUE (juce::ModifierKeys (control.seen[1]).isCommandDown());

    mouse.press ({ 5, 5 }, chord);
    EXPECT_EQ (control.getMouseState(), MouseState::DOWN) << "the state still follows the press";
    mouse.release ({ 5, 5 }, chord);
    EXPECT_EQ (control.seen.size(), 2u) << "Ctrl, Alt and Command together never click";

    control.m_clickOnMouseDown = true;
    mouse.press ({ 5, 5 }, chord);
    mouse.release ({ 5, 5 }, chord);
    EXPECT_EQ (control.seen.size(), 2u);
}

TEST (ClickControl, DisabledControlNeverClicks)
{
    KitTestEditor editor;
    juce::Component parent;
    auto* control = new CountingClick (editor.provider);
    control->setBounds (0, 0, 40, 20);
    parent.addAndMakeVisible (control);
    parent.setEnabled (false);
    MouseDriver mouse (*control);

    mouse.enter();
    mouse.press ({ 5, 5 });
    mouse.release ({ 5, 5 });
    control->click ({});
    EXPECT_TRUE (control->seen.empty());
    delete control;
}

TEST (ClickControl, CallbackMayDeleteTheControl)
{
    KitTestEditor editor;
    auto* control = new CountingClick (editor.provider);
    control->setBounds (0, 0, 40, 20);
    int callbacks = 0;
    control->setOnClick (
        [&]
        {
            ++callbacks;
            delete control;
        });
    MouseDriver mouse (*control);
    mouse.enter();
    mouse.press ({ 5, 5 });
    mouse.release ({ 5, 5 });
    EXPECT_EQ (callbacks, 1);
}
