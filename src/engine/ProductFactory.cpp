#include "engine/ProductFactory.h"

#include "document/migration/DocumentConverter.h"

#include "core/FilePathManager.h"
#include "core/Notifications.h"
#include "document/PluginStateTransmitter.h"
#include "document/TransmitTarget.h"
#include "dsp/FilterAudioMath.h"
#include "dsp/PitchAudioMath.h"
#include "dsp/ValueSmootherProcessor.h"
#include "dsp/WaveAudioMath.h"
#include "dsp/WaveProcessor.h"
#include "engine/AllPorts.h"
#include "engine/AudioMath.h"
#include "engine/AudioTriggerProcessor.h"
#include "engine/BypassProcessor.h"
#include "engine/DawParameterHandler.h"
#include "engine/DawParameterUpdateFactory.h"
#include "engine/Flexers.h"
#include "engine/InputMonitoringProcessor.h"
#include "engine/KestrelonContext.h"
#include "engine/LibraryDownloadableFiles.h"
#include "engine/KestrelonPluginStateConsistencyService.h"
#include "engine/KestrelonStateTransmitter.h"
#include "engine/KestrelonSystemInformationService.h"
#include "engine/KestrelonUserModificationDispatcherFactory.h"
#include "engine/MidiPortsProcessor.h"
#include "engine/OscilloscopeProcessor.h"
#include "engine/ParameterQuantification.h"
#include "engine/PluginStateFlexerAccess.h"
#include "engine/ProductNotifications.h"
#include "engine/SharedObjects.h"
#include "engine/StartupPreset.h"
#include "engine/StreamCryptFactory.h"
#include "wave/WaveClipboardService.h"
#include "engine/WaveRegistryBuilder.h"
#include "library/LibraryUpgrade.h"
#include "library/PresetManager.h"
#include "core/Preferences.h"
#include "core/Worker.h"
#include "library/sync/DownloadHandler.h"
#include "library/sync/UpdateCheck.h"
#include "library/filter/KestrelonCustomPresetColumnFilter.h"
#include "model/PluginState.h"
#include "resources/Resources.h"
#include "state/TypeDescriptorHashCreator.h"
#include "tables/ProductIdentity.h"
#include "ui/texts/Texts.h"

ProductInfo ProductFactory::makeProductInfo()
{
    ProductInfo info;
    info.parameterCount = 2956;
    info.productName = "Kestrelon3";
    info.productIdentifier = KESTRELON_BUNDLE_ID;
    info.editorWidth = 1040;
    info.editorHeight = 635;
    return info;
}

ProductFactory::ProductFactory()
    : ProductFactoryBase (makeProductInfo())
{
    registerItself();
}

ProductFactory::~ProductFactory() = default;

BusesProperties ProductFactory::createBusesProperties()
{
    auto properties = ProductFactoryBase::createBusesProperties();
    if (juce::PluginHostType::getPluginLoadedAs() != juce::AudioProcessor::wrapperType_LV2)
        properties = properties.withInput ("Sidechain", juce::AudioChannelSet::stereo(), false);
    return properties;
}

const ProductTexts::WebLinkParameters& ProductFactory::getWebLinkParameters()
{
    ProductTexts::fillWebLinkParameters (m_webLinkParameters);
    return m_webLinkParameters;
}

void ProductFactory::followSampleRate (SamplerateListener& listener)
{
    auto forwarder = std::make_unique<SampleRateForwarder> (listener);
    getService<AudioMath> (ServiceDomain::shared)->addSampleRateListener (*forwarder);
    m_sampleRateForwarders.push_back (std::move (forwarder));
}

