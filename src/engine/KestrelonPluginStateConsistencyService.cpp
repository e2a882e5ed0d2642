#include "engine/KestrelonPluginStateConsistencyService.h"

#include "dsp/WaveCubic.h"
#include "dsp/WaveRegistry.h"
#include "engine/KestrelonStateTransmitter.h"
#include "engine/ProcessingOrder.h"
#include "engine/WaveRegistryBuilder.h"
#include "model/PluginState.h"
#include "tables/FilePathProviderIds.h"
#include "wave/FactoryWaveProvider.h"
#include "wave/FlexerFavoriteWaveHandler.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace
{
constexpr std::int32_t favouriteGroup = 1000;
constexpr std::array<Defs::Band, 3> allBands{ Defs::Band::low, Defs::Band::mid, Defs::Band::high };

/** Calls `function (lfo, band, localSectionIndex)` for every section LFO of a module, in catalogue order, band by
    band. */
template <typename Function>
void forEachSectionLfo (PluginState& state, FlexerId id, Function&& function)
{
    auto* module = state.getFlexerState (id);
    if (module == nullptr)
        return;
    for (const auto& section : getFlexerConfig (id).sections)
        for (auto band : allBands)
            if (auto* bandState = module->getBandState (band))
                if (auto* sectionState = bandState->getSection (section.sectionId.localSectionIndex))
                    function (sectionState->lfo, band, section.sectionId.localSectionIndex);
}

void setAutomatedWaveButton (FlexerLfoState& lfo, int value)
{
    lfo.automatedWaveButton.set (static_cast<Defs::AutomatedWaveButton> (value));
}

void clearSelection (FlexerLfoState& lfo)
{
    lfo.selectedWaveButton.set (SelectedWaveId::none());
}

/** Makes the LFO's wave equal to the reference (a copy of its record, change kind 0) unless it already is. */
void adoptWave (FlexerLfoState& lfo, const WaveStateModel& reference)
{
    if (KestrelonPluginStateConsistencyService::areEqualWaves (lfo.wave, reference))
        return;
    StateUpdateContext context;
    lfo.wave.getCurrentModifier()->assign (reference, context);
}

bool defaultHostIsLogic()
{
    static const bool isLogic = juce::PluginHostType().isLogic();
    return isLogic;
}
} // namespace

KestrelonPluginStateConsistencyService::KestrelonPluginStateConsistencyService (const ServiceProvider& serviceProvider,
                                                                                WaveSources sources,
                                                                                std::function<bool()> hostIsLogic)
    : PluginStateConsistencyService (serviceProvider)
    , m_sources (sources)
    , m_hostIsLogic (hostIsLogic != nullptr ? std::move (hostIsLogic) : std::function<bool()> (&defaultHostIsLogic))
{
}

const juce::String& KestrelonPluginStateConsistencyService::getIdleImpulseResponseFile()
{
    static const juce::String path{ FilePathProviderIds::reverbOffEntry };
    return path;
}

bool KestrelonPluginStateConsistencyService::areEqualWaves (const WaveStateModel& a, const WaveStateModel& b) noexcept
{
    const auto& pa = a.getPoints();
    const auto& pb = b.getPoints();
    if (pa.size() != pb.size())
        return false;
    for (size_t i = 0; i < pa.size(); ++i)
    {
        if (pa[i] == nullptr || pb[i] == nullptr)
            return pa[i] == pb[i];
        if (pa[i]->x != pb[i]->x || pa[i]->factor != pb[i]->factor)
            return false;
        if (! (std::abs (pa[i]->y - pb[i]->y) <= 1.0e-6f))
            return false;
    }
    return true;
}

void KestrelonPluginStateConsistencyService::checkAndRepair (PluginStateLoader::Result& result)
{
    auto* state = dynamic_cast<PluginState*> (result.state.get());
    if (state == nullptr)
        return;

    const KestrelonStateTransmitter::QuickPresetService* quickPreset = nullptr;
    if (result.serviceProvider != nullptr)
        quickPreset =
            result.serviceProvider->findService<KestrelonStateTransmitter::QuickPresetService> (ServiceDomain::shared);
    const auto target = quickPreset == nullptr         ? (std::int32_t) NoFlexerId
                        : quickPreset->removeFromChain ? (std::int32_t) NoFlexerId
                                                       : quickPreset->flexerId;

    repairSectionWaves (*state, target, quickPreset != nullptr);
    repairSelectedSection (*state);
    completeModuleOrder (*state);
    hideSidechainDisplays (*state);
    renderWaveTables (*state);
    updateMidiTriggeringActive (*state);
    idleHiddenReverb (*state);
}

