#include "KitTestElements.h"
#include "support/ui/KitTestEditor.h"

#include "state/FloatState.h"

#include <gtest/gtest.h>

namespace
{
constexpr juce::uint32 normalColour = 0xff000001, overColour = 0xff000002, onColour = 0xff000004,
                       onOverColour = 0xff000005;

struct FallbackCase
{
    const char* name;
    AttributeList style;
    ControlState state;
    juce::uint32 expected;
};
} // namespace

TEST (ControlElement, PerStateValuesFollowTheFallbackChain)
{
    KitTestEditor editor;
    const auto onlyNormal = probeColours ({ { ControlState::NORMAL, normalColour } });
    const auto normalAndOver =
        probeColours ({ { ControlState::NORMAL, normalColour }, { ControlState::OVER, overColour } });
    const auto noNormal = probeColours ({ { ControlState::ON_OVER, onOverColour } });
    const auto onFamily = probeColours ({ { ControlState::NORMAL, normalColour },
                                          { ControlState::ON, onColour },
                                          { ControlState::ON_OVER, onOverColour } });

    const FallbackCase cases[] = {
        { "only NORMAL: ON_DOWN draws NORMAL", onlyNormal, ControlState::ON_DOWN, normalColour },
        { "only NORMAL: DISABLED draws NORMAL", onlyNormal, ControlState::DISABLED, normalColour },
        { "OVER without DOWN: DOWN draws OVER", normalAndOver, ControlState::DOWN, overColour },
        { "OVER is not on the ON chain", normalAndOver, ControlState::ON_DOWN, normalColour },
        { "ON_DOWN finds ON_OVER first", onFamily, ControlState::ON_DOWN, onOverColour },
        { "ON stops at ON", onFamily, ControlState::ON, onColour },
        { "no NORMAL: NORMAL is transparent", noNormal, ControlState::NORMAL, 0 },
        { "no NORMAL: DOWN is transparent", noNormal, ControlState::DOWN, 0 },
        { "no NORMAL: ON_DOWN finds ON_OVER", noNormal, ControlState::ON_DOWN, onOverColour },
        { "out of range reads NORMAL", onlyNormal, (ControlState) 9, normalColour },
    };

    for (const auto& c : cases)
    {
        ProbeElement element (editor.provider);
        element.applyStyle ({ c.style });
        EXPECT_EQ (element.stateValue (c.state, ProbeElement::colours()).getARGB(), c.expected) << c.name;
    }
}

TEST (ControlElement, DeclaredFamiliesUseStateNamesAndPrefixes)
{
    auto& owner = ProbeElement::initConfigurableClass();
    ControlStateValuesProvider<AttributeType::Float> thickness (owner, "THICKNESS", true);
    ControlStateValuesProvider<AttributeType::Colour> handle (owner, "HANDLE");

    EXPECT_EQ (ProbeElement::colours()[ControlState::ON_OVER].getKey().toString(), "ProbeElement#ON_OVER");
    EXPECT_EQ (thickness[ControlState::NORMAL].getKey().toString(), "ProbeElement#THICKNESS");
    EXPECT_EQ (thickness[ControlState::ON].getKey().toString(), "ProbeElement#THICKNESS_ON");
    EXPECT_EQ (handle[ControlState::NORMAL].getKey().toString(), "ProbeElement#HANDLE_NORMAL");
    EXPECT_TRUE (owner.attributes.count (juce::Identifier ("ProbeElement#DISABLED")) == 1);
}

TEST (ControlElement, PassiveElementWithoutOwnerIsNeutral)
{
    KitTestEditor editor;
    ProbeElement element (editor.provider);
    element.setOnStateFromValue (true);

    EXPECT_EQ (element.getControlState(), ControlState::NORMAL);
    EXPECT_EQ (element.getMouseState(), MouseState::NONE);
    EXPECT_FALSE (element.isOn());
    EXPECT_EQ (element.getValueAdapter(), nullptr);
    bool self = true, children = true;
    element.getInterceptsMouseClicks (self, children);
    EXPECT_FALSE (self);
    EXPECT_FALSE (children);
}

