#include "dsp/MultibandDryWetKestrelon.h"

#include "dsp/AbstractBandFollower.h"
#include "dsp/AbstractOscilloscopeProcessor.h"
#include "dsp/BandPortOps.h"
#include "dsp/TransportInputs.h"
#include "state/ValueAdapter.h"

MultibandDryWetKestrelon::MultibandDryWetKestrelon (const AudioNode* parent,
                                                    const TransportInputs& transport,
                                                    const Ports& ports,
                                                    const BandClients& bandClients,
                                                    DryWet::Mode dryWetMode,
                                                    bool runsWhenDry,
                                                    bool splitAfterProcessing)
    : AudioNode (parent)
    , m_ports (ports)
    , m_splitAfterProcessing (splitAfterProcessing)
{
    auto* oscilloscope = getServiceProvider().findService<AbstractOscilloscopeProcessor> (ServiceDomain::audio);
    for (int band = 0; band < 3; ++band)
    {
        auto& client = bandClients (band);
        m_dryWets[(size_t) band] = std::make_unique<DryWet> (this,
                                                             client,
                                                             *ports.mix[(size_t) band],
                                                             *ports.mixScale,
                                                             transport,
                                                             dryWetMode,
                                                             ports.follower,
                                                             band);
        m_dryWets[(size_t) band]->setRunsWhenDry (runsWhenDry);
        m_taps[(size_t) band] = std::make_unique<OscilloscopeClient> (this,
                                                                      ports.bands[band],
                                                                      ports.scopeSidePort,
                                                                      *m_dryWets[(size_t) band],
                                                                      oscilloscope,
                                                                      transport.sampleRate);
    }

    m_multiband = std::make_unique<Multiband> (this,
                                               transport,
                                               ports.splitPorts(),
                                               [this] (int band) -> AudioClient& { return *m_taps[(size_t) band]; });
    m_multiband->setFollower (ports.follower);
    if (splitAfterProcessing)
        m_filterAndSum =
            std::make_unique<Bandsplit> (this, transport, ports.splitPorts(), Bandsplit::Mode::filterAndSum);
}

MultibandDryWetKestrelon::~MultibandDryWetKestrelon()
{
    m_filterAndSum.reset();
    m_multiband.reset();
    for (auto& dryWet : m_dryWets)
        dryWet.reset();
    for (auto& tap : m_taps)
        tap.reset();
}

int MultibandDryWetKestrelon::getEffectiveBand() const noexcept
{
    const int selected = m_ports.selectedBand != nullptr ? m_ports.selectedBand->getValueIndex() : 1;
    const auto* low = m_ports.lowFrequency.state;
    const auto* high = m_ports.highFrequency.state;
    if (selected == 0 && (low == nullptr || ! (low->getValueNormalised() > 0.0f)))
        return 1;
    if (selected == 2 && (high == nullptr || ! (high->getValueNormalised() < 1.0f)))
        return 1;
    return selected;
}

int MultibandDryWetKestrelon::getLatency() const noexcept
{
    int latency = 0;
    for (const auto& dryWet : m_dryWets)
        latency = std::max (latency, dryWet->getLatency());
    return latency;
}

int MultibandDryWetKestrelon::getMaxLatency() const noexcept
{
    int latency = 0;
    for (const auto& dryWet : m_dryWets)
        latency = std::max (latency, dryWet->getMaxLatency());
    return latency;
}

void MultibandDryWetKestrelon::sampleRateChanged (double sampleRate)
{
    for (auto& dryWet : m_dryWets)
        dryWet->sampleRateChanged (sampleRate);
    for (auto& tap : m_taps)
        tap->sampleRateChanged (sampleRate);
}

void MultibandDryWetKestrelon::reset() noexcept
{
    m_multiband->reset();
    if (m_ports.follower != nullptr)
        m_ports.follower->reset();
    if (m_filterAndSum != nullptr)
        m_filterAndSum->forgetRuns();
}

bool MultibandDryWetKestrelon::runsWhenDry() const noexcept
{
    for (const auto& dryWet : m_dryWets)
        if (dryWet != nullptr)
            return dryWet->runsWhenDry();
    return true;
}

void MultibandDryWetKestrelon::runUnsplitBand (int band, bool on, bool gated, int n) noexcept
{
    if (! on)
        return;
    auto& buffer = m_ports.bands[band];
    if (gated)
        BandPortOps::zero (buffer, n);
    else
        BandPortOps::copy (buffer, *m_ports.audio, n);
    m_taps[(size_t) band]->process (n);
}

void MultibandDryWetKestrelon::process (int numSamples) noexcept
{
    const int n = std::clamp (numSamples, 0, maxBlockSize);
    const int shown = m_shownInEditor ? getEffectiveBand() : -1;
    for (int band = 0; band < 3; ++band)
    {
        m_taps[(size_t) band]->m_showInput = band == shown;
        m_taps[(size_t) band]->m_showOutput = band == shown;
    }

    if (! m_splitAfterProcessing)
    {
        m_multiband->process (n);
        return;
    }

    const auto splitPorts = m_ports.splitPorts();
    const bool lowOn = Bandsplit::isLowOn (splitPorts);
    const bool highOn = Bandsplit::isHighOn (splitPorts);
    const int selected = m_ports.selectedBand != nullptr ? m_ports.selectedBand->getValueIndex() : 1;
    const bool solo = m_ports.soloSelectedBand != nullptr && m_ports.soloSelectedBand->getValueIndex() != 0;

    runUnsplitBand (0, lowOn, solo && selected != 0, n);
    runUnsplitBand (1, true, false, n);
    runUnsplitBand (2, highOn, solo && selected != 2, n);

    m_filterAndSum->beginRun();
    m_filterAndSum->processMode1 (n);
    m_filterAndSum->endRun();
}
