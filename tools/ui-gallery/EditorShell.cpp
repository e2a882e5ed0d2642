#include "EditorShell.h"

#include "Gallery.h"
#include "GalleryProduct.h"

#include "engine/AudioProcessor.h"

juce::Image renderEditorShell()
{
    ::AudioProcessor processor (std::make_unique<GalleryProductFactory>());
    std::unique_ptr<juce::AudioProcessorEditor> editor (processor.createEditorIfNeeded());
    juce::Image image;
    if (auto* shell = waitForEditorInterface (editor.get()))
        image = KitGallery::snapshot (*shell);
    editor.reset();
    return image;
}
