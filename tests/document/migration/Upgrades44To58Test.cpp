#include "MigrationDocuments.h"

using namespace MigrationDocuments;

TEST (Upgrades44To50, LiquidSelectorSplitsIntoTypeModeAndStages)
{
    struct Case
    {
        int old, type, mode, stages;
    };
    const Case cases[] = { { 0, 0, 0, 2 }, { 1, 2, 1, 0 }, { 4, 2, 1, 3 },  { 5, 2, 0, 0 },  { 6, 2, 0, 1 },
                           { 8, 2, 0, 3 }, { 9, 1, 0, 2 }, { 10, 1, 1, 2 }, { 14, 1, 1, 2 }, { -2, 2, 1, 2 } };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.old);
        auto tree = document (
            "44",
            { module (
                "LiquidState",
                "liquid",
                { element ("LiquidBandState", {}, { intLeaf ("typeWithBypass", c.old), floatLeaf ("mix", 1) }) }) });
        upgradeTo (tree, "45");
        const auto band = at (tree, { "liquid", "bands", "#0" });
        EXPECT_EQ (childIds (band), "typeWithBypass mix mode phaserStages");
        EXPECT_EQ ((int) valueAt (band, { "typeWithBypass" }), c.type);
        EXPECT_EQ ((int) valueAt (band, { "mode" }), c.mode);
        EXPECT_EQ ((int) valueAt (band, { "phaserStages" }), c.stages);
    }

    // Existing "mode" and "phaserStages" are replaced in their places.
    auto tree = document (
        "44",
        { module ("LiquidState",
                  "liquid",
                  { element ("LiquidBandState",
                             {},
                             { intLeaf ("mode", 7), intLeaf ("phaserStages", 7), intLeaf ("typeWithBypass", 6) }) }) });
    upgradeTo (tree, "45");
    EXPECT_EQ (childIds (at (tree, { "liquid", "bands", "#0" })), "mode phaserStages typeWithBypass");
    EXPECT_EQ ((int) valueAt (tree, { "liquid", "bands", "#0", "phaserStages" }), 1);
}

TEST (Upgrades44To50, AudioTriggerSidechainFlagAndCrushSoften)
{
    auto trigger = element ("AudioTriggerState",
                            "audioTriggering",
                            { boolLeaf ("active", true),
                              floatLeaf ("lookahead", 0.3f),
                              floatLeaf ("sensitivity", 0.9f),
                              floatLeaf ("minInterval", 0.1f),
                              boolLeaf ("midiOut", true),
                              floatLeaf ("hpCutoff", 0.7f),
                              intLeaf ("algorithm", 2),
                              intLeaf ("midiOutNote", 60) });
    auto crushBand = element ("CrushBandState", {}, { floatLeaf ("postGain", 0.8f), floatLeaf ("lpCutoff", 0.3f) });
    auto tree = document ("45",
                          { trigger,
                            floatLeaf ("masterMixMorph", 0.5f),
                            boolLeaf ("showSidechain", false),
                            element ("VolumeState", "volume", { boolLeaf ("VISIBLE", true) }),
                            module ("CrushState", "crush", { crushBand }) });
    upgradeTo (tree, "50");

    const auto upgraded = at (tree, { "audioTriggering" });
    EXPECT_EQ (childIds (upgraded), "active detail hpCutoff algorithm midiOutNote");
    EXPECT_FALSE ((bool) valueAt (upgraded, { "active" }));
    EXPECT_EQ ((double) valueAt (upgraded, { "detail" }), 0.5);
    EXPECT_EQ ((double) valueAt (upgraded, { "hpCutoff" }), 0.20000000298023224);
    EXPECT_EQ ((int) valueAt (upgraded, { "algorithm" }), 0);
    EXPECT_EQ ((int) valueAt (upgraded, { "midiOutNote" }), 0);
    EXPECT_FALSE (at (upgraded, { "threshold" }).isValid());

    EXPECT_FALSE (at (tree, { "masterMixMorph" }).isValid());
    EXPECT_FALSE (at (tree, { "showSidechain" }).isValid());
    EXPECT_EQ (childIds (at (tree, { "volume" })), "VISIBLE showSidechain");
    EXPECT_TRUE ((bool) valueAt (tree, { "volume", "showSidechain" }));
    // 49 to 50 turned "postGain" into "soften" 0; 50 to 51 is not run here.
    EXPECT_EQ (childIds (at (tree, { "crush", "bands", "#0" })), "soften lpCutoff");
    EXPECT_EQ ((double) valueAt (tree, { "crush", "bands", "#0", "soften" }), 0.0);

    upgradeTo (tree, "51");
    EXPECT_EQ (childIds (at (tree, { "crush", "bands", "#0" })), "treble");
    EXPECT_EQ ((double) valueAt (tree, { "crush", "bands", "#0", "treble" }), 1.0);
}

TEST (Upgrades50To56, WidthGainMovesToTheUnitScale)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const std::pair<float, float> cases[] = { { 1.0f, 0.75f }, { 0.5f, 0.5f }, { 0.25f, 0.25f }, { 3.0f, 1.0f },
                                              { 0.0f, 0.0f },  { 0.1f, 0.0f }, { -0.5f, 0.0f },  { nan, 0.0f } };
    for (auto [old, expected] : cases)
    {
        SCOPED_TRACE (old);
        auto tree = document (
            "53",
            { module ("WidthState", "width", { element ("WidthBandState", {}, { floatLeaf ("gain", old) }) }) });
        upgradeTo (tree, "54");
        EXPECT_FLOAT_EQ ((float) (double) valueAt (tree, { "width", "bands", "#0", "gain" }), expected);
    }
}

