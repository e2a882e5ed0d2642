#include "MigrationDocuments.h"

#include <optional>

using namespace MigrationDocuments;

namespace
{
juce::ValueTree shiftBand70 (std::vector<float> feedbackYs, bool withFilterNegative = true)
{
    std::vector<juce::ValueTree> children{ floatLeaf ("delayTime", 0.7f),
                                           section ("SectionState", "feedback", feedbackYs) };
    if (withFilterNegative)
        children.push_back (boolLeaf ("filterNegative", true));
    children.push_back (intLeaf ("shiftRange", 1));
    return element ("ShiftFlexerBandState", {}, children);
}

float yOf (const juce::ValueTree& point)
{
    return (float) (double) point.getChildWithProperty (StateIdentifiers::id, "y")[StateIdentifiers::value];
}
} // namespace

TEST (Upgrades70To74, ShiftFeedbackWaveMovesToTheSignedRangeAndStaysInIt)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    auto tree = document (
        "70",
        { module (
            "ShiftState",
            "shift",
            { shiftBand70 ({ 0.0f, 0.5f, 1.0f }), shiftBand70 ({}, false), shiftBand70 ({ 1.5f, -0.25f, nan }) }) });
    upgradeTo (tree, "71");

    const auto low = at (tree, { "shift", "bands", "#0" });
    EXPECT_EQ (waveYs (at (low, { "feedback" })), (std::vector<float>{ -1.0f, 0.0f, 1.0f }));
    EXPECT_EQ (childIds (low), "feedback antiAlias shiftRange delayTime syncOnTrigger");
    EXPECT_EQ ((double) valueAt (low, { "delayTime" }), 0.0);
    EXPECT_EQ ((int) valueAt (low, { "shiftRange" }), 3);
    EXPECT_TRUE ((bool) valueAt (low, { "antiAlias" }));
    EXPECT_FALSE ((bool) valueAt (low, { "syncOnTrigger" }));
    const auto feedback = at (low, { "feedback" });
    EXPECT_EQ (feedback.getType().toString(), "SectionEnvState");
    EXPECT_EQ (childIds (feedback), "lfo envelopeFollower");

    const auto mid = at (tree, { "shift", "bands", "#1" });
    EXPECT_EQ (childIds (mid), "feedback shiftRange delayTime syncOnTrigger");
    const auto onlyPoint = at (mid, { "feedback", "lfo", "wave", "points", "#0" });
    EXPECT_EQ (yOf (onlyPoint), -1.0f);
    EXPECT_EQ ((int) valueAt (onlyPoint, { "x" }), 0);
    EXPECT_EQ ((int) valueAt (onlyPoint, { "factor" }), 3);

    // Values outside 0..1 and NaN never leave the range.
    EXPECT_EQ (waveYs (at (tree, { "shift", "bands", "#2", "feedback" })), (std::vector<float>{ 1.0f, -1.0f, -1.0f }));
}

