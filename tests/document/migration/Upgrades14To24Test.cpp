#include "MigrationDocuments.h"
#include "document/migration/ParameterAccessor.h"
#include "engine/ParameterQuantification.h"

using namespace MigrationDocuments;

namespace
{
/** A "parameters" list of `count` zeros with the given values set. */
juce::ValueTree parameterList (int count, std::initializer_list<std::pair<int, float>> values)
{
    std::vector<juce::ValueTree> items ((size_t) count);
    for (auto& item : items)
        item = floatLeaf ({}, 0.0f);
    for (auto [n, v] : values)
        items[(size_t) n].setProperty (StateIdentifiers::value, (double) v, nullptr);
    return list ("parameters", items);
}

float numberedParameter (const juce::ValueTree& tree, int n)
{
    return (float) (double) at (tree, { "parameters" }).getChild (n)[StateIdentifiers::value];
}
} // namespace

TEST (ParameterQuantification, LegacyAndCubaseRules)
{
    const auto& legacy = ParameterQuantification::Legacy::getInstance();
    const auto& cubase = ParameterQuantification::Cubase::getInstance();
    EXPECT_EQ (legacy.valueToStep (18, 1.0f), 17);
    EXPECT_EQ (legacy.stepToValue (20, 21), 1.0f);
    EXPECT_FLOAT_EQ (legacy.stepToValue (1, 3), 1.0f / 3.0f);
    EXPECT_EQ (legacy.valueToStep (3, 0.7f), 2);
    EXPECT_EQ (cubase.valueToStep (3, 0.7f), 1);
    EXPECT_EQ (legacy.valueToStep (1, 1.0f), 0);
    EXPECT_EQ (cubase.stepToValue (0, 1), 0.0f);
    EXPECT_LT (legacy.valueToStep (7, -0.5f), 0);
    // Absurd stored values stay inside the step range at the top and never overflow.
    EXPECT_EQ (legacy.valueToStep (7, 1.0e30f), 6);
    EXPECT_EQ (cubase.valueToStep (110, 1.0e30f), 109);
    EXPECT_LT (cubase.valueToStep (110, -1.0e30f), 0);
    EXPECT_EQ (cubase.valueToStep (3, std::numeric_limits<float>::quiet_NaN()), 0);
    EXPECT_EQ (legacy.valueToStep (3, std::numeric_limits<float>::quiet_NaN()), 0);
}

TEST (ParameterAccessor, ReadsAndWritesByPositionWithinBounds)
{
    auto tree = document ("14", { parameterList (5, { { 4, 0.5f } }) });
    ValueTreeAccessor root (tree, nullptr);
    auto parameters = getParameterAccessor (root, ParameterQuantification::Legacy::getInstance());
    EXPECT_EQ (parameters.getNumParameters(), 5);
    EXPECT_EQ (parameters.get (4), 0.5f);
    EXPECT_EQ (parameters.get (5), 0.0f);
    EXPECT_EQ (parameters.get (-1), 0.0f);
    parameters.set (5, 1.0f);
    EXPECT_EQ (at (tree, { "parameters" }).getNumChildren(), 5);

    at (tree, { "parameters" })
        .getChild (2)
        .setProperty (StateIdentifiers::value, std::numeric_limits<double>::quiet_NaN(), nullptr);
    EXPECT_EQ (parameters.get (2), 0.0f);
}

