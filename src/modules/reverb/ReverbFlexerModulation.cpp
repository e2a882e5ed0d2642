#include "modules/reverb/ReverbFlexerModulation.h"

#include "model/ReverbFlexerState.h"
#include "modules/LaneGain.h"

#include <algorithm>

ReverbFlexerModulation::ReverbFlexerModulation (const AudioNode* parent,
                                                const BandPorts& ports,
                                                ReverbFlexerBandState& band,
                                                const TransportInputs& transport,
                                                Disposer* disposer)
    : AudioClient (parent, AudioClient::Ports{ ports.signal })
    , m_bandPorts (ports)
    , m_clearTailAtZeroOutput (band.clearTailAtZeroOutput)
{
    m_width.setConstant (0.5f);
    ConvolutionReverb::Ports engine;
    engine.delaySync = &band.delaySync;
    engine.delayTime = &band.delayTime;
    engine.width = &m_width;
    m_engine = std::make_unique<ConvolutionReverb> (this, AudioClient::Ports{ &m_work }, engine, transport, disposer);
    m_transfers = std::make_unique<ConvolutionReverbTransfers> (*m_engine, band.impulseResponse, band.delayBuffer);
}

ReverbFlexerModulation::~ReverbFlexerModulation()
{
    m_transfers.reset();
    m_engine.reset();
}

void ReverbFlexerModulation::runEngine (int start, int n) noexcept
{
    if (n <= 0)
        return;
    auto& band = *m_bandPorts.signal;
    // The band buffer is varying here whenever a block is cut; an uncut constant block goes in as it is.
    if (band.isVarying())
    {
        for (int c = 0; c < 2; ++c)
            std::copy_n (band.getChannel (c) + start, n, m_work.getChannel (c));
        m_work.setVarying (true);
    }
    else
    {
        m_work.setConstant (band.getChannel (0)[0]);
    }

    if (m_bandPorts.width != nullptr)
    {
        const auto& width = *m_bandPorts.width;
        if (width.isVarying())
        {
            std::copy_n (width.data() + start, n, m_width.data());
            m_width.setVarying (true);
        }
        else
        {
            m_width.setConstant (width[0]);
        }
    }

    m_engine->process (n);

    if (m_work.isVarying())
    {
        band.expand (start + n);
        for (int c = 0; c < 2; ++c)
            std::copy_n (m_work.getChannel (c), n, band.getChannel (c) + start);
    }
    else
    {
        band.setConstant (m_work.getChannel (0)[0]);
    }
}

void ReverbFlexerModulation::process (int numSamples) noexcept
{
    auto* band = m_bandPorts.signal;
    if (band == nullptr)
        return;
    const int n = std::clamp (numSamples, 0, maxBlockSize);
    if (n == 0)
        return;

    if (m_bandPorts.send != nullptr)
        multiplyBlockByLane (*band, *m_bandPorts.send, n);

    const auto* volume = m_bandPorts.volume;
    const auto* markers = m_bandPorts.volumeMarkers;
    if (m_clearTailAtZeroOutput.getValue() && markers != nullptr && markers->isVarying() && volume != nullptr)
    {
        // Cut the block where the Volume LFO restarts and drop the tail there: faded while it is still heard, at
        // once when the output was (nearly) closed anyway.
        band->expand (n);
        int from = 0;
        for (int i = 0; i < n; ++i)
        {
            if ((*markers)[i] < -5.0f)
            {
                runEngine (from, i - from);
                from = i;
                const bool fade = m_previousVolume >= 0.01f;
                m_engine->getConvolution().getChannel (0).startFade (fade);
                m_engine->getConvolution().getChannel (1).startFade (fade);
            }
            m_previousVolume = volume->isVarying() ? (*volume)[i] : (*volume)[0];
        }
        runEngine (from, n - from);
    }
    else
    {
        runEngine (0, n);
        if (volume != nullptr)
            m_previousVolume = volume->isVarying() ? (*volume)[n - 1] : (*volume)[0];
    }

    if (volume != nullptr)
        multiplyBlockByLane (*band, *volume, n);
}

void ReverbFlexerModulation::reset() noexcept
{
    m_engine->reset();
    m_previousVolume = 1.0f;
}

void ReverbFlexerModulation::release() noexcept
{
    m_engine->setImpulseResponse (nullptr);
}
