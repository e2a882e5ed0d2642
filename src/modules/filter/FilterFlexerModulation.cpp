#include "modules/filter/FilterFlexerModulation.h"

#include "core/ServiceProvider.h"
#include "dsp/MultibandDryWetKestrelon.h"
#include "engine/SharedObjects.h"
#include "modules/BandGroupChoice.h"

#include <algorithm>

FilterFlexerModulation::FilterFlexerModulation (const AudioNode* parent,
                                                StereoPort& audio,
                                                FilterFlexerBandState& band,
                                                const MonoPort& cutoffLane,
                                                const MonoPort& stereoOffset,
                                                const MonoPort& resonanceLane)
    : AudioClient (parent, Ports{ &audio })
    , m_band (band)
    , m_cutoffLane (cutoffLane)
    , m_resonanceLane (resonanceLane)
    , m_sharedObjects (getServiceProvider().findService<SharedObjects> (ServiceDomain::shared))
{
    FilterWrapperParameters parameters;
    parameters.cutoff = &cutoffLane;
    parameters.stereoOffset = &stereoOffset;
    parameters.resonance = &resonanceLane;
    parameters.safeResonance = &band.safeResonance;
    parameters.drive = &band.drive;
    parameters.clippingCurve = &band.clippingCurve;
    parameters.filterType = &m_filterType;
    parameters.audio = &audio;
    m_filter = std::make_unique<FilterWrapper> (this, parameters);
}

FilterFlexerModulation::~FilterFlexerModulation() = default;

int FilterFlexerModulation::engineTypeFor (int typeWithoutBypass) noexcept
{
    return typeWithoutBypass >= 0 && typeWithoutBypass < 20 ? typeWithoutBypass + 1 : 0;
}

void FilterFlexerModulation::holdPeaks (int numSamples) noexcept
{
    auto range = [numSamples] (const MonoPort& lane)
    {
        const int n = lane.isVarying() ? std::clamp (numSamples, 1, maxBlockSize) : 1;
        const auto [low, high] = std::minmax_element (lane.data(), lane.data() + n);
        return std::pair<float, float> (*low, *high);
    };
    auto& records = m_sharedObjects->filterPeakHold;
    const auto cutoff = range (m_cutoffLane);
    const auto resonance = range (m_resonanceLane);
    records[SharedObjects::cutoffLower].update (-cutoff.first);
    records[SharedObjects::cutoffUpper].update (cutoff.second);
    records[SharedObjects::resonanceLower].update (-resonance.first);
    records[SharedObjects::resonanceUpper].update (resonance.second);
}

int FilterFlexerModulation::currentEngineType() const noexcept
{
    return engineTypeFor (static_cast<int> (m_band.typeWithoutBypass.getValue()));
}

void FilterFlexerModulation::beginChunk (int numSamples) noexcept
{
    m_filterType.set (static_cast<FilterWrapperType> (currentEngineType()),
                      StateUpdateContext::make (m_filterType.getDefaultChangeKind()));
    m_ports.audio->expand (numSamples);
}

void FilterFlexerModulation::process (int numSamples) noexcept
{
    if (m_shown && m_sharedObjects != nullptr)
        holdPeaks (numSamples);

    if (m_group != nullptr && m_group->process (m_bandIndex, numSamples))
        return;
    beginChunk (numSamples);
    m_filter->process (numSamples);
}

FilterBandGroup::Family FilterBandGroup::familyOf (int type) noexcept
{
    switch (type)
    {
        case 1:
        case 6:
            return Family::onePole;
        case 2:
        case 7:
        case 11:
        case 15:
        case 19:
            return Family::stage;
        case 4:
        case 9:
        case 13:
        case 17:
        case 20:
            return Family::cascade;
        case 3:
        case 5:
        case 8:
        case 10:
        case 12:
        case 14:
        case 16:
        case 18:
            return Family::warm;
        default:
            return Family::none;
    }
}

void FilterBandGroup::setClient (int band, FilterFlexerModulation* client) noexcept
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

void FilterBandGroup::disarm() noexcept
{
    clearChunk();
    m_count = 0;
    m_type = 0;
}

int FilterBandGroup::getMadeCount() const noexcept
{
    return static_cast<int> (std::count (m_made.begin(), m_made.end(), true));
}

