#pragma once

#include "model/FlexerId.h"
#include "model/SelectedWaveId.h"

#include <array>
#include <memory>
#include <vector>

struct FlexerSectionConfig;
class FlexerLfoState;

/** One section LFO of one band as a target of wave selections: the last selection asked for and the one waiting
    to be applied. Audio thread. */
struct WaveSlot
{
    int band = 0;
    const FlexerSectionConfig* config = nullptr;
    FlexerLfoState* lfoState = nullptr;
    SelectedWaveId requestedWave;
    SelectedWaveId lastWave;
    /** The request also selects the section's wave button. */
    bool selectButton = false;
    /** The slot waits in its set's pending list. */
    bool isPending = false;
};

/** The wave slots of one module (one per band and section row) and the list of slots whose selection waits for the
    module's next modulation pass.

    Every slot is listed at most once, and a pass empties the list, so every valid request is applied exactly once
    and later requests are never lost to a full list. Built with the module processor; used by the audio thread
    without allocation. */
class WaveSet
{
public:
    /** The most slots the pending list holds. */
    static constexpr int maxPending = 320;

    /** The lane a request is aimed at. */
    struct Target
    {
        std::int32_t flexerId = TimeFlexerId;
        std::int32_t localSectionIndex = -1;
        std::int32_t band = 1;
    };

    explicit WaveSet (FlexerId flexerId);

    /** Appends one slot to a band; called once per band and section row, in row order. Message thread. */
    void addSlot (int band, const FlexerSectionConfig& row, FlexerLfoState& lfoState);

    FlexerId getFlexerId() const noexcept { return m_flexerId; }

    /** The slot of a band and section index, or null when there is none. */
    WaveSlot* getSlot (int band, int localSectionIndex) noexcept;
    int getNumSlots (int band) const noexcept;

    /** Asks for a wave on a lane of this module. Nothing happens for a negative or unknown section index, a band
        outside 0 to 2, a target of another module or of a module that is not offered, a favourite
        ({1000, index >= 0}, chosen by the editor itself) or a request equal to the slot's last one. Otherwise the
        slot is listed (once) and remembers the request. Audio thread. */
    void queueModuleSlotUpdate (const Target& target, SelectedWaveId id, bool selectButton) noexcept;

    /** Calls apply (WaveSlot&) for every listed slot in the order they were listed, clears each slot's pending
        mark and empties the list. Audio thread. */
    template <typename F>
    void applyPending (F&& apply)
    {
        for (int i = 0; i < m_numPending; ++i)
        {
            auto& slot = *m_pending[(std::size_t) i];
            slot.isPending = false;
            apply (slot);
        }
        m_numPending = 0;
    }

    int getNumPending() const noexcept { return m_numPending; }

    /** Empties the list; every slot forgets its requests (both ids none, both flags clear). */
    void reset() noexcept;

private:
    FlexerId m_flexerId;
    std::array<std::vector<std::unique_ptr<WaveSlot>>, 3> m_slots;
    std::array<WaveSlot*, maxPending> m_pending{};
    int m_numPending = 0;
};
