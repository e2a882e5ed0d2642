#include "dsp/Bandsplit.h"

#include "dsp/BandPortOps.h"
#include "state/ValueAdapter.h"

namespace BandsplitDetail
{
enum SplitSide
{
    lowSplit,
    highSplit
};

struct SlotLayout
{
    SplitSide split;
    CrossoverFilter::Kind kind;
    int band;
};

constexpr auto lp = CrossoverFilter::Kind::lowpass;
constexpr auto hp = CrossoverFilter::Kind::highpass;

constexpr SlotLayout splitLayout[Bandsplit::numSlots] = {
    { lowSplit, lp, 0 },  { highSplit, lp, 0 }, { lowSplit, hp, 2 },  { highSplit, hp, 2 },
    { highSplit, lp, 1 }, { highSplit, hp, 2 }, { highSplit, lp, 1 },
};

constexpr SlotLayout filterAndSumLayout[Bandsplit::numSlots - 1] = {
    { lowSplit, lp, 0 },  { highSplit, lp, 0 }, { lowSplit, hp, 1 },
    { highSplit, lp, 1 }, { lowSplit, hp, 2 },  { highSplit, hp, 2 },
};

/** Both splits at 6 dB with their position ports linked: the filters of either mode can run fused. */
bool bothSixDb (const Bandsplit::Ports& ports) noexcept
{
    return ports.lowSlope != nullptr && ports.highSlope != nullptr && ports.lowSlope->getValueIndex() == 0
           && ports.highSlope->getValueIndex() == 0 && ports.lowFrequency.position != nullptr
           && ports.highFrequency.position != nullptr;
}

bool isSelected (const Bandsplit::Ports& ports, int band) noexcept
{
    const bool solo = ports.soloSelectedBand != nullptr && ports.soloSelectedBand->getValueIndex() != 0;
    return ! solo || (ports.selectedBand != nullptr && ports.selectedBand->getValueIndex() == band);
}
} // namespace BandsplitDetail

Bandsplit::Bandsplit (const AudioNode* parent, const TransportInputs& transport, const Ports& ports, Mode mode)
    : AudioNode (parent)
    , m_ports (ports)
    , m_mode (mode)
{
    using namespace BandsplitDetail;
    const int count = mode == Mode::split ? numSlots : numSlots - 1;
    for (int i = 0; i < count; ++i)
    {
        const auto& row = mode == Mode::split ? splitLayout[i] : filterAndSumLayout[i];
        CrossoverFilter::Ports filterPorts;
        filterPorts.slope = row.split == lowSplit ? ports.lowSlope : ports.highSlope;
        filterPorts.frequency = row.split == lowSplit ? ports.lowFrequency.position : ports.highFrequency.position;
        filterPorts.audio = ports.bands + row.band;
        m_slots[(size_t) i].filter = std::make_unique<CrossoverFilter> (this, transport, row.kind, filterPorts);
    }
}

Bandsplit::~Bandsplit() = default;

bool Bandsplit::isLowOn (const Ports& ports) noexcept
{
    const auto& split = ports.lowFrequency;
    return (split.position != nullptr && split.position->isVarying())
           || (split.state != nullptr && split.state->getValueNormalised() > 0.0f);
}

bool Bandsplit::isHighOn (const Ports& ports) noexcept
{
    const auto& split = ports.highFrequency;
    return (split.position != nullptr && split.position->isVarying())
           || (split.state != nullptr && split.state->getValueNormalised() < 1.0f);
}

CrossoverFilter* Bandsplit::getFilter (int slot) const noexcept
{
    return slot >= 1 && slot <= numSlots ? m_slots[(size_t) slot - 1].filter.get() : nullptr;
}

bool Bandsplit::hasRun (int slot) const noexcept
{
    return slot >= 1 && slot <= numSlots && m_slots[(size_t) slot - 1].ran;
}

void Bandsplit::beginRun() noexcept
{
    for (auto& slot : m_slots)
        slot.ran = false;
}

void Bandsplit::endRun() noexcept
{
    for (auto& slot : m_slots)
        slot.ranLast = slot.ran;
}

void Bandsplit::forgetRuns() noexcept
{
    for (auto& slot : m_slots)
        slot.ran = slot.ranLast = false;
}

void Bandsplit::prepareSlot (int index) noexcept
{
    auto& slot = m_slots[(size_t) index - 1];
    if (! slot.ranLast)
        slot.filter->clear();
    slot.ran = true;
}

