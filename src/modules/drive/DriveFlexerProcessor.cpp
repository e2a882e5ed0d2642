#include "modules/drive/DriveFlexerProcessor.h"

#include "engine/AllPorts.h"
#include "engine/AudioMath.h"
#include "engine/SharedObjects.h"
#include "model/DriveFlexerState.h"

DriveFlexerProcessor::DriveFlexerProcessor (const AudioNode* parent,
                                            const Ports& ports,
                                            const FlexerConfig& config,
                                            DriveFlexerState& state,
                                            ModulePorts& modulePorts)
    : FlexerProcessor (parent, ports, config, state, true)
{
    // The editor reads the shared records; a processor built without the shared objects keeps its own.
    if (auto* shared = getServiceProvider().findService<SharedObjects> (ServiceDomain::shared))
        for (size_t band = 0; band < 3; ++band)
            m_meters[band] = &shared->drivePeakHold[band];
    for (size_t band = 0; band < 3; ++band)
    {
        if (m_meters[band] == nullptr)
            m_meters[band] = &m_ownMeters[band];
        for (auto& meter : *m_meters[band])
            meter.clear();
    }

    const auto& audioMath = *getServiceProvider().getService<AudioMath> (ServiceDomain::shared);
    m_scratch = std::make_unique<DriveFlexerModulation::Scratch>();
    for (int band = 0; band < 3; ++band)
    {
        auto& bandState = *state.getBand (static_cast<Defs::Band> (band));
        auto& lanes = modulePorts.band (band);
        auto port = [&] (const char* key) -> const MonoPort*
        { return &modulePorts.getParameterPort (band, key)->buffer; };

        DriveFlexerModulation::BandPorts bandPorts;
        bandPorts.signal = ports.bandBuffers + band;
        bandPorts.drive = &lanes.sections.at (0)->lane;
        bandPorts.push = port ("push");
        bandPorts.grip = port ("grip");
        bandPorts.inputGain = port ("inputGain");
        bandPorts.outputGain = port ("outputGain");
        bandPorts.accent = port ("accent");
        bandPorts.tone = port ("tone");
        m_clients[(size_t) band] = std::make_unique<DriveFlexerModulation> (this,
                                                                            bandPorts,
                                                                            bandState.style,
                                                                            *m_meters[(size_t) band],
                                                                            audioMath,
                                                                            m_scratch.get());
    }

    m_bandGroup = std::make_unique<DriveBandGroup> (
        std::array<DriveFlexerModulation*, 3>{ m_clients[0].get(), m_clients[1].get(), m_clients[2].get() });

    createBandChain ([this] (int band) -> AudioClient& { return *m_clients[(size_t) band]; },
                     DryWet::Mode::linear,
                     true,
                     false);

    const SampleDelay::Ports reference{ ports.rangeSidechain };
    m_preDelay = std::make_unique<LatencyCompensationDelay> (this, reference, this, audioMath.getSampleRate());
    m_postDelay = std::make_unique<LatencyCompensationDelay> (this, reference, this, audioMath.getSampleRate());
}

DriveFlexerProcessor::~DriveFlexerProcessor()
{
    m_postDelay.reset();
    m_preDelay.reset();
}

int DriveFlexerProcessor::getLatency() const noexcept
{
    return m_clients[1]->getLatency();
}

int DriveFlexerProcessor::getHalfLatency() const noexcept
{
    return getLatency() / 2;
}

void DriveFlexerProcessor::processAudio (int numSamples) noexcept
{
    auto* reference = getModulePorts().rangeSidechain;
    if (reference != nullptr)
    {
        const int half = getHalfLatency();
        m_preDelay->setDelays (half, half);
        LatencyCompensationDelay::processPortKeepingConstant (*m_preDelay, *reference, numSamples);
    }

    armBandGroup();
    processBandChain (numSamples);
    m_bandGroup->clear();

    if (reference != nullptr)
    {
        const int half = getHalfLatency();
        m_postDelay->setDelays (half, half);
        LatencyCompensationDelay::processPortKeepingConstant (*m_postDelay, *reference, numSamples);
    }
}

void DriveFlexerProcessor::armBandGroup() noexcept
{
    // The bands the chain runs: the mid band, and the low and high bands while their splits are on.
    const auto split = getCrossoverPorts();
    const int types[3] = { Bandsplit::isLowOn (split) ? 1 : 0, 1, Bandsplit::isHighOn (split) ? 1 : 0 };
    m_bandGroup->arm (
        BandGroupChoice::choose (types, getEnvelopeFollowerSlot(), [] (int type) noexcept { return type != 0; }));
}

void DriveFlexerProcessor::resetModule() noexcept
{
    if (auto* chain = getBandChain())
        chain->reset();
    m_preDelay->clear();
    m_postDelay->clear();
}
