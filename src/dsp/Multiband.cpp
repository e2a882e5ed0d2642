#include "dsp/Multiband.h"

#include "dsp/AbstractBandFollower.h"
#include "dsp/BandPortOps.h"
#include "state/ValueAdapter.h"

Multiband::Multiband (const AudioNode* parent,
                      const TransportInputs& transport,
                      const Bandsplit::Ports& ports,
                      BandClients bandClients)
    : AudioClient (parent, Ports{ ports.audio })
    , m_split (ports)
    , m_bandClients (std::move (bandClients))
{
    m_bandsplit = std::make_unique<Bandsplit> (this, transport, ports, Bandsplit::Mode::split);
}

Multiband::~Multiband() = default;

bool Multiband::isGated (int band) const noexcept
{
    const bool solo = m_split.soloSelectedBand != nullptr && m_split.soloSelectedBand->getValueIndex() != 0;
    return solo && (m_split.selectedBand == nullptr || m_split.selectedBand->getValueIndex() != band);
}

void Multiband::reset() noexcept
{
    for (int band = 0; band < 3; ++band)
        m_bandClients (band).reset();
    m_bandsplit->forgetRuns();
}

void Multiband::highStep (int n) noexcept
{
    m_bandClients (2).process (n);
    if (! isGated (2))
        BandPortOps::addVarying (*m_ports.audio, m_split.bands[2], n);
}

void Multiband::process (int numSamples) noexcept
{
    const int n = std::clamp (numSamples, 0, maxBlockSize);
    m_bandsplit->beginRun();
    m_bandsplit->processMode0 (n);
    m_bandsplit->endRun();

    auto& out = *m_ports.audio;
    const bool lowOn = Bandsplit::isLowOn (m_split);
    const bool highOn = Bandsplit::isHighOn (m_split);
    if (m_follower != nullptr)
    {
        const StereoPort* const bands[3] = { lowOn ? &m_split.bands[0] : nullptr,
                                             &m_split.bands[1],
                                             highOn ? &m_split.bands[2] : nullptr };
        m_follower->prepareBands (bands, n);
    }

    if (lowOn && highOn && ! isGated (0) && ! isGated (1) && ! isGated (2))
    {
        // The clients work on their own band buffers only, so the three bands are summed in one pass at the end.
        for (int band = 0; band < 3; ++band)
            m_bandClients (band).process (n);
        BandPortOps::sumOfThree (out, m_split.bands[0], m_split.bands[1], m_split.bands[2], n);
        return;
    }

    if (lowOn)
    {
        m_bandClients (0).process (n);
        if (isGated (0))
            BandPortOps::zero (out, n);
        else
            BandPortOps::copy (out, m_split.bands[0], n);

        m_bandClients (1).process (n);
        if (! isGated (1))
            BandPortOps::addVarying (out, m_split.bands[1], n);

        if (highOn)
            highStep (n);
        return;
    }

    m_bandClients (1).process (n);
    if (highOn)
    {
        if (isGated (1))
            BandPortOps::zero (out, n);
        else
            BandPortOps::copy (out, m_split.bands[1], n);
        highStep (n);
    }
    else
    {
        BandPortOps::copy (out, m_split.bands[1], n);
    }
}