TEST (Upgrades14To23, NumberedParametersAreRequantised)
{
    const float third = 1.0f / 3.0f;
    auto tree = document ("14",
                          { parameterList (6100,
                                           { { 1928, 1.0f },
                                             { 1932, 0.5f },
                                             // unit 614: three 7-way settings holding 4, 5 and 6
                                             { 614, 4.0f / 7.0f },
                                             { 615, 0.11f },
                                             { 616, 0.22f },
                                             { 617, 0.33f },
                                             { 618, 5.0f / 7.0f },
                                             { 619, 0.44f },
                                             { 620, 0.55f },
                                             { 621, 0.66f },
                                             { 622, 1.0f },
                                             { 623, 0.77f },
                                             { 624, 0.88f },
                                             { 625, 0.99f },
                                             { 728, 1.0f / 8.0f },
                                             { 729, 4.0f / 8.0f },
                                             { 600, third },
                                             { 1200, 1.0f } }) });
    upgradeTo (tree, "15");
    EXPECT_FLOAT_EQ (numberedParameter (tree, 1928), 17.0f / 21.0f);
    EXPECT_FLOAT_EQ (numberedParameter (tree, 1932), 9.0f / 21.0f);
    EXPECT_FLOAT_EQ (numberedParameter (tree, 1936), 0.0f);

    upgradeTo (tree, "16");
    const float expected[15] = { 1.0f,  third, 0.11f, 0.22f, 0.33f, 0.0f,  1.0f, 0.44f,
                                 0.55f, 0.66f, third, 1.0f,  0.77f, 0.88f, 0.99f };
    for (int i = 0; i < 15; ++i)
        EXPECT_FLOAT_EQ (numberedParameter (tree, 614 + i), expected[i]) << i;

    upgradeTo (tree, "17");
    EXPECT_FLOAT_EQ (numberedParameter (tree, 728), 5.0f / 8.0f);
    EXPECT_FLOAT_EQ (numberedParameter (tree, 729), 1.0f / 8.0f);
    EXPECT_FLOAT_EQ (numberedParameter (tree, 730), 0.0f);

    // From "18" on choices are spread from 0 to 1: a Legacy third of three becomes a half.
    upgradeTo (tree, "18");
    EXPECT_FLOAT_EQ (numberedParameter (tree, 600), 0.5f);
    EXPECT_FLOAT_EQ (numberedParameter (tree, 1928), 17.0f / 20.0f);

    upgradeTo (tree, "19");
    EXPECT_FLOAT_EQ (numberedParameter (tree, 1928), 19.0f / 27.0f); // choice 17 of 21 is choice 19 of 28

    upgradeTo (tree, "20");
    EXPECT_FLOAT_EQ (numberedParameter (tree, 600), 1.0f);
    EXPECT_FLOAT_EQ (numberedParameter (tree, 601), 0.0f);
    EXPECT_FLOAT_EQ (numberedParameter (tree, 1200), 1.0f);
    EXPECT_FLOAT_EQ (numberedParameter (tree, 1201), 1.0f);

    upgradeTo (tree, "22");
    EXPECT_FLOAT_EQ (numberedParameter (tree, 1200), 0.0f);
    EXPECT_FLOAT_EQ (numberedParameter (tree, 1201), 0.0f);
}

TEST (Upgrades14To23, WaveAndLinkListsGrow)
{
    std::vector<juce::ValueTree> waves;
    for (int i = 0; i < 8; ++i)
        waves.push_back (element ("WaveStateModel", {}, { list ("points", { makePointTree (i, 3, 0.5f) }) }));
    std::vector<juce::ValueTree> links;
    for (int i = 0; i < 10; ++i)
        links.push_back (list ({}, { boolLeaf ({}, false), boolLeaf ({}, false), boolLeaf ({}, false) }));
    auto targeted = [] (int target) { return element ("WaveUserStateModel", {}, { intLeaf ("targetWave", target) }); };
    auto tree =
        document ("20",
                  { list ("waves", waves),
                    list ("linkLfos", links),
                    list ("userWaves", { targeted (5), targeted (6), element ("WaveUserStateModel", {}, {}) }) });
    upgradeTo (tree, "21");

    const auto upgradedWaves = at (tree, { "waves" });
    ASSERT_EQ (upgradedWaves.getNumChildren(), 17);
    EXPECT_EQ (at (upgradedWaves, { "#3", "points" }).getNumChildren(), 0);
    EXPECT_EQ ((int) valueAt (upgradedWaves, { "#15", "points", "#0", "x" }), 6); // the old wave 6, nine places on
    EXPECT_EQ ((int) valueAt (tree, { "userWaves", "#0", "targetWave" }), 5);
    EXPECT_EQ ((int) valueAt (tree, { "userWaves", "#1", "targetWave" }), 15);
    EXPECT_EQ (at (tree, { "userWaves", "#2" }).getNumChildren(), 0);
    EXPECT_EQ (at (tree, { "linkLfos" }).getNumChildren(), 13);
    EXPECT_TRUE ((bool) valueAt (tree, { "linkLfos", "#1", "#2" }));

    upgradeTo (tree, "23");
    EXPECT_EQ (at (tree, { "waves" }).getNumChildren(), 23); // positions 45 to 50 lie past the end: appended
    EXPECT_EQ (at (tree, { "linkLfos" }).getNumChildren(), 15);
}

