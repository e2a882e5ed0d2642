#pragma once

#include "state/SimpleStateModel.h"

/** Names the wave button an LFO's wave came from: group -1 none, 0 the nine user waves, k >= 1 factory wave
    category k-1 of the module, 1000 the module's nine favourites; localIndex is the button within its group.
    A plain value; any thread. */
struct SelectedWaveId
{
    static constexpr std::int32_t noGroup = -1;
    static constexpr std::int32_t userWaveGroup = 0;
    static constexpr std::int32_t favouriteGroup = 1000;

    std::int32_t group = noGroup;
    std::int32_t localIndex = 0;

    /** The value that means no wave button: {-1, 0}. */
    static constexpr SelectedWaveId none() noexcept { return {}; }

    bool isNone() const noexcept { return group < 0; }

    friend constexpr bool operator== (const SelectedWaveId& a, const SelectedWaveId& b) noexcept
    {
        return a.group == b.group && a.localIndex == b.localIndex;
    }

    /** The record's descriptor: "SelectedWaveId" with the members "group" and "localIndex". */
    static const TypeDescriptor& getStaticDescriptor();
};

/** A wave button travels between the trees as one int, (group + 1) * 65536 + localIndex, so that the audio side
    selects one (a MIDI note firing a wave) without recording the change on the heap. Values outside that form (a
    group beyond 32766 or a negative or too large index) take a record as before. */
template <>
struct SimpleStateValuePacking<SelectedWaveId>
{
    static constexpr bool packs = true;

    static bool pack (const SelectedWaveId& value, int& packed) noexcept
    {
        if (value.group < -1 || value.group > 32766 || value.localIndex < 0 || value.localIndex > 65535)
            return false;
        packed = (value.group + 1) * 65536 + value.localIndex;
        return true;
    }

    static SelectedWaveId unpack (int packed) noexcept
    {
        return { packed / 65536 - 1, packed % 65536 };
    }
};

/** The leaf that holds a SelectedWaveId is written as a "SelectedWaveId" element with its two members; decoding
    starts from the none value, so a missing member reads as the none value's. */
template <>
const TypeDescriptor& SimpleStateModel<SelectedWaveId>::getStaticDescriptor();
