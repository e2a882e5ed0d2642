#include "engine/KestrelonStateTransmitter.h"

#include "document/TransmitTarget.h"
#include "engine/ProcessingOrder.h"
#include "model/PluginState.h"
#include "state/StateModelUpdateFactory.h"

#include <algorithm>
#include <array>

KestrelonStateTransmitter::QuickPresetTransfer::QuickPresetTransfer (const QuickPresetService& service)
    : m_flexerId (service.flexerId)
    , m_selectSection (service.selectSection)
    , m_removeFromChain (service.removeFromChain)
{
}

void KestrelonStateTransmitter::QuickPresetTransfer::operator() (const StateUpdateContext& context,
                                                                 StateModel& loadedModel,
                                                                 StateModel& liveModel) const
{
    auto* loaded = dynamic_cast<PluginState*> (&loadedModel);
    auto* live = dynamic_cast<PluginState*> (&liveModel);
    if (loaded == nullptr || live == nullptr || ! isValidFlexerId (m_flexerId))
        return;

    const auto id = static_cast<FlexerId> (m_flexerId);
    const auto change = StateUpdateContext::make (context.getKind());

    live->metaData.pluginStateDirty.set (true, change);
    // The audio side runs this too (its drain hands the loaded module over): the order lives in a fixed array.
    std::array<FlexerId, numFlexerIds> order{};
    auto count = static_cast<size_t> (ProcessingOrder::fillProcessingOrder (*live, order));
    const auto listed = [&order, &count] (FlexerId k)
    {
        return std::find (order.begin(), order.begin() + (std::ptrdiff_t) count, k)
               != order.begin() + (std::ptrdiff_t) count;
    };

    auto* loadedModule = loaded->getFlexerState (id);
    auto* liveModule = live->getFlexerState (id);
    auto assignContext = change;
    liveModule->getDirectModifier()->assign (*loadedModule, assignContext);

    if (! listed (id) && count < order.size())
        order[count++] = id;
    for (int k = 0; k < numFlexerIds; ++k)
        if (! listed (static_cast<FlexerId> (k)))
            order[count++] = static_cast<FlexerId> (k);
    for (int k = 0; k < numFlexerIds; ++k)
        live->moduleSlots.get (k).set (order[(size_t) k], change);

    if (m_selectSection && ! m_removeFromChain)
        live->selectedSection.set (ProcessingOrder::getMainSection (m_flexerId), change);

    if (m_removeFromChain)
        for (int i = 0; i < live->userWaves.getNumSlots(); ++i)
        {
            auto& target = live->userWaves.get (i).targetedWaveStatus;
            const auto status = target.getValue();
            if (status.flexerId == id && status.localSectionIndex >= 0)
                target.set (TargetedWaveStatus{ TimeFlexerId, TargetedWaveStatus::unassignedWave, Defs::Band::mid },
                            StateUpdateContext());
        }
}

//==============================================================================
PluginStateLoader::Source KestrelonStateTransmitter::makeQuickPresetSource (const void* data,
                                                                            int size,
                                                                            std::unique_ptr<QuickPresetService> service)
{
    Source source;
    source.data = size > 0 ? data : nullptr;
    source.size = source.data != nullptr ? size : 0;
    source.requester = LoadingRequester::PresetManager;
    source.serviceProvider = std::make_shared<ServiceProvider>();
    source.serviceProvider->addService (ServiceDomain::shared, std::move (service));
    return source;
}

void KestrelonStateTransmitter::checkConsistency (TransmitTarget& target, Result& result)
{
    PluginStateTransmitter::checkConsistency (target, result);

    auto* loaded = dynamic_cast<PluginState*> (result.state.get());
    auto* live = dynamic_cast<PluginState*> (&target.getLiveState());
    if (loaded == nullptr || live == nullptr
        || loaded->metaData.requester.getValue() != LoadingRequester::PresetManager)
        return;

    // A preset from the library never changes where MIDI comes from or the latency choice.
    StateUpdateContext context;
    loaded->midi.getCurrentModifier()->assign (live->midi, context);
    context = {};
    loaded->useConstantBaseLatency.getCurrentModifier()->assign (live->useConstantBaseLatency, context);
}

void KestrelonStateTransmitter::transmit (TransmitTarget& target, Result& result)
{
    auto* service = result.serviceProvider != nullptr
                        ? result.serviceProvider->findService<QuickPresetService> (ServiceDomain::shared)
                        : nullptr;
    auto* loaded = dynamic_cast<PluginState*> (result.state.get());
    if (service == nullptr || loaded == nullptr)
    {
        PluginStateTransmitter::transmit (target, result);
        return;
    }

    auto* module = isValidFlexerId (service->flexerId)
                       ? loaded->getFlexerState (static_cast<FlexerId> (service->flexerId))
                       : nullptr;
    if (module == nullptr)
        return;

    // The preset's name and hash, and a removal from the chain, go into the loaded module here, once: both sides'
    // transfers then copy it as it is.
    module->loadedPerFlexerPresetHash.set (service->presetHash);
    module->perFlexerPresetName.set (service->presetName);
    if (service->removeFromChain)
    {
        module->on.set (false);
        module->visible.set (false);
    }

    const auto [lo, hi] = module->getIdRange();
    auto blocked = [lo = lo, hi = hi] (int a, int b, int id) { return a != b + 1 || (lo <= id && id < hi); };

    QuickPresetTransfer transfer (*service);
    auto& factory = target.getUpdateFactory();
    factory.postRootUpdate (
        [transfer] (StateUpdateContext context, std::shared_ptr<StateModel> source, StateModel& root)
        {
            if (source != nullptr)
                transfer (context, *source, root);
        },
        std::move (blocked),
        StateUpdateContext::make (StateUpdateContext::forced),
        std::shared_ptr<StateModel> (result.state),
        factory.getTarget()->getGeneration() + 1);
}
