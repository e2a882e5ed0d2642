#include "EditorShell.h"

#include "Gallery.h"

#include "engine/AudioProcessor.h"
#include "engine/MemoryPreferencesProductFactory.h"
#include "ui/editor/AudioEditor.h"


juce::Image renderEditorShell()
{
    ::AudioProcessor processor (std::make_unique<MemoryPreferencesProductFactory>());
    std::unique_ptr<juce::AudioProcessorEditor> editor (processor.createEditorIfNeeded());
    auto* shell = dynamic_cast<AudioEditor*> (editor.get());
    if (shell == nullptr)
        return {};

    const auto end = juce::Time::getMillisecondCounter() + 30000;
    while (shell->getContent() == nullptr && juce::Time::getMillisecondCounter() < end)
        juce::MessageManager::getInstance()->runDispatchLoopUntil (10);

    juce::Image image;
    if (shell->getContent() != nullptr)
        image = KitGallery::snapshot (*shell);
    editor.reset();
    return image;
}
