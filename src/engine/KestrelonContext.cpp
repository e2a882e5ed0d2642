#include "engine/KestrelonContext.h"

#include "core/FilePathManager.h"
#include "document/PluginStateTransmitter.h"
#include "dsp/RingBuffer.h"
#include "dsp/SegmentedImpulseResponse.h"
#include "dsp/WaveData.h"
#include "engine/ImpulseResponseSource.h"
#include "engine/NoiseDefinitionLoader.h"
#include "engine/ProcessingOrder.h"
#include "engine/StreamCryptFactory.h"
#include "engine/ThreadedImpulseResponseLoader.h"
#include "engine/ThreadedNoiseDefinitionLoader.h"
#include "model/FlexerBandStateBase.h"
#include "model/FlexerCatalogue.h"
#include "model/FlexerSectionState.h"
#include "model/FlexerStateBase.h"
#include "model/NoiseFlexerState.h"
#include "model/PluginState.h"
#include "model/ReverbFlexerState.h"
#include "model/TimeFlexerState.h"
#include "resources/Resources.h"
#include "tables/ProductIdentity.h"
#include "ui/texts/Texts.h"
#include "wave/FactoryWaveProvider.h"
#include "wave/FlexerFavoriteWaveHandler.h"
#include "wave/WaveStateModel.h"

#include <mutex>

namespace
{
/** A listener that calls its function with the change context, and `detached` (when given) once the model it listens
    to goes away first. */
class ContextListener final : public StateModel::Broadcaster::Listener
{
public:
    explicit ContextListener (std::function<void (StateUpdateContext)> function, std::function<void()> detached = {})
        : m_function (std::move (function))
        , m_detached (std::move (detached))
    {
    }

    void stateChanged (StateUpdateContext context, StateModel&) override { m_function (context); }

    void detachedFrom (StateModel::Broadcaster* broadcaster) override
    {
        StateModel::Broadcaster::Listener::detachedFrom (broadcaster);
        if (m_detached)
            m_detached();
    }

private:
    std::function<void (StateUpdateContext)> m_function;
    std::function<void()> m_detached;
};

template <typename Band, typename State>
std::vector<Band*> bandsOf (State* state)
{
    std::vector<Band*> bands;
    if (state != nullptr)
        for (int b = 0; b < 3; ++b)
            if (auto* band = state->getBand (static_cast<Defs::Band> (b)))
                bands.push_back (band);
    return bands;
}

KestrelonFilePathProvider::Settings withBase (KestrelonFilePathProvider::Settings settings, const juce::File& base)
{
    if (base != juce::File())
        settings.userFolder = base.getChildFile (juce::File (settings.userFolder).getFileName()).getFullPathName();
    return settings;
}

/** Gives every lane of a shown module that has no wave tables yet a fresh pair, made here on the message thread. The
    change travels to the audio side's twin right behind the module's own change, so both arrive in the same drain
    and the audio side never makes tables itself; it is applied there even across a load, so that both sides keep
    the same tables (the audio side takes them only when it has none). */
void provideWaveTables (FlexerStateBase& module, FlexerId id)
{
    for (const auto& row : getFlexerConfig (id).sections)
        for (int band = 0; band < 3; ++band)
            if (auto* bandState = module.getBandState (static_cast<Defs::Band> (band)))
                if (auto* section = bandState->getSection (row.sectionId.localSectionIndex))
                {
                    auto& waveData = section->lfo.waveData;
                    if (waveData.getData().samples != nullptr)
                        continue;
                    auto tables = std::make_shared<WaveData>();
                    tables->allocateTables();
                    waveData.getCurrentModifier()->setValue (
                        SimpleModificationValue (std::shared_ptr<void> (std::move (tables))),
                        StateUpdateContext::make (waveData.getDefaultChangeKind())
                            .withFlags (StateUpdateContext::noDirtyBit | StateUpdateContext::applyWhenStaleBit));
                }
}

StateUpdateContext withDefaultKind (StateUpdateContext context, const StateModel& model)
{
    return context.substituted (model.getDefaultChangeKind());
}
} // namespace

