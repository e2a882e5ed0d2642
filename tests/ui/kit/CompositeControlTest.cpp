#include "KitTestElements.h"
#include "support/ui/KitTestEditor.h"

#include "ui/kit/UiKeys.h"

#include <gtest/gtest.h>

TEST (CompositeControl, PartsAreFoundByNameOrIndex)
{
    KitTestEditor editor;
    ClickControl control (editor.provider);
    auto* first = new ProbeElement (editor.provider);
    auto* second = new ProbeElement (editor.provider);
    auto* indexed = new ProbeElement (editor.provider);
    control.addPart (PartKeys::LABEL, first);
    control.addPart (2, indexed);

    EXPECT_EQ (control.findPart (juce::Identifier ("LABEL")), first) << "pooled names are found from any text";
    EXPECT_EQ (control.findPart (PartKeys::VALUE), nullptr);
    EXPECT_EQ (control.findPart (2), indexed);
    EXPECT_EQ (control.findPart (0), nullptr) << "slots never set hold null";
    EXPECT_EQ (control.findPart (5), nullptr);
    EXPECT_EQ (first->getOwnerControl(), &control);

    control.addPart (PartKeys::LABEL, second);
    EXPECT_EQ (control.findPart (PartKeys::LABEL), second);
    EXPECT_EQ (first->getParentComponent(), &control) << "the replaced part stays a child";
    EXPECT_EQ (control.getParts().size(), 3u);
}

TEST (CompositeControl, PartsShowTheControlsStateAndStyleIndex)
{
    KitTestEditor editor;
    ClickControl control (editor.provider);
    auto* one = new ProbeElement (editor.provider);
    auto* three = new ProbeElement (editor.provider);
    three->applyStyle ({ {}, {}, {} });
    control.addPart (PartKeys::BACK, one);
    control.addPart (PartKeys::FRONT, three);
    control.applyStyle ({ {}, {}, {}, {}, {} });
    control.setBounds (0, 0, 40, 20);

    control.selectStyle (4);
    EXPECT_EQ (one->getSelectedStyleIndex(), 0);
    EXPECT_EQ (three->getSelectedStyleIndex(), 1);

    const auto changesBefore = three->stateChanges;
    MouseDriver mouse (control);
    mouse.enter();
    EXPECT_EQ (three->getControlState(), ControlState::OVER);
    EXPECT_EQ (three->stateChanges, changesBefore + 1) << "the control passes its state change on";
    EXPECT_EQ (one->getBounds(), control.getLocalBounds()) << "without a layout every part fills the control";
}

TEST (CompositeControl, IndexRowLayoutLinesPartsUp)
{
    KitTestEditor editor;
    ClickControl control (editor.provider);
    auto layout = std::make_unique<IndexRowControlLayout>();
    layout->m_gap = 6;
    control.setLayout (std::move (layout));
    auto* a = new ProbeElement (editor.provider);
    auto* b = new ProbeElement (editor.provider);
    auto* back = new ProbeElement (editor.provider);
    a->preferred = ElementSize{ 20, 10 };
    b->preferred = ElementSize{ 30, 14 };
    control.addPart (0, a);
    control.addPart (1, b);
    control.addPart (PartKeys::BACK, back);

    EXPECT_EQ (control.getPreferredSize(), (ElementSize{ 56, 14 }));

    juce::Component parent;
    control.place (parent, TopLeft (3, 4));
    EXPECT_EQ (control.getBounds(), juce::Rectangle<int> (3, 4, 56, 14));
    EXPECT_EQ (a->getBounds(), juce::Rectangle<int> (0, 2, 20, 10));
    EXPECT_EQ (b->getBounds(), juce::Rectangle<int> (26, 0, 30, 14));
    EXPECT_EQ (back->getBounds(), juce::Rectangle<int> (0, 0, 56, 14));
    parent.removeChildComponent (&control);
}

