#include "document/migration/UpgradeSteps.h"
#include "document/migration/UpgradeTreeHelpers.h"
#include "tables/StateIdentifiers.h"

#include <vector>

// Crush modulation into Drive, the Dynamics module from Volume's followers, renumbered sections and Filter types.

namespace SlotUpgrade
{
/** Moves (or adds) `moduleNumber` to stand at `position` of "moduleSlots" without losing or doubling any id: every
    earlier entry of that number is taken out first. */
void removeSlotEntries (ValueTreeAccessor& slots, int moduleNumber)
{
    for (int i = slots.getNumChildren(); --i >= 0;)
        if (slots.getChildAt (i).getInt() == moduleNumber)
            slots.getTree().removeChild (i, nullptr);
}

int findSlotEntry (const ValueTreeAccessor& slots, int moduleNumber)
{
    for (int i = 0; i < slots.getNumChildren(); ++i)
        if (slots.getChildAt (i).getInt() == moduleNumber)
            return i;
    return -1;
}

/** Puts `moduleNumber` in the place of `anchor` (before it), or after it, or last when the list has no anchor. */
void placeSlot (ValueTreeAccessor slots, int moduleNumber, int anchor, bool after)
{
    if (slots.isNull())
        return;
    removeSlotEntries (slots, moduleNumber);
    const auto found = findSlotEntry (slots, anchor);
    const auto index = found < 0 ? -1 : (after ? found + 1 : found);
    slots.getTree().addChild (makeIdValueTree (StateIdentifiers::intType, {}, moduleNumber), index, nullptr);
}
} // namespace SlotUpgrade

