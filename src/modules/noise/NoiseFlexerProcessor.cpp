#include "modules/noise/NoiseFlexerProcessor.h"

#include "dsp/BandPortOps.h"
#include "engine/AbstractFlexerStateAccess.h"
#include "engine/AllPorts.h"
#include "engine/AudioMath.h"
#include "model/NoiseFlexerState.h"

#include <ctime>

NoiseFlexerProcessor::NoiseFlexerProcessor (const AudioNode* parent,
                                            const Ports& ports,
                                            const FlexerConfig& config,
                                            NoiseFlexerState& state,
                                            ModulePorts& modulePorts)
    : FlexerProcessor (parent, ports, config, state, true)
    , m_noiseState (state)
{
    m_seed = makeSeed ((std::int64_t) std::time (nullptr), this);
    m_position = m_seed;

    for (int band = 0; band < 3; ++band)
    {
        auto& bandState = *state.getBand (static_cast<Defs::Band> (band));
        auto& lanes = modulePorts.band (band);
        NoiseFlexerModulation::BandPorts bandPorts;
        bandPorts.signal = ports.bandBuffers + band;
        bandPorts.volume = &lanes.sections.at ((size_t) NoiseFlexerSectionIndex::volume)->lane;
        bandPorts.pitch = &lanes.sections.at ((size_t) NoiseFlexerSectionIndex::pitch)->lane;
        bandPorts.gain = &modulePorts.getParameterPort (band, "gain")->buffer;
        bandPorts.hpCutoff = &modulePorts.getParameterPort (band, "hpCutoff")->buffer;
        bandPorts.lpCutoff = &modulePorts.getParameterPort (band, "lpCutoff")->buffer;
        auto client = std::make_unique<NoiseFlexerModulation> (this, bandPorts, bandState, *m_audioMath, *this);
        client->seed (m_seed);
        m_clients[(size_t) band] = std::move (client);
    }

    m_bandGroup = std::make_unique<NoiseBandGroup> (
        std::array<NoiseFlexerModulation*, 3>{ m_clients[0].get(), m_clients[1].get(), m_clients[2].get() });

    createBandChain ([this] (int band) -> AudioClient& { return *m_clients[(size_t) band]; },
                     DryWet::Mode::linear,
                     false,
                     false);
}

NoiseFlexerProcessor::~NoiseFlexerProcessor() = default;

void NoiseFlexerProcessor::restartFrom (std::uint32_t seed) noexcept
{
    m_seed = seed;
    m_position = seed;
    for (auto& client : m_clients)
        client->seed (seed);
}

std::uint32_t NoiseFlexerProcessor::makeSeed (std::int64_t secondsSince1970, const void* address) noexcept
{
    const auto mixed = (std::uint64_t) secondsSince1970 ^ (std::uint64_t) reinterpret_cast<std::uintptr_t> (address);
    return (std::uint32_t) (mixed % 4410000u);
}

bool NoiseFlexerProcessor::usesStandardChain() const noexcept
{
    const auto& split = m_noiseState.split;
    if (split.soloSelectedBand.getValue())
        return true;
    if (static_cast<int> (split.lowSlope.getValue()) == 0 && static_cast<int> (split.highSlope.getValue()) == 0)
        return true;
    for (int band = 0; band < 3; ++band)
        if (m_noiseState.getBand (static_cast<Defs::Band> (band))->solo.getValue())
            return true;
    return false;
}

void NoiseFlexerProcessor::processAudio (int numSamples) noexcept
{
    if (auto* chain = getBandChain())
    {
        if (usesStandardChain())
        {
            const auto split = getCrossoverPorts();
            const bool runs[3] = { Bandsplit::isLowOn (split), true, Bandsplit::isHighOn (split) };
            armBandGroup (*chain, runs);
            processBandChain (numSamples);
        }
        else
        {
            processAdditive (*chain, std::clamp (numSamples, 0, maxBlockSize));
        }
        m_bandGroup->clear();
    }
    m_position += std::max (0, numSamples);
}

void NoiseFlexerProcessor::processAdditive (MultibandDryWetKestrelon& chain, int n) noexcept
{
    // The taps show the shown band, as the chain's own process sets them.
    const int shown = m_pluginState->getSelectedSection().flexerId == m_flexerId ? chain.getEffectiveBand() : -1;
    for (int band = 0; band < 3; ++band)
    {
        chain.getTap (band).m_showInput = band == shown;
        chain.getTap (band).m_showOutput = band == shown;
    }

    auto& bandsplit = chain.getMultiband().getBandsplit();
    bandsplit.beginRun();
    bandsplit.processMode0 (n);
    bandsplit.endRun();

    // A band is present as the crossover sees it: its split moves or is off its end.
    const auto* modulePorts = getModulePorts().modulePorts;
    const auto present = [modulePorts] (int band)
    {
        if (band == 1 || modulePorts == nullptr)
            return band == 1;
        const auto& ports = modulePorts->bandSplitPorts;
        if (band == 0)
            return ports.lowPort.buffer.isVarying() || ports.lowCopy.getValue() > 0.0f;
        return ports.highPort.buffer.isVarying() || ports.highCopy.getValue() < 1.0f;
    };

    const bool runs[3] = { present (0), present (1), present (2) };
    armBandGroup (chain, runs);

    auto& out = *getModulePorts().rangeSignal;
    auto* bands = getModulePorts().bandBuffers;
    for (int band = 0; band < 3; ++band)
    {
        if (! present (band))
            continue;
        auto& buffer = bands[band];
        BandPortOps::copy (m_bandInput, buffer, n);
        chain.getTap (band).process (n);

        // What the band's chain added, its output minus its input, goes onto the unsplit signal.
        if (! buffer.isVarying() && ! m_bandInput.isVarying())
        {
            const float change = buffer.getChannel (0)[0] - m_bandInput.getChannel (0)[0];
            if (change == 0.0f)
                continue;
            out.expand (n);
            for (int c = 0; c < 2; ++c)
                for (float *o = out.getChannel (c), *e = o + n; o != e; ++o)
                    *o += change;
            continue;
        }
        buffer.expand (n);
        out.expand (n);
        for (int c = 0; c < 2; ++c)
        {
            float* o = out.getChannel (c);
            const float* changed = buffer.getChannel (c);
            const float* input = m_bandInput.getChannel (c);
            if (m_bandInput.isVarying())
                for (int i = 0; i < n; ++i)
                    o[i] += changed[i] - input[i];
            else
                for (int i = 0; i < n; ++i)
                    o[i] += changed[i] - input[0];
        }
    }
}

void NoiseFlexerProcessor::armBandGroup (MultibandDryWetKestrelon& chain, const bool (&runs)[3]) noexcept
{
    int types[3]{};
    for (int band = 0; band < 3; ++band)
    {
        const auto& dryWet = chain.getDryWet (band);
        types[band] = runs[band] && ! dryWet.skipsClient() && ! dryWet.skippedLastChunk() ? 1 : 0;
    }
    m_bandGroup->arm (
        BandGroupChoice::choose (types, getEnvelopeFollowerSlot(), [] (int type) noexcept { return type != 0; }));
}

void NoiseFlexerProcessor::resetModule() noexcept
{
    if (auto* chain = getBandChain())
        chain->reset();
}

bool NoiseFlexerProcessor::hasTail() const noexcept
{
    const auto& split = m_noiseState.split;
    if (split.lowFrequencyParameter.getValue() > 0.0f && m_clients[0]->hasTail())
        return true;
    if (m_clients[1]->hasTail())
        return true;
    return split.highFrequencyParameter.getValue() < 1.0f && m_clients[2]->hasTail();
}