TEST (Upgrades70To74, DelayBandsUserWaveTargetsLimiterAndPitch)
{
    auto oldWave =
        element ("UserWaveStateModel",
                 {},
                 { element ("SectionBandId", "targetWave", { intLeaf ("flexer", 4) }), intLeaf ("after", 1) });
    auto tree =
        document ("70",
                  { module ("DelayState", "delay", { element ("DelayBandState", {}, { floatLeaf ("old", 1) }) }),
                    list ("userWaves", { oldWave, element ("UserWaveStateModel", {}, { intLeaf ("x", 1) }) }),
                    intList ("moduleSlots", { 0, 1, 2 }) });
    upgradeTo (tree, "74");

    const auto bands = at (tree, { "delay", "bands" });
    ASSERT_EQ (bands.getNumChildren(), 3);
    EXPECT_EQ (bands.getChild (2).getType().toString(), "DelayBandState");
    EXPECT_EQ (bands.getChild (0).getNumChildren(), 11);
    EXPECT_FALSE (at (tree, { "delay", "split" }).isValid()); // an absent split is not created

    const auto target = at (tree, { "userWaves", "#0", "targetedWaveStatus" });
    EXPECT_EQ (target.getType().toString(), "TargetedWaveStatus");
    EXPECT_EQ (at (tree, { "userWaves", "#0" }).indexOf (target), 0);
    EXPECT_EQ ((int) valueAt (target, { "flexer" }), 4);
    EXPECT_EQ (childIds (at (tree, { "userWaves", "#1" })), "x");

    // The Limiter (at 73) and then Pitch (at 74) end the root, each with three default bands; no slot is added.
    const auto last = tree.getNumChildren() - 1;
    EXPECT_EQ (tree.getChild (last - 1)[StateIdentifiers::id].toString(), "limiter");
    EXPECT_EQ (tree.getChild (last)[StateIdentifiers::id].toString(), "pitch");
    EXPECT_EQ (at (tree, { "limiter" })
                   .getChild (at (tree, { "limiter" }).getNumChildren() - 1)[StateIdentifiers::id]
                   .toString(),
               "bands");
    for (auto key : { "limiter", "pitch" })
    {
        const auto moduleBands = at (tree, { key, "bands" });
        ASSERT_EQ (moduleBands.getNumChildren(), 3);
        EXPECT_TRUE (moduleBands.getChild (0).isEquivalentTo (moduleBands.getChild (2)));
        EXPECT_NE (moduleBands.getChild (0), moduleBands.getChild (2));
        EXPECT_FALSE ((bool) valueAt (tree, { key, "VISIBLE" }));
    }
    EXPECT_EQ (at (tree, { "pitch", "bands", "#1" }).getType().toString(), "PitchBandState");
    EXPECT_EQ (at (tree, { "moduleSlots" }).getNumChildren(), 3);
}

TEST (Upgrades68To70, DriveStylesMakeRoomForStyleOne)
{
    const std::pair<int, int> cases[] = { { 0, 0 }, { 1, 2 }, { 10, 11 } };
    std::vector<juce::ValueTree> bands;
    for (auto [before, after] : cases)
        bands.push_back (element ("DriveBandState", {}, { intLeaf ("style", before) }));
    auto tree = document ("68", { module ("DriveState", "drive", bands) });
    upgradeTo (tree, "69");
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ ((int) valueAt (tree,
                                  { "drive",
                                    "bands",
                                    i == 0   ? "#0"
                                    : i == 1 ? "#1"
                                             : "#2",
                                    "style" }),
                   cases[i].second);
}

TEST (Upgrades68To70, FilterResonanceWavesMoveToTheNewScale)
{
    struct Case
    {
        int type;
        std::vector<float> ys;
        std::vector<float> expected;
    };
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const Case cases[] = {
        { 2, {}, { 0.767576f } },
        { 15, {}, { 0.9921875f } },
        { 0, {}, {} },
        { 4, { -1.0f, 0.0f, 1.0f }, { -1.0f, 0.410132f, 0.6585191488265991f } },
        { 17, { 0.0f, 2.0f, nan }, { 0.875f, 1.0f, -1.0f } }, // out of range and NaN are limited first
        { 16, { 0.3f }, { 0.3f } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.type);
        auto band = element ("FilterBandState",
                             {},
                             { intLeaf ("typeWithoutBypass", c.type), section ("SectionEnvState", "resonance", c.ys) });
        auto tree = document ("69", { module ("FilterState", "filter", { band }) });
        upgradeTo (tree, "70");

        const auto upgraded = at (tree, { "filter", "bands", "#0" });
        EXPECT_EQ (childIds (upgraded), "typeWithoutBypass resonance safeResonance drive clippingCurve");
        EXPECT_TRUE ((bool) valueAt (upgraded, { "safeResonance" }));
        EXPECT_EQ ((double) valueAt (upgraded, { "drive" }), 0.18257500231266022);
        EXPECT_EQ ((int) valueAt (upgraded, { "clippingCurve" }), 0);
        EXPECT_EQ ((int) valueAt (upgraded, { "resonance", "lfo", "selectedWaveButton", "group" }), -1);
        EXPECT_EQ ((int) valueAt (upgraded, { "resonance", "lfo", "selectedWaveButton", "localIndex" }), -1);

        const auto ys = waveYs (at (upgraded, { "resonance" }));
        ASSERT_EQ (ys.size(), c.expected.size());
        for (size_t i = 0; i < ys.size(); ++i)
            EXPECT_NEAR (ys[i], c.expected[i], 2.0e-6f);
    }
}