namespace DriveAndDynamicsUpgrade
{
constexpr int crushModuleNumber = 1;
constexpr int volumeModuleNumber = 5;
constexpr int driveModuleNumber = 9;
constexpr int dynamicsModuleNumber = 10;

void resetDriveBand (ValueTreeAccessor driveBand)
{
    using namespace StateIdentifiers;
    auto section = driveBand.getChild ("drive");
    auto lfo = section.getChild ("lfo");
    lfo.getChild ("wave").getChild ("points").appendChild (
        makeIdValueTreeWithChildren ("Point",
                                     {},
                                     { makeIdValueTree (intType, "factor", 3),
                                       makeIdValueTree (intType, "x", 0),
                                       makeIdValueTree (floatType, "y", -1.0) }));
    for (auto [key, value] : { std::pair{ "selectedWaveButton", 0 },
                               { "timingMode", 0 },
                               { "triggerMode", 0 },
                               { "triggerSource", 0 },
                               { "length", 15 } })
        lfo.getChild (key).setInt (value);
    lfo.getChild ("speed").setFloat (0.5f);
    lfo.getChild ("smoothing").setFloat (0.4f);

    auto follower = section.getChild ("envelopeFollower");
    for (auto key : { "active", "useSidechain", "filterSetupIsFree", "autoRelease", "autoMakeup" })
        follower.getChild (key).setBool (false);
    follower.getChild ("mode").setInt (0);
    follower.getChild ("depth").setInt (0);
    for (auto [key, value] : { std::pair{ "hpCutoff", 0.0f },
                               { "lpCutoff", 1.0f },
                               { "threshold", 0.0f },
                               { "amount", 0.5f },
                               { "attack", 0.1f },
                               { "hold", 0.0f },
                               { "release", 0.2f },
                               { "knee", 0.5f },
                               { "offset", 0.5f },
                               { "makeup", 0.0f } })
        follower.getChild (key).setFloat (value);
    section.getChild ("linkLfos").setBool (true);

    driveBand.getChild ("style").setInt (0);
    for (auto [key, value] : { std::pair{ "push", 0.0f },
                               { "grip", 0.0f },
                               { "accent", 0.5f },
                               { "tone", 0.5f },
                               { "inputGain", 0.5f },
                               { "outputGain", 0.5f },
                               { "mix", 1.0f } })
        driveBand.getChild (key).setFloat (value);
}

bool isCrushLaneInUse (const ValueTreeAccessor& crushBand)
{
    // A band the document does not hold has nothing to move.
    if (crushBand.isNull())
        return false;
    const auto lane = crushBand.getChild ("modulo");
    const auto points = UpgradeTree::getLfoPoints (lane);
    const bool flat =
        ! points.isNull() && points.getNumChildren() == 1 && points.getChildAt (0).getChild ("y").getFloat() == -1.0f;
    return ! flat || lane.getChild ("envelopeFollower").getChild ("active").getBool()
           || crushBand.getChild ("moduloDcOffset").getFloat() > 0.0f;
}

void moveCrushModuloToDrive (ValueTreeAccessor& root)
{
    for (int i = 0; i < UpgradeTree::numBands; ++i)
    {
        auto style = UpgradeTree::getBand (root, "drive", i).getChild ("style");
        if (style.getInt() == 9)
            style.setInt (10);
    }

    auto crush = root.getChild ("crush");
    auto drive = root.getChild ("drive");
    if (crush.getChild ("VISIBLE").getBool() && ! drive.getChild ("VISIBLE").getBool())
    {
        bool moved = false;
        for (int i = 0; i < UpgradeTree::numBands; ++i)
        {
            const auto crushBand = UpgradeTree::getBand (root, "crush", i);
            auto driveBand = UpgradeTree::getBand (root, "drive", i);
            if (isCrushLaneInUse (crushBand))
            {
                // Without a lane to take over, the Drive band keeps its own.
                const auto lane = crushBand.getChild ("modulo");
                if (! lane.isNull())
                    driveBand.setChild ("drive", lane.getTree().createCopy());
                driveBand.getChild ("style").setInt (9);
                driveBand.getChild ("push").setFloat (crushBand.getChild ("moduloDcOffset").getFloat());
                for (auto [key, value] : { std::pair{ "grip", 0.0f },
                                           { "accent", 1.0f },
                                           { "tone", 0.5f },
                                           { "inputGain", 0.5f },
                                           { "outputGain", 0.5f } })
                    driveBand.getChild (key).setFloat (value);
                driveBand.getChild ("mix").setFloat (crushBand.getChild ("mix").getFloat());
                moved = true;
            }
            else
            {
                resetDriveBand (driveBand);
            }
            driveBand.getChild ("linkMixes").setBool (true);
        }

        if (moved)
        {
            drive.getChild ("VISIBLE").setBool (true);
            drive.getChild ("on").setBool (crush.getChild ("on").getBool());
            if (const auto split = crush.getChild ("split"); ! split.isNull())
                drive.setChild ("split", split.getTree().createCopy());
            SlotUpgrade::placeSlot (root.getChild ("moduleSlots"), driveModuleNumber, crushModuleNumber, false);
        }
    }

    for (int i = 0; i < UpgradeTree::numBands; ++i)
    {
        auto crushBand = UpgradeTree::getBand (root, "crush", i);
        crushBand.removeChild ("modulo");
        crushBand.removeChild ("moduloDcOffset");
    }
}

juce::ValueTree makeDefaultDynamicsFollower()
{
    using namespace StateIdentifiers;
    const auto b = [] (const char* key, bool v) { return makeIdValueTree (boolType, key, v); };
    const auto i = [] (const char* key, int v) { return makeIdValueTree (intType, key, v); };
    const auto f = [] (const char* key, float v) { return makeIdValueTree (floatType, key, static_cast<double> (v)); };
    return makeIdValueTreeWithChildren ("KestrelonEnvelopeFollowerState",
                                        "envelopeFollower",
                                        { b ("active", true),
                                          i ("mode", 0),
                                          b ("useSidechain", false),
                                          b ("filterSetupIsFree", false),
                                          f ("hpCutoff", 0.0f),
                                          f ("lpCutoff", 1.0f),
                                          f ("threshold", 0.5f),
                                          f ("amount", 0.5f),
                                          i ("depth", 0),
                                          f ("attack", 0.1f),
                                          f ("hold", 0.0f),
                                          f ("release", 0.2f),
                                          b ("autoRelease", true),
                                          f ("knee", 0.0f),
                                          f ("offset", 0.0f),
                                          f ("makeup", 0.5f),
                                          b ("autoMakeup", true) });
}

struct DynamicsBandSource
{
    bool enabled;
    ValueTreeAccessor bands;
};

juce::ValueTree makeDynamicsBandState (const DynamicsBandSource& source, int position)
{
    using namespace StateIdentifiers;
    const auto volumeBand = source.bands.getChildAt (position);
    const auto volumeLfo = volumeBand.getChild ("volume").getChild ("lfo");
    const auto copied = [&] (const char* key, int fallback)
    { return makeIdValueTree (intType, key, source.enabled ? volumeLfo.getChild (key).getInt() : fallback); };

    auto lfo = makeIdValueTreeWithChildren (
        "LfoState",
        "lfo",
        { makeIdValueTreeWithChildren ("WaveStateModel",
                                       "wave",
                                       { makeIdValueTreeWithChildren (enumerationType, "points", {}) }),
          makeIdValueTree (intType, "selectedWaveButton", 0),
          copied ("timingMode", 0),
          copied ("triggerMode", 0),
          copied ("triggerSource", 0),
          copied ("length", 15),
          makeIdValueTree (floatType,
                           "speed",
                           static_cast<double> (source.enabled ? volumeLfo.getChild ("speed").getFloat() : 0.5f)),
          makeIdValueTree (floatType, "smoothing", 0.0) });

    const auto follower = source.enabled
                              ? volumeBand.getChild ("volume").getChild ("envelopeFollower").getTree().createCopy()
                              : makeDefaultDynamicsFollower();
    auto section = makeIdValueTreeWithChildren ("SectionEnvState",
                                                "dynamics",
                                                { makeIdValueTree (boolType, "linkLfos", true), lfo, follower });
    return makeIdValueTreeWithChildren (
        "DynamicsBandState",
        {},
        { makeIdValueTree (floatType, "mix", 1.0), makeIdValueTree (boolType, "linkMixes", true), section });
}

void addDynamicsModule (ValueTreeAccessor& root)
{
    using namespace StateIdentifiers;
    auto volume = root.getChild ("volume");
    auto volumeBands = volume.getChild ("bands");
    bool anyActive = false;
    for (int i = 0; i < UpgradeTree::numBands && ! anyActive; ++i)
        anyActive =
            volumeBands.getChildAt (i).getChild ("volume").getChild ("envelopeFollower").getChild ("active").getBool();

    const auto volumeVisible = volume.getChild ("VISIBLE").getBool();
    const auto enabled = anyActive && volumeVisible;
    const auto dynamicsOn = enabled && volume.getChild ("on").getBool();

    auto split = volumeVisible ? volume.getChild ("split").getTree().createCopy() : UpgradeTree::makeDefaultSplitTree();

    const DynamicsBandSource source{ enabled, volumeBands };
    root.appendChild (
        makeIdValueTreeWithChildren ("DynamicsState",
                                     "dynamics",
                                     { makeIdValueTree (boolType, "VISIBLE", enabled),
                                       makeIdValueTree (boolType, "on", dynamicsOn),
                                       split,
                                       makeIdValueTree (intType, "selectedWaveGroup", 0),
                                       makeIdValueTreeWithChildren (enumerationType,
                                                                    "bands",
                                                                    { makeDynamicsBandState (source, 0),
                                                                      makeDynamicsBandState (source, 1),
                                                                      makeDynamicsBandState (source, 2) }) }));

    for (int i = 0; i < UpgradeTree::numBands; ++i)
    {
        auto band = UpgradeTree::getBand (root, "dynamics", i);
        auto active = band.getChild ("dynamics").getChild ("envelopeFollower").getChild ("active");
        if (! active.getBool())
        {
            active.setBool (true);
            band.getChild ("mix").setFloat (0.0f);
        }
    }

    if (enabled)
        SlotUpgrade::placeSlot (root.getChild ("moduleSlots"), dynamicsModuleNumber, volumeModuleNumber, true);

    for (int i = 0; i < UpgradeTree::numBands; ++i)
    {
        auto lane = volumeBands.getChildAt (i).getChild ("volume");
        if (lane.isNull())
            continue;
        lane.setType ("SectionState");
        lane.removeChild ("envelopeFollower");
    }

    if (enabled)
    {
        for (int i = 0; i < UpgradeTree::numBands; ++i)
        {
            const auto band = volumeBands.getChildAt (i);
            const auto points = UpgradeTree::getLfoPoints (band.getChild ("volume"));
            const auto n = points.getNumChildren();
            const auto y = n >= 1 ? points.getChildAt (0).getChild ("y").getFloat() : 1.0f;
            if (! (band.getChild ("gain").getFloat() == 0.5f) || n > 1 || ! (y == 1.0f))
                return;
        }
        volume.getChild ("VISIBLE").setBool (false);
    }
}
} // namespace DriveAndDynamicsUpgrade