void FilterBandGroup::arm (bool lowOn,
                           bool highOn,
                           const EnvelopeFollowerBandSlot* followers,
                           MultibandDryWetKestrelon* chain) noexcept
{
    disarm();
    const bool runs[3] = { lowOn, true, highOn };
    int types[3] = { 0, 0, 0 };
    for (int band = 0; band < 3; ++band)
    {
        auto* client = m_clients[(size_t) band];
        const bool skipped = chain != nullptr && chain->getDryWet (band).skipsClient();
        if (runs[band] && ! skipped && client != nullptr && client->getFilter().getKernelSelector() == 0)
            types[band] = client->currentEngineType();
    }

    const auto choice =
        BandGroupChoice::choose (types, followers, [] (int type) noexcept { return familyOf (type) != Family::none; });
    m_armed = choice.members;
    m_count = choice.count;
    m_type = choice.type;
}

bool FilterBandGroup::process (int band, int n) noexcept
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

    // The first call of the chunk: this band and the armed bands after it whose lanes are constant now (a band before
    // it is not run this chunk; a band with varying lanes runs alone).
    const Family family = familyOf (m_type);
    Chamberlin12Db::CascadeRun runs[3];
    ResonantOnePole::BandRun onePoles[3];
    Korg<double>::BandRun warms[3];
    int members[3] = { 0, 0, 0 };
    int count = 0;
    Chamberlin12Db::Response response = Chamberlin12Db::Response::lowPass;
    bool highPass = false;
    Korg<double>::Response warmResponse = Korg<double>::Response::lowPass;
    for (int b = band; b < 3; ++b)
    {
        if (! m_armed[(size_t) b])
            continue;
        auto& member = *m_clients[(size_t) b];
        member.beginChunk (n);
        auto& filter = member.getFilter();
        auto& run = runs[count];
        auto& onePole = onePoles[count];
        auto& warm = warms[count];
        bool joins = false;
        switch (family)
        {
            case Family::cascade:
                joins = filter.cleanCascadeOf (m_type, run, response)
                        && run.first->cascadesOnConstantPorts (*run.second, n);
                break;
            case Family::stage:
                joins = filter.cleanStageOf (m_type, run, response) && run.first->stepsOnConstantPorts (n);
                break;
            case Family::onePole:
                joins = filter.onePoleOf (m_type, onePole, highPass) && onePole.filter->stepsOnConstantPorts (n);
                break;
            case Family::warm:
                joins = filter.warmStageOf (m_type, warm, warmResponse) && warm.first->stepsOnConstantPorts (n)
                        && (warm.second == nullptr || warm.second->stepsOnConstantPorts (n));
                break;
            case Family::none:
                break;
        }
        if (! joins)
            continue;
        // The peak 24 dB keeps every band's input for its sum.
        float** output =
            family == Family::onePole ? onePole.output : (family == Family::warm ? warm.output : run.output);
        if (b != band || m_type == 20)
            for (int c = 0; c < 2; ++c)
                output[c] = member.m_groupOutput.getChannel (c);
        members[count++] = b;
    }
    bool ran = false;
    if (count >= 2)
    {
        if (family == Family::cascade)
            ran = Chamberlin12Db::runCascadesTogether (response, runs, count, n);
        else if (family == Family::stage)
            ran = Chamberlin12Db::runStagesTogether (response, runs, count, n);
        else if (family == Family::warm)
            ran = Korg<double>::runTogether (warmResponse, warms, count, n);
        else
            ran = ResonantOnePole::runTogether (highPass, onePoles, count, n);
    }
    if (! ran)
    {
        // Nothing made together: every band runs alone.
        m_armed = {};
        return false;
    }
    if (m_type == 20)
        for (int k = 0; k < count; ++k)
        {
            // The peak: the input plus twice the band-pass cascade, into the band's block (the first band) or its
            // group buffer.
            auto& audio = *m_clients[(size_t) members[k]]->m_ports.audio;
            for (int c = 0; c < 2; ++c)
            {
                const float* input = runs[k].input[c];
                const float* bandPass = runs[k].output[c];
                float* out = members[k] == band ? audio.getChannel (c) : runs[k].output[c];
                for (int i = 0; i < n; ++i)
                    out[i] = bandPass[i] * 2.0f + input[i];
            }
        }
    for (int k = 0; k < count; ++k)
        m_made[(size_t) members[k]] = true;
    return m_made[(size_t) band];
}

void FilterFlexerModulation::reset() noexcept
{
    m_filter->reset();
}

bool FilterFlexerModulation::hasTail() const noexcept
{
    if (m_band.safeResonance.getValue())
        return false;
    switch (engineTypeFor (static_cast<int> (m_band.typeWithoutBypass.getValue())))
    {
        case 3:
        case 5:
        case 8:
        case 10:
        case 12:
        case 14:
            return true;
        default:
            return false;
    }
}