TEST (Upgrades63To68, ImpulseResponseNamesFollowTheContentFiles)
{
    struct Case
    {
        const char* from;
        const char* name;
        const char* expected;
    };
    const Case cases[] = {
        { "63", "", "01 HALL/00 Standard/00 Off 0.generated" },
        { "63", "1 REVERB/1 Basic/0 Off 0.generated", "01 HALL/00 Standard/00 Off 0.generated" },
        { "64", "02 EPIC/05 Smooth/10 Character Epic Middy-Raptors.wav", "02 EPIC/05 Smooth/10 The Cavern r12.wav" },
        { "66", "02 EPIC/10 Modern/00 Wall Of Sound r11.wav", "02 EPIC/10 Sustained/00 Wall Of Sound r12.wav" },
        { "67", "02 EPIC/10 Modern/20 Pure White r12.wav", "02 EPIC/10 Sustained/20 Pure White r13.wav" },
        { "64", "1 REVERB/1 basic/0 Off 0.generated", "1 REVERB/1 basic/0 Off 0.generated" },
        { "64", "1 REVERB/1 Basic/0 Off 0.generated ", "1 REVERB/1 Basic/0 Off 0.generated " },
        // User impulse responses keep their names; only a revision word "r<digits>.wav" is renewed.
        { "66", "My Room.wav", "My Room.wav" },
        { "66", "Room.wav", "Room.wav" },
        { "66", "Hall r7.WAV", "Hall r7.WAV" },
        { "66", "Hall r7.wav", "Hall r12.wav" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.from) + " " + c.name);
        auto band = element ("ReverbBandState", {}, { stringLeaf ("impulseResponseFile", c.name) });
        auto tree = document (c.from, { module ("ReverbState", "reverb", { band }, { boolLeaf ("VISIBLE", true) }) });
        upgradeTo (tree, "68");
        EXPECT_EQ (valueAt (tree, { "reverb", "bands", "#0", "impulseResponseFile" }).toString(), c.expected);
    }
}

TEST (Upgrades63To68, EmptyNamesGetDefaultsAndHiddenReverbCrossoversReset)
{
    auto split = element ("BandSplitState",
                          "split",
                          { floatLeaf ("lowFrequencyParameter", 0.1f),
                            floatLeaf ("highFrequencyParameter", 0.6f),
                            intLeaf ("selectedBand", 2) });
    std::vector<juce::ValueTree> bands;
    for (int i = 0; i < 3; ++i)
    {
        auto follower = element ("KestrelonEnvelopeFollowerState",
                                 "envelopeFollower",
                                 { boolLeaf ("active", i == 1), intLeaf ("mode", 3) });
        bands.push_back (
            element ("ReverbBandState",
                     {},
                     { stringLeaf ("impulseResponseFile", ""), element ("SectionEnvState", "send", { follower }) }));
    }
    auto hidden = document ("63", { module ("ReverbState", "reverb", bands, { split }) });
    auto visible = hidden.createCopy();
    visible.getChildWithProperty ("id", "reverb").addChild (boolLeaf ("VISIBLE", true), 0, nullptr);
    upgradeTo (hidden, "68");
    upgradeTo (visible, "68");

    const char* names[] = { "01 HALL/00 Standard/00 Off 0.generated",
                            "01 HALL/00 Standard/00 Standard Hall 1 0.generated",
                            "01 HALL/00 Standard/00 Off 0.generated" };
    for (auto* tree : { &hidden, &visible })
        for (int i = 0; i < 3; ++i)
        {
            const auto band = at (*tree, { "reverb", "bands" }).getChild (i);
            EXPECT_EQ (valueAt (band, { "impulseResponseFile" }).toString(), names[i]);
            EXPECT_EQ ((int) valueAt (band, { "send", "envelopeFollower", "mode" }), i == 1 ? 3 : 1);
        }

    EXPECT_EQ ((double) valueAt (hidden, { "reverb", "split", "lowFrequencyParameter" }), 0.2540000081062317);
    EXPECT_EQ ((double) valueAt (hidden, { "reverb", "split", "highFrequencyParameter" }), 1.0);
    EXPECT_EQ ((int) valueAt (hidden, { "reverb", "split", "selectedBand" }), 1);
    EXPECT_EQ ((double) valueAt (visible, { "reverb", "split", "lowFrequencyParameter" }), (double) 0.1f);
    EXPECT_EQ ((int) valueAt (visible, { "reverb", "split", "selectedBand" }), 2);
}