void translate37To38 (ValueTreeAccessor& root)
{
    using namespace DriveAndDynamicsUpgrade;
    moveCrushModuloToDrive (root);

    auto selected = root.getChild ("selectedSection");
    if (const auto s = selected.getInt(); s >= 2)
        selected.setInt (s - 1);

    auto waves = root.getChild ("userWaves");
    for (int w = 0; w < waves.getNumChildren(); ++w)
    {
        auto target = waves.getChildAt (w).getChild ("targetWave");
        if (target.isNull())
            continue;
        const auto t = target.getInt();
        if (t >= 6)
            target.setInt (t - 3);
        else if (t >= 3)
            target.setInt (t + 39);
    }

    root.appendChild (makeIdValueTree (StateIdentifiers::boolType, "showSidechain", false));
    addDynamicsModule (root);

    constexpr int filterTypeOrder[20] = { 0, 5, 1, 6, 10, 14, 18, 3, 8, 12, 16, 19, 2, 7, 11, 15, 4, 9, 13, 17 };
    for (int i = 0; i < UpgradeTree::numBands; ++i)
    {
        auto type = UpgradeTree::getBand (root, "filter", i).getChild ("typeWithoutBypass");
        if (const auto v = type.getInt(); juce::isPositiveAndBelow (v, 20))
            type.setInt (filterTypeOrder[v]);
    }
}
