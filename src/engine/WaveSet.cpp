#include "engine/WaveSet.h"

#include "model/FlexerCatalogue.h"

WaveSet::WaveSet (FlexerId flexerId)
    : m_flexerId (flexerId)
{
}

void WaveSet::addSlot (int band, const FlexerSectionConfig& row, FlexerLfoState& lfoState)
{
    if (band < 0 || band >= 3)
        return;

    auto slot = std::make_unique<WaveSlot>();
    slot->band = band;
    slot->config = &row;
    slot->lfoState = &lfoState;
    m_slots[(std::size_t) band].push_back (std::move (slot));
}

WaveSlot* WaveSet::getSlot (int band, int localSectionIndex) noexcept
{
    if (band < 0 || band >= 3)
        return nullptr;
    auto& slots = m_slots[(std::size_t) band];
    if (localSectionIndex < 0 || localSectionIndex >= (int) slots.size())
        return nullptr;
    return slots[(std::size_t) localSectionIndex].get();
}

int WaveSet::getNumSlots (int band) const noexcept
{
    return band >= 0 && band < 3 ? (int) m_slots[(std::size_t) band].size() : 0;
}

void WaveSet::queueModuleSlotUpdate (const Target& target, SelectedWaveId id, bool selectButton) noexcept
{
    if (target.localSectionIndex < 0 || target.flexerId != m_flexerId || ! isValidFlexerId (target.flexerId))
        return;
    if (! getFlexerConfig (static_cast<FlexerId> (target.flexerId)).available)
        return;
    if (id.group == SelectedWaveId::favouriteGroup && id.localIndex >= 0)
        return;

    auto* slot = getSlot (target.band, target.localSectionIndex);
    if (slot == nullptr || slot->lastWave == id)
        return;

    if (! slot->isPending)
    {
        if (m_numPending >= maxPending)
            return;
        m_pending[(std::size_t) m_numPending++] = slot;
        slot->isPending = true;
    }

    slot->requestedWave = id;
    slot->lastWave = id;
    slot->selectButton = selectButton;
}

void WaveSet::reset() noexcept
{
    m_numPending = 0;
    for (auto& band : m_slots)
        for (auto& slot : band)
        {
            slot->requestedWave = SelectedWaveId::none();
            slot->lastWave = SelectedWaveId::none();
            slot->selectButton = false;
            slot->isPending = false;
        }
}
