#include "MigrationDocuments.h"

using namespace MigrationDocuments;

namespace
{
std::vector<int> slotValues (const juce::ValueTree& tree)
{
    std::vector<int> values;
    for (const auto& slot : at (tree, { "moduleSlots" }))
        values.push_back ((int) slot[StateIdentifiers::value]);
    return values;
}

juce::ValueTree
visibleModule (const char* type, const char* key, bool visible, const std::vector<juce::ValueTree>& bands = {})
{
    return module (type, key, bands, { boolLeaf ("VISIBLE", visible), boolLeaf ("on", true) });
}
} // namespace

TEST (Upgrades24To29, DistortionBecomesDrive)
{
    auto band = element ("DistortionBandState",
                         {},
                         { floatLeaf ("lpCutoff", 0.25f),
                           floatLeaf ("postGain", 0.5f),
                           intLeaf ("algorithm", 4),
                           floatLeaf ("dcOffset", 0.1f),
                           floatLeaf ("thin", 0.2f),
                           floatLeaf ("intensity", 0.9f) });
    auto tree = document ("24",
                          { intLeaf ("first", 0),
                            module ("DistortionState", "distortion", { band }, { intLeaf ("oversample", 1) }),
                            intLeaf ("last", 0) });
    upgradeTo (tree, "29");

    EXPECT_EQ (childIds (tree), "first drive last");
    const auto drive = at (tree, { "drive" });
    EXPECT_EQ (drive.getType().toString(), "DriveState");
    EXPECT_FALSE (at (drive, { "oversample" }).isValid());
    const auto upgraded = at (drive, { "bands", "#0" });
    EXPECT_EQ (upgraded.getType().toString(), "DriveBandState");
    EXPECT_EQ (childIds (upgraded), "accent style push grip inputGain outputGain tone");
    EXPECT_EQ ((double) valueAt (upgraded, { "accent" }), (double) 0.5f);
    EXPECT_EQ ((double) valueAt (upgraded, { "inputGain" }), 0.5);
    EXPECT_EQ ((double) valueAt (upgraded, { "tone" }), (double) 0.25f);
    EXPECT_EQ ((int) valueAt (upgraded, { "style" }), 4);
}

TEST (Upgrades29To37, SectionsTriggerAndNoise)
{
    auto follower = [] (int mode)
    {
        return element ("KestrelonEnvelopeFollowerState",
                        "envelopeFollower",
                        { intLeaf ("type", 1),
                          intLeaf ("modeAudio", 0),
                          intLeaf ("modeControl", mode),
                          intLeaf ("modePan", 0),
                          floatLeaf ("amount", 0.3f),
                          floatLeaf ("hold", 0.9f) });
    };
    auto envSection = [&] (const char* key, int mode)
    {
        auto s = section ("SectionEnvState", key);
        s.appendChild (follower (mode), nullptr);
        return s;
    };
    auto noiseBand = [&] (const char* file, float gain)
    {
        return element ("NoiseBandState",
                        {},
                        { envSection ("noise", 2),
                          stringLeaf ("file", file),
                          intLeaf ("algorithm", 1),
                          intLeaf ("noiseMode", 1),
                          floatLeaf ("noiseLevel", gain) });
    };
    auto tree = document (
        "29",
        { module ("DriveState", "drive", { element ("DriveBandState", {}, { section ("SectionEnvState", "drive") }) }),
          module ("TimeState", "time", { element ("TimeBandState", {}, { section ("SectionState", "time") }) }),
          module ("PanState", "pan", { element ("PanBandState", {}, { envSection ("pan", 2) }) }),
          module ("WidthState", "width", { element ("WidthBandState", {}, { envSection ("width", 2) }) }),
          module ("FilterState", "filter", { element ("FilterBandState", {}, {}) }),
          element ("AudioTriggeringState",
                   "audioTriggering",
                   { boolLeaf ("active", true), intLeaf ("algorithm", 3), floatLeaf ("delay", 0.5f) }),
          module ("NoiseState",
                  "noise",
                  { noiseBand ("2 HUM - Mains Hum 50 Hz", 0.5f),
                    noiseBand ("", 0.0f),
                    noiseBand ("1 NOISE - 1 Basic - 1 White Noise 99.wav", 1.0f) }) });
    upgradeTo (tree, "30");
    EXPECT_EQ ((double) valueAt (tree, { "drive", "bands", "#0", "drive", "lfo", "smoothing" }), 0.4000000059604645);
    EXPECT_EQ ((double) valueAt (tree, { "time", "bands", "#0", "time", "lfo", "smoothing" }), 0.0);

    upgradeTo (tree, "33");
    EXPECT_EQ ((double) valueAt (tree, { "filter", "bands", "#0", "stereoOffset" }), 0.5);
    EXPECT_TRUE ((bool) valueAt (tree, { "useConstantBaseLatency" }));
    EXPECT_EQ (childIds (at (tree, { "pan", "bands", "#0", "pan", "envelopeFollower" })), "mode amount hold");
    EXPECT_EQ ((int) valueAt (tree, { "pan", "bands", "#0", "pan", "envelopeFollower", "mode" }), 0);
    EXPECT_EQ ((int) valueAt (tree, { "width", "bands", "#0", "width", "envelopeFollower", "mode" }), 2);
    const auto trigger = at (tree, { "audioTriggering" });
    EXPECT_EQ (trigger.getType().toString(), "AudioTriggerState");
    EXPECT_EQ (childIds (trigger), "delay midiOut midiOutNote");
    EXPECT_EQ (childIds (at (tree, { "noise", "bands", "#0" })),
               "volume file gain includeInput isStereo hpCutoff lpCutoff");
    EXPECT_EQ ((int) valueAt (tree, { "noise", "bands", "#0", "volume", "lfo", "triggerSource" }), 0);

    upgradeTo (tree, "37");
    const char* files[] = { "2 HUM/Mains Hum 0.wav",
                            "1 NOISE/1 Basic/0 Off 0.generated",
                            "1 NOISE/1 Basic/1 White Noise 110.generated" };
    const float gains[] = { 0.8f, 0.8f, 0.8f }; // 0.75 from "34", then 0.75 * 0.8 + 0.2
    for (int i = 0; i < 3; ++i)
    {
        const auto band = at (tree, { "noise", "bands" }).getChild (i);
        SCOPED_TRACE (i);
        EXPECT_EQ (valueAt (band, { "file" }).toString(), files[i]);
        EXPECT_FLOAT_EQ ((float) (double) valueAt (band, { "gain" }), gains[i]);
        EXPECT_EQ ((bool) valueAt (band, { "solo" }), false); // "includeInput" came in true at "33"
        EXPECT_FLOAT_EQ ((float) (double) valueAt (band, { "volume", "envelopeFollower", "amount" }),
                         i == 1 ? 0.5f : 0.0f);
        EXPECT_EQ ((double) valueAt (band, { "volume", "envelopeFollower", "hold" }), 0.20000000298023224);
        EXPECT_EQ ((double) valueAt (band, { "hpCutoff" }), 0.2540000081062317);
    }
    EXPECT_EQ (childIds (at (tree, { "audioTriggering" })), "delay midiOut midiOutNote active algorithm");
    EXPECT_EQ ((int) valueAt (tree, { "audioTriggering", "algorithm" }), 1);
}