//==============================================================================
void ProductFactory::createBaseServices()
{
    const auto& provider = static_cast<const ServiceProvider&> (*this);
    const auto shared = ServiceDomain::shared;
    auto* audioMath = getService<AudioMath> (shared);

    provider.addService<SystemInformationService> (shared,
                                                   std::make_unique<KestrelonSystemInformationService> (provider));
    provider.addService<UserModificationDispatcherFactory> (
        shared,
        std::make_unique<KestrelonUserModificationDispatcherFactory>());
    provider.addService (shared, std::make_unique<SharedObjects>());
    provider.addService (shared, std::make_unique<WaveClipboardService>());
    provider.addService<PluginStateTransmitter> (shared, std::make_unique<KestrelonStateTransmitter> (provider, *this));
    provider.addService (shared, std::make_unique<Flexers>());

    auto filterMath = std::make_unique<FilterAudioMath> (audioMath->getSampleRate());
    followSampleRate (*filterMath);
    provider.addService (shared, std::move (filterMath));
    provider.addService (shared, std::make_unique<PitchAudioMath>());
    auto waveMath = std::make_unique<WaveAudioMath> (audioMath->getSampleRate());
    followSampleRate (*waveMath);
    provider.addService (shared, std::move (waveMath));

    provider.addService (shared, std::make_unique<StartupPreset> (provider, KestrelonContext::getProductDataFolder()));
    provider.addService<CustomPresetColumnHandler> (shared,
                                                    std::make_unique<KestrelonCustomPresetColumnHandler> (provider));
    PresetManager::Settings library;
    library.databaseFile = KestrelonContext::getProductDataFolder().getChildFile (DatabaseInitializer::getFileName());
    library.showcasePack = texts().libraryShowcasePresetsPack.value;
    library.upgrade = [] (Database& database) { return LibraryUpgrade::run (database); };
    library.defaultPresetHash = PresetManager::getDefaultPresetHash();
    auto presetManager = std::make_unique<PresetManager> (provider, library);
    auto* libraryDatabase = &presetManager->getDatabase();
    // The program tag follows the message-side state's metadata once that state exists.
    provider.addServiceListener<TransmitTarget> (ServiceDomain::message,
                                                 [manager = presetManager.get()] (TransmitTarget& target)
                                                 { manager->setTransmitTarget (target); });
    provider.addService (shared, std::move (presetManager));
    auto downloads = std::make_unique<DownloadHandler> (*libraryDatabase, KestrelonContext::getLibrarySoundFolders());
    auto* handler = downloads.get();
    provider.addService (shared, std::move (downloads));
    // The noise and impulse-response folders list the library's sound files through it.
    provider.addService<AbstractDownloadableFiles> (shared, std::make_unique<LibraryDownloadableFiles> (*handler));
    // The update check belongs to the worker handler; the editor starts it.
    if (auto* workers = provider.findService<WorkerHandler> (shared))
    {
        auto* check = workers->addWorker (std::make_unique<UpdateCheck> (
            provider,
            WebThread::endpointFrom (provider.findService<Preferences> (shared))));
        provider.addExternalService (shared, static_cast<UpdateCheck*> (check));
    }
    provider.addService (shared, std::make_unique<StreamCryptFactory>());

    auto context = std::make_unique<KestrelonContext> (provider);
    auto* contextService = context.get();
    provider.addService (shared, std::move (context));

    KestrelonPluginStateConsistencyService::WaveSources sources;
    sources.favourites = &contextService->getFavoriteWaves();
    sources.factoryWaves = &contextService->getFactoryWaveProvider();
    provider.addService<PluginStateConsistencyService> (
        shared,
        std::make_unique<KestrelonPluginStateConsistencyService> (provider, sources));

    // The noise and impulse-response folders answer the file members of loaded documents.
    if (auto* paths = provider.findService<FilePathManager> (shared))
    {
        for (auto* files : { &contextService->getReverbFiles(), &contextService->getNoiseFiles() })
        {
            files->rescanFiles();
            paths->addProvider (*files);
        }
    }

    addQuickPresets (*contextService);
    // Joins here: the preset library.
}