namespace KestrelonContextDataFolder
{
struct Chosen
{
    std::mutex lock;
    juce::File folder;
};

Chosen& chosen()
{
    static Chosen instance;
    return instance;
}
} // namespace KestrelonContextDataFolder

void KestrelonContext::setApplicationDataFolder (const juce::File& folder)
{
    auto& chosen = KestrelonContextDataFolder::chosen();
    const std::lock_guard<std::mutex> lock (chosen.lock);
    chosen.folder = folder;
}

juce::File KestrelonContext::getProductDataFolder()
{
    auto base = juce::File::getSpecialLocation (juce::File::userApplicationDataDirectory);
    {
        auto& chosen = KestrelonContextDataFolder::chosen();
        const std::lock_guard<std::mutex> lock (chosen.lock);
        if (chosen.folder != juce::File())
            base = chosen.folder;
    }
    return base.getChildFile ("Brellinox").getChildFile (ProductIdentity::getDisplayName());
}

std::map<juce::String, juce::File> KestrelonContext::getLibrarySoundFolders()
{
    const auto folder = getProductDataFolder();
    return { { "noise", folder.getChildFile ("files") }, { "reverb", folder.getChildFile ("files_reverb") } };
}

KestrelonContext::KestrelonContext (const ServiceProvider& services, const Locations& locations)
    : ServiceProviderCarrier (services)
    , m_transmitter (services.findService<PluginStateTransmitter> (ServiceDomain::shared))
    , m_crypt (services.findService<StreamCryptFactory> (ServiceDomain::shared))
    , m_factoryWaves (std::make_unique<DefaultFactoryWaveProvider>())
    , m_noiseFiles (services,
                    withBase (KestrelonFilePathProvider::noiseSettings (getFlexerConfig (NoiseFlexerId).available),
                              locations.userContentBase))
    , m_noiseDialog{ &m_noiseFiles,
                     &texts().kestrelonCustomNoiseDialogTitle,
                     &texts().kestrelonCustomNoiseDialogConfirmButtonText,
                     &texts().kestrelonCustomNoiseDialogText,
                     &texts().kestrelonCannotCreateCustomNoiseFolderErrorTitle,
                     &texts().kestrelonCannotCreateCustomNoiseFolderErrorText,
                     "NOISES" }
    , m_reverbFiles (services,
                     withBase (KestrelonFilePathProvider::reverbSettings (getFlexerConfig (ReverbFlexerId).available),
                               locations.userContentBase))
    , m_reverbDialog{ &m_reverbFiles,
                      &texts().kestrelonCustomReverbDialogTitle,
                      &texts().kestrelonCustomReverbDialogConfirmButtonText,
                      &texts().kestrelonCustomReverbDialogText,
                      &texts().kestrelonCannotCreateCustomReverbFolderErrorTitle,
                      &texts().kestrelonCannotCreateCustomReverbFolderErrorText,
                      "IMPULSE RESPONSES" }
    , m_favoriteWaves (std::make_unique<FlexerFavoriteWaveHandler> (
          locations.productDataFolder == juce::File() ? getProductDataFolder() : locations.productDataFolder))
    , m_loaderInputA (0.0f)
    , m_loaderInputB (0.0f)
{
    services.fillServiceDelayed<PluginState> (m_pluginState,
                                              ServiceDomain::message,
                                              [this] (PluginState& state) { attachState (viewOf (state)); });
}

KestrelonContext::StateView KestrelonContext::viewOf (PluginState& state)
{
    StateView view;
    for (int i = 0; i < (int) view.userWaves.size(); ++i)
        if (auto* userWave = state.getUserWave (i))
            view.userWaves[(size_t) i] = &userWave->waveStateModel;
    for (int id = 0; id < numFlexerIds; ++id)
        view.modules[(size_t) id] = state.getFlexerState (static_cast<FlexerId> (id));
    return view;
}