TEST (Upgrade37To38, CrushLaneMovesToDriveAndDynamicsTakesVolumeFollowers)
{
    auto crushBand = [] (float offset, std::vector<float> ys)
    {
        auto lane = section ("SectionEnvState", "modulo", ys);
        lane.appendChild (
            element ("KestrelonEnvelopeFollowerState", "envelopeFollower", { boolLeaf ("active", false) }),
            nullptr);
        return element ("CrushBandState", {}, { floatLeaf ("mix", 0.7f), lane, floatLeaf ("moduloDcOffset", offset) });
    };
    auto driveBand = [] (int style)
    {
        auto lane = section ("SectionEnvState", "drive", { 0.3f });
        lane.appendChild (element ("KestrelonEnvelopeFollowerState",
                                   "envelopeFollower",
                                   { boolLeaf ("active", true), floatLeaf ("amount", 0.9f) }),
                          nullptr);
        return element ("DriveBandState",
                        {},
                        { intLeaf ("style", style),
                          floatLeaf ("mix", 0.2f),
                          floatLeaf ("push", 0.9f),
                          lane,
                          boolLeaf ("linkMixes", false) });
    };
    auto volumeBand = [] (bool active, float gain)
    {
        auto lane = section ("SectionEnvState", "volume", { 1.0f });
        auto lfo = at (lane, { "lfo" });
        lfo.appendChild (intLeaf ("length", 9), nullptr);
        lfo.appendChild (floatLeaf ("speed", 0.3f), nullptr);
        lane.appendChild (element ("KestrelonEnvelopeFollowerState",
                                   "envelopeFollower",
                                   { boolLeaf ("active", active), floatLeaf ("amount", 0.6f) }),
                          nullptr);
        return element ("VolumeBandState", {}, { lane, floatLeaf ("gain", gain) });
    };
    auto filterBand = [] (int type)
    { return element ("FilterBandState", {}, { intLeaf ("typeWithoutBypass", type) }); };

    auto tree = document (
        "37",
        { visibleModule ("CrushState",
                         "crush",
                         true,
                         { crushBand (0.0f, { -1.0f }), crushBand (0.25f, { -1.0f }), crushBand (0.0f, { -1.0f }) }),
          visibleModule ("DriveState", "drive", false, { driveBand (9), driveBand (8), driveBand (10) }),
          visibleModule ("VolumeState",
                         "volume",
                         true,
                         { volumeBand (false, 0.5f), volumeBand (true, 0.5f), volumeBand (false, 0.5f) }),
          module ("FilterState", "filter", { filterBand (1), filterBand (19), filterBand (25) }),
          intList ("moduleSlots", { 0, 1, 2, 3, 4, 5, 6, 7, 8, 9 }),
          intLeaf ("selectedSection", 7),
          list ("userWaves",
                { element ("W", {}, { intLeaf ("targetWave", 4) }),
                  element ("W", {}, { intLeaf ("targetWave", 47) }),
                  element ("W", {}, { intLeaf ("targetWave", -1) }) }) });
    upgradeTo (tree, "38");

    // The worked slot example: Drive takes Crush's place, Dynamics follows Volume.
    EXPECT_EQ (slotValues (tree), (std::vector<int>{ 0, 9, 1, 2, 3, 4, 5, 10, 6, 7, 8 }));

    const auto drive = at (tree, { "drive" });
    EXPECT_TRUE ((bool) valueAt (drive, { "VISIBLE" }));
    EXPECT_EQ ((int) valueAt (drive, { "bands", "#0", "style" }), 0);
    EXPECT_EQ ((double) valueAt (drive, { "bands", "#0", "mix" }), 1.0);
    EXPECT_EQ (waveYs (at (drive, { "bands", "#0", "drive" })), (std::vector<float>{ 0.3f, -1.0f }));
    EXPECT_EQ ((int) valueAt (drive, { "bands", "#1", "style" }), 9);
    EXPECT_FLOAT_EQ ((float) (double) valueAt (drive, { "bands", "#1", "push" }), 0.25f);
    EXPECT_FLOAT_EQ ((float) (double) valueAt (drive, { "bands", "#1", "mix" }), 0.7f);
    EXPECT_FALSE ((bool) valueAt (drive, { "bands", "#1", "drive", "envelopeFollower", "active" })); // Crush's lane
    EXPECT_TRUE ((bool) valueAt (drive, { "bands", "#2", "linkMixes" }));
    EXPECT_EQ (childIds (at (tree, { "crush", "bands", "#0" })), "mix");

    EXPECT_EQ ((int) valueAt (tree, { "selectedSection" }), 6);
    EXPECT_EQ ((int) valueAt (tree, { "userWaves", "#0", "targetWave" }), 43);
    EXPECT_EQ ((int) valueAt (tree, { "userWaves", "#1", "targetWave" }), 44);
    EXPECT_EQ ((int) valueAt (tree, { "userWaves", "#2", "targetWave" }), -1);

    const auto dynamics = tree.getChild (tree.getNumChildren() - 1);
    EXPECT_EQ (dynamics[StateIdentifiers::id].toString(), "dynamics");
    EXPECT_EQ (tree.getChild (tree.getNumChildren() - 2)[StateIdentifiers::id].toString(), "showSidechain");
    EXPECT_TRUE ((bool) valueAt (dynamics, { "VISIBLE" }));
    EXPECT_EQ ((double) valueAt (dynamics, { "bands", "#0", "mix" }), 0.0);
    EXPECT_EQ ((double) valueAt (dynamics, { "bands", "#1", "mix" }), 1.0);
    EXPECT_FLOAT_EQ ((float) (double) valueAt (dynamics, { "bands", "#1", "dynamics", "envelopeFollower", "amount" }),
                     0.6f);
    EXPECT_EQ ((int) valueAt (dynamics, { "bands", "#1", "dynamics", "lfo", "length" }), 9);
    const auto volumeLane = at (tree, { "volume", "bands", "#1", "volume" });
    EXPECT_EQ (volumeLane.getType().toString(), "SectionState");
    EXPECT_FALSE (at (volumeLane, { "envelopeFollower" }).isValid());
    EXPECT_FALSE ((bool) valueAt (tree, { "volume", "VISIBLE" })); // left at its plain setting

    const int filterTypes[] = { 5, 17, 25 };
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ ((int) at (tree, { "filter", "bands" })
                       .getChild (i)
                       .getChildWithProperty ("id", "typeWithoutBypass")[StateIdentifiers::value],
                   filterTypes[i]);
}

