#pragma once

#include "core/JuceHeaders.h"

/** The product's editor as a host opens it: a product processor of its own (preferences kept in memory) opens its
    editor, the message loop runs until the editor's interface is built, and the editor is painted with the
    software renderer. An invalid image when the interface was not built within a generous bound. Message thread. */
juce::Image renderEditorShell();