KestrelonContext::~KestrelonContext()
{
    // Listeners first (they reach the loaders' states), then the loaders, which leave their workers.
    m_listeners.clear();
    m_impulseResponseLoaders.clear();
    m_noiseLoaders.clear();
}

const FactoryWaveProvider& KestrelonContext::getFactoryWaveProvider() const noexcept
{
    return *m_factoryWaves;
}

bool KestrelonContext::isPreparingFiles() const noexcept
{
    for (const auto* loader : m_impulseResponseLoaders)
        if (loader->isLoading())
            return true;
    for (const auto* loader : m_noiseLoaders)
        if (loader->isLoading())
            return true;
    return false;
}

const juce::String& KestrelonContext::getNoiseError (int band) const noexcept
{
    static const juce::String none;
    return juce::isPositiveAndBelow (band, (int) m_noiseErrors.size()) ? m_noiseErrors[(size_t) band] : none;
}

void KestrelonContext::addQuickPresets (int flexerId, const std::vector<QuickPresetEntry>& entries)
{
    auto& row = m_quickPresets.emplace_back();
    int index = 0;
    for (const auto& entry : entries)
        row.push_back ({ m_transmitter, flexerId, index++, entry.name, entry.bank, entry.description });
}

template <typename F>
void KestrelonContext::listen (StateModel& model, F function, bool runNow, std::function<void()> detached)
{
    auto* listener = m_listeners.add (new ContextListener (function, std::move (detached)));
    model.attach (listener);
    if (runNow)
        function (StateUpdateContext::make (model.getDefaultChangeKind()));
}

void KestrelonContext::attachState (const StateView& state)
{
    if (m_stateAttached)
        return;
    m_stateAttached = true;
    m_state = std::make_unique<StateView> (state);

    createUserWaveListeners (*m_state);
    createNoiseFlexerFileStateListeners (*m_state);
    createTimeFlexerActiveListener (*m_state);
    createReverbFlexerActiveListener (*m_state);
    createWaveTableListeners (*m_state);
    createImpulseResponseLoaders (*m_state);
}

//==============================================================================
void KestrelonContext::createUserWaveListeners (const StateView& state)
{
    for (int slot = 0; slot < (int) state.userWaves.size(); ++slot)
        if (auto* wave = state.userWaves[(size_t) slot])
            listen (
                *wave,
                [this, slot] (StateUpdateContext context) { userWaveChanged (*m_state, slot, context); },
                false);
}

void KestrelonContext::userWaveChanged (const StateView& state, int slot, StateUpdateContext context)
{
    if (context.getKind() == StateUpdateContext::forced)
        return;

    // A section showing this user wave as its selection no longer shows what the button holds.
    const SelectedWaveId selected{ SelectedWaveId::userWaveGroup, slot };
    for (const auto id : ProcessingOrder::getStandardIds())
    {
        auto* module = state.modules[(size_t) id];
        if (module == nullptr)
            continue;
        for (int band = 0; band < 3; ++band)
        {
            auto* bandState = module->getBandState (static_cast<Defs::Band> (band));
            if (bandState == nullptr)
                continue;
            for (auto* section : bandState->getSections())
            {
                auto& button = section->lfo.selectedWaveButton;
                if (button.getValue() == selected)
                    button.set (SelectedWaveId::none(), StateUpdateContext::make (button.getDefaultChangeKind()));
            }
        }
    }
}