void KestrelonPluginStateConsistencyService::repairSectionWaves (PluginState& state,
                                                                 std::int32_t quickPresetTarget,
                                                                 bool quickPresetLoad) const
{
    for (auto id : ProcessingOrder::getStandardIds())
    {
        const bool visible = state.getFlexerState (id)->visible.getValue();
        forEachSectionLfo (
            state,
            id,
            [&] (FlexerLfoState& lfo, Defs::Band, int sectionIndex)
            {
                // Written directly: only the sections that will run get rendered tables.
                lfo.waveData.getData().inUse = quickPresetLoad ? id == quickPresetTarget : visible;
                if (! visible)
                    return;

                const auto selection = lfo.selectedWaveButton.getValue();
                if (selection.group == favouriteGroup)
                {
                    if (selection.localIndex < 0)
                    {
                        setAutomatedWaveButton (lfo, 0);
                        return;
                    }
                    const auto* favourite = m_sources.favourites != nullptr
                                                ? m_sources.favourites->getFavoriteWave (id, selection.localIndex)
                                                : nullptr;
                    if (favourite == nullptr || ! areEqualWaves (*favourite, lfo.wave))
                        clearSelection (lfo);
                    return;
                }

                if (selection.group < 0 || selection.localIndex < 0)
                {
                    setAutomatedWaveButton (lfo, 0);
                    return;
                }

                const WaveStateModel* reference = nullptr;
                if (selection.group == SelectedWaveId::userWaveGroup)
                {
                    if (auto* userWave = state.getUserWave (selection.localIndex))
                        reference = &userWave->waveStateModel;
                }
                else if (m_sources.factoryWaves != nullptr)
                {
                    reference =
                        m_sources.factoryWaves->getWave (id, sectionIndex, selection.group - 1, selection.localIndex);
                }

                if (reference == nullptr)
                {
                    // A selection that names no existing wave has nothing to compare with: it goes.
                    clearSelection (lfo);
                    setAutomatedWaveButton (lfo, 0);
                    return;
                }

                adoptWave (lfo, *reference);
                setAutomatedWaveButton (lfo,
                                        selection.group == SelectedWaveId::userWaveGroup ? selection.localIndex + 1
                                                                                         : 0);
            });
    }
}

void KestrelonPluginStateConsistencyService::repairSelectedSection (PluginState& state)
{
    const auto& standard = ProcessingOrder::getStandardIds();
    const bool anyVisible =
        std::any_of (standard.begin(),
                     standard.end(),
                     [&state] (FlexerId id) { return state.getFlexerState (id)->visible.getValue(); });
    if (! anyVisible)
    {
        state.selectedSection.set (ProcessingOrder::getFirstSection (TimeFlexerId));
        return;
    }

    const auto selected = state.selectedSection.getValue();
    auto* module = isValidFlexerId (selected.flexerId)
                       ? state.getFlexerState (static_cast<FlexerId> (selected.flexerId))
                       : nullptr;
    const bool usable =
        module != nullptr && getFlexerConfig (module->getFlexerId()).available && module->visible.getValue();
    if (usable)
        return;

    const auto order = ProcessingOrder::getProcessingOrder (state);
    state.selectedSection.set (ProcessingOrder::getFirstSection (order.empty() ? TimeFlexerId : order.front()));
}

void KestrelonPluginStateConsistencyService::completeModuleOrder (PluginState& state)
{
    auto order = ProcessingOrder::getProcessingOrder (state);
    for (int k = 0; k < numFlexerIds; ++k)
        if (std::find (order.begin(), order.end(), static_cast<FlexerId> (k)) == order.end())
            order.push_back (static_cast<FlexerId> (k));
    for (int k = 0; k < numFlexerIds; ++k)
        state.moduleSlots.get (k).set (order[(size_t) k]);
}

void KestrelonPluginStateConsistencyService::hideSidechainDisplays (PluginState& state) const
{
    if (state.metaData.requester.getValue() == LoadingRequester::Daw || ! m_hostIsLogic())
        return;
    state.volume.showSidechain.set (false);
    state.oscilloscope.showSidechain.set (false);
}

void KestrelonPluginStateConsistencyService::renderWaveTables (PluginState& state)
{
    // The same set-up as the audio side's registry (end modes, jump and bottom-point lists), since the load hands
    // these wave data over to the audio side as they are.
    WaveRegistryBuilder::ModuleStates modules{};
    for (int id = 0; id < numFlexerIds; ++id)
        modules[(std::size_t) id] = state.getFlexerState (static_cast<FlexerId> (id));

    WaveRegistry registry;
    WaveRegistryBuilder::build (registry, modules);
    for (int i = 0; i < registry.size(); ++i)
        if (auto& target = registry.getWave (i).getTarget(); target.inUse)
            target.allocateTables();
    registry.updateWaves();
}

void KestrelonPluginStateConsistencyService::updateMidiTriggeringActive (PluginState& state)
{
    bool active = false;
    for (auto id : ProcessingOrder::getStandardIds())
    {
        auto* module = state.getFlexerState (id);
        if (! module->visible.getValue() || ! module->on.getValue())
            continue;
        const bool lowOpen = module->split.lowFrequencyParameter.getValue() > 0.0f;
        const bool highOpen = module->split.highFrequencyParameter.getValue() < 1.0f;
        forEachSectionLfo (state,
                           id,
                           [&] (FlexerLfoState& lfo, Defs::Band band, int)
                           {
                               if ((band == Defs::Band::low && ! lowOpen) || (band == Defs::Band::high && ! highOpen))
                                   return;
                               if (lfo.timingMode.getValue() == LfoTimingMode::Note
                                   || (lfo.triggerSource.getValue() == LfoTriggerSource::Midi
                                       && lfo.triggerMode.getValue() != LfoTriggerMode::Free))
                                   active = true;
                           });
    }

    auto& flag = state.midiTriggeringActive;
    flag.set (active,
              StateUpdateContext::make (flag.getDefaultChangeKind()).withFlags (StateUpdateContext::noDirtyBit));
}

void KestrelonPluginStateConsistencyService::idleHiddenReverb (PluginState& state)
{
    if (state.reverb.visible.getValue())
        return;
    for (auto band : allBands)
        if (auto* reverbBand = state.reverb.getBand (band))
        {
            reverbBand->impulseResponseFile.set (getIdleImpulseResponseFile());
            reverbBand->impulseResponse.set (nullptr, StateUpdateContext());
            reverbBand->delayBuffer.set (nullptr, StateUpdateContext());
        }
}
