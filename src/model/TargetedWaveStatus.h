#pragma once

#include "model/FlexerId.h"
#include "model/ModuleDefs.h"
#include "state/SimpleStateModel.h"

/** Where a user wave is sent when it is fired: one lane {flexerId, localSectionIndex} of one band. A local section
    index of 0 or more names the lane; -1 (the default) marks an empty user-wave slot, -2 a slot that holds a wave
    assigned to no lane; readers treat any other negative index like -1. A plain value; any thread. */
struct TargetedWaveStatus
{
    static constexpr std::int32_t emptySlot = -1;
    static constexpr std::int32_t unassignedWave = -2;

    FlexerId flexerId = TimeFlexerId;
    std::int32_t localSectionIndex = emptySlot;
    Defs::Band band = Defs::Band::mid;

    /** True when the record names an existing lane of an existing module and band. */
    bool isAssigned() const noexcept;
    /** True for a slot that holds a wave (assigned or not). */
    bool holdsWave() const noexcept { return localSectionIndex >= 0 || localSectionIndex == unassignedWave; }

    friend constexpr bool operator== (const TargetedWaveStatus& a, const TargetedWaveStatus& b) noexcept
    {
        return a.flexerId == b.flexerId && a.localSectionIndex == b.localSectionIndex && a.band == b.band;
    }

    /** "TargetedWaveStatus" with the "int" members "flexerId", "localSectionIndex" and "band". */
    static const TypeDescriptor& getRecordDescriptor();
    /** A record read from a document must name a module 0..15 and a band 0..2, and either a marker (-1, -2) or an
        existing section of that module; others load as the empty slot. */
    static bool isUsableDecodedRecord (const TargetedWaveStatus& status) noexcept;
};

/** The leaf that holds a TargetedWaveStatus is written as a "TargetedWaveStatus" element with its three members. */
template <>
const TypeDescriptor& SimpleStateModel<TargetedWaveStatus>::getStaticDescriptor();