//==============================================================================
void KestrelonContext::createNoiseFlexerFileStateListeners (const StateView& state)
{
    const auto bands = bandsOf<NoiseFlexerBandState> (dynamic_cast<NoiseFlexerState*> (state.modules[NoiseFlexerId]));
    if (bands.empty())
        return;

    // The bands' loaders decode a file once for all of them, on a worker of their own: a pick never waits for a
    // response being prepared.
    const auto definitions = std::make_shared<NoiseDefinitions>();
    for (int b = 0; b < (int) bands.size(); ++b)
        m_noiseLoaders.add (new ThreadedNoiseDefinitionLoader (
            definitions,
            [this, band = bands[(size_t) b], b] (const ThreadedNoiseDefinitionLoader::Request& request,
                                                 NoiseDefinitionPtr definition)
            {
                auto& error = m_noiseErrors[(size_t) b];
                error.clear();
                if (definition == nullptr)
                    error = request.file.existsAsFile() ? unusableNoiseFileError : missingNoiseFileError;
                band->noiseDefinition.set (std::move (definition), request.context);
            }));
    if (auto* handler = getServiceProvider().findService<WorkerHandler> (ServiceDomain::shared))
    {
        auto worker = std::make_unique<ThreadedValueProvider> (getServiceProvider(), "NoiseDefinitionLoader");
        for (auto* loader : m_noiseLoaders)
            worker->addContext (*loader);
        handler->addWorker (std::move (worker))->start();
    }

    for (int b = 0; b < (int) bands.size(); ++b)
    {
        auto* band = bands[(size_t) b];
        // A band whose state goes away first (its tree is torn down) gets no definition any more.
        listen (
            band->file,
            [this, band, b] (StateUpdateContext context) { noiseFileChanged (*band, b, context); },
            true,
            [loader = m_noiseLoaders[b]] { loader->stop(); });
    }
}

void KestrelonContext::noiseFileChanged (NoiseFlexerBandState& band, int bandIndex, StateUpdateContext context)
{
    const auto path = band.file.getValue();
    auto& error = m_noiseErrors[(size_t) bandIndex];
    auto& loader = *m_noiseLoaders[bandIndex];

    // The editor's notice that the file lists were rebuilt changes no file; but a file that gave nothing and is there
    // again (moved back, copied in) plays now, as its menu shows it present.
    if (context.getPhase() == 7)
    {
        if (error.isEmpty() || ! m_noiseFiles.resolveFile (path).existsAsFile())
            return;
        context = StateUpdateContext::make (StateUpdateContext::userEdit);
    }

    // Generated noises and no file cost nothing to make: they replace the band's noise at once. A file is decoded on
    // the worker, and the band plays what it played until its definition is there.
    if (path.isEmpty() || path.endsWith (NoiseDefinitionLoader::generatedSuffix))
    {
        loader.cancel();
        error.clear();
        band.noiseDefinition.set (path.isEmpty() ? nullptr : NoiseDefinitionLoader::makeGenerated (path), context);
        return;
    }

    ThreadedNoiseDefinitionLoader::Request request;
    request.path = path;
    request.file = m_noiseFiles.resolveFile (path);
    if (! m_noiseFiles.isPathOfSource (path, m_noiseFiles.getSettings().sourceName) && m_crypt != nullptr)
        request.transform = m_crypt->createTransform();
    request.context = context;
    loader.request (std::move (request));
}

//==============================================================================
void KestrelonContext::createTimeFlexerActiveListener (const StateView& state)
{
    auto* time = dynamic_cast<TimeFlexerState*> (state.modules[TimeFlexerId]);
    if (time == nullptr)
        return;

    listen (
        time->visible,
        [this, time] (StateUpdateContext context)
        {
            for (auto* band : bandsOf<TimeFlexerBandState> (time))
            {
                if (! time->visible.getValue())
                {
                    band->ringBufferContainer.set (nullptr, context);
                }
                else if (! band->ringBufferContainer.hasValue())
                {
                    // A module that joins while the transport plays holds what it would hold had it been playing:
                    // the chain's recent input, in the mid band, where the whole signal plays unless the bands
                    // are split (then the mid band holds the whole history and the outer bands start empty).
                    auto ring = std::make_shared<RingBuffer> (timeRingFrames);
                    if (band == time->getBand (Defs::Band::mid))
                        m_recentInput.fill (*ring);
                    band->ringBufferContainer.set (std::move (ring), context);
                }
            }
        },
        true);
}