TEST (Upgrade23To24, NumberedParametersBecomeModuleElements)
{
    std::vector<juce::ValueTree> waves;
    for (int i = 0; i < 51; ++i)
        waves.push_back (element ("WaveStateModel", {}, { list ("points", { makePointTree (i, 3, 0.0f) }) }));
    std::vector<juce::ValueTree> lfoLinks;
    for (int row = 0; row < 17; ++row)
        lfoLinks.push_back (list ({}, { boolLeaf ({}, row == 4), boolLeaf ({}, true), boolLeaf ({}, row != 4) }));
    auto userWaves = list ("userWaves", { element ("WaveUserStateModel", {}, { intLeaf ("targetWave", 2) }) });
    auto tree = document ("23",
                          { userWaves,
                            intLeaf ("untouched", 1),
                            parameterList (6200,
                                           { { 4, 3.0f / 17.0f },
                                             { 14, 0.7f },
                                             { 20, 0.5f },
                                             { 24, 0.35f },
                                             { 25, 1.0f },
                                             { 600, 1.0f },
                                             { 1200 + 14 + 48 + 10, 0.7f },
                                             { 1200 + 256 + 216 + 48, 1.0f },
                                             { 1394, 0.3f },
                                             { 1400, 0.6f },
                                             { 3080, 0.45f },
                                             { 3873, 0.8f },
                                             { 3872, 1.0f },
                                             { 6144, 1.0f },
                                             { 6159, 0.25f },
                                             { 6176, 1.0f } }),
                            list ("waves", waves),
                            list ("linkLfos", lfoLinks),
                            list ("linkMixes", {}),
                            list ("selectedWaveGroups", { intLeaf ({}, 4) }),
                            list ("noises", {}),
                            list ("reverbs", {}) });
    upgradeTo (tree, "24");

    EXPECT_EQ (childIds (tree),
               "untouched time crush filter pan reverb volume delay width noise distortion moduleSlots userWaves midi "
               "fireWavesViaMidi midiTriggerSmoothing audioTriggering masterMix selectedSection");

    EXPECT_TRUE ((bool) valueAt (tree, { "time", "VISIBLE" }));
    EXPECT_EQ ((int) valueAt (tree, { "time", "selectedWaveGroup" }), 4);
    EXPECT_EQ ((int) valueAt (tree, { "midi", "inDevice" }), 3);
    EXPECT_FLOAT_EQ ((float) (double) valueAt (tree, { "masterMix" }), 0.7f);
    EXPECT_EQ ((int) valueAt (tree, { "selectedSection" }), 8);
    EXPECT_EQ ((int) valueAt (tree, { "moduleSlots", "#0" }), 3);
    EXPECT_EQ ((int) valueAt (tree, { "moduleSlots", "#1" }), 9);
    EXPECT_EQ ((int) valueAt (tree, { "userWaves", "#0", "targetWave" }), 2);

    // Crush band 2, "intensity" (row 4, section 3).
    const auto crushBand = at (tree, { "crush", "bands", "#2" });
    EXPECT_EQ ((int) valueAt (crushBand, { "intensity", "lfo", "timingMode" }), 2);
    EXPECT_TRUE ((bool) valueAt (crushBand, { "intensity", "envelopeFollower", "active" }));
    EXPECT_FALSE ((bool) valueAt (crushBand, { "intensity", "linkLfos" }));
    EXPECT_EQ ((int) valueAt (crushBand, { "intensity", "lfo", "wave", "points", "#0", "x" }), 14);
    EXPECT_FLOAT_EQ ((float) (double) valueAt (crushBand, { "moduloDcOffset" }), 0.3f);
    EXPECT_FLOAT_EQ ((float) (double) valueAt (crushBand, { "jitter" }), 0.6f);
    EXPECT_FLOAT_EQ ((float) (double) valueAt (tree, { "reverb", "bands", "#2", "mix" }), 0.45f);

    const auto volumeFollower = at (tree, { "volume", "bands", "#0", "volume", "envelopeFollower" });
    EXPECT_FLOAT_EQ ((float) (double) valueAt (volumeFollower, { "makeup" }), 0.8f);
    EXPECT_TRUE ((bool) valueAt (volumeFollower, { "autoMakeup" }));
    EXPECT_EQ ((int) valueAt (volumeFollower, { "type" }), 1);
    EXPECT_EQ (volumeFollower.getNumChildren(), 20);

    const auto distortion = at (tree, { "distortion" });
    EXPECT_EQ (distortion.getChild (distortion.getNumChildren() - 1)[StateIdentifiers::id].toString(), "oversample");
    EXPECT_EQ ((int) valueAt (distortion, { "oversample" }), 2);
    EXPECT_EQ ((int) valueAt (distortion, { "bands", "#1", "algorithm" }), 10);
    EXPECT_FLOAT_EQ ((float) (double) valueAt (distortion, { "bands", "#1", "postGain" }), 0.25f);
    EXPECT_EQ (valueAt (tree, { "reverb", "bands", "#0", "file" }).toString(), "");
    EXPECT_FALSE (at (tree, { "bands" }).isValid());
}