TEST (Upgrades50To56, LiquidCenterDynamicsLfosSmoothingAndFilterResonance)
{
    auto dynamicsBand = element ("DynamicsBandState", {}, { section ("SectionEnvState", "dynamics") });
    auto lfo = at (dynamicsBand, { "dynamics", "lfo" });
    for (auto name : { "timingMode", "triggerMode", "triggerSource", "length" })
        lfo.appendChild (intLeaf (name, 3), nullptr);
    lfo.appendChild (floatLeaf ("speed", 0.9f), nullptr);
    lfo.appendChild (floatLeaf ("smoothing", 0.9f), nullptr);

    auto smoothed = [] (const char* key)
    {
        auto s = section ("SectionState", key);
        at (s, { "lfo" }).appendChild (floatLeaf ("smoothing", 0.9f), nullptr);
        return s;
    };
    auto filterBand = [] (int type)
    {
        return element (
            "FilterBandState",
            {},
            { intLeaf ("typeWithoutBypass", type), section ("SectionEnvState", "resonance", { 0.1f, 0.2f }) });
    };

    auto tree = document (
        "51",
        { module ("LiquidState", "liquid", { element ("LiquidBandState", {}, { floatLeaf ("centre", 0.3f) }) }),
          module ("DynamicsState",
                  "dynamics",
                  { dynamicsBand },
                  { list ("linkLfosInSections", { boolLeaf ({}, false), boolLeaf ({}, false) }) }),
          module ("NoiseState", "noise", { element ("NoiseBandState", {}, { smoothed ("volume") }) }),
          module ("PanState", "pan", { element ("PanBandState", {}, { smoothed ("pan") }) }),
          module ("FilterState", "filter", { filterBand (5), filterBand (3), filterBand (0) }) });
    upgradeTo (tree, "56");

    EXPECT_EQ ((double) valueAt (tree, { "liquid", "bands", "#0", "center" }), (double) 0.3f);
    EXPECT_TRUE ((bool) valueAt (tree, { "dynamics", "linkLfosInSections", "#0" }));
    EXPECT_FALSE ((bool) valueAt (tree, { "dynamics", "linkLfosInSections", "#1" }));
    const auto upgradedLfo = at (tree, { "dynamics", "bands", "#0", "dynamics", "lfo" });
    for (auto [name, expected] :
         { std::pair{ "timingMode", 0 }, { "triggerMode", 0 }, { "triggerSource", 0 }, { "length", 17 } })
        EXPECT_EQ ((int) valueAt (upgradedLfo, { name }), expected) << name;
    EXPECT_EQ ((double) valueAt (upgradedLfo, { "speed" }), 0.5);
    EXPECT_EQ ((double) valueAt (upgradedLfo, { "smoothing" }), 0.0);

    EXPECT_EQ ((double) valueAt (tree, { "noise", "bands", "#0", "volume", "lfo", "smoothing" }), 0.20000000298023224);
    EXPECT_EQ ((double) valueAt (tree, { "pan", "bands", "#0", "pan", "lfo", "smoothing" }), 0.4000000059604645);

    EXPECT_EQ (waveYs (at (tree, { "filter", "bands", "#0", "resonance" })), (std::vector<float>{ -1.0f }));
    EXPECT_EQ (waveYs (at (tree, { "filter", "bands", "#1", "resonance" })), (std::vector<float>{ 0.1f, 0.2f }));
    EXPECT_EQ (waveYs (at (tree, { "filter", "bands", "#2", "resonance" })), (std::vector<float>{ -1.0f }));
    const auto wave = at (tree, { "filter", "bands", "#0", "resonance", "lfo", "wave" });
    EXPECT_EQ (wave.getChild (wave.getNumChildren() - 1)[StateIdentifiers::id].toString(), "points");
}

TEST (Upgrades56To58, OscilloscopeModuleAndNoisePitch)
{
    auto tree = document ("56",
                          { intList ("moduleSlots", { 0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11 }),
                            module ("NoiseState",
                                    "noise",
                                    { element ("NoiseBandState", {}, { floatLeaf ("pitch", 0.1f) }),
                                      element ("NoiseBandState", {}, {}) }) });
    upgradeTo (tree, "58");

    const auto oscilloscope = tree.getChild (tree.getNumChildren() - 1);
    EXPECT_EQ (oscilloscope.getType().toString(), "OscilloscopeState");
    EXPECT_EQ (childIds (oscilloscope),
               "VISIBLE on split selectedWaveGroup linkLfosInSections bands viewMode showSidechain gain");
    EXPECT_EQ ((double) valueAt (oscilloscope, { "gain" }), 0.25);
    EXPECT_TRUE (valueAt (oscilloscope, { "split", "lowSlope" }).isInt());
    EXPECT_EQ (valueAt (oscilloscope, { "bands", "#2", "oscilloscope", "lfo", "length" }).toString(), "15");
    EXPECT_TRUE (valueAt (oscilloscope, { "bands", "#2", "oscilloscope", "lfo", "length" }).isString());

    const auto slots = at (tree, { "moduleSlots" });
    ASSERT_EQ (slots.getNumChildren(), 13);
    EXPECT_EQ ((int) slots.getChild (12)[StateIdentifiers::value], 12);

    EXPECT_EQ (childIds (at (tree, { "noise", "bands", "#0" })), "pitch pitch");
    EXPECT_EQ (childIds (at (tree, { "noise", "bands", "#1" })), "pitch");
    EXPECT_EQ ((double) valueAt (tree, { "noise", "bands", "#1", "pitch" }), 0.5);
}
