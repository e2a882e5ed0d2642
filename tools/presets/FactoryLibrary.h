#pragma once

#include "core/JuceHeaders.h"
#include "model/FlexerId.h"

#include <vector>

struct BinaryObject;

/** The factory presets and the archive that ships them. */
namespace FactoryLibrary
{
/** One module of a design: its LFO wave (every band, main section), the tempo-synced length (a `Defs::LfoLength`
    value) and the band mix. */
struct ModuleDesign
{
    FlexerId module;
    const BinaryObject* wave;
    int length;
    float mix = 1.0f;
};

struct Design
{
    /** The pack, "category@title". */
    const char* pack;
    const char* name;
    std::vector<ModuleDesign> modules;
    bool showcase = false;
};

const std::vector<Design>& getDesigns();

/** The noise library the archive lists (82 rows, "folder/section/file" below the noise download folder): the two
    generated noises first, which need no file, then the sound files a sync downloads. */
const std::vector<juce::String>& getNoisePaths();

/** Writes the archive into `zip`; an error text, empty on success. */
juce::String build (juce::MemoryBlock& zip);
} // namespace FactoryLibrary