TEST (Upgrade37To38, SlotWalksNeverLoseOrDoubleAModule)
{
    struct Case
    {
        std::vector<int> before;
        std::vector<int> after;
    };
    // Drive moves to Crush's place (or last when the list has no Crush); Dynamics follows Volume (or goes last).
    const Case cases[] = {
        { { 0, 1, 2, 3, 4, 5, 6, 7, 8, 9 }, { 0, 9, 1, 2, 3, 4, 5, 10, 6, 7, 8 } },
        { { 9, 0, 1, 5 }, { 0, 9, 1, 5, 10 } },
        { { 0, 2, 3 }, { 0, 2, 3, 9, 10 } },
        { { 9, 9, 1, 5, 5 }, { 9, 1, 5, 10, 5 } },
    };
    for (const auto& c : cases)
    {
        auto laneInUse = [] { return element ("CrushBandState", {}, { floatLeaf ("moduloDcOffset", 0.5f) }); };
        auto volumeBand = []
        {
            auto lane = element (
                "SectionEnvState",
                "volume",
                { element ("KestrelonEnvelopeFollowerState", "envelopeFollower", { boolLeaf ("active", true) }) });
            return element ("VolumeBandState", {}, { lane, floatLeaf ("gain", 0.9f) });
        };
        auto tree = document ("37",
                              { visibleModule ("CrushState", "crush", true, { laneInUse() }),
                                visibleModule ("DriveState", "drive", false, { element ("DriveBandState", {}, {}) }),
                                visibleModule ("VolumeState", "volume", true, { volumeBand() }),
                                intList ("moduleSlots", c.before) });
        upgradeTo (tree, "38");
        auto after = slotValues (tree);
        EXPECT_EQ (after, c.after);
        EXPECT_EQ (std::count (after.begin(), after.end(), 9), 1);
        EXPECT_EQ (std::count (after.begin(), after.end(), 10), 1);
    }
}

TEST (Upgrades38To43, LinksSectionIdsAndWaveButtons)
{
    auto crushSection = [] (const char* key, bool link, int button)
    {
        auto s = element (
            "SectionEnvState",
            key,
            { boolLeaf ("linkLfos", link), element ("LfoState", "lfo", { intLeaf ("selectedWaveButton", button) }) });
        return s;
    };
    auto crushBand = [&] (bool link)
    {
        return element ("CrushBandState",
                        {},
                        { crushSection ("bits", true, 9),
                          crushSection ("decimate", link, 10),
                          crushSection ("intensity", true, 25),
                          boolLeaf ("linkMixes", true) });
    };
    auto wave = [] (int target) { return element ("UserWaveStateModel", {}, { intLeaf ("targetWave", target) }); };
    auto tree = document (
        "38",
        { module ("CrushState", "crush", { crushBand (true), crushBand (false), crushBand (true) }),
          module ("NoiseState",
                  "noise",
                  { element ("NoiseBandState",
                             {},
                             { element ("SectionEnvState",
                                        "volume",
                                        { element ("E", "envelopeFollower", { floatLeaf ("offset", 0.1f) }) }) }) }),
          element ("AudioTriggerState", "audioTriggering", { floatLeaf ("inputGain", 1.0f) }),
          boolLeaf ("midiTriggerSmoothing", true),
          intLeaf ("selectedSection", 3),
          list ("userWaves", { wave (14), wave (0), wave (-1), wave (11), wave (48), wave (9000) }) });
    upgradeTo (tree, "40");
    const auto links = at (tree, { "crush", "linkLfosInSections" });
    ASSERT_EQ (links.getNumChildren(), 3);
    EXPECT_TRUE ((bool) links.getChild (0)[StateIdentifiers::value]);
    EXPECT_FALSE ((bool) links.getChild (1)[StateIdentifiers::value]);
    EXPECT_EQ (childIds (at (tree, { "crush", "bands", "#0" })), "bits decimate intensity");
    EXPECT_EQ ((int) valueAt (tree, { "crush", "bands", "#0", "bits", "lfo", "selectedWaveButton" }), 9);
    EXPECT_EQ ((int) valueAt (tree, { "crush", "bands", "#0", "decimate", "lfo", "selectedWaveButton" }), 0);
    EXPECT_EQ ((double) valueAt (tree, { "noise", "bands", "#0", "volume", "envelopeFollower", "offset" }), 0.5);
    EXPECT_FALSE (at (tree, { "audioTriggering", "inputGain" }).isValid());
    EXPECT_TRUE ((bool) valueAt (tree, { "triggerSmoothing" }));
    EXPECT_EQ (tree.getChild (tree.getNumChildren() - 1)[StateIdentifiers::id].toString(), "masterMixMorph");

    upgradeTo (tree, "41");
    EXPECT_EQ ((int) valueAt (tree, { "selectedSection", "flexerId" }), 1);
    EXPECT_EQ ((int) valueAt (tree, { "selectedSection", "localSectionIndex" }), 2);
    struct Target
    {
        int flexer, local, band;
    };
    const Target targets41[] = { { 2, 0, 2 }, { 0, 0, 0 }, { 0, -1, 1 }, { 1, 2, 2 }, { 0, -1, 1 }, { 0, -1, 1 } };
    for (int i = 0; i < 6; ++i)
    {
        const auto target = at (tree, { "userWaves" }).getChild (i).getChildWithProperty ("id", "targetWave");
        EXPECT_EQ (target.getType().toString(), "SectionBandId");
        EXPECT_EQ ((int) valueAt (target, { "flexerId" }), targets41[i].flexer) << i;
        EXPECT_EQ ((int) valueAt (target, { "localSectionIndex" }), targets41[i].local) << i;
        EXPECT_EQ ((int) valueAt (target, { "band" }), targets41[i].band) << i;
    }
    EXPECT_EQ ((int) valueAt (tree, { "crush", "bands", "#0", "bits", "lfo", "selectedWaveButton", "group" }), 0);
    EXPECT_EQ ((int) valueAt (tree, { "crush", "bands", "#0", "bits", "lfo", "selectedWaveButton", "localIndex" }), 8);
    EXPECT_EQ ((int) valueAt (tree, { "crush", "bands", "#0", "decimate", "lfo", "selectedWaveButton", "group" }), -1);

    upgradeTo (tree, "43");
    EXPECT_EQ ((double) valueAt (tree, { "crush", "bands", "#1", "bits", "lfo", "oneShotEndPhase" }), 0.984375);
    EXPECT_EQ (childIds (at (tree, { "crush", "bands", "#0" })), "bits decimate");
    EXPECT_EQ ((int) valueAt (tree, { "selectedSection", "localSectionIndex" }), 0);
    EXPECT_EQ ((int) valueAt (tree, { "userWaves", "#3", "targetWave", "localSectionIndex" }), 0);
    EXPECT_EQ ((int) valueAt (tree, { "userWaves", "#3", "targetWave", "band" }), 2);
}

