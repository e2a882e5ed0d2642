#pragma once

#include "ui/editor/AudioEditorBase.h"

/** The product's editor: a base size of 1040 x 635 pixels, scaled by the user's "Scaling" preference.

    Its interface is built once, in the deferred initialisation. Until the product's own screens exist, that
    interface is the temporary content: the plug-in's host parameters as JUCE's generic parameter list, laid out
    over the whole base size, so that users keep what the plug-in offered before, with the dialog layer above it
    that shows the user messages. Message thread. */
class AudioEditor : public AudioEditorBase
{
public:
    static constexpr int baseWidth = 1040;
    static constexpr int baseHeight = 635;
    /** The period of the shared tick, in milliseconds. */
    static constexpr int tickIntervalMs = 50;

    explicit AudioEditor (AudioProcessorBase& owner, DisplayAreaLookup displays = {});
    ~AudioEditor() override;

    juce::Point<int> getBaseSize() const override { return { baseWidth, baseHeight }; }
    /** Nothing: the children cover the whole area. */
    void paint (juce::Graphics&) override {}

    /** The temporary content; null until the deferred initialisation has run. */
    juce::Component* getContent() const noexcept { return m_content; }
    /** The layer the "Dialogs" service places its dialogs on; null until the deferred initialisation has run. */
    juce::Component* getDialogLayer() const noexcept { return m_dialogLayer; }

private:
    void createUi();

    juce::Component* m_content = nullptr;
    juce::Component* m_dialogLayer = nullptr;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (AudioEditor)
};