void Bandsplit::runSlot (int index, int numSamples) noexcept
{
    auto& slot = m_slots[(size_t) index - 1];
    if (slot.filter == nullptr)
        return;
    prepareSlot (index);
    slot.filter->process (numSamples);
}

void Bandsplit::processMode0 (int numSamples) noexcept
{
    const int n = std::clamp (numSamples, 0, maxBlockSize);
    auto& x = *m_ports.audio;
    auto& L = band (0);
    auto& M = band (1);
    auto& H = band (2);
    const bool lowOn = isLowOn (m_ports);
    const bool highOn = isHighOn (m_ports);

    if (! lowOn && ! highOn)
    {
        BandPortOps::copy (M, x, n);
        return;
    }

    // The filters read every sample, so a constant block is spelled out first.
    x.expand (n);

    if (lowOn && highOn)
    {
        if (BandsplitDetail::bothSixDb (m_ports))
        {
            // Low = slots 1 then 2 on x, high = slots 4 then 3 on x, mid = x - low - high, in one pass.
            for (int slot : { 1, 2, 4, 3 })
                prepareSlot (slot);
            CrossoverFilter::splitSixDb (*getFilter (1), *getFilter (2), *getFilter (4), *getFilter (3), x, L, M, H, n);
            return;
        }

        BandPortOps::copy (L, x, n);
        runSlot (1, n);
        BandPortOps::copy (M, L, n);
        BandPortOps::copy (H, L, n);
        runSlot (5, n);
        BandPortOps::copy (L, M, n);
        runSlot (6, n);
        BandPortOps::addVarying (L, H, n);
        BandPortOps::copy (H, x, n);
        runSlot (3, n);
        BandPortOps::copy (M, H, n);
        runSlot (7, n);
        runSlot (4, n);
        return;
    }

    if (lowOn)
    {
        BandPortOps::copy (L, x, n);
        runSlot (1, n);
        BandPortOps::copy (H, x, n);
        runSlot (3, n);
        BandPortOps::copy (M, H, n);
        return;
    }

    BandPortOps::copy (M, x, n);
    runSlot (7, n);
    BandPortOps::copy (H, x, n);
    runSlot (4, n);
}

void Bandsplit::processMode1 (int numSamples) noexcept
{
    const int n = std::clamp (numSamples, 0, maxBlockSize);
    auto& x = *m_ports.audio;
    const bool lowOn = isLowOn (m_ports);
    const bool highOn = isHighOn (m_ports);

    if (! lowOn && ! highOn)
    {
        BandPortOps::copy (x, band (1), n);
        return;
    }

    if (lowOn && highOn && BandsplitDetail::bothSixDb (m_ports))
    {
        // The six filters in one pass, the sum written as they go (the filters read every sample, so a band left
        // constant by its chain is spelled out first).
        for (int b = 0; b < 3; ++b)
            band (b).expand (n);
        for (int slot = 1; slot <= 6; ++slot)
            prepareSlot (slot);
        CrossoverFilter* const stages[3][2] = { { getFilter (1), getFilter (2) },
                                                { getFilter (3), getFilter (4) },
                                                { getFilter (5), getFilter (6) } };
        StereoPort* const bands[3] = { &band (0), &band (1), &band (2) };
        const bool summed[3] = { BandsplitDetail::isSelected (m_ports, 0),
                                 BandsplitDetail::isSelected (m_ports, 1),
                                 BandsplitDetail::isSelected (m_ports, 2) };
        CrossoverFilter::filterAndSumSixDb (stages, bands, summed, x, n);
        return;
    }

    BandPortOps::zero (x, n);

    // The filters read every sample: a band left constant by its chain is spelled out first.
    bool took[3] = { false, false, false };
    const auto filter = [&] (int bandIndex, int firstSlot, int secondSlot)
    {
        band (bandIndex).expand (n);
        if (firstSlot > 0)
            runSlot (firstSlot, n);
        if (secondSlot > 0)
            runSlot (secondSlot, n);
        took[bandIndex] = true;
    };

    if (lowOn && highOn)
    {
        filter (0, 1, 2);
        filter (1, 3, 4);
        filter (2, 5, 6);
    }
    else if (lowOn)
    {
        filter (0, 1, 0);
        filter (1, 3, 0);
    }
    else
    {
        filter (1, 4, 0);
        filter (2, 6, 0);
    }

    for (int b = 0; b < 3; ++b)
        if (took[b] && BandsplitDetail::isSelected (m_ports, b))
            BandPortOps::addVarying (x, band (b), n);
}
