#pragma once

#include "core/JuceHeaders.h"
#include "model/FlexerId.h"

#include <algorithm>
#include <cmath>
#include <optional>
#include <vector>

struct BinaryObject;
class PluginState;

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

/** How a design's Reverb room follows from the one it asks for: the direct-to-reverberant ratio the design asks for
    (dB, a -6 dBFS impulse the Send lets in whole), the energy of the response as the product plays it (48 kHz, with the
    design's stretch, decay, gate and width), its largest gain over thirds of an octave, the dry and wet factors of the
    band mix, the make-up at its fullest before the Reverb, the wet level, the share of the response's energy the
    return lets out after the impulse, how deep the Send and the return give way to the level of what they hear (the
    lane times max (0, 1 - depth x envelope)) and the largest tail that a sustained sound leaves. */
struct WetLevel
{
    double directToReverberant = 0.0;
    double impulseEnergy = 0.0;
    double largestGain = 0.0;
    double dry = 1.0;
    double wetMix = 1.0;
    double makeUp = 1.0;
    float wet = 0.0f;
    double impulseKept = 1.0;
    double sendDepth = 0.0;
    double returnDepth = 0.0;
    double tailPeak = 0.0;

    /** The lane a follower of `depth` leaves at an envelope (a level reaching the Reverb). */
    static double laneAt (double depth, double envelope) { return std::max (0.0, 1.0 - depth * envelope); }
    /** The most a steady tone peaking at `peak` comes out above its input as the ear hears it: dry and wet in phase at
        worst, the wet at the response's largest third-octave gain, as far as the Send and the return let it. */
    double steadyGain (double peak) const
    {
        const auto heard = peak * makeUp;
        return makeUp * (dry + wetMix * wet * largestGain * laneAt (sendDepth, heard) * laneAt (returnDepth, heard));
    }
    /** The direct-to-reverberant ratio of the -6 dBFS impulse the wet level gives (dB): less than asked only where the
        wet level reached its top. */
    double givenDirectToReverberant() const
    {
        return 10.0
               * std::log10 (dry * dry / std::max (1.0e-30, wetMix * wetMix * wet * wet * impulseEnergy * impulseKept));
    }
};

/** The wet level of the design of that name; none for a design without a Reverb. */
std::optional<WetLevel> wetLevelOf (const juce::String& name);

/** How a crusher design's make-up follows from what its stages do to a peak: the make-up (dB) and the highest peak its
    Crush stage gives the loudest material a design is made for (a -3 dBFS peak) and a master's -1 dBFS peak, each
    over that peak before the make-up (dB), as `crushedPeakOf` bounds them. */
struct CrushLevel
{
    double makeUp = 0.0;
    double materialLift = 0.0;
    double masterLift = 0.0;
};

/** The crusher figures of the design of that name; none for a design without a Crush stage. */
std::optional<CrushLevel> crushLevelOf (const juce::String& name);

/** The highest peak (before the make-up) the Crush stage of `state` gives material peaking at `peak`, at every bits
    lane its wave and its follower can set for that material. */
double crushedPeakOf (const PluginState& state, double peak);

/** The noise library the archive lists (82 rows, "folder/section/file" below the noise download folder): the two
    generated noises first, which need no file, then the sound files a sync downloads. */
const std::vector<juce::String>& getNoisePaths();

/** Writes the archive into `zip`; an error text, empty on success. */
juce::String build (juce::MemoryBlock& zip);
} // namespace FactoryLibrary