TEST (Upgrades58To63, PitchOffsetsNoisePitchShiftAlgorithmAndReverbBands)
{
    auto filterBand = element (
        "FilterBandState",
        {},
        { section ("SectionEnvState", "cutoff"), element ("SectionEnvState", "resonance", { intLeaf ("noLfo", 1) }) });
    auto noiseBand = [] (std::optional<float> pitch)
    {
        std::vector<juce::ValueTree> children{ floatLeaf ("gain", 0.5f) };
        if (pitch)
            children.insert (children.begin(), floatLeaf ("pitch", *pitch));
        return element ("NoiseBandState", {}, children);
    };
    auto tree =
        document ("58",
                  { module ("FilterState", "filter", { filterBand }),
                    module ("NoiseState", "noise", { noiseBand (0.75f), noiseBand (std::nullopt), noiseBand (1.0f) }),
                    module ("ReverbState", "reverb", { element ("ReverbBandState", {}, {}) }),
                    element ("AudioTriggerState", "audioTriggering", { intLeaf ("algorithm", 3) }),
                    intList ("moduleSlots", { 4, 12 }) });
    upgradeTo (tree, "63");

    EXPECT_EQ ((double) valueAt (tree, { "filter", "bands", "#0", "cutoff", "lfo", "pitchOffset" }), 0.0);
    EXPECT_EQ (at (tree, { "filter", "bands", "#0", "resonance" }).getNumChildren(), 1);
    EXPECT_FALSE (at (tree, { "delay" }).isValid());

    const float expectedPitch[] = { 0.5f, -1.0f, 1.0f };
    for (int i = 0; i < 3; ++i)
    {
        const auto band = at (tree, { "noise", "bands" }).getChild (i);
        const auto pitch = band.getChild (band.getNumChildren() - 1);
        EXPECT_EQ (pitch[StateIdentifiers::id].toString(), "pitch");
        EXPECT_EQ (pitch.getType().toString(), "SectionEnvState");
        EXPECT_EQ (waveYs (pitch), (std::vector<float>{ expectedPitch[i] }));
    }

    const auto shift = at (tree, { "shift" });
    EXPECT_EQ (shift.getType().toString(), "ShiftState");
    EXPECT_EQ (at (shift, { "bands" }).getNumChildren(), 3);
    EXPECT_EQ ((int) valueAt (tree, { "moduleSlots", "#2" }), 13);
    EXPECT_EQ (at (tree, { "moduleSlots" }).getNumChildren(), 3);
    EXPECT_EQ ((int) valueAt (tree, { "audioTriggering", "algorithm" }), 2);

    const auto reverb = at (tree, { "reverb" });
    EXPECT_EQ (reverb.getChild (reverb.getNumChildren() - 1)[StateIdentifiers::id].toString(), "bands");
    EXPECT_EQ (at (reverb, { "bands" }).getNumChildren(), 3);
    // The old bands are gone: the template's names are empty until the next step fills them.
    EXPECT_TRUE (valueAt (reverb, { "bands", "#1", "impulseResponseFile" }).toString().isEmpty());
}

TEST (Upgrades58To63, AudioTriggerAlgorithmRenumbering)
{
    for (auto [before, after] : { std::pair{ -3, 0 }, { 0, 0 }, { 1, 0 }, { 2, 1 }, { 3, 2 } })
    {
        auto tree =
            document ("61", { element ("AudioTriggerState", "audioTriggering", { intLeaf ("algorithm", before) }) });
        upgradeTo (tree, "62");
        EXPECT_EQ ((int) valueAt (tree, { "audioTriggering", "algorithm" }), after) << before;
    }
}
