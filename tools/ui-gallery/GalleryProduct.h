#pragma once

#include "core/MemoryPreferenceStore.h"
#include "engine/ProductFactory.h"
#include "ui/editor/AudioEditor.h"

/** The product with preferences in memory: the gallery never writes the user's configuration. */
class GalleryProductFactory : public ProductFactory
{
public:
    std::shared_ptr<AbstractPreferenceStore> getPreferenceStore() override { return m_store; }

private:
    std::shared_ptr<MemoryPreferenceStore> m_store = std::make_shared<MemoryPreferenceStore>();
};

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