TEST (Upgrade43To44, SlotsAreRepairedAgainstVisibility)
{
    struct Case
    {
        std::vector<const char*> visible;
        std::vector<int> before;
        std::vector<int> after;
    };
    const Case cases[] = {
        { { "time", "crush", "filter", "pan", "reverb", "volume", "delay", "width", "noise", "drive", "dynamics" },
          { 2, 0, 1, 3, 4, 5, 6, 7, 8, 9, 10 },
          { 2, 0, 1, 3, 4, 5, 6, 7, 8, 9, 10, 11 } },
        { { "reverb", "drive" }, { 4, 4, 9 }, { 4, 9, 0, 1, 2, 3, 5, 6, 7, 8, 10, 11 } },
        { { "time", "reverb", "drive" }, {}, { 0, 9, 1, 2, 3, 4, 5, 6, 7, 8, 10, 11 } },
        { { "crush", "filter", "pan", "reverb", "volume", "delay", "width", "noise", "drive", "dynamics" },
          { 0, 1, 2 },
          { 1, 2, 3, 5, 7, 8, 9, 10, 0, 4, 6, 11 } },
        { {}, { 77, -3, 5 }, { 0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11 } },
    };
    const char* keys[] = { "time",  "crush", "filter", "pan",   "reverb",  "volume",
                           "delay", "width", "noise",  "drive", "dynamics" };
    for (const auto& c : cases)
    {
        std::vector<juce::ValueTree> children;
        for (auto key : keys)
            children.push_back (
                element ("ModuleState",
                         key,
                         { boolLeaf ("VISIBLE",
                                     std::find_if (c.visible.begin(),
                                                   c.visible.end(),
                                                   [key] (const char* v) { return juce::String (v) == key; })
                                         != c.visible.end()) }));
        children.push_back (intList ("moduleSlots", c.before));
        auto tree = document ("43", children);
        upgradeTo (tree, "44");
        EXPECT_EQ (slotValues (tree), c.after);
    }
}

