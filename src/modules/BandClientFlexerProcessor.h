#pragma once

#include "engine/FlexerProcessor.h"
#include "model/FlexerStateBase.h"

#include <array>
#include <memory>

/** The processor frame of the modules whose bands each run one band client over two modulated lanes (sections 0
    and 1) and a smoothed stereo offset: the Filter and Liquid modules. It builds the three clients on the band
    buffers, keeps the bands' stereo-offset ports smoothed from the band states, and runs them in the band chain
    (crossover, linear dry/wet per band, split before processing); the module reset resets the chain and with it
    the clients.

    Built on the message thread; the block path runs on the audio thread and allocates nothing. */
template <typename ModuleState, typename Client>
class BandClientFlexerProcessor : public FlexerProcessor
{
public:
    BandClientFlexerProcessor (const AudioNode* parent, const Ports& ports, const FlexerConfig& config, ModuleState& state)
        : FlexerProcessor (parent, ports, config, state, true)
    {
        for (int band = 0; band < 3; ++band)
        {
            auto& bandState = *state.getBand (static_cast<Defs::Band> (band));
            auto& offsetPort = m_stereoOffsetPorts[(std::size_t) band];
            offsetPort.setConstant (bandState.stereoOffset.getValue());
            auto* smoother = m_valueSmoothers->addValue (bandState.stereoOffset.getValue(), offsetPort, {});
            auto* smoothers = m_valueSmoothers.get();
            m_stateListeners.push_back (
                bandState.stereoOffset.createFunctionListener ([smoothers, smoother] { smoothers->activate (smoother); }));

            auto* buffer = ports.bandBuffers != nullptr ? ports.bandBuffers + band : &m_ownBandBuffers[(std::size_t) band];
            const auto& sections = *ports.sections[(std::size_t) band];
            m_clients[(std::size_t) band] = std::make_unique<Client> (
                this, *buffer, bandState, sections[0]->lane, offsetPort, sections[1]->lane);
        }

        if (ports.modulePorts != nullptr && ports.masterMix != nullptr && ports.bandBuffers != nullptr)
            createBandChain ([this] (int band) -> AudioClient& { return *m_clients[(std::size_t) band]; },
                             DryWet::Mode::linear,
                             false);
    }

    ~BandClientFlexerProcessor() override { m_stateListeners.clear(); }

    void processAudio (int numSamples) noexcept override { processBandChain (numSamples); }

    /** The band chain's reset (run by the base's reset) already resets the clients. */
    void resetModule() noexcept override {}

    Client& getClient (int band) noexcept { return *m_clients[(std::size_t) band]; }
    const Client& getClient (int band) const noexcept { return *m_clients[(std::size_t) band]; }
    const MonoPort& getStereoOffsetPort (int band) const noexcept { return m_stereoOffsetPorts[(std::size_t) band]; }

private:
    std::array<MonoPort, 3> m_stereoOffsetPorts;
    /** Used only when the port set brings no band buffers (then there is no band chain either). */
    std::array<StereoPort, 3> m_ownBandBuffers;
    std::array<std::unique_ptr<Client>, 3> m_clients;
};
