#include "modules/filter/FilterFlexerModulation.h"

#include "core/ServiceProvider.h"
#include "engine/SharedObjects.h"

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

void FilterFlexerModulation::process (int numSamples) noexcept
{
    if (m_shown && m_sharedObjects != nullptr)
        holdPeaks (numSamples);

    const auto type = engineTypeFor (static_cast<int> (m_band.typeWithoutBypass.getValue()));
    m_filterType.set (static_cast<FilterWrapperType> (type),
                      StateUpdateContext::make (m_filterType.getDefaultChangeKind()));
    m_ports.audio->expand (numSamples);
    m_filter->process (numSamples);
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
