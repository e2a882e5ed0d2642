#pragma once

#include "core/JuceHeaders.h"

#include <vector>

/** The factory presets as a host keeps them: for each, the state document the product saves with that preset loaded
    through its preset manager, "Init" first, then the library's order. */
namespace FactoryDocuments
{
struct Document
{
    juce::String name;
    juce::MemoryBlock state;
};

/** Every factory document, made once per process by an instance of the product in this process on the library of
    the current home. Message thread; empty when the library lists none. */
const std::vector<Document>& all();

/** The factory document of that name; fails the test and returns an empty one when there is none. */
const Document& named (const juce::String& name);
} // namespace FactoryDocuments
