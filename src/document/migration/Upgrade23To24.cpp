#include "document/migration/ParameterAccessor.h"
#include "document/migration/UpgradeSteps.h"
#include "engine/ParameterQuantification.h"
#include "tables/StateIdentifiers.h"

#include <array>
#include <functional>

// The flat numbered-parameter layout becomes one element per module with band split, bands and sections, and the
// global settings become named elements of the root.

namespace Translate23To24
{
constexpr int numWaves = 51;
constexpr int numModules = 10;
constexpr int numRows = 17;
constexpr int numBands = 3;

/** What the old root lists held, read before they are removed. */
struct Translate23To24Context
{
    const ParameterAccessor& parameters;
    std::array<juce::ValueTree, numWaves> waves;
    bool linkMixes[numModules][numBands]{};
    bool linkLfos[numRows][numBands]{};
    int selectedWaveGroups[numModules]{};

    float raw (int number) const { return parameters.get (number); }
    int step (int number, int numberOfSteps) const { return parameters.getStep (number, numberOfSteps); }
    bool flag (int number) const { return step (number, 2) == 1; }
};

using BandTreeMaker = juce::ValueTree (*) (int module, int band, const Translate23To24Context& context);

int blockOf (int module)
{
    return 600 * (module + 1);
}

juce::ValueTree floatLeaf (const char* key, float value)
{
    return makeIdValueTree (StateIdentifiers::floatType, key, static_cast<double> (value));
}

juce::ValueTree intLeaf (const char* key, int value)
{
    return makeIdValueTree (StateIdentifiers::intType, key, value);
}

juce::ValueTree boolLeaf (const char* key, bool value)
{
    return makeIdValueTree (StateIdentifiers::boolType, key, value);
}

juce::ValueTree makeLfoTree (int module, int row, int section, int band, const Translate23To24Context& context)
{
    const auto l = blockOf (module) + 14 + 16 * section + 5 * band;
    auto wave = context.waves[(size_t) (3 * row + band)];
    if (wave.isValid())
        wave.setProperty (StateIdentifiers::id, "wave", nullptr);
    return makeIdValueTreeWithChildren ("LfoState",
                                        "lfo",
                                        { wave,
                                          intLeaf ("selectedWaveButton", context.step (l + 4, 110)),
                                          intLeaf ("timingMode", context.step (l, 3)),
                                          intLeaf ("triggerMode", context.step (l + 1, 3)),
                                          intLeaf ("length", context.step (l + 2, 23)),
                                          floatLeaf ("speed", context.raw (l + 3)) });
}

juce::ValueTree
makeSectionTree (const char* key, int module, int row, int section, int band, const Translate23To24Context& context)
{
    return makeIdValueTreeWithChildren (
        "SectionState",
        key,
        { boolLeaf ("linkLfos", context.linkLfos[row][band]), makeLfoTree (module, row, section, band, context) });
}

juce::ValueTree
makeSectionEnvTree (const char* key, int module, int row, int section, int band, const Translate23To24Context& context)
{
    const auto e = blockOf (module) + 256 + 72 * section + 24 * band;
    constexpr int volumeModule = 5;
    const bool hasMakeup = module == volumeModule;
    auto follower = makeIdValueTreeWithChildren ("KestrelonEnvelopeFollowerState",
                                                 "envelopeFollower",
                                                 { boolLeaf ("active", context.flag (e)),
                                                   intLeaf ("modeAudio", 0),
                                                   intLeaf ("modeControl", context.step (e + 1, 2)),
                                                   intLeaf ("modePan", 0),
                                                   intLeaf ("type", 1),
                                                   boolLeaf ("useSidechain", context.flag (e + 3)),
                                                   boolLeaf ("filterSetupIsFree", context.flag (e + 4)),
                                                   floatLeaf ("hpCutoff", context.raw (e + 5)),
                                                   floatLeaf ("lpCutoff", context.raw (e + 6)),
                                                   floatLeaf ("threshold", context.raw (e + 7)),
                                                   floatLeaf ("amount", context.raw (e + 8)),
                                                   intLeaf ("depth", context.step (e + 9, 3)),
                                                   floatLeaf ("attack", context.raw (e + 10)),
                                                   floatLeaf ("hold", context.raw (e + 11)),
                                                   floatLeaf ("release", context.raw (e + 12)),
                                                   boolLeaf ("autoRelease", context.flag (e + 13)),
                                                   floatLeaf ("knee", 0.0f),
                                                   floatLeaf ("offset", context.raw (e + 15)),
                                                   floatLeaf ("makeup", hasMakeup ? context.raw (e + 17) : 0.0f),
                                                   boolLeaf ("autoMakeup", hasMakeup && context.flag (e + 16)) });
    return makeIdValueTreeWithChildren ("SectionEnvState",
                                        key,
                                        { boolLeaf ("linkLfos", context.linkLfos[row][band]),
                                          makeLfoTree (module, row, section, band, context),
                                          follower });
}

juce::ValueTree makeBandTree (const char* type,
                              int module,
                              int band,
                              const Translate23To24Context& context,
                              std::initializer_list<juce::ValueTree> members)
{
    auto tree = makeIdValueTreeWithChildren (type,
                                             {},
                                             { floatLeaf ("mix", context.raw (blockOf (module) + 78 + band)),
                                               boolLeaf ("linkMixes", context.linkMixes[module][band]) });
    for (const auto& member : members)
        if (member.isValid())
            tree.appendChild (member, nullptr);
    return tree;
}

juce::ValueTree makeTimeBandTree (int m, int b, const Translate23To24Context& c)
{
    const auto base = blockOf (m);
    return makeBandTree ("TimeBandState",
                         m,
                         b,
                         c,
                         { makeSectionTree ("time", m, 0, 0, b, c),
                           intLeaf ("delayTimeMax", c.step (base + 128 + b, 8)),
                           intLeaf ("stepMode", c.step (base + 131 + b, 2)) });
}

juce::ValueTree makeCrushBandTree (int m, int b, const Translate23To24Context& c)
{
    const auto base = blockOf (m) + 128 + 33 * b;
    return makeBandTree ("CrushBandState",
                         m,
                         b,
                         c,
                         { makeSectionEnvTree ("modulo", m, 1, 0, b, c),
                           makeSectionEnvTree ("bits", m, 2, 1, b, c),
                           makeSectionEnvTree ("decimate", m, 3, 2, b, c),
                           makeSectionEnvTree ("intensity", m, 4, 3, b, c),
                           boolLeaf ("dither", c.flag (base + 2)),
                           floatLeaf ("jitter", c.raw (base + 6)),
                           boolLeaf ("damp", c.flag (base + 3)),
                           floatLeaf ("moduloDcOffset", c.raw (base)),
                           floatLeaf ("bitsDcOffset", c.raw (base + 1)),
                           floatLeaf ("lpCutoff", c.raw (base + 5)),
                           floatLeaf ("postGain", c.raw (base + 4)) });
}

juce::ValueTree makeFilterBandTree (int m, int b, const Translate23To24Context& c)
{
    return makeBandTree ("FilterBandState",
                         m,
                         b,
                         c,
                         { makeSectionEnvTree ("cutoff", m, 5, 0, b, c),
                           makeSectionEnvTree ("resonance", m, 6, 1, b, c),
                           intLeaf ("typeWithoutBypass", c.step (blockOf (m) + 128 + 4 * b, 28)) });
}

juce::ValueTree makePanBandTree (int m, int b, const Translate23To24Context& c)
{
    const auto base = blockOf (m) + 4 * b;
    return makeBandTree ("PanBandState",
                         m,
                         b,
                         c,
                         { makeSectionEnvTree ("pan", m, 7, 0, b, c),
                           intLeaf ("panMode", c.step (base + 128, 5)),
                           floatLeaf ("haasTime", c.raw (base + 130)),
                           floatLeaf ("haasMix", c.raw (base + 131)) });
}

juce::ValueTree makeReverbBandTree (int m, int b, const Translate23To24Context& c)
{
    return makeBandTree ("ReverbBandState",
                         m,
                         b,
                         c,
                         { makeSectionTree ("in", m, 8, 0, b, c),
                           makeSectionTree ("out", m, 9, 1, b, c),
                           makeIdValueTree (StateIdentifiers::stringType, "file", juce::String()) });
}

juce::ValueTree makeVolumeBandTree (int m, int b, const Translate23To24Context& c)
{
    return makeBandTree (
        "VolumeBandState",
        m,
        b,
        c,
        { makeSectionEnvTree ("volume", m, 10, 0, b, c), floatLeaf ("gain", c.raw (blockOf (m) + 128 + b)) });
}

juce::ValueTree makeDelayBandTree (int m, int b, const Translate23To24Context& c)
{
    return makeBandTree ("DelayBandState",
                         m,
                         b,
                         c,
                         { makeSectionTree ("feed", m, 11, 0, b, c),
                           makeSectionTree ("time", m, 12, 1, b, c),
                           intLeaf ("delayTimeCenter", 0),
                           floatLeaf ("modulationIntensity", 0.0f),
                           floatLeaf ("feedback", 0.0f) });
}

juce::ValueTree makeWidthBandTree (int m, int b, const Translate23To24Context& c)
{
    return makeBandTree (
        "WidthBandState",
        m,
        b,
        c,
        { makeSectionEnvTree ("width", m, 13, 0, b, c), floatLeaf ("gain", c.raw (blockOf (m) + 129 + 4 * b)) });
}

juce::ValueTree makeNoiseBandTree (int m, int b, const Translate23To24Context& c)
{
    return makeBandTree ("NoiseBandState",
                         m,
                         b,
                         c,
                         { makeSectionEnvTree ("noise", m, 14, 0, b, c),
                           makeIdValueTree (StateIdentifiers::stringType, "file", juce::String()),
                           intLeaf ("algorithm", 0),
                           intLeaf ("noiseMode", 0),
                           floatLeaf ("noiseLevel", 0.0f) });
}

juce::ValueTree makeDistortionBandTree (int m, int b, const Translate23To24Context& c)
{
    const auto base = blockOf (m) + 128 + 16 * b;
    return makeBandTree ("DistortionBandState",
                         m,
                         b,
                         c,
                         { makeSectionEnvTree ("drive", m, 15, 0, b, c),
                           makeSectionEnvTree ("intensity", m, 16, 1, b, c),
                           intLeaf ("algorithm", c.step (base, 11)),
                           floatLeaf ("thin", c.raw (base + 1)),
                           floatLeaf ("dcOffset", c.raw (base + 2)),
                           floatLeaf ("postGain", c.raw (base + 15)),
                           floatLeaf ("lpCutoff", c.raw (base + 3)) });
}

juce::ValueTree makeModuleTree (int module,
                                const char* type,
                                const char* key,
                                BandTreeMaker makeBand,
                                const Translate23To24Context& context,
                                std::initializer_list<juce::ValueTree> extra)
{
    const auto base = blockOf (module);
    auto split = makeIdValueTreeWithChildren ("BandSplitState",
                                              "split",
                                              { floatLeaf ("lowFrequencyParameter", context.raw (base + 4)),
                                                intLeaf ("lowSlope", context.step (base + 5, 3)),
                                                floatLeaf ("highFrequencyParameter", context.raw (base + 6)),
                                                intLeaf ("highSlope", context.step (base + 7, 3)),
                                                intLeaf ("selectedBand", context.step (base + 8, 3)),
                                                boolLeaf ("soloSelectedBand", context.flag (base + 9)) });
    auto tree = makeIdValueTreeWithChildren (
        type,
        key,
        { boolLeaf ("VISIBLE", context.flag (base)),
          boolLeaf ("on", context.flag (base + 1)),
          split,
          intLeaf ("selectedWaveGroup", context.selectedWaveGroups[module]),
          makeIdValueTreeWithChildren (
              StateIdentifiers::enumerationType,
              "bands",
              { makeBand (module, 0, context), makeBand (module, 1, context), makeBand (module, 2, context) }) });
    for (const auto& member : extra)
        tree.appendChild (member, nullptr);
    return tree;
}
} // namespace Translate23To24

