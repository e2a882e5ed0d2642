#pragma once

#include "core/JuceHeaders.h"

/** One row of the library's pack table: the pack's name, its teaser text and the hash of its picture (empty when
    the pack has none). */
struct PackInfo
{
    juce::String name;
    juce::String teaser;
    juce::String image_hash;

    bool operator== (const PackInfo&) const = default;
};
