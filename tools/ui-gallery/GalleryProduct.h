#pragma once

#include "engine/MemoryPreferencesProductFactory.h"
#include "ui/editor/AudioEditor.h"

/** The product with preferences in memory: the gallery never writes the user's configuration. */
using GalleryProductFactory = MemoryPreferencesProductFactory;

/** Runs the message loop until the product editor's interface is built (a generous bound); the editor, or null when
    it is not the product's or was not built in time. Message thread. */
inline AudioEditor* waitForEditorInterface (juce::AudioProcessorEditor* editor)
{
    auto* shell = dynamic_cast<AudioEditor*> (editor);
    if (shell == nullptr)
        return nullptr;
    const auto end = juce::Time::getMillisecondCounter() + 30000;
    while (shell->getContent() == nullptr && juce::Time::getMillisecondCounter() < end)
        juce::MessageManager::getInstance()->runDispatchLoopUntil (10);
    return shell->getContent() != nullptr ? shell : nullptr;
}
