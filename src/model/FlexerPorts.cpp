#include "model/FlexerPorts.h"

#include "model/FlexerBandStateBase.h"
#include "model/FlexerSectionEnvState.h"

BandSplitPorts::BandSplitPorts (BandSplitState& split)
    : lowCopy (0.0f)
    , highCopy (1.0f)
    , m_split (split)
{
    lowPort.source = &lowCopy;
    highPort.source = &highCopy;

    m_listeners.push_back (split.lowFrequencyParameter.createSimpleListener ([this] { lowChanged(); }));
    m_listeners.push_back (split.highFrequencyParameter.createSimpleListener ([this] { highChanged(); }));

    lowChanged();
    highChanged();
}

BandSplitPorts::~BandSplitPorts()
{
    while (!m_listeners.empty())
        m_listeners.pop_back();
}

void BandSplitPorts::lowChanged()
{
    const auto low = std::min (m_split.lowFrequencyParameter.getValue(), 0.95f);
    lowCopy.set (low);

    const auto high = m_split.highFrequencyParameter.getValue();
    highCopy.set (high > low + 0.05f ? high : low + 0.05f);
}

void BandSplitPorts::highChanged()
{
    const auto high = m_split.highFrequencyParameter.getValue();
    const auto low = lowCopy.getValue();
    highCopy.set (high > low + 0.05f ? high : low + 0.05f);
}

FlexerPorts::SectionPorts::SectionPorts (std::vector<SectionPorts*>& bandSections, FlexerSectionState& section)
    : flexerId (section.getFlexerId())
    , waveData (&section.lfo.waveData.getData())
{
    lane.setConstant (0.0f);
    unfoldedLane.setConstant (0.0f);
    bandSections.push_back (this);
}

FlexerPorts::SectionPorts::~SectionPorts() = default;

void FlexerPorts::SectionPorts::fold (const FlexerSectionConfig& row, int autoSuspendLevel, int numSamples) noexcept
{
    if (!row.wrapLane || autoSuspendLevel == 1)
        return;

    const auto count = lane.isVarying() ? juce::jlimit (0, MonoPort::size, numSamples) : 1;
    std::copy_n (lane.data(), count, unfoldedLane.data());
    unfoldedLane.setVarying (lane.isVarying());

    auto* samples = lane.data();
    for (int i = 0; i < count; ++i)
        if (samples[i] < -5.0f)
            samples[i] += 10.0f;
}

FlexerPorts::SectionEnvPorts::SectionEnvPorts (std::vector<SectionPorts*>& bandSections, FlexerSectionState& section)
    : SectionPorts (bandSections, section)
{
    if (auto* follower = section.getEnvelopeFollowerState())
    {
        envelope[0].source = &follower->threshold;
        envelope[1].source = &follower->amount;
        envelope[2].source = &follower->offset;
        envelope[3].source = &follower->makeup;
    }

    for (auto& port : envelope)
        port.buffer.setConstant (0.0f);
}

FlexerPorts::FlexerPorts (const SharedPorts& shared, FlexerStateBase& state, FlexerId id)
    : flexerId (id)
    , bandSplitPorts (state.split)
    , moduleBuffers{ shared.moduleBuffers[0], shared.moduleBuffers[1], shared.moduleBuffers[2] }
    , smoothedBuffer (shared.smoothedBuffer)
    , bandBuffers (shared.bandBuffers)
    , bandBuffersSecondHalf (shared.bandBuffersSecondHalf)
{
    for (int band = 0; band < 3; ++band)
        if (auto* bandState = state.getBandState (static_cast<Defs::Band> (band)))
            bandMixPorts[(size_t)band].source = &bandState->mix;

    const auto index = state.getListIndex();
    if (shared.table != nullptr && juce::isPositiveAndBelow (index, (int)shared.table->size()))
        (*shared.table)[(size_t)index] = this;
}

FlexerPorts::~FlexerPorts() = default;