TEST (Upgrade43To44, AudibleFilterBandsOfLiquidTypesMove)
{
    auto filterBand = [] (int type, float mix, float offset = 0.5f)
    {
        auto cutoff = section ("SectionEnvState", "cutoff", { 1.0f });
        auto resonance = section ("SectionEnvState", "resonance", { -1.0f });
        return element ("FilterBandState",
                        {},
                        { floatLeaf ("mix", mix),
                          cutoff,
                          floatLeaf ("stereoOffset", offset),
                          resonance,
                          intLeaf ("typeWithoutBypass", type) });
    };
    auto split = [] (float low, float high)
    {
        return element ("BandSplitState",
                        "split",
                        { floatLeaf ("lowFrequencyParameter", low), floatLeaf ("highFrequencyParameter", high) });
    };
    auto filter = [&] (float low, std::vector<juce::ValueTree> bands)
    {
        return module ("FilterState",
                       "filter",
                       bands,
                       { boolLeaf ("VISIBLE", true),
                         boolLeaf ("on", true),
                         split (low, 1.0f),
                         intLeaf ("selectedWaveGroup", 3),
                         list ("linkLfosInSections", { boolLeaf ({}, false) }) });
    };

    // Only band 1 exists and it moves: Filter is hidden and sent last, the selection follows to Liquid.
    auto moved = document (
        "43",
        { filter (0.0f, { filterBand (3, 0.5f), filterBand (20, 0.5f), filterBand (2, 1.0f) }),
          intList ("moduleSlots", { 2, 0, 1, 3, 4, 5, 6, 7, 8, 9, 10 }),
          element ("SectionId", "selectedSection", { intLeaf ("flexerId", 2), intLeaf ("localSectionIndex", 1) }) });
    upgradeTo (moved, "44");
    EXPECT_EQ (slotValues (moved), (std::vector<int>{ 11, 0, 1, 3, 4, 5, 6, 7, 8, 9, 10, 2 }));
    EXPECT_FALSE ((bool) valueAt (moved, { "filter", "VISIBLE" }));
    EXPECT_TRUE ((bool) valueAt (moved, { "liquid", "VISIBLE" }));
    EXPECT_TRUE ((bool) valueAt (moved, { "liquid", "on" }));
    EXPECT_EQ ((int) valueAt (moved, { "liquid", "bands", "#1", "typeWithBypass" }), 1);
    EXPECT_FLOAT_EQ ((float) (double) valueAt (moved, { "liquid", "bands", "#1", "mix" }), 0.5f);
    EXPECT_EQ (at (moved, { "liquid", "bands", "#1", "centre" }).getType().toString(), "SectionEnvState");
    EXPECT_EQ (waveYs (at (moved, { "liquid", "bands", "#1", "centre" })), (std::vector<float>{ 1.0f }));
    EXPECT_EQ (valueAt (moved, { "filter", "bands", "#1", "typeWithoutBypass" }).toString(), "2"); // the default band
    EXPECT_EQ ((int) valueAt (moved, { "liquid", "selectedWaveGroup" }), 3);
    EXPECT_EQ ((int) valueAt (moved, { "selectedSection", "flexerId" }), 11);
    EXPECT_EQ ((int) valueAt (moved, { "selectedSection", "localSectionIndex" }), 0);
    EXPECT_EQ ((int) valueAt (moved, { "filter", "bands", "#0", "typeWithoutBypass" }), 3); // band 0 absent: kept

    // Band 0 moves and band 1 remains: Liquid follows Filter, which stays.
    auto shared = document ("43",
                            { filter (0.2f, { filterBand (21, 0.5f), filterBand (3, 0.5f), filterBand (20, 0.5f) }),
                              intList ("moduleSlots", { 2, 0, 1, 3, 4, 5, 6, 7, 8, 9, 10 }) });
    upgradeTo (shared, "44");
    EXPECT_EQ (slotValues (shared), (std::vector<int>{ 2, 11, 0, 1, 3, 4, 5, 6, 7, 8, 9, 10 }));
    EXPECT_TRUE ((bool) valueAt (shared, { "filter", "VISIBLE" }));
    EXPECT_EQ ((int) valueAt (shared, { "liquid", "bands", "#0", "typeWithBypass" }), 2);
    EXPECT_EQ ((int) valueAt (shared, { "filter", "bands", "#2", "typeWithoutBypass" }), 0); // band 2 absent: reset

    // An inert band of a Liquid type does not move.
    auto inert =
        document ("43",
                  { filter (0.2f, { filterBand (20, 1.0f), filterBand (12, 1.0f) }), intList ("moduleSlots", { 2 }) });
    upgradeTo (inert, "44");
    EXPECT_FALSE ((bool) valueAt (inert, { "liquid", "VISIBLE" }));
    EXPECT_EQ ((int) valueAt (inert, { "filter", "bands", "#0", "typeWithoutBypass" }), 0);
    EXPECT_EQ (at (inert, { "liquid", "linkLfosInSections" }).getNumChildren(), 2);
}

TEST (Upgrade37To38, AnAbsentCrushBandMovesNothing)
{
    auto driveBand = [] {
        return element ("DriveBandState", {}, { intLeaf ("style", 4), section ("SectionEnvState", "drive", { 0.5f }) });
    };
    auto tree = document ("37",
                          { visibleModule ("CrushState",
                                           "crush",
                                           true,
                                           { element ("CrushBandState", {}, { floatLeaf ("moduloDcOffset", 0.5f) }) }),
                            visibleModule ("DriveState", "drive", false, { driveBand(), driveBand(), driveBand() }) });
    upgradeTo (tree, "38");
    // Band 0 moves (its offset is in use) but has no lane to copy: the Drive band keeps its own section.
    EXPECT_EQ ((int) valueAt (tree, { "drive", "bands", "#0", "style" }), 9);
    EXPECT_EQ (waveYs (at (tree, { "drive", "bands", "#0", "drive" })), (std::vector<float>{ 0.5f }));
    // Bands 1 and 2 have no Crush band: they are reset, not moved.
    for (auto band : { "#1", "#2" })
    {
        EXPECT_EQ ((int) valueAt (tree, { "drive", "bands", band, "style" }), 0);
        EXPECT_EQ (waveYs (at (tree, { "drive", "bands", band, "drive" })), (std::vector<float>{ 0.5f, -1.0f }));
    }
}

TEST (Upgrades38To43, SelectedSectionNumbersOutsideTheTableReadAsTheFirst)
{
    struct Case
    {
        int number, flexer, local;
    };
    for (auto c : { Case{ 3, 1, 2 }, Case{ 15, 10, 0 }, Case{ 16, 0, 0 }, Case{ -4, 0, 0 } })
    {
        auto tree = document ("40", { intLeaf ("selectedSection", c.number) });
        upgradeTo (tree, "41");
        EXPECT_EQ ((int) valueAt (tree, { "selectedSection", "flexerId" }), c.flexer) << c.number;
        EXPECT_EQ ((int) valueAt (tree, { "selectedSection", "localSectionIndex" }), c.local) << c.number;
    }
}

