#include "EditorShell.h"

#include "Gallery.h"

#include "core/MemoryPreferenceStore.h"
#include "engine/AudioProcessor.h"
#include "engine/ProductFactory.h"
#include "ui/editor/AudioEditor.h"

namespace EditorShellDetail
{
/** The product with preferences in memory: the gallery never writes the user's configuration. */
class GalleryProductFactory : public ProductFactory
{
public:
    std::shared_ptr<AbstractPreferenceStore> getPreferenceStore() override { return m_store; }

private:
    std::shared_ptr<MemoryPreferenceStore> m_store = std::make_shared<MemoryPreferenceStore>();
};
} // namespace EditorShellDetail

juce::Image renderEditorShell()
{
    ::AudioProcessor processor (std::make_unique<EditorShellDetail::GalleryProductFactory>());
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
