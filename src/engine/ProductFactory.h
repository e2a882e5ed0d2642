#pragma once

#include "core/BaseServiceSetUp.h"
#include "core/ProductFactoryBase.h"
#include "document/AbstractDocumentState.h"
#include "dsp/AudioNode.h"
#include "dsp/SamplerateListener.h"
#include "engine/KestrelonContext.h"
#include "engine/ProductTexts.h"
#include "state/AbstractBroadcaster.h"

#include <optional>

class AbstractMidiDeviceList;
class PluginState;

/** The composition root of one plug-in instance: the product record, the bus layout, the product's shared, audio
    and message services in their fixed order, the two plug-in state trees and the document operations the document
    road asks of the product. One per processor; built and destroyed on the thread that creates the processor. */
class ProductFactory : public ProductFactoryBase, public AbstractDomainStateFactory, public AbstractDocumentProduct
{
public:
    /** The product record: 2,956 host parameters, "Kestrelon3", the bundle identifier, an editor of 1040 x 635. */
    static ProductInfo makeProductInfo();

    /** Registers itself as "ProductFactoryBase" in the shared domain. */
    ProductFactory();
    ~ProductFactory() override;

    /** "Input" and "Output" (stereo, enabled), then "Sidechain" (stereo input, disabled; left out under the LV2
        wrapper, which cannot leave a bus unconnected). */
    BusesProperties createBusesProperties() override;

    void createBaseServices() override;
    void createAudioServices() override;
    void createNotifications() override;
    /** The editor domain's UI services (defined with the UI factory). */
    void createUiServices() override;
    /** The product's editor (defined with the editor). */
    juce::AudioProcessorEditor* createEditor (AudioProcessorBase& processor) override;

    AbstractDocumentState& addDomainState (ServiceDomain domain) override;
    std::shared_ptr<UserModificationDispatcher>
    createUserModificationDispatcher (AbstractDocumentState& state, StateModelUpdateFactory& updateFactory) override;
    void attachProcessor (juce::AudioProcessor& processor) override { m_processor = &processor; }

    std::unique_ptr<AbstractDocumentState> createPluginState() override;
    void getKnownDocumentVersions (std::vector<std::pair<juce::String, juce::String>>& versions) override;
    const TypeDescriptor& getPluginStateDescriptor() override;
    /** The fingerprint of the plug-in state's schema (its names, types, nesting and current version), as 32
        lowercase hexadecimal digits: equal for equal schemas. Any thread. */
    juce::String getStateDescriptorHash();
    /** The process-wide converter of legacy program chunks, which the legacy bank loader uses. */
    const AbstractDocumentConverterWrapper& getDocumentConverter() override;
    void* getStateModel (AbstractDocumentState& state) override;
    juce::String getProductDisplayName() override { return ProductTexts::getProductTitle(); }
    juce::String getProductVersionText() override { return KESTRELON_VERSION_STRING; }
    juce::String getText (const juce::String& key) override;

    /** The computer's MIDI devices that the MIDI ports open; null (the default) means the system's, through JUCE.
        A host without a sound server, or a test, supplies its own. Called once, while the audio services are
        built. */
    virtual std::shared_ptr<AbstractMidiDeviceList> createMidiDeviceList() { return {}; }

    /** The version the product writes: "74". */
    static juce::String getDocumentVersion() { return "74"; }

    /** The parameters added to the addresses of the maker's web pages; filled on the first request. */
    const ProductTexts::WebLinkParameters& getWebLinkParameters();

private:
    /** Tells a plain sample-rate listener every rate "AudioMath" announces, from now on. */
    class SampleRateForwarder final : public AbstractBroadcaster<SamplerateListener>::Listener
    {
    public:
        explicit SampleRateForwarder (SamplerateListener& target)
            : m_target (target)
        {
        }
        void sampleRateChanged (double sampleRate) override { m_target.sampleRateChanged (sampleRate); }

    private:
        SamplerateListener& m_target;
    };

    void followSampleRate (SamplerateListener& listener);
    /** The quick-preset rows of the sixteen modules: "Init" for every module, more for Time, Reverb and Volume. */
    void addQuickPresets (KestrelonContext& context);

    /** Attaches the product context to the message-side tree once that tree holds its content. */
    void attachContextToState();

    juce::AudioProcessor* m_processor = nullptr;
    std::optional<KestrelonContext::StateView> m_pendingContextView;
    std::vector<std::unique_ptr<SampleRateForwarder>> m_sampleRateForwarders;
    AudioNode m_rootNode{ static_cast<const ServiceProvider&> (*this) };
    ProductTexts::WebLinkParameters m_webLinkParameters;
};
