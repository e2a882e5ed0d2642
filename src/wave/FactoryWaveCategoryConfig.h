#pragma once

#include "core/JuceHeaders.h"
#include "resources/BinaryObject.h"

#include <array>

/** One entry of a factory wave category: the embedded wave and the text its button shows
    (may be empty). The resource is not owned; it lives for the whole process.
*/
struct FactoryWaveEntryConfig
{
    const BinaryObject* resource = nullptr;
    juce::String text;
};

/** One category of a section's factory wave library: a display name and exactly nine
    entries in display order. A section's library is a std::vector of these, in category
    order. Any thread once built: the libraries are never changed afterwards.
*/
struct FactoryWaveCategoryConfig
{
    static constexpr int numEntries = 9;

    juce::String name;
    std::array<FactoryWaveEntryConfig, numEntries> entries;
};