TEST (Upgrades14To23, ChoicesOfTwentyOneMoveToTheirPlacesAmongTwentyEight)
{
    // From "18" choices are spread from 0 to 1, so choice k of 21 is stored as k / 20 and choice m of 28 as m / 27.
    const std::pair<int, int> cases[] = { { 0, 0 },   { 4, 4 },   { 5, 6 },   { 6, 5 },   { 9, 9 },
                                          { 10, 12 }, { 17, 19 }, { 18, 24 }, { 19, 25 }, { 20, 26 } };
    for (auto [before, after] : cases)
    {
        SCOPED_TRACE (before);
        auto tree = document ("18", { parameterList (1937, { { 1932, (float) before / 20.0f } }) });
        upgradeTo (tree, "19");
        EXPECT_FLOAT_EQ (numberedParameter (tree, 1932), (float) after / 27.0f);
        EXPECT_FLOAT_EQ (numberedParameter (tree, 1928), 0.0f);
    }
}

TEST (Upgrades14To23, ADocumentWithoutTheirListsPassesUnchanged)
{
    auto tree = document ("14", { intLeaf ("kept", 3), list ("other", { floatLeaf ({}, 0.5f) }) });
    auto before = tree.createCopy();
    upgradeTo (tree, "23");
    before.setProperty (StateIdentifiers::version, "23", nullptr);
    EXPECT_TRUE (tree.isEquivalentTo (before));
}