TEST (Upgrades33To37, NoiseSamplePathsGainAndCutoff)
{
    const juce::String off{ "1 NOISE/1 Basic/0 Off 0.generated" };
    const juce::String white{ "1 NOISE/1 Basic/1 White Noise 110.generated" };
    struct Case
    {
        juce::String file;
        float amount;
        int mode;
        juce::String expectedFile;
        float expectedAmount;
    };
    const Case cases[] = {
        { "A - B - C.wav", 0.3f, 0, "A/B/C.wav", 0.3f },
        { "2 HUM - Mains Hum 50 Hz Hum extra", 0.3f, 0, "2 HUM/Mains Hum 50 Hz Hum 0.wav", 0.3f },
        { "Deep Humming tone", 0.3f, 0, "Deep Hum 0.wav", 0.3f }, // matched inside a longer word
        { "Deep hum", 0.3f, 0, "Deep hum", 0.3f },                // case-sensitive
        { "Plain.wav", 0.3f, 1, "Plain.wav", 0.3f },
        { "", 0.3f, 0, off, 0.3f },
        { "1 NOISE - 1 Basic - 1 White Noise 99.wav", 0.3f, 1, white, 0.3f },
        { "1 NOISE - 1 Basic - 1 White Noise 99.wav", 0.0f, 1, off, 0.5f },
        { "1 NOISE - 1 Basic - 1 White Noise 99.wav", 0.0f, 0, white, 0.0f },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.file + " " + juce::String (c.amount) + " " + juce::String (c.mode));
        auto follower = element ("KestrelonEnvelopeFollowerState",
                                 "envelopeFollower",
                                 { floatLeaf ("amount", c.amount), intLeaf ("mode", c.mode) });
        auto band = element ("NoiseBandState",
                             {},
                             { element ("SectionEnvState", "volume", { follower }), stringLeaf ("file", c.file) });
        auto tree = document ("35", { module ("NoiseState", "noise", { band }) });
        upgradeTo (tree, "36");
        EXPECT_EQ (valueAt (tree, { "noise", "bands", "#0", "file" }).toString(), c.expectedFile);
        EXPECT_FLOAT_EQ (
            (float) (double) valueAt (tree, { "noise", "bands", "#0", "volume", "envelopeFollower", "amount" }),
            c.expectedAmount);
    }

    // Gain g becomes g * 0.8 + 0.2 in single precision; a cutoff that reads as exactly 0.25 becomes 0.254.
    const std::pair<double, double> gains[] = { { 0.0, 0.20000000298023224 },
                                                { 0.5, 0.6000000238418579 },
                                                { 1.0, 1.0 },
                                                { 0.25, 0.4000000059604645 } };
    const std::pair<double, double> cutoffs[] = { { 0.25, 0.2540000081062317 },
                                                  { 0.2500001, 0.2500001 }, // left as stored
                                                  { 0.25000000001, 0.2540000081062317 },
                                                  { 0.5, 0.5 } };
    for (size_t i = 0; i < std::size (gains); ++i)
    {
        SCOPED_TRACE (i);
        auto band = element ("NoiseBandState",
                             {},
                             { makeIdValueTree (StateIdentifiers::floatType, "gain", gains[i].first),
                               makeIdValueTree (StateIdentifiers::floatType, "hpCutoff", cutoffs[i].first) });
        auto tree = document ("35", { module ("NoiseState", "noise", { band }) });
        upgradeTo (tree, "36");
        EXPECT_EQ ((double) valueAt (tree, { "noise", "bands", "#0", "gain" }), gains[i].second);
        EXPECT_EQ ((double) valueAt (tree, { "noise", "bands", "#0", "hpCutoff" }), cutoffs[i].second);
        EXPECT_EQ (valueAt (tree, { "noise", "bands", "#0", "file" }).toString(), ""); // no "file": nothing written
    }
}

TEST (Upgrade37To38, SectionNumbersAndWaveTargetsLoseTheCrushLane)
{
    for (auto [before, after] : { std::pair{ 0, 0 }, { 1, 1 }, { 2, 1 }, { 7, 6 }, { -3, -3 } })
    {
        const std::pair<int, int> targets[] = { { 2, 2 }, { 3, 42 },  { 4, 43 }, { 5, 44 },
                                                { 6, 3 }, { 47, 44 }, { -1, -1 } };
        std::vector<juce::ValueTree> waves;
        for (auto [from, to] : targets)
            waves.push_back (element ("WaveUserStateModel", {}, { intLeaf ("targetWave", from) }));
        waves.push_back (element ("WaveUserStateModel", {}, {}));
        auto tree = document ("37", { intLeaf ("selectedSection", before), list ("userWaves", waves) });
        upgradeTo (tree, "38");
        EXPECT_EQ ((int) valueAt (tree, { "selectedSection" }), after) << before;
        for (size_t i = 0; i < std::size (targets); ++i)
            EXPECT_EQ ((int) at (tree, { "userWaves" }).getChild ((int) i).getChild (0)[StateIdentifiers::value],
                       targets[i].second)
                << targets[i].first;
        EXPECT_EQ (at (tree, { "userWaves" }).getChild ((int) std::size (targets)).getNumChildren(), 0);
    }
}

TEST (Upgrade37To38, CrushLaneMovesOnlyFromAVisibleCrushIntoAHiddenDrive)
{
    struct Case
    {
        const char* name;
        bool crushVisible, driveVisible;
        std::vector<float> ys;
        float offset;
        int expectedStyle;
        bool expectedDriveVisible;
        std::vector<int> expectedSlots;
    };
    const std::vector<int> untouched{ 0, 1, 2, 3, 4, 5, 6, 7, 8, 9 };
    const std::vector<int> driveForCrush{ 0, 9, 1, 2, 3, 4, 5, 6, 7, 8 };
    const Case cases[] = {
        { "flat lanes reset Drive", true, false, { -1.0f }, 0.0f, 0, false, untouched },
        { "two flat points are in use", true, false, { -1.0f, -1.0f }, 0.0f, 9, true, driveForCrush },
        { "an offset is in use", true, false, { -1.0f }, 0.25f, 9, true, driveForCrush },
        { "a visible Drive takes nothing", true, true, { 0.5f }, 0.25f, 10, true, untouched },
        { "a hidden Crush gives nothing", false, false, { 0.5f }, 0.25f, 10, false, untouched },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        std::vector<juce::ValueTree> crushBands, driveBands;
        for (int i = 0; i < 3; ++i)
        {
            crushBands.push_back (element ("CrushBandState",
                                           {},
                                           { floatLeaf ("mix", 0.7f),
                                             section ("SectionEnvState", "modulo", c.ys),
                                             floatLeaf ("moduloDcOffset", c.offset) }));
            driveBands.push_back (element (
                "DriveBandState",
                {},
                { intLeaf ("style", 9), floatLeaf ("mix", 0.2f), section ("SectionEnvState", "drive", { 0.3f }) }));
        }
        auto tree = document ("37",
                              { visibleModule ("CrushState", "crush", c.crushVisible, crushBands),
                                visibleModule ("DriveState", "drive", c.driveVisible, driveBands),
                                intList ("moduleSlots", untouched) });
        upgradeTo (tree, "38");
        for (auto band : { "#0", "#1", "#2" })
        {
            EXPECT_EQ ((int) valueAt (tree, { "drive", "bands", band, "style" }), c.expectedStyle) << band;
            EXPECT_EQ (childIds (at (tree, { "crush", "bands", band })), "mix") << band;
        }
        EXPECT_EQ ((bool) valueAt (tree, { "drive", "VISIBLE" }), c.expectedDriveVisible);
        EXPECT_EQ (slotValues (tree), c.expectedSlots);
    }
}