TEST (CompositeControl, IndexRowLayoutHonoursInsetsAndBottomJustification)
{
    KitTestEditor editor;
    ClickControl control (editor.provider);
    auto layout = std::make_unique<IndexRowControlLayout>();
    layout->m_gap = 2;
    layout->m_minimumPartWidth = 12;
    layout->m_partInsets = { 1, 2, 3, 4 };
    layout->m_rowInsets = { 5, 6, 7, 8 };
    layout->m_justification = juce::Justification::bottom;
    auto* layoutPointer = layout.get();
    control.setLayout (std::move (layout));
    auto* a = new ProbeElement (editor.provider);
    auto* b = new ProbeElement (editor.provider);
    a->preferred = ElementSize{ 10, 8 };
    control.addPart (0, a);
    control.addPart (1, b);

    // width: 6 + 8 - 2, then + 2 + (12 + 6) twice; height: max(1 + 0 + 3, 8 + 4) + 12.
    EXPECT_EQ (layoutPointer->getPreferredSize(), (ElementSize{ 52, 24 }));
    control.setSize (52, 30);
    EXPECT_EQ (a->getBounds(), juce::Rectangle<int> (8, 5 + 1 + 26 - 8, 12, 8));
    EXPECT_EQ (b->getBounds(), juce::Rectangle<int> (8 + 12 + 4 + 2 + 2, 5 + 1 + 26, 12, 0));
}

TEST (CompositeControl, MouseStateFollowsPressDragAndRelease)
{
    KitTestEditor editor;
    ClickControl control (editor.provider);
    control.setBounds (0, 0, 40, 20);
    MouseDriver mouse (control);

    mouse.enter();
    mouse.press ({ 5, 5 });
    EXPECT_EQ (control.getMouseState(), MouseState::DOWN);
    mouse.drag ({ 80, 5 });
    EXPECT_EQ (control.getMouseState(), MouseState::NONE) << "dragged out";
    mouse.release ({ 80, 5 });
    EXPECT_EQ (control.getMouseState(), MouseState::NONE);

    control.getMouseStateHandler()->m_keepOverWhileDragging = true;
    mouse.enter();
    mouse.press ({ 5, 5 });
    mouse.drag ({ 80, 5 });
    EXPECT_EQ (control.getMouseState(), MouseState::DOWN) << "kept over while dragging";
    mouse.release ({ 80, 5 });
    EXPECT_EQ (control.getMouseState(), MouseState::NONE);

    auto* handler = control.getMouseStateHandler();
    handler->m_forcedState = MouseState::OVER;
    handler->update();
    mouse.exit();
    EXPECT_EQ (control.getMouseState(), MouseState::OVER) << "a forced state wins";
    handler->m_forcedState.reset();
    handler->update();
    EXPECT_EQ (control.getMouseState(), MouseState::NONE);
}

TEST (CompositeControl, HitPathLimitsHits)
{
    KitTestEditor editor;
    ClickControl control (editor.provider);
    control.setBounds (0, 0, 40, 40);
    EXPECT_TRUE (control.hitTest (35, 35));

    control.m_hitPath = std::make_shared<juce::Path>();
    control.m_hitPath->addEllipse (0, 0, 40, 40);
    EXPECT_TRUE (control.hitTest (20, 20));
    EXPECT_FALSE (control.hitTest (2, 2));

    control.setInterceptsMouseClicks (false, false);
    EXPECT_FALSE (control.hitTest (20, 20));
}

TEST (CompositeControl, TipIsAnnouncedOnEnterAndClearedOnExit)
{
    KitTestEditor editor;
    ClickControl outer (editor.provider);
    outer.setBounds (0, 0, 100, 100);
    auto* inner = new ClickControl (editor.provider);
    inner->setBounds (10, 10, 20, 20);
    outer.addAndMakeVisible (inner);
    outer.setTip ("Gain");
    inner->setTip ("Inner");

    MouseDriver onOuter (outer);
    onOuter.listeners.push_back (outer.getTipClient());
    onOuter.enter();
    onOuter.exit();
    EXPECT_EQ (editor.tips(), (std::vector<juce::String>{ "Gain", "" }));

    // JUCE tells the outer client about the nested entry too; the inner element decides.
    const auto nested = MouseDriver (*inner).event ({ 1, 1 });
    outer.getTipClient()->mouseEnter (nested);
    inner->getTipClient()->mouseEnter (nested);
    EXPECT_EQ (editor.tips().back(), "Inner");
    EXPECT_EQ (editor.tips().size(), 3u);
}