void ProductFactory::addQuickPresets (KestrelonContext& context)
{
    for (int id = 0; id < numFlexerIds; ++id)
    {
        std::vector<KestrelonContext::QuickPresetEntry> entries{ { "Init", &Resources::DefaultFlexers_fxb, {} } };
        switch (id)
        {
            case TimeFlexerId:
                entries.push_back (
                    { "Rhythm", &Resources::quick_preset_time_fxb, texts().kestrelonQuickPresetTime.value });
                break;
            case ReverbFlexerId:
                entries.push_back (
                    { "Send", &Resources::quick_preset_reverb_send_fxb, texts().kestrelonQuickPresetReverbSend.value });
                break;
            case VolumeFlexerId:
                entries.push_back ({ "Sidechain",
                                     &Resources::quick_preset_volume_sidechain_fxb,
                                     texts().kestrelonQuickPresetVolumeSidechain.value });
                entries.push_back (
                    { "Trim", &Resources::quick_preset_volume_trim_fxb, texts().kestrelonQuickPresetVolumeTrim.value });
                break;
            default:
                break;
        }
        context.addQuickPresets (id, entries);
    }
}

void ProductFactory::createAudioServices()
{
    const auto& provider = static_cast<const ServiceProvider&> (*this);
    const auto audio = ServiceDomain::audio;
    auto& state = static_cast<PluginState&> (*getService<PluginStateBase> (audio));
    auto* audioMath = getService<AudioMath> (ServiceDomain::shared);

    if (m_processor != nullptr)
        provider.addService (audio,
                             std::make_unique<DawParameterHandler> (*m_processor,
                                                                    getProductInfo().parameterCount,
                                                                    ParameterQuantification::Cubase::getInstance(),
                                                                    *getService<DawParameterUpdateFactory> (audio)));

    provider.addService<AbstractFlexerStateAccess> (
        audio,
        std::make_unique<PluginStateFlexerAccess> (state, findService<KestrelonContext> (ServiceDomain::shared)));

    std::array<FlexerStateBase*, numFlexerIds> modules{};
    for (int id = 0; id < numFlexerIds; ++id)
        modules[static_cast<size_t> (id)] = state.getFlexerState (static_cast<FlexerId> (id));
    provider.addService<AllPortsBase> (audio, std::make_unique<AllPorts> (modules, state.masterMix));

    auto waves = std::make_unique<WaveProcessor> (provider);
    WaveRegistryBuilder::build (waves->getRegistry(), modules);
    provider.addService<AbstractWaveProcessor> (audio, std::move (waves));

    // The callback exists before the states are bound, so that the first application of "inDevice" can open it.
    auto midiPorts = std::make_unique<MidiPortsProcessor> (provider, createMidiDeviceList());
    midiPorts->setInputCallback (std::make_unique<MidiInputCallback>());
    midiPorts->addMidiInStates (state.midi.inDevice, state.midi.inChannel);
    provider.addService<AbstractMidiPortsProcessor> (audio, std::move (midiPorts));

    if (m_processor != nullptr)
        provider.addService<AbstractInputMonitoringProcessor> (
            audio,
            std::make_unique<InputMonitoringProcessor> (provider, *m_processor, state.inputMonitoring));

    provider.addService<AbstractValueSmootherProcessor> (
        audio,
        std::make_unique<ValueSmootherProcessor> (provider, audioMath->getSampleRate()));

    auto oscilloscope = std::make_unique<OscilloscopeProcessor> (&m_rootNode, state.getMetaData().editorOpen);
    if (auto* shared = findService<SharedObjects> (ServiceDomain::shared))
        for (int trace = 0; trace < 5; ++trace)
            oscilloscope->addLayer (shared->traces[static_cast<size_t> (trace)]);
    provider.addExternalService<AbstractOscilloscopeProcessor> (audio, oscilloscope.get());
    provider.addService<OscilloscopeProcessor> (audio, std::move (oscilloscope));

    auto bypass = std::make_unique<BypassProcessor> (&m_rootNode, *audioMath);
    audioMath->addSampleRateListener (*bypass);
    provider.addService (audio, std::move (bypass));

    auto& ports = static_cast<AllPorts&> (*getService<AllPortsBase> (audio));
    auto trigger = std::make_unique<AudioTriggerProcessor> (&m_rootNode,
                                                            state,
                                                            ports.getStereoPort (AllPorts::inputPort),
                                                            ports.getStereoPort (AllPorts::sidechainPort));
    trigger->registerStateListeners();
    provider.addService<AbstractAudioTriggerProcessor> (audio, std::move (trigger));
}

