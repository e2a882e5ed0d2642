#include "modules/volume/VolumeFlexerProcessor.h"

#include "engine/AbstractFlexerStateAccess.h"
#include "engine/AllPorts.h"
#include "engine/AudioMath.h"
#include "engine/KestrelonContext.h"
#include "engine/RecentInput.h"
#include "model/PluginState.h"
#include "model/VolumeFlexerState.h"

#include <algorithm>
#include <cmath>
#include <utility>

VolumeFlexerProcessor::VolumeFlexerProcessor (const AudioNode* parent,
                                              const Ports& ports,
                                              const FlexerConfig& config,
                                              VolumeFlexerState& state,
                                              ModulePorts& modulePorts)
    : FlexerProcessor (parent, ports, config, state, true)
{
    for (int band = 0; band < 3; ++band)
        m_clients[(size_t) band] =
            std::make_unique<VolumeFlexerModulation> (this,
                                                      ports.bandBuffers[band],
                                                      modulePorts.band (band).sections.at (0)->lane,
                                                      modulePorts.getParameterPort (band, "gain")->buffer);

    createBandChain ([this] (int band) -> AudioClient& { return *m_clients[(size_t) band]; },
                     DryWet::Mode::linear,
                     false,
                     false);

    const double rate = m_audioMath->getSampleRate();
    m_signalDelay =
        std::make_unique<LatencyCompensationDelay> (this, SampleDelay::Ports{ ports.rangeSignal }, this, rate);
    m_scopeDelay =
        std::make_unique<LatencyCompensationDelay> (this, SampleDelay::Ports{ ports.rangeSidechain }, this, rate);
    if (auto* context = getServiceProvider().findService<KestrelonContext> (ServiceDomain::shared))
        m_recentInput = &context->getRecentInput();
}

VolumeFlexerProcessor::~VolumeFlexerProcessor()
{
    m_scopeDelay.reset();
    m_signalDelay.reset();
}

int VolumeFlexerProcessor::lookAheadSamples (double sampleRate) noexcept
{
    // 6 ms held in single precision, as the trigger smoothers count it.
    return static_cast<int> (std::ceil (sampleRate * static_cast<double> (0.006f)));
}

int VolumeFlexerProcessor::getMaxLatency() const noexcept
{
    return lookAheadSamples (m_audioMath->getSampleRate());
}

int VolumeFlexerProcessor::getLatency() const noexcept
{
    return usesLookAhead() ? getMaxLatency() : 0;
}

int VolumeFlexerProcessor::getLatencyFor (const PluginState& document) const noexcept
{
    // As `usesLookAhead` finds it: trigger smoothing on and a section LFO of the module event-driven (its controller
    // triggered: a trigger mode, or note timing).
    if (! document.triggerSmoothing.getValue())
        return 0;
    for (const auto& row : getFlexerConfig (VolumeFlexerId).sections)
        for (auto band : { Defs::Band::low, Defs::Band::mid, Defs::Band::high })
            if (const auto* bandState = document.volume.getBandState (band))
                if (const auto* section = bandState->getSection (row.sectionId.localSectionIndex))
                    if (section->lfo.triggerMode.getValue() != LfoTriggerMode::Free
                        || section->lfo.timingMode.getValue() == LfoTimingMode::Note)
                        return getMaxLatency();
    return 0;
}

bool VolumeFlexerProcessor::usesLookAhead() const noexcept
{
    if (m_pluginState == nullptr || ! m_pluginState->isTriggerSmoothingOn())
        return false;
    for (const auto& section : m_sections)
        for (const auto& slot : section->bands)
            if (slot.lfo != nullptr && slot.lfo->getController().isTriggered())
                return true;
    return false;
}

void VolumeFlexerProcessor::processAudio (int numSamples) noexcept
{
    const int latency = getLatency();
    if (latency > 0)
    {
        const auto& ports = getModulePorts();
        m_signalDelay->setDelays (latency, latency);
        // Also when the audio trigger's look-ahead joined or left since: what the module hears moved in time.
        const bool moved = m_recentInput != nullptr
                           && (m_recentInput->getLookAheadFrom() != m_filledAs.first
                               || m_recentInput->getLookAhead() != m_filledAs.second);
        if (! std::exchange (m_lookingAhead, true) || moved)
            resumeLookAhead (latency);
        LatencyCompensationDelay::processPort (*m_signalDelay, *ports.rangeSignal, numSamples);
        if (ports.rangeSidechain != nullptr)
        {
            m_scopeDelay->setDelays (latency, latency);
            LatencyCompensationDelay::processPort (*m_scopeDelay, *ports.rangeSidechain, numSamples);
        }
    }
    else
    {
        m_lookingAhead = false;
    }
    processBandChain (numSamples);
}

void VolumeFlexerProcessor::processRange (int start, int numSamples) noexcept
{
    m_rangeStart = start;
    FlexerProcessor::processRange (start, numSamples);
}

void VolumeFlexerProcessor::resumeLookAhead (int latency) noexcept
{
    // A look-ahead that joins while the transport plays (a switch brings the module in, or an event-driven lane)
    // holds the chain's input of the last moments, as the module would hear it now, had it been playing: the module
    // does not fall silent for its look-ahead. A play from a stop, whose stretch begins anew, starts empty as before.
    // The scope copy, which no one hears, starts empty.
    m_signalDelay->clear();
    const auto* recent = m_recentInput;
    if (recent == nullptr)
        return;
    m_filledAs = { recent->getLookAheadFrom(), recent->getLookAhead() };
    if (recent->isInterrupted())
        return;
    const auto end = recent->getChunkStart() + m_rangeStart;
    const auto from = std::max (recent->getStart(), end - std::min (latency, m_signalDelay->getCapacity()));
    recent->feed (*m_signalDelay, from, end, true, m_history);
}

void VolumeFlexerProcessor::resetModule() noexcept
{
    if (auto* chain = getBandChain())
        chain->reset();
    m_signalDelay->clear();
    m_scopeDelay->clear();
    m_lookingAhead = false;
}
