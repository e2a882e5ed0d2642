#pragma once

#include "core/JuceHeaders.h"

#include <utility>
#include <vector>

/** The number of values (0 to value - 1) of an enumeration held by a state; specialise it next to the enumeration:
    `template <> struct EnumValueCount<Defs::Band> { static constexpr int value = 3; };` */
template <typename E>
struct EnumValueCount;

/** The value names of an enumeration, when it has any; specialise it next to the enumeration with a static `get()`
    returning a `const std::vector<std::pair<E, juce::String>>&` in value order (a function-local static). An
    enumeration without a specialisation is written and read as decimal numbers. */
template <typename E>
struct EnumNameTable;

template <typename E>
concept EnumWithNames = requires
{
    {
        EnumNameTable<E>::get()
        } -> std::convertible_to<const std::vector<std::pair<E, juce::String>>&>;
};