void KestrelonContext::createWaveTableListeners (const StateView& state)
{
    for (const auto id : ProcessingOrder::getStandardIds())
        if (auto* module = state.modules[(size_t) id])
            listen (
                module->visible,
                [module, id] (StateUpdateContext context)
                {
                    // A load brings the tables of the lanes it puts in use.
                    if (context.getKind() != StateUpdateContext::forced && module->visible.getValue())
                        provideWaveTables (*module, id);
                },
                false);
}

void KestrelonContext::createReverbFlexerActiveListener (const StateView& state)
{
    auto* reverb = dynamic_cast<ReverbFlexerState*> (state.modules[ReverbFlexerId]);
    if (reverb == nullptr)
        return;

    listen (
        reverb->visible,
        [reverb] (StateUpdateContext context)
        {
            for (auto* band : bandsOf<ReverbFlexerBandState> (reverb))
            {
                if (reverb->visible.getValue())
                {
                    if (! band->delayBuffer.hasValue())
                        band->delayBuffer.set (std::make_shared<RingBuffer> (reverbRingFrames), context);
                    continue;
                }

                // Hiding the module also empties its file, which the loaders follow.
                band->impulseResponseFile.set (ImpulseResponseSourceFunction::offName,
                                               withDefaultKind (context, band->impulseResponseFile));
                band->impulseResponse.set (nullptr, context);
                band->delayBuffer.set (nullptr, context);
            }
        },
        true);
}

//==============================================================================
ImpulseResponseSource KestrelonContext::getImpulseResponseSource (const juce::String& path) const
{
    const ImpulseResponseSourceFunction function (m_reverbFiles,
                                                  m_crypt,
                                                  []
                                                  {
                                                      const auto& hall = Resources::ir_standard_hall_1_wav;
                                                      return juce::MemoryBlock (hall.data, (size_t) hall.size);
                                                  });
    return function (path);
}

void KestrelonContext::createImpulseResponseLoaders (const StateView& state)
{
    auto* reverb = dynamic_cast<ReverbFlexerState*> (state.modules[ReverbFlexerId]);
    auto* handler = getServiceProvider().findService<WorkerHandler> (ServiceDomain::shared);
    if (reverb == nullptr || handler == nullptr)
        return;

    // The bands' loaders decode a file once and prepare a response once for the same file and settings.
    const auto preparations = std::make_shared<ImpulseResponsePreparations>();
    for (auto* band : bandsOf<ReverbFlexerBandState> (reverb))
    {
        // A split at 0 (the low one) or at 1 (the high one) leaves its outer band out: only the mid band plays.
        const auto index = band == reverb->getBand (Defs::Band::low)    ? 0
                           : band == reverb->getBand (Defs::Band::high) ? 2
                                                                        : 1;
        ThreadedImpulseResponseLoader::Parameters parameters;
        parameters.heard = [reverb, index]
        {
            const auto low = std::min (reverb->split.lowFrequencyParameter.getValue(), 0.95f);
            return index == 1
                   || (index == 0 ? low > 0.0f : reverb->split.highFrequencyParameter.getValue() < 1.0f && low < 0.95f);
        };
        parameters.preparations = preparations;
        parameters.band = band;
        parameters.file = &band->impulseResponseFile;
        parameters.stretch = &band->stretchFactor;
        parameters.trimStart = &m_loaderInputB;
        parameters.fadeIn = &m_loaderInputA;
        parameters.decay = &band->decayTime;
        parameters.gated = &band->gatedMode;
        parameters.normalise = &reverb->normalizeUserImpulseResponses;
        parameters.target = &band->impulseResponse;
        parameters.recentInput = &m_recentInput;
        parameters.source = [this] (const juce::String& path) { return getImpulseResponseSource (path); };
        m_impulseResponseLoaders.add (new ThreadedImpulseResponseLoader (getServiceProvider(), parameters));
    }

    auto worker = std::make_unique<ThreadedValueProvider> (getServiceProvider(), "ThreadedValueProvider");
    for (auto* loader : m_impulseResponseLoaders)
        worker->addContext (*loader);
    handler->addWorker (std::move (worker))->start();
}
