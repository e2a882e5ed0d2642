#pragma once

#include "model/FlexerId.h"

#include <array>
#include <vector>

class PluginState;

/** The module orders that the state services need: the catalogue's standard order, the processing order of a
    plug-in state and each module's main and first lanes. Any thread (reads only the state it is given). */
namespace ProcessingOrder
{
/** The catalogue's standard order: Time, Pitch, Drive, Noise, Filter, Liquid, Crush, Volume, Pan, Reverb, Width,
    Dynamics, Oscilloscope. */
const std::vector<FlexerId>& getStandardIds();

/** The modules that run, in order: the offered modules whose "VISIBLE" is set, first those of "moduleSlots" in slot
    order, then the others of the standard order; at most sixteen, none twice. */
std::vector<FlexerId> getProcessingOrder (const PluginState& state);

/** The same into a fixed array; returns the count. Audio thread: no allocation (the standard order is built when
    the product is assembled). */
int fillProcessingOrder (const PluginState& state, std::array<FlexerId, numFlexerIds>& order) noexcept;

/** The lane that stands for the whole module (the catalogue's main section row); Time's first lane for an id
    outside 0..15. */
SectionId getMainSection (std::int32_t flexerId);

/** The first lane of a module; Time's first lane for an id outside 0..15. */
SectionId getFirstSection (std::int32_t flexerId);
} // namespace ProcessingOrder
