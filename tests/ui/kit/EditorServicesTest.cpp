#include "support/ui/KitTestEditor.h"

#include "state/FloatState.h"
#include "ui/kit/EditorServices.h"

#include <gtest/gtest.h>

TEST (StateControls, ShowsHidesAndForgetsDeletedControls)
{
    KitTestEditor editor;
    StateControls controls (editor.provider);
    FloatState model (0.5f), other (0.1f);
    auto a = std::make_unique<juce::Component>();
    juce::Component b;
    controls.registerControl (model, *a);
    controls.registerControl (model, *a);
    controls.registerControl (model, b);
    EXPECT_EQ (controls.getNumControls (model), 3u);

    controls.setVisible (model, true);
    EXPECT_TRUE (a->isVisible());
    EXPECT_TRUE (b.isVisible());
    controls.setVisible (other, false);
    EXPECT_TRUE (controls.hasEntry (other)) << "an unknown model gets an empty entry";

    a.reset();
    EXPECT_EQ (controls.getNumControls (model), 1u) << "both entries of the deleted control went";
    controls.setVisible (model, false);
    EXPECT_FALSE (b.isVisible());
}

TEST (UiModifierState, ChordShowsItsComponentsOnlyWhileHeld)
{
    KitTestEditor editor;
    juce::ModifierKeys mods;
    auto* state = new UiModifierState (editor.provider, [&] { return mods; });
    editor.provider.addService<UiModifierState> (ServiceDomain::editor, std::unique_ptr<UiModifierState> (state));
    juce::Component chordOnly;
    auto gone = std::make_unique<juce::Component>();
    state->addChordComponent (chordOnly);
    state->addChordComponent (*gone);
    gone.reset();

    mods = juce::ModifierKeys (juce::ModifierKeys::ctrlModifier | juce::ModifierKeys::shiftModifier);
    editor.drain();
    EXPECT_TRUE (state->control.getValue());
    EXPECT_FALSE (state->chord.getValue());
    EXPECT_FALSE (chordOnly.isVisible());

    mods = juce::ModifierKeys (juce::ModifierKeys::ctrlModifier | juce::ModifierKeys::altModifier
                               | juce::ModifierKeys::commandModifier);
    editor.drain();
    EXPECT_TRUE (state->chord.getValue());
    EXPECT_TRUE (chordOnly.isVisible());

    mods = juce::ModifierKeys (juce::ModifierKeys::altModifier);
    editor.drain();
    EXPECT_FALSE (chordOnly.isVisible());
}

TEST (BufferedImageHandler, OpenGlEnablesCachedImages)
{
    KitTestEditor editor;
    editor.provider.addService<BufferedImageHandler> (ServiceDomain::editor, std::make_unique<BufferedImageHandler>());
    auto* handler = editor.provider.getService<BufferedImageHandler> (ServiceDomain::editor);
    juce::Component early;
    handler->add (early);
    EXPECT_EQ (early.getCachedComponentImage(), nullptr);

    editor.provider.addService<OpenGlHandler> (ServiceDomain::editor,
                                               std::make_unique<OpenGlHandler> (editor.provider));
    EXPECT_NE (early.getCachedComponentImage(), nullptr);
    juce::Component late;
    handler->add (late);
    EXPECT_NE (late.getCachedComponentImage(), nullptr);
    handler->setEnabled (false);
    EXPECT_EQ (late.getCachedComponentImage(), nullptr);
}