TEST (Upgrade23To24, ConstantsShortListsAndAMissingUserWaveList)
{
    std::vector<juce::ValueTree> lfoLinks;
    for (int row = 0; row < 17; ++row)
        lfoLinks.push_back (row == 13 ? list ({}, { boolLeaf ({}, true), boolLeaf ({}, true) })
                                      : list ({}, { boolLeaf ({}, true), boolLeaf ({}, true), boolLeaf ({}, true) }));
    // Every parameter holds a value the constants must not take over.
    auto parameters = parameterList (6200, {});
    for (auto item : parameters)
        item.setProperty (StateIdentifiers::value, (double) 0.9f, nullptr);
    parameters.getChild (6000).setProperty (StateIdentifiers::value, 0.0, nullptr); // distortion hidden
    parameters.getChild (728).setProperty (StateIdentifiers::value, 1.0, nullptr);  // time band 0 delay time max
    auto tree = document ("23", { parameters, list ("linkLfos", lfoLinks) });
    upgradeTo (tree, "24");

    EXPECT_EQ (childIds (tree),
               "time crush filter pan reverb volume delay width noise distortion moduleSlots midi fireWavesViaMidi "
               "midiTriggerSmoothing audioTriggering masterMix selectedSection");
    EXPECT_TRUE ((bool) valueAt (tree, { "time", "VISIBLE" }));
    EXPECT_FALSE ((bool) valueAt (tree, { "distortion", "VISIBLE" }));
    EXPECT_EQ ((int) valueAt (tree, { "time", "bands", "#0", "delayTimeMax" }), 7);
    EXPECT_EQ ((int) valueAt (tree, { "time", "bands", "#0", "stepMode" }), 1);

    // A link row with two children leaves band 2 unlinked.
    EXPECT_TRUE ((bool) valueAt (tree, { "width", "bands", "#1", "width", "linkLfos" }));
    EXPECT_FALSE ((bool) valueAt (tree, { "width", "bands", "#2", "width", "linkLfos" }));

    const auto filterBand = at (tree, { "filter", "bands", "#1" });
    EXPECT_EQ (childIds (filterBand), "mix linkMixes cutoff resonance typeWithoutBypass");
    EXPECT_FALSE (filterBand.hasProperty (StateIdentifiers::id));
    EXPECT_EQ (childIds (at (filterBand, { "cutoff", "lfo" })),
               "selectedWaveButton timingMode triggerMode length speed"); // no waves in the document

    const auto delayBand = at (tree, { "delay", "bands", "#2" });
    EXPECT_EQ (childIds (delayBand), "mix linkMixes feed time delayTimeCenter modulationIntensity feedback");
    EXPECT_EQ ((int) valueAt (delayBand, { "delayTimeCenter" }), 0);
    EXPECT_EQ ((double) valueAt (delayBand, { "modulationIntensity" }), 0.0);
    EXPECT_EQ ((double) valueAt (delayBand, { "feedback" }), 0.0);

    const auto noiseBand = at (tree, { "noise", "bands", "#0" });
    EXPECT_EQ (valueAt (noiseBand, { "file" }).toString(), "");
    EXPECT_EQ ((int) valueAt (noiseBand, { "algorithm" }), 0);
    EXPECT_EQ ((double) valueAt (noiseBand, { "noiseLevel" }), 0.0);

    // Followers: the fixed members whatever the parameters hold; makeup only in the volume module.
    for (auto module : { "pan", "volume" })
    {
        SCOPED_TRACE (module);
        const auto follower = at (tree, { module, "bands", "#0", module, "envelopeFollower" });
        EXPECT_EQ ((int) valueAt (follower, { "modeAudio" }), 0);
        EXPECT_EQ ((int) valueAt (follower, { "modePan" }), 0);
        EXPECT_EQ ((int) valueAt (follower, { "type" }), 1);
        EXPECT_EQ ((double) valueAt (follower, { "knee" }), 0.0);
        EXPECT_EQ ((double) valueAt (follower, { "makeup" }), juce::String (module) == "volume" ? (double) 0.9f : 0.0);
        EXPECT_EQ ((bool) valueAt (follower, { "autoMakeup" }), juce::String (module) == "volume");
    }
}