TEST (Upgrade37To38, DynamicsTakesOverOnlyActiveFollowersOfAVisibleVolume)
{
    struct Case
    {
        const char* name;
        bool volumeVisible;
        bool activeBand1;
        float gainBand2;
        bool expectedDynamicsVisible;
        bool expectedVolumeVisible;
        std::vector<int> expectedSlots;
    };
    const Case cases[] = {
        { "no active follower", true, false, 0.5f, false, true, { 5, 0 } },
        { "a hidden Volume", false, true, 0.5f, false, false, { 5, 0 } },
        { "plain Volume bands are hidden", true, true, 0.5f, true, false, { 5, 10, 0 } },
        { "a band with its own gain keeps Volume", true, true, 0.6f, true, true, { 5, 10, 0 } },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        std::vector<juce::ValueTree> bands;
        for (int i = 0; i < 3; ++i)
        {
            auto lane = section ("SectionEnvState", "volume", { 1.0f });
            at (lane, { "lfo" }).appendChild (intLeaf ("length", 9), nullptr);
            lane.appendChild (element ("KestrelonEnvelopeFollowerState",
                                       "envelopeFollower",
                                       { boolLeaf ("active", i == 1 && c.activeBand1), floatLeaf ("amount", 0.6f) }),
                              nullptr);
            bands.push_back (
                element ("VolumeBandState", {}, { lane, floatLeaf ("gain", i == 2 ? c.gainBand2 : 0.5f) }));
        }
        auto split = element ("BandSplitState", "split", { floatLeaf ("lowFrequencyParameter", 0.3f) });
        auto tree = document ("37",
                              { module ("VolumeState",
                                        "volume",
                                        bands,
                                        { boolLeaf ("VISIBLE", c.volumeVisible), boolLeaf ("on", true), split }),
                                intList ("moduleSlots", { 5, 0 }) });
        upgradeTo (tree, "38");

        const auto dynamics = at (tree, { "dynamics" });
        EXPECT_EQ (childIds (dynamics), "VISIBLE on split selectedWaveGroup bands");
        EXPECT_EQ ((bool) valueAt (dynamics, { "VISIBLE" }), c.expectedDynamicsVisible);
        EXPECT_EQ ((bool) valueAt (dynamics, { "on" }), c.expectedDynamicsVisible);
        EXPECT_EQ ((bool) valueAt (tree, { "volume", "VISIBLE" }), c.expectedVolumeVisible);
        EXPECT_EQ (slotValues (tree), c.expectedSlots);
        // Volume's split only when Volume was visible; the default split otherwise.
        EXPECT_FLOAT_EQ ((float) (double) valueAt (dynamics, { "split", "lowFrequencyParameter" }),
                         c.volumeVisible ? 0.3f : 0.0f);
        EXPECT_EQ (at (dynamics, { "split" }).getNumChildren(), c.volumeVisible ? 1 : 6);

        for (int i = 0; i < 3; ++i)
        {
            SCOPED_TRACE (i);
            const auto band = at (dynamics, { "bands" }).getChild (i);
            const auto follower = at (band, { "dynamics", "envelopeFollower" });
            EXPECT_TRUE ((bool) valueAt (follower, { "active" }));
            // Copied followers that were inactive are switched on with the band muted; defaults play fully.
            EXPECT_EQ ((double) valueAt (band, { "mix" }), c.expectedDynamicsVisible && i != 1 ? 0.0 : 1.0);
            EXPECT_EQ (follower.getNumChildren(), c.expectedDynamicsVisible ? 2 : 17);
            EXPECT_EQ ((int) valueAt (band, { "dynamics", "lfo", "length" }), c.expectedDynamicsVisible ? 9 : 15);
            EXPECT_EQ (at (band, { "dynamics", "lfo", "wave", "points" }).getNumChildren(), 0);

            const auto lane = at (tree, { "volume", "bands" }).getChild (i).getChildWithProperty ("id", "volume");
            EXPECT_EQ (lane.getType().toString(), "SectionState");
            EXPECT_FALSE (at (lane, { "envelopeFollower" }).isValid());
        }
    }

    // Without a Volume module: a hidden Dynamics with the default split; the slots stay.
    auto bare = document ("37", { intList ("moduleSlots", { 5, 0 }) });
    upgradeTo (bare, "38");
    EXPECT_FALSE ((bool) valueAt (bare, { "dynamics", "VISIBLE" }));
    EXPECT_EQ (at (bare, { "dynamics", "split" }).getNumChildren(), 6);
    EXPECT_EQ (slotValues (bare), (std::vector<int>{ 5, 0 }));
}

TEST (Upgrades38To43, NegativeWaveButtonsSelectNoneAndLinkListsAreReplacedInPlace)
{
    auto band = [] (int button)
    {
        return element ("PanBandState",
                        {},
                        { element ("SectionEnvState",
                                   "pan",
                                   { boolLeaf ("linkLfos", true),
                                     element ("LfoState", "lfo", { intLeaf ("selectedWaveButton", button) }) }) });
    };
    auto tree = document ("38",
                          { module ("PanState",
                                    "pan",
                                    { band (-1), band (9), band (0) },
                                    { list ("linkLfosInSections", { boolLeaf ({}, false), boolLeaf ({}, false) }),
                                      intLeaf ("after", 1) }) });
    upgradeTo (tree, "39");
    const auto pan = at (tree, { "pan" });
    EXPECT_EQ (childIds (pan), "linkLfosInSections after bands");
    ASSERT_EQ (at (pan, { "linkLfosInSections" }).getNumChildren(), 1);
    EXPECT_TRUE ((bool) valueAt (pan, { "linkLfosInSections", "#0" }));
    EXPECT_EQ ((int) valueAt (pan, { "bands", "#0", "pan", "lfo", "selectedWaveButton" }), -1);

    upgradeTo (tree, "41");
    struct Button
    {
        int group, localIndex;
    };
    const Button expected[] = { { -1, 0 }, { 0, 8 }, { -1, 0 } };
    for (int i = 0; i < 3; ++i)
    {
        const auto button = at (at (tree, { "pan", "bands" }).getChild (i), { "pan", "lfo", "selectedWaveButton" });
        EXPECT_EQ ((int) valueAt (button, { "group" }), expected[i].group) << i;
        EXPECT_EQ ((int) valueAt (button, { "localIndex" }), expected[i].localIndex) << i;
    }
}

