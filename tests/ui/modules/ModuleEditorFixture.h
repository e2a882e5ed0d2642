#pragma once

#include "support/MessageLoop.h"
#include "support/engine/ProductTestInstance.h"

#include "model/FlexerCatalogue.h"
#include "model/PluginState.h"
#include "ui/editor/AudioEditor.h"
#include "ui/kit/elements/SvgElement.h"
#include "ui/modules/FlexerUiContext.h"

#include <gtest/gtest.h>

/** The product's editor opened on a product processor as a host opens it, with its services ready: module editors,
    panels and controls are built on the editor's own services and style sheet. */
struct ModuleEditorFixture : ::testing::Test
{
    void SetUp() override
    {
        openEditor();
        moduleArea.setBounds (0, 0, 1040, 517);
    }

    /** Closes the editor and opens it on a new processor whose preferences hold `preferences` (the editor reads some
        of them, the palette's "ColourMode" for one, only when it is built). */
    void reopen (std::initializer_list<std::pair<juce::String, juce::String>> preferences)
    {
        moduleArea.deleteAllChildren();
        editor.reset();
        shell = nullptr;
        instance = ProductTestInstance ({}, 48000.0, 512, preferences);
        openEditor();
    }

    void TearDown() override
    {
        moduleArea.deleteAllChildren();
        editor.reset();
    }

    /** Opens the product editor on the instance, as a host does, and waits for its content. */
    void openEditor()
    {
        editor.reset (instance.processor->createEditorIfNeeded());
        shell = dynamic_cast<AudioEditor*> (editor.get());
        ASSERT_NE (shell, nullptr);
        ASSERT_TRUE (TestSupport::runMessageLoopUntil ([this] { return shell->getContent() != nullptr; }));
    }

    const ServiceProvider& services() const { return shell->getServiceProvider(); }
    PluginState& state() const { return instance.message(); }

    FlexerUiContext contextFor (FlexerId id) { return FlexerUiContext::make (services(), id, &moduleArea); }

    /** The section state of a lane in the message-side state. */
    FlexerSectionState& section (FlexerId id, int localIndex, Defs::Band band = Defs::Band::mid) const
    {
        return *state().getFlexerState (id)->getBandState (band)->getSection (localIndex);
    }

    /** Runs every call posted so far. */
    static void runPostedCalls()
    {
        bool reached = false;
        juce::MessageManager::callAsync ([&reached] { reached = true; });
        ASSERT_TRUE (TestSupport::runMessageLoopUntil ([&reached] { return reached; }));
    }

    ProductTestInstance instance;
    std::unique_ptr<juce::AudioProcessorEditor> editor;
    AudioEditor* shell = nullptr;
    juce::Component moduleArea;
};

/** Counts the broadcasts of a state and remembers their change kinds. */
struct BroadcastCounter : StateModel::Broadcaster::Listener
{
    explicit BroadcastCounter (StateModel& model) { model.attach (this); }

    void stateChanged (StateUpdateContext context, StateModel&) override { kinds.push_back (context.getKind()); }

    std::vector<int> kinds;
};

/** The host-parameter markers of a control: its direct children that are picture boxes rather than parts. */
inline std::vector<SvgBox*> parameterMarkersOf (juce::Component& control)
{
    std::vector<SvgBox*> markers;
    for (auto* child : control.getChildren())
        if (auto* marker = dynamic_cast<SvgBox*> (child))
            markers.push_back (marker);
    return markers;
}