void ProductFactory::createNotifications()
{
    addService<Notifications> (ServiceDomain::message, std::make_unique<ProductNotifications> (*this));
    attachContextToState();
}

void ProductFactory::attachContextToState()
{
    // The message-side tree holds its content by now: the context's listeners start from it.
    if (! m_pendingContextView.has_value())
        return;
    if (auto* context = findService<KestrelonContext> (ServiceDomain::shared))
        context->attachState (*m_pendingContextView);
    m_pendingContextView.reset();
}

//==============================================================================
AbstractDocumentState& ProductFactory::addDomainState (ServiceDomain domain)
{
    auto state = std::make_unique<PluginState> (static_cast<const ServiceProvider&> (*this));
    auto& reference = *state;
    addService<PluginStateBase> (domain, std::move (state));
    if (domain == ServiceDomain::message)
        if (findService<KestrelonContext> (ServiceDomain::shared) != nullptr)
        {
            KestrelonContext::StateView view;
            for (int index = 0; index < PluginState::numUserWaves; ++index)
                view.userWaves[static_cast<size_t> (index)] = &reference.getUserWave (index)->waveStateModel;
            for (int id = 0; id < numFlexerIds; ++id)
                view.modules[static_cast<size_t> (id)] = reference.getFlexerState (static_cast<FlexerId> (id));
            m_pendingContextView = view;
        }
    return reference;
}

std::shared_ptr<UserModificationDispatcher>
ProductFactory::createUserModificationDispatcher (AbstractDocumentState& state, StateModelUpdateFactory& updateFactory)
{
    auto* dispatcherFactory = findService<UserModificationDispatcherFactory> (ServiceDomain::shared);
    if (dispatcherFactory == nullptr)
        return AbstractDomainStateFactory::createUserModificationDispatcher (state, updateFactory);

    auto& pluginState = static_cast<PluginState&> (state);
    std::vector<UserModificationDispatcherFactory::Module> modules;
    for (int id = 0; id < numFlexerIds; ++id)
    {
        if (auto* module = pluginState.getFlexerState (static_cast<FlexerId> (id)))
            modules.push_back ({ module, &module->dirty });
    }
    return dispatcherFactory->create (std::move (modules), updateFactory);
}

std::unique_ptr<AbstractDocumentState> ProductFactory::createPluginState()
{
    return std::make_unique<PluginState> (static_cast<const ServiceProvider&> (*this));
}

void ProductFactory::getKnownDocumentVersions (std::vector<std::pair<juce::String, juce::String>>& versions)
{
    versions = ::getKnownDocumentVersions();
}

juce::String ProductFactory::getStateDescriptorHash()
{
    return TypeDescriptorHashCreator::createSchemaHash (getPluginStateDescriptor());
}

const TypeDescriptor& ProductFactory::getPluginStateDescriptor()
{
    return PluginState::getStaticDescriptor();
}

void* ProductFactory::getStateModel (AbstractDocumentState& state)
{
    return TypeDescriptorBindingProvider<PluginState>::toDescribed (static_cast<PluginState*> (&state));
}

juce::String ProductFactory::getText (const juce::String& key)
{
    for (auto* text : texts().getTexts())
        if (text->key == key)
            return text->value.isNotEmpty() ? text->value : key;
    return key;
}

const AbstractDocumentConverterWrapper& ProductFactory::getDocumentConverter()
{
    return DocumentConverter::getShared();
}
