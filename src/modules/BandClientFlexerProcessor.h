#pragma once

#include "engine/AllPorts.h"
#include "engine/FlexerProcessor.h"
#include "model/FlexerStateBase.h"

#include <array>
#include <memory>

/** The processor frame of the modules whose bands each run one band client over two modulated lanes (sections 0
    and 1) and a smoothed stereo offset: the Filter and Liquid modules. It builds the three clients on the band
    buffers over the bands' smoothed stereo-offset ports of the port set (a port set without them, as in a bare
    module set-up, gets ports of the processor's own, smoothed by its value smoothers), and runs them in the band chain
    (crossover, linear dry/wet per band, split before processing); the module reset resets the chain and with it
    the clients.

    Built on the message thread; the block path runs on the audio thread and allocates nothing. */
template <typename ModuleState, typename Client>
class BandClientFlexerProcessor : public FlexerProcessor
{
public:
    /** `runsWhenDry`: the band chain's run-when-dry flag (`MultibandDryWetKestrelon`). */
    BandClientFlexerProcessor (const AudioNode* parent,
                               const Ports& ports,
                               const FlexerConfig& config,
                               ModuleState& state,
                               bool runsWhenDry = true)
        : FlexerProcessor (parent, ports, config, state, true)
    {
        for (int band = 0; band < 3; ++band)
        {
            auto& bandState = *state.getBand (static_cast<Defs::Band> (band));
            const MonoPort* offsetPort = nullptr;
            if (auto* modulePorts = dynamic_cast<ModulePorts*> (ports.modulePorts))
                if (auto* smoothed = modulePorts->band (band).findParameter ("stereoOffset"))
                    offsetPort = &smoothed->buffer;
            if (offsetPort == nullptr)
            {
                auto& own = m_stereoOffsetPorts[(std::size_t) band];
                own.setConstant (bandState.stereoOffset.getValue());
                auto* smoother = m_valueSmoothers->addValue (bandState.stereoOffset.getValue(), own, {});
                auto* smoothers = m_valueSmoothers.get();
                m_stateListeners.push_back (bandState.stereoOffset.createFunctionListener (
                    [smoothers, smoother] { smoothers->activate (smoother); }));
                offsetPort = &own;
            }
            m_offsetPorts[(std::size_t) band] = offsetPort;

            auto* buffer =
                ports.bandBuffers != nullptr ? ports.bandBuffers + band : &m_ownBandBuffers[(std::size_t) band];
            const auto& sections = *ports.sections[(std::size_t) band];
            m_clients[(std::size_t) band] =
                std::make_unique<Client> (this, *buffer, bandState, sections[0]->lane, *offsetPort, sections[1]->lane);
        }

        if (ports.modulePorts != nullptr && ports.masterMix != nullptr && ports.bandBuffers != nullptr)
            createBandChain ([this] (int band) -> AudioClient& { return *m_clients[(std::size_t) band]; },
                             DryWet::Mode::linear,
                             runsWhenDry,
                             false);
    }

    ~BandClientFlexerProcessor() override { m_stateListeners.clear(); }

    void processAudio (int numSamples) noexcept override { processBandChain (numSamples); }

    /** The band chain's reset (run by the base's reset) already resets the clients. */
    void resetModule() noexcept override {}

    Client& getClient (int band) noexcept { return *m_clients[(std::size_t) band]; }
    const Client& getClient (int band) const noexcept { return *m_clients[(std::size_t) band]; }
    const MonoPort& getStereoOffsetPort (int band) const noexcept { return *m_offsetPorts[(std::size_t) band]; }

private:
    std::array<const MonoPort*, 3> m_offsetPorts{};
    std::array<MonoPort, 3> m_stereoOffsetPorts;
    /** Used only when the port set brings no band buffers (then there is no band chain either). */
    std::array<StereoPort, 3> m_ownBandBuffers;
    std::array<std::unique_ptr<Client>, 3> m_clients;
};
