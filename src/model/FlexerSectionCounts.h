#pragma once

#include "model/FlexerId.h"

/** The number of sections (modulated lanes) per band of a module, from the module states' own band classes; 0 for
    an id outside 0..15. Any thread. */
int getNumFlexerSections (std::int32_t flexerId) noexcept;

/** Whether {flexerId, localSectionIndex} names an existing lane. Any thread. */
bool isValidSection (std::int32_t flexerId, std::int32_t localSectionIndex) noexcept;
