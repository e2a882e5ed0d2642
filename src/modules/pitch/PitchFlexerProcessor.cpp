#include "modules/pitch/PitchFlexerProcessor.h"

#include "dsp/Bandsplit.h"
#include "engine/AllPorts.h"
#include "engine/AudioMath.h"
#include "model/PitchFlexerState.h"
#include "model/PluginState.h"

#include <algorithm>
#include <utility>

PitchFlexerProcessor::PitchFlexerProcessor (const AudioNode* parent,
                                            const Ports& ports,
                                            const FlexerConfig& config,
                                            PitchFlexerState& state,
                                            ModulePorts& modulePorts)
    : FlexerProcessor (parent, ports, config, state, true)
    , m_pitchState (state)
{
    const double rate = m_audioMath->getSampleRate();
    for (int band = 0; band < 3; ++band)
    {
        auto& lanes = modulePorts.band (band);
        PitchFlexerModulation::BandPorts bandPorts;
        bandPorts.band = ports.bandBuffers + band;
        bandPorts.pitchLane = &lanes.sections.at (0)->lane;
        bandPorts.formantLane = &lanes.sections.at (1)->lane;
        bandPorts.grainSizeCyclic = &modulePorts.getParameterPort (band, "grainSizeCyclic")->buffer;
        m_clients[(size_t) band] =
            std::make_unique<PitchFlexerModulation> (this,
                                                     bandPorts,
                                                     state,
                                                     *state.getBand (static_cast<Defs::Band> (band)),
                                                     m_transients,
                                                     rate,
                                                     lookAheadSeconds);
    }

    // The clients run even while a band is fully dry: their histories stay current.
    createBandChain ([this] (int band) -> AudioClient& { return *m_clients[(size_t) band]; },
                     DryWet::Mode::plateau,
                     true,
                     false);

    m_detector = std::make_unique<PitchShifterTransientDetector> (this,
                                                                  m_transients,
                                                                  PitchFlexerSettings::onsetSettings(),
                                                                  rate);
    m_scopeDelay =
        std::make_unique<LatencyCompensationDelay> (this, SampleDelay::Ports{ ports.rangeSidechain }, this, rate);

    m_stateListeners.push_back (state.mode.createFunctionListener ([this] { updatePitchShifterLatency(); }));
    updatePitchShifterLatency();

    m_audioMath->followSampleRate (*this);
    m_followsRate = true;
}

PitchFlexerProcessor::~PitchFlexerProcessor()
{
    if (m_followsRate)
        m_audioMath->stopFollowing (*this);
    m_stateListeners.clear();
    m_scopeDelay.reset();
    m_detector.reset();
}

void PitchFlexerProcessor::sampleRateChanged (double sampleRate)
{
    // A clock not yet prepared reports a rate of 1: the sizes of the last real rate stay.
    if (! (sampleRate >= 1000.0))
        return;
    for (auto& client : m_clients)
        client->sampleRateChanged (sampleRate);
    m_detector->sampleRateChanged (sampleRate);
    m_heardAway = false;
    updatePitchShifterLatency();
}

void PitchFlexerProcessor::updatePitchShifterLatency() noexcept
{
    const int mode = m_pitchState.mode.getValueIndex();
    m_onsetDetection = mode == 0 || mode == 2;
    // Input kept by a resting detection belongs to the time before the change; without detection it would never be
    // worked through in step with the blocks.
    if (! m_onsetDetection)
        m_detector->skipBacklog();
    const int lookAhead = m_onsetDetection ? m_detector->getWindow() : 0;
    for (auto& client : m_clients)
        client->setLookAhead (lookAhead);
}

int PitchFlexerProcessor::getLatencyFor (const PluginState& document) const noexcept
{
    // As `updatePitchShifterLatency` sets the engines for that mode.
    const int mode = document.pitch.mode.getValueIndex();
    const bool onsetDetection = mode == 0 || mode == 2;
    return m_clients[1]->getLatencyFor (mode, onsetDetection ? m_detector->getWindow() : 0);
}

void PitchFlexerProcessor::processAudio (int numSamples) noexcept
{
    // Playing: a later reset starts afresh.
    m_heardAway = false;
    const auto& ports = getModulePorts();
    if (m_onsetDetection && ports.rangeSignal != nullptr)
    {
        if (onsetsUnused())
            m_detector->rest (*ports.rangeSignal, numSamples);
        else
            m_detector->process (*ports.rangeSignal, numSamples);
    }

    processBandChain (numSamples);

    const int latency = getLatency();
    if (latency > 0 && ports.rangeSidechain != nullptr)
    {
        m_scopeDelay->setDelays (latency, latency);
        LatencyCompensationDelay::processPort (*m_scopeDelay, *ports.rangeSidechain, numSamples);
    }
}

bool PitchFlexerProcessor::onsetsUnused() const noexcept
{
    const auto split = getCrossoverPorts();
    const bool runs[3] = { Bandsplit::isLowOn (split), true, Bandsplit::isHighOn (split) };
    for (size_t band = 0; band < 3; ++band)
        if (runs[band] && ! m_clients[band]->ignoresOnsets())
            return false;
    return true;
}

void PitchFlexerProcessor::finishRestart() noexcept
{
    for (auto& client : m_clients)
        client->finishRestart();
}

void PitchFlexerProcessor::resetModule() noexcept
{
    m_transients.clear();
    m_scopeDelay->clear();
    if (std::exchange (m_heardAway, false))
    {
        // Joining the chain: the mid band and the detection heard the input it would have had; the low and high
        // bands, which heard nothing, start afresh.
        m_clients[1]->startWarm();
        if (auto* chain = getBandChain())
            for (const int band : { 0, 2 })
                chain->getDryWet (band).reset();
        return;
    }
    if (auto* chain = getBandChain())
        chain->reset();
    m_detector->reset();
}

void PitchFlexerProcessor::switchTaken() noexcept
{
    for (auto& client : m_clients)
        client->takeRatiosInFlightFromNextBlock();
}

void PitchFlexerProcessor::listenWhileAway (int numSamples) noexcept
{
    const auto& ports = getModulePorts();
    auto* chain = getBandChain();
    const int n = std::clamp (numSamples, 0, maxBlockSize);
    if (chain == nullptr || ports.chain == nullptr || ports.bandBuffers == nullptr || n == 0)
        return;

    // The whole input into the mid band's dry delay and engine, as a chain with its splits off plays it (the band
    // buffers are free before the chunk's modules run): whatever splits the document out of the chain holds, a
    // document that brings the module in plays the mid band from what it heard.
    auto& mid = ports.bandBuffers[1];
    for (int c = 0; c < 2; ++c)
    {
        if (ports.chain->isVarying())
            std::copy_n (ports.chain->getChannel (c), n, mid.getChannel (c));
        else
            std::fill_n (mid.getChannel (c), n, ports.chain->getChannel (c)[0]);
    }
    mid.setVarying (true);
    if (m_onsetDetection)
        m_detector->rest (mid, n);

    m_clients[1]->setListening (true);
    chain->getDryWet (1).listen (n);
    m_clients[1]->setListening (false);
    m_heardAway = true;
}
