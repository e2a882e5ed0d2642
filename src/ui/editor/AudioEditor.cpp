#include "ui/editor/AudioEditor.h"

#include "engine/AudioProcessorBase.h"
#include "engine/ProductFactory.h"

AudioEditor::AudioEditor (AudioProcessorBase& owner, DisplayAreaLookup displays)
    : AudioEditorBase (owner.getProductFactory(), owner, std::move (displays))
{
    applyStoredScale();
    init (
        [this]
        {
            createUi();
            // The new children take the scale.
            applyStoredScale();
            startTimer (tickIntervalMs);
            getServiceProvider().addExternalService<AudioEditorBase> (ServiceDomain::editor, this);
        });
}

AudioEditor::~AudioEditor()
{
    deleteChildrenLastFirst();
    m_content = nullptr;
}

void AudioEditor::createUi()
{
    // Temporary content until the product's screens are built: the generic parameter list.
    auto content = std::make_unique<juce::GenericAudioProcessorEditor> (*m_processor);
    content->setBounds (0, 0, baseWidth, baseHeight);
    m_content = content.get();
    addAndMakeVisible (content.release());
}

juce::AudioProcessorEditor* ProductFactory::createEditor (AudioProcessorBase& processor)
{
    return new AudioEditor (processor);
}
