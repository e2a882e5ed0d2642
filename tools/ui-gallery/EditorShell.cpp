#include "EditorShell.h"

#include "Gallery.h"

#include "core/AbstractPreferenceStore.h"
#include "engine/AudioProcessor.h"
#include "engine/ProductFactory.h"
#include "ui/editor/AudioEditor.h"

#include <map>
#include <mutex>

namespace EditorShellDetail
{
/** Preferences in memory: the gallery never writes the user's configuration. */
class MemoryPreferenceStore : public AbstractPreferenceStore
{
public:
    juce::String getValue (const juce::String& applicationIdentifier, const juce::String& key) override
    {
        const std::lock_guard<std::mutex> lock (m_mutex);
        const auto found = m_values.find ({ applicationIdentifier, key });
        return found != m_values.end() ? found->second : juce::String();
    }

    void
    setValue (const juce::String& applicationIdentifier, const juce::String& key, const juce::String& value) override
    {
        const std::lock_guard<std::mutex> lock (m_mutex);
        m_values[{ applicationIdentifier, key }] = value;
    }

private:
    std::mutex m_mutex;
    std::map<std::pair<juce::String, juce::String>, juce::String> m_values;
};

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
