#pragma once

#include "model/FlexerId.h"
#include "state/SimpleStateModel.h"

/** The leaf that holds a SectionId ("selectedSection" of the plug-in state) is written as a "SectionId" element with
    the "int" children "flexerId" and "localSectionIndex". A decoded lane that names no existing section of a module
    is replaced by {0, 0} (Time's first lane) and reported. */
template <>
const TypeDescriptor& SimpleStateModel<SectionId>::getStaticDescriptor();
