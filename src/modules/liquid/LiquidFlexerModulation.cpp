#include "modules/liquid/LiquidFlexerModulation.h"

#include "core/ServiceProvider.h"
#include "engine/AudioMath.h"
#include "engine/EnvelopeFollowerProcessorKestrelon.h"
#include "modules/BandGroupChoice.h"

#include <algorithm>

LiquidFlexerModulation::LiquidFlexerModulation (const AudioNode* parent,
                                                StereoPort& audio,
                                                LiquidFlexerBandState& band,
                                                const MonoPort& centerLane,
                                                const MonoPort& stereoOffset,
                                                const MonoPort& feedbackLane)
    : AudioClient (parent, Ports{ &audio })
    , m_band (band)
    , m_audioMath (getServiceProvider().getService<AudioMath> (ServiceDomain::shared))
{
    // The warm model's settings are unused by the phaser and flanger types; the engine is built the same way for
    // every module.
    m_drive.set (0.5f, StateUpdateContext::make (m_drive.getDefaultChangeKind()));
    m_clippingCurve.set (KorgClippingCurve::Soft, StateUpdateContext::make (m_clippingCurve.getDefaultChangeKind()));

    FilterWrapperParameters parameters;
    parameters.cutoff = &centerLane;
    parameters.stereoOffset = &stereoOffset;
    parameters.resonance = &feedbackLane;
    parameters.drive = &m_drive;
    parameters.clippingCurve = &m_clippingCurve;
    parameters.filterType = &m_filterType;
    parameters.audio = &audio;
    m_filter = std::make_unique<FilterWrapper> (this, parameters);
}

LiquidFlexerModulation::~LiquidFlexerModulation()
{
    m_filter.reset();
}

int LiquidFlexerModulation::engineTypeFor (int effect, int mode, int stages) noexcept
{
    const bool validMode = mode == 0 || mode == 1;
    switch (effect)
    {
        case 2:
            return validMode && stages >= 0 && stages <= 3 ? 25 + stages - 4 * mode : 0;
        case 1:
            return validMode ? 29 + mode : 0;
        default:
            return 0;
    }
}

int LiquidFlexerModulation::currentEngineType() const noexcept
{
    return engineTypeFor (static_cast<int> (m_band.typeWithBypass.getValue()),
                          static_cast<int> (m_band.mode.getValue()),
                          static_cast<int> (m_band.phaserStages.getValue()));
}

void LiquidFlexerModulation::beginChunk (int numSamples) noexcept
{
    m_filterType.set (static_cast<FilterWrapperType> (currentEngineType()),
                      StateUpdateContext::make (m_filterType.getDefaultChangeKind()));
    m_ports.audio->expand (numSamples);
}

void LiquidFlexerModulation::process (int numSamples) noexcept
{
    if (m_group != nullptr && m_group->process (m_bandIndex, numSamples))
        return;
    beginChunk (numSamples);
    m_filter->process (numSamples);
}

void LiquidBandGroup::setClient (int band, LiquidFlexerModulation* client) noexcept
{
    if (band < 0 || band > 2)
        return;
    m_clients[(size_t) band] = client;
    if (client != nullptr)
    {
        client->m_group = this;
        client->m_bandIndex = band;
    }
}

void LiquidBandGroup::disarm() noexcept
{
    clearChunk();
    m_count = 0;
}

void LiquidBandGroup::arm (bool lowOn, bool highOn, const EnvelopeFollowerBandSlot* followers) noexcept
{
    disarm();
    const bool runs[3] = { lowOn, true, highOn };
    int types[3] = { 0, 0, 0 };
    for (int band = 0; band < 3; ++band)
    {
        auto* client = m_clients[(size_t) band];
        if (runs[band] && client != nullptr && client->getFilter().getKernelSelector() == 0)
            types[band] = client->currentEngineType();
    }

    // The phaser types 21..24 (mode 1) and 25..28 (mode 0), 4 to 16 stages; the flanger types 29 (positive
    // feedback) and 30 (negative).
    const auto choice =
        BandGroupChoice::choose (types, followers, [] (int type) noexcept { return type >= 21 && type <= 30; });
    if (choice.count < 2)
        return;
    m_armed = choice.members;
    m_count = choice.count;
    m_type = choice.type;
}

bool LiquidBandGroup::process (int band, int n) noexcept
{
    const auto step = beginBand (band, n);
    if (step == BandStep::alone)
        return false;
    if (step == BandStep::takeMade)
    {
        // The block made with the group's first band (which set the band's type too).
        auto& client = *m_clients[(size_t) band];
        BandGroupChoice::takeBlock (client.m_groupOutput, *client.m_ports.audio, n);
        return true;
    }

    // The first call of the chunk: this band and the armed bands after it (a band before it is not run this chunk).
    if (! runGroup (band, n))
    {
        // Nothing made together: every band runs alone.
        m_armed = {};
        return false;
    }
    for (int b = band; b < 3; ++b)
        m_made[(size_t) b] = m_armed[(size_t) b];
    return true;
}

bool LiquidBandGroup::runGroup (int first, int n) noexcept
{
    Phaser::BandRun phasers[3];
    CombFilter::BandRun combs[3];
    int count = 0;
    for (int b = first; b < 3; ++b)
    {
        if (! m_armed[(size_t) b])
            continue;
        auto& member = *m_clients[(size_t) b];
        member.beginChunk (n);
        auto& audio = *member.m_ports.audio;
        phasers[count].phaser = &member.getFilter().getPhaser();
        combs[count].comb = &member.getFilter().getCombFilter();
        for (int c = 0; c < 2; ++c)
        {
            float* output = b == first ? audio.getChannel (c) : member.m_groupOutput.getChannel (c);
            phasers[count].input[c] = combs[count].input[c] = audio.getChannel (c);
            phasers[count].output[c] = combs[count].output[c] = output;
        }
        ++count;
    }
    if (count < 2)
        return false;
    if (m_type >= 29)
        return CombFilter::runTogether (combs,
                                        count,
                                        n,
                                        m_type == 29,
                                        m_clients[(size_t) first]->m_audioMath->getSampleRateFloat());
    return Phaser::runTogether (phasers, count, n, 4 * ((m_type - 21) % 4 + 1), m_type <= 24 ? 1 : 0);
}

void LiquidFlexerModulation::reset() noexcept
{
    m_filter->reset();
}