TEST (ControlElement, StyleAssignmentClampsTheIndexAndRunsHooksInOrder)
{
    KitTestEditor editor;
    ProbeElement element (editor.provider);
    element.applyStyle ({ {}, {}, {}, {} });
    element.selectStyle (3);
    element.hooks.clear();

    element.applyStyle ({ {}, {} });
    EXPECT_EQ (element.getSelectedStyleIndex(), 0);
    EXPECT_EQ (element.hooks, (std::vector<juce::String>{ "selected", "style" }));

    element.hooks.clear();
    element.applyStyle ({});
    EXPECT_TRUE (element.hooks.empty()) << "an empty set changes nothing";
    EXPECT_EQ (element.getNumStyles(), 2);

    element.selectStyle (1);
    element.hooks.clear();
    element.applyStyle ({ {}, {}, {} });
    EXPECT_EQ (element.getSelectedStyleIndex(), 1);
    EXPECT_EQ (element.hooks, (std::vector<juce::String>{ "style" }));
}

TEST (ControlElement, OverridesOverlayOnlyTheListsThatExist)
{
    KitTestEditor editor;
    ProbeElement element (editor.provider);
    element.applyStyle ({ probeColours ({ { ControlState::NORMAL, 1 }, { ControlState::OVER, 2 } }),
                          probeColours ({ { ControlState::NORMAL, 3 } }) });

    element.applyStyleWithOverrides ({ probeColours ({ { ControlState::OVER, 9 } }) });

    ASSERT_EQ (element.getNumStyles(), 2);
    EXPECT_EQ (element.stateValue (ControlState::NORMAL, ProbeElement::colours()).getARGB(), 1u);
    EXPECT_EQ (element.stateValue (ControlState::OVER, ProbeElement::colours()).getARGB(), 9u);
    element.selectStyle (1);
    EXPECT_EQ (element.stateValue (ControlState::NORMAL, ProbeElement::colours()).getARGB(), 3u)
        << "a list the overrides lack stays as it is";
}

TEST (ControlElement, StyleWrapperResolvesThroughTheEditorsCache)
{
    KitTestEditor editor;
    editor.styles->sets["probe"] = { probeColours ({ { ControlState::NORMAL, normalColour } }) };
    ProbeElement element (editor.provider);

    element.setStyle (StyleWrapper (&TestStyles::named, std::tuple<juce::String> ("probe")));
    EXPECT_EQ (element.stateValue (ControlState::OVER, ProbeElement::colours()).getARGB(), normalColour);

    element.hooks.clear();
    element.setStyle (StyleWrapper());
    EXPECT_TRUE (element.hooks.empty());
}

TEST (ControlElement, DisabledAncestorGivesDisabledAndReenablingRecomputes)
{
    KitTestEditor editor;
    juce::Component parent;
    parent.setBounds (0, 0, 100, 100);
    parent.setVisible (true);
    auto* control = new ClickControl (editor.provider);
    control->setBounds (0, 0, 50, 50);
    parent.addAndMakeVisible (control);
    MouseDriver mouse (*control);

    mouse.enter();
    EXPECT_EQ (control->getControlState(), ControlState::OVER);

    parent.setEnabled (false);
    EXPECT_EQ (control->getControlState(), ControlState::DISABLED);
    EXPECT_EQ (control->getMouseState(), MouseState::NONE);
    mouse.press ({ 5, 5 });
    EXPECT_EQ (control->getControlState(), ControlState::DISABLED);
    mouse.release ({ 5, 5 });

    parent.setEnabled (true);
    EXPECT_EQ (control->getControlState(), ControlState::OVER);
    delete control;
}

TEST (ControlElement, OnStateFollowsTheValueOnlyWhenAsked)
{
    KitTestEditor editor;
    FloatState state (1.0f);
    ClickControl control (editor.provider, state);

    EXPECT_FALSE (control.isOn()) << "not on without onStateFromValue";
    control.setOnStateFromValue (true);
    control.updateControlState();
    EXPECT_EQ (control.getControlState(), ControlState::ON);

    state.setValueNormalised ({}, 0.0f);
    EXPECT_EQ (control.getControlState(), ControlState::NORMAL) << "a value change recomputes the state";

    control.m_onStateProvider = [] { return true; };
    control.updateControlState();
    EXPECT_EQ (control.getControlState(), ControlState::ON);
}

TEST (ControlElement, SettingTheSameStateCallsNothing)
{
    KitTestEditor editor;
    ClickControl control (editor.provider);
    int calls = 0;
    control.m_controlStateCallback = [&] (ControlState) { ++calls; };

    control.setControlState (ControlState::NORMAL, control.getControlState());
    EXPECT_EQ (calls, 0);
    control.setControlState (ControlState::OVER, control.getControlState());
    EXPECT_EQ (calls, 1);
}
