#include "ui/editor/AudioEditor.h"

#include "engine/AudioProcessorBase.h"
#include "engine/ProductFactory.h"
#include "ui/kit/BxComponent.h"
#include "ui/kit/dialogs/Dialogs.h"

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
    m_dialogLayer = nullptr;
}

void AudioEditor::createUi()
{
    // Temporary content until the product's screens are built: the generic parameter list.
    auto content = std::make_unique<juce::GenericAudioProcessorEditor> (*m_processor);
    content->setBounds (0, 0, baseWidth, baseHeight);
    m_content = content.get();
    addAndMakeVisible (content.release());

    // The dialog layer over it: user messages held while no editor was open, and those posted from now on, appear
    // here. It lets clicks through wherever no dialog lies.
    auto layer = std::make_unique<BxComponent> (getServiceProvider());
    layer->setBounds (0, 0, baseWidth, baseHeight);
    layer->setInterceptsMouseClicks (false, true);
    m_dialogLayer = layer.get();
    addAndMakeVisible (layer.release());
    m_dialogs->initialize (*m_dialogLayer);
}

juce::AudioProcessorEditor* ProductFactory::createEditor (AudioProcessorBase& processor)
{
    return new AudioEditor (processor);
}
