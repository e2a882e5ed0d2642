#pragma once

#include "model/FlexerId.h"
#include "state/SimpleStateModel.h"

/** The leaf that holds a SectionId ("selectedSection" of the plug-in state) is written as a "SectionId" element with
    the "int" children "flexerId" and "localSectionIndex". A decoded lane that names no existing section of a module
    is replaced by {0, 0} (Time's first lane) and reported. */
template <>
const TypeDescriptor& SimpleStateModel<SectionId>::getStaticDescriptor();

/** A lane travels between the trees as one int, (flexerId + 1) * 65536 + localSectionIndex, so that the audio side
    selects one (a quick preset that adds a module selects its main lane there too) without recording the change on
    the heap. Values outside that form take a record as before. */
template <>
struct SimpleStateValuePacking<SectionId>
{
    static constexpr bool packs = true;

    static bool pack (const SectionId& value, int& packed) noexcept
    {
        if (value.flexerId < -1 || value.flexerId > 32766 || value.localSectionIndex < 0
            || value.localSectionIndex > 65535)
            return false;
        packed = (value.flexerId + 1) * 65536 + value.localSectionIndex;
        return true;
    }

    static SectionId unpack (int packed) noexcept { return { packed / 65536 - 1, packed % 65536 }; }
};