void translate23To24 (ValueTreeAccessor& root)
{
    using namespace Translate23To24;
    const auto parameters = getParameterAccessor (root, ParameterQuantification::Legacy::getInstance());

    auto userWaves = root.getChild ("userWaves");
    root.removeChild ("userWaves");
    userWaves.setId ("userWaves");

    Translate23To24Context context{ parameters };
    const auto waves = root.getChild ("waves");
    for (int i = 0; i < numWaves; ++i)
        context.waves[(size_t) i] = waves.getChildAt (i).getTree();
    const auto linkMixes = root.getChild ("linkMixes");
    for (int j = 0; j < numModules; ++j)
        for (int k = 0; k < numBands; ++k)
            context.linkMixes[j][k] = linkMixes.getChildAt (j).getChildAt (k).getBool();
    const auto linkLfos = root.getChild ("linkLfos");
    for (int j = 0; j < numRows; ++j)
        for (int k = 0; k < numBands; ++k)
            context.linkLfos[j][k] = linkLfos.getChildAt (j).getChildAt (k).getBool();
    const auto groups = root.getChild ("selectedWaveGroups");
    for (int i = 0; i < numModules; ++i)
        context.selectedWaveGroups[i] = groups.getChildAt (i).getInt();

    for (auto key : { "waves", "linkMixes", "linkLfos", "selectedWaveGroups", "noises", "reverbs" })
        root.removeChild (key);

    const juce::ValueTree modules[numModules] = {
        makeModuleTree (0, "TimeState", "time", makeTimeBandTree, context, {}),
        makeModuleTree (1, "CrushState", "crush", makeCrushBandTree, context, {}),
        makeModuleTree (2, "FilterState", "filter", makeFilterBandTree, context, {}),
        makeModuleTree (3, "PanState", "pan", makePanBandTree, context, {}),
        makeModuleTree (4, "ReverbState", "reverb", makeReverbBandTree, context, {}),
        makeModuleTree (5, "VolumeState", "volume", makeVolumeBandTree, context, {}),
        makeModuleTree (6, "DelayState", "delay", makeDelayBandTree, context, {}),
        makeModuleTree (7, "WidthState", "width", makeWidthBandTree, context, {}),
        makeModuleTree (8, "NoiseState", "noise", makeNoiseBandTree, context, {}),
        makeModuleTree (9,
                        "DistortionState",
                        "distortion",
                        makeDistortionBandTree,
                        context,
                        { intLeaf ("oversample", context.step (6176, 3)) }),
    };

    juce::ValueTree slots (StateIdentifiers::enumerationType);
    slots.setProperty (StateIdentifiers::id, "moduleSlots", nullptr);
    for (int i = 0; i < numModules; ++i)
        slots.appendChild (makeIdValueTree (StateIdentifiers::intType, {}, context.step (24 + i, 10)), nullptr);

    const auto midi = makeIdValueTreeWithChildren (
        "MidiState",
        "midi",
        { intLeaf ("inDevice", context.step (4, 17)), intLeaf ("inChannel", context.step (5, 17)) });
    const auto trigger = makeIdValueTreeWithChildren ("AudioTriggeringState",
                                                      "audioTriggering",
                                                      { boolLeaf ("active", context.flag (49)),
                                                        boolLeaf ("useSidechain", context.flag (50)),
                                                        floatLeaf ("inputGain", context.raw (51)),
                                                        floatLeaf ("hpCutoff", context.raw (52)),
                                                        floatLeaf ("lpCutoff", context.raw (53)),
                                                        floatLeaf ("threshold", context.raw (54)),
                                                        floatLeaf ("sensitivity", context.raw (55)),
                                                        floatLeaf ("minInterval", context.raw (56)),
                                                        floatLeaf ("delay", context.raw (57)),
                                                        intLeaf ("lookahead", context.step (58, 4)),
                                                        intLeaf ("algorithm", context.step (59, 8)) });

    for (const auto& module : modules)
        root.appendChild (module);
    root.appendChild (slots);
    root.appendChild (userWaves.getTree());
    root.appendChild (midi);
    root.appendChild (boolLeaf ("fireWavesViaMidi", context.flag (12)));
    root.appendChild (boolLeaf ("midiTriggerSmoothing", context.flag (34)));
    root.appendChild (trigger);
    root.appendChild (floatLeaf ("masterMix", context.raw (14)));
    root.appendChild (intLeaf ("selectedSection", context.step (20, 17)));
    root.removeChild ("parameters");
}