TEST (Upgrade43To44, ASelectionOnAHiddenModuleMovesToTheFirstVisibleOne)
{
    struct Case
    {
        const char* name;
        std::vector<const char*> visible;
        int flexerId, localIndex;
        int expectedFlexerId, expectedLocalIndex;
    };
    const Case cases[] = {
        { "hidden Reverb", { "crush", "pan" }, 4, 1, 1, 0 },
        { "visible Reverb", { "crush", "reverb" }, 4, 1, 4, 1 },
        { "nothing visible", {}, 4, 1, 4, 1 },
        { "an id past the table", { "pan" }, 77, 1, 3, 0 },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        std::vector<juce::ValueTree> children;
        for (auto key : c.visible)
            children.push_back (element ("ModuleState", key, { boolLeaf ("VISIBLE", true) }));
        children.push_back (
            element ("SectionId",
                     "selectedSection",
                     { intLeaf ("flexerId", c.flexerId), intLeaf ("localSectionIndex", c.localIndex) }));
        auto tree = document ("43", children);
        upgradeTo (tree, "44");
        EXPECT_EQ ((int) valueAt (tree, { "selectedSection", "flexerId" }), c.expectedFlexerId);
        EXPECT_EQ ((int) valueAt (tree, { "selectedSection", "localSectionIndex" }), c.expectedLocalIndex);
    }
}

TEST (Upgrade43To44, OnlyTheInertShapeOfALowFilterTypeCountsAsSilent)
{
    // Band 0 moves to Liquid; band 1 is the case: when it is inert nothing audible is left and Filter is hidden.
    struct Case
    {
        const char* name;
        int type;
        std::vector<float> cutoffYs;
        float mix, stereoOffset;
        bool inert;
    };
    const Case cases[] = {
        { "type 7 at the bottom", 7, { -1.0f }, 1.0f, 0.5f, true },
        { "type 3 at the top", 3, { 1.0f }, 1.0f, 0.5f, true },
        { "type 7 with two points", 7, { -1.0f, -1.0f }, 1.0f, 0.5f, false },
        { "type 7 partly mixed", 7, { -1.0f }, 0.9f, 0.5f, false },
        { "type 7 off centre", 7, { -1.0f }, 1.0f, 0.4f, false },
        { "type 3 at the bottom", 3, { -1.0f }, 1.0f, 0.5f, false },
        { "type 12 is never inert", 12, { 1.0f }, 1.0f, 0.5f, false },
    };
    auto filterBand = [] (int type, std::vector<float> cutoffYs, float mix, float offset)
    {
        return element ("FilterBandState",
                        {},
                        { floatLeaf ("mix", mix),
                          section ("SectionEnvState", "cutoff", cutoffYs),
                          floatLeaf ("stereoOffset", offset),
                          section ("SectionEnvState", "resonance", { -1.0f }),
                          intLeaf ("typeWithoutBypass", type) });
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        auto split =
            element ("BandSplitState",
                     "split",
                     { floatLeaf ("lowFrequencyParameter", 0.2f), floatLeaf ("highFrequencyParameter", 0.8f) });
        auto tree = document ("43",
                              { module ("FilterState",
                                        "filter",
                                        { filterBand (20, { 0.3f }, 0.5f, 0.5f),
                                          filterBand (c.type, c.cutoffYs, c.mix, c.stereoOffset),
                                          filterBand (12, { 0.3f }, 0.0f, 0.5f) },
                                        { boolLeaf ("VISIBLE", true), boolLeaf ("on", true), split }),
                                intList ("moduleSlots", { 2 }) });
        upgradeTo (tree, "44");
        EXPECT_EQ ((int) valueAt (tree, { "liquid", "bands", "#0", "typeWithBypass" }), 1);
        EXPECT_EQ ((int) valueAt (tree, { "filter", "bands", "#1", "typeWithoutBypass" }), c.type);
        EXPECT_EQ ((bool) valueAt (tree, { "filter", "VISIBLE" }), ! c.inert);
        EXPECT_TRUE ((bool) valueAt (tree, { "liquid", "VISIBLE" }));
    }
}

TEST (Upgrade43To44, WhatAMovedFilterLacksLiquidKeepsAtItsDefault)
{
    auto band = [] (int type, bool withOffset)
    {
        std::vector<juce::ValueTree> children{ floatLeaf ("mix", 0.5f),
                                               section ("SectionEnvState", "cutoff", { 0.2f }),
                                               section ("SectionEnvState", "resonance", { 0.4f }),
                                               intLeaf ("typeWithoutBypass", type) };
        if (withOffset)
            children.push_back (floatLeaf ("stereoOffset", 0.3f));
        return element ("FilterBandState", {}, children);
    };
    // No split: band 0 counts as absent, band 2 as present.
    auto tree = document ("43",
                          { module ("FilterState",
                                    "filter",
                                    { band (20, true), band (21, false), band (22, true) },
                                    { boolLeaf ("VISIBLE", true), boolLeaf ("on", true) }),
                            intList ("moduleSlots", { 2 }) });
    upgradeTo (tree, "44");

    const auto liquid = at (tree, { "liquid" });
    EXPECT_TRUE ((bool) valueAt (liquid, { "VISIBLE" }));
    EXPECT_FALSE ((bool) valueAt (tree, { "filter", "VISIBLE" }));
    EXPECT_EQ ((int) valueAt (tree, { "filter", "bands", "#0", "typeWithoutBypass" }), 0);
    const int types[] = { 0, 2, 3 };
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ ((int) valueAt (at (liquid, { "bands" }).getChild (i), { "typeWithBypass" }), types[i]) << i;
    EXPECT_FLOAT_EQ ((float) valueAt (liquid, { "bands", "#1", "stereoOffset" }), 0.5f); // the default, kept
    EXPECT_FLOAT_EQ ((float) valueAt (liquid, { "bands", "#2", "stereoOffset" }), 0.3f);
    EXPECT_EQ (waveYs (at (liquid, { "bands", "#1", "centre" })), (std::vector<float>{ 0.2f }));
    EXPECT_EQ (childIds (liquid), "VISIBLE on split selectedWaveGroup linkLfosInSections bands");
    EXPECT_EQ (at (liquid, { "split" }).getNumChildren(), 6);
    EXPECT_EQ (at (liquid, { "linkLfosInSections" }).getNumChildren(), 2);
}
