#include "modules/crush/CrushFlexerProcessor.h"

#include "engine/AllPorts.h"
#include "engine/AudioMath.h"
#include "model/CrushFlexerState.h"

CrushFlexerProcessor::CrushFlexerProcessor (const AudioNode* parent,
                                            const Ports& ports,
                                            const FlexerConfig& config,
                                            CrushFlexerState& state,
                                            ModulePorts& modulePorts)
    : FlexerProcessor (parent, ports, config, state, true)
{
    for (int band = 0; band < 3; ++band)
    {
        auto& bandState = *state.getBand (static_cast<Defs::Band> (band));
        auto& lanes = modulePorts.band (band);
        CrushFlexerModulation::BandPorts bandPorts;
        bandPorts.signal = ports.bandBuffers + band;
        bandPorts.bits = &lanes.sections.at (0)->lane;
        bandPorts.decimate = &lanes.sections.at (1)->lane;
        bandPorts.push = &modulePorts.getParameterPort (band, "bitsDcOffset")->buffer;
        bandPorts.jitter = &modulePorts.getParameterPort (band, "jitter")->buffer;
        bandPorts.treble = &modulePorts.getParameterPort (band, "treble")->buffer;
        m_clients[(size_t) band] =
            std::make_unique<CrushFlexerModulation> (this, bandPorts, bandState.dither, bandState.damp, *m_audioMath);
    }

    createBandChain ([this] (int band) -> AudioClient& { return *m_clients[(size_t) band]; },
                     DryWet::Mode::linear,
                     false,
                     false);
}

CrushFlexerProcessor::~CrushFlexerProcessor() = default;

void CrushFlexerProcessor::processAudio (int numSamples) noexcept
{
    processBandChain (numSamples);
}

void CrushFlexerProcessor::resetModule() noexcept
{
    if (auto* chain = getBandChain())
        chain->reset();
}

void CrushFlexerProcessor::switchTaken() noexcept
{
    for (auto& client : m_clients)
        client->takeSwitchFromNextBlock();
}
