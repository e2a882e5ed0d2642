#pragma once

#include "engine/FlexerProcessor.h"
#include "model/FlexerStateBase.h"

#include <array>
#include <memory>

/** The processor frame of the modules whose bands each run one band client over two modulated lanes (sections 0
    and 1) and a smoothed stereo offset: the Filter and Liquid modules. It builds the three clients, keeps the
    bands' stereo-offset ports smoothed from the band states, resets the clients with the module and runs the
    band chain.

    Until the multiband dry/wet chain joins, the chain is the whole range signal through the mid band's client
    (a module in its initial state has only the mid band).

    Built on the message thread; the block path runs on the audio thread and allocates nothing. */
template <typename ModuleState, typename Client>
class BandClientFlexerProcessor : public FlexerProcessor
{
public:
    /** bandBuffers: the three per-band signal buffers the clients process in place. */
    BandClientFlexerProcessor (const AudioNode* parent,
                               const Ports& ports,
                               const FlexerConfig& config,
                               ModuleState& state,
                               const std::array<StereoPort*, 3>& bandBuffers)
        : FlexerProcessor (parent, ports, config, state, true)
        , m_bandBuffers (bandBuffers)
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

            const auto& sections = *ports.sections[(std::size_t) band];
            m_clients[(std::size_t) band] = std::make_unique<Client> (this,
                                                                      *bandBuffers[(std::size_t) band],
                                                                      bandState,
                                                                      sections[0]->lane,
                                                                      offsetPort,
                                                                      sections[1]->lane);
        }
    }

    ~BandClientFlexerProcessor() override
    {
        m_stateListeners.clear();
        for (int band = 2; band >= 0; --band)
            m_clients[(std::size_t) band].reset();
    }

    void processAudio (int numSamples) noexcept override
    {
        auto* signal = getModulePorts().rangeSignal;
        auto* buffer = m_bandBuffers[1];
        if (signal == nullptr || buffer == nullptr)
            return;

        const int n = std::clamp (numSamples, 0, maxBlockSize);
        for (int channel = 0; channel < 2; ++channel)
            std::copy_n (signal->getChannel (channel), n, buffer->getChannel (channel));
        buffer->setVarying (signal->isVarying());
        m_clients[1]->process (n);
        for (int channel = 0; channel < 2; ++channel)
            std::copy_n (buffer->getChannel (channel), n, signal->getChannel (channel));
        signal->setVarying (buffer->isVarying());
    }

    void resetModule() noexcept override
    {
        for (auto& client : m_clients)
            client->reset();
    }

    Client& getClient (int band) noexcept { return *m_clients[(std::size_t) band]; }
    const Client& getClient (int band) const noexcept { return *m_clients[(std::size_t) band]; }
    const MonoPort& getStereoOffsetPort (int band) const noexcept { return m_stereoOffsetPorts[(std::size_t) band]; }

private:
    std::array<StereoPort*, 3> m_bandBuffers;
    std::array<MonoPort, 3> m_stereoOffsetPorts;
    std::array<std::unique_ptr<Client>, 3> m_clients;
};
