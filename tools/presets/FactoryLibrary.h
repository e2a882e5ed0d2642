#pragma once

#include "core/JuceHeaders.h"
#include "model/FlexerId.h"

#include <optional>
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

/** How a design's Reverb wet level follows from its room: the direct-to-reverberant ratio the design asks for (dB, an
    impulse the Send lets in whole), the energy of the response as the product plays it (48 kHz, with the design's
    stretch, decay, gate and width), its largest gain over thirds of an octave, the dry and wet factors of the band mix,
    the make-up at its fullest, and the wet level. */
struct WetLevel
{
    double directToReverberant = 0.0;
    double impulseEnergy = 0.0;
    double largestGain = 0.0;
    double dry = 1.0;
    double wetMix = 1.0;
    double makeUp = 1.0;
    float wet = 0.0f;

    /** The most a steady tone comes out above its input as the ear hears it: dry and wet in phase at worst, the wet at
        the response's largest third-octave gain. */
    double steadyGain() const { return makeUp * (dry + wetMix * wet * largestGain); }
    /** The direct-to-reverberant ratio the wet level gives (dB): less than asked only where the steady bound held
        the wet back. */
    double givenDirectToReverberant() const
    {
        return 10.0 * std::log10 (dry * dry / std::max (1.0e-30, wetMix * wetMix * wet * wet * impulseEnergy));
    }
};

/** The wet level of the design of that name; none for a design without a Reverb. */
std::optional<WetLevel> wetLevelOf (const juce::String& name);

/** The noise library the archive lists (82 rows, "folder/section/file" below the noise download folder): the two
    generated noises first, which need no file, then the sound files a sync downloads. */
const std::vector<juce::String>& getNoisePaths();

/** Writes the archive into `zip`; an error text, empty on success. */
juce::String build (juce::MemoryBlock& zip);
} // namespace FactoryLibrary
