#include "document/migration/UpgradeSteps.h"
#include "document/migration/UpgradeTemplates.h"
#include "document/migration/UpgradeTreeHelpers.h"
#include "tables/StateIdentifiers.h"

#include <algorithm>
#include <array>
#include <utility>
#include <vector>

// Module slots repaired against the modules' visibility, the Liquid module added, and audible Filter bands of the
// types that became Liquid's moved over.

namespace LiquidUpgrade
{
constexpr int numModulesAt43 = 11;
constexpr int filterModule = 2;
constexpr int liquidModule = 11;
const char* const moduleKeysAt43[numModulesAt43] = { "time",  "crush", "filter", "pan",   "reverb",  "volume",
                                                     "delay", "width", "noise",  "drive", "dynamics" };

void setModuleShown (ValueTreeAccessor module, bool shown, bool on)
{
    module.getChild ("VISIBLE").setBool (shown);
    module.getChild ("on").setBool (shown && on);
}

bool isFlatWaveAt (const ValueTreeAccessor& section, float level)
{
    const auto points = UpgradeTree::getLfoPoints (section);
    return ! points.isNull() && points.getNumChildren() == 1
           && points.getChildAt (0).getChild ("y").getFloat() == level;
}

bool isInert (const ValueTreeAccessor& band)
{
    const auto type = band.getChild ("typeWithoutBypass").getInt();
    const auto cutoff = band.getChild ("cutoff");
    const auto resonance = band.getChild ("resonance");
    if (! (band.getChild ("stereoOffset").getFloat() == 0.5f && isFlatWaveAt (resonance, -1.0f)
           && ! cutoff.getChild ("envelopeFollower").getChild ("active").getBool()
           && band.getChild ("mix").getFloat() == 1.0f
           && ! resonance.getChild ("envelopeFollower").getChild ("active").getBool()))
        return false;
    if (type <= 4)
        return isFlatWaveAt (cutoff, 1.0f);
    if (type <= 9)
        return isFlatWaveAt (cutoff, -1.0f);
    return false;
}

juce::ValueTree makeDefaultLiquidModule()
{
    using namespace StateIdentifiers;
    auto module =
        UpgradeTree::makeDefaultModuleTree ("LiquidState",
                                            "liquid",
                                            UpgradeTemplates::makeThreeBands (UpgradeTemplates::Kind::liquidBand));
    // Liquid has two sections, so two LFO links.
    module.getChildWithProperty (id, "linkLfosInSections").appendChild (makeIdValueTree (boolType, {}, true), nullptr);
    return module;
}

int findSlot (const ValueTreeAccessor& slots, int moduleNumber)
{
    for (int i = 0; i < slots.getNumChildren(); ++i)
        if (slots.getChildAt (i).getInt() == moduleNumber)
            return i;
    return -1;
}
} // namespace LiquidUpgrade

void translate43To44 (ValueTreeAccessor& root)
{
    using namespace LiquidUpgrade;
    using StateIdentifiers::intType;

    // 1. Which modules are in use; ids outside the table are never visible.
    std::array<bool, numModulesAt43> visible{};
    int first = -1;
    for (int m = 0; m < numModulesAt43; ++m)
    {
        visible[(size_t) m] = root.getChild (moduleKeysAt43[m]).getChild ("VISIBLE").getBool();
        if (visible[(size_t) m] && first < 0)
            first = m;
    }
    const auto isVisible = [&visible] (int m)
    { return juce::isPositiveAndBelow (m, numModulesAt43) && visible[(size_t) m]; };

    // 2. A selection on a hidden module moves to the first visible one.
    auto selected = root.getChild ("selectedSection");
    if (! isVisible (selected.getChild ("flexerId").getInt()) && first >= 0)
    {
        selected.getChild ("flexerId").setInt (first);
        selected.getChild ("localSectionIndex").setInt (0);
    }

    // 3. The slot order: visible modules in their order, then the other visible ones (Reverb and Delay aside), then
    //    the rest; every module once.
    auto slots = root.getChild ("moduleSlots");
    const auto n = slots.getNumChildren();
    std::vector<int> order;
    const auto add = [&order] (int x)
    {
        if (order.size() < (size_t) numModulesAt43 && std::find (order.begin(), order.end(), x) == order.end())
            order.push_back (x);
    };
    for (int i = 0; i < std::min (n, numModulesAt43); ++i)
        if (const auto x = slots.getChildAt (i).getInt(); isVisible (x))
            add (x);
    for (int x : { 0, 1, 2, 3, 5, 7, 8, 9, 10 })
        if (isVisible (x))
            add (x);
    for (int x = 0; x < numModulesAt43; ++x)
        add (x);
    for (int i = 0; i < std::min (n, numModulesAt43); ++i)
        slots.getChildAt (i).setInt (order[(size_t) i]);
    for (int i = n; i < numModulesAt43; ++i)
        slots.appendChild (makeIdValueTree (intType, {}, order[(size_t) i]));

    // 4. The Liquid module at its defaults.
    root.appendChild (makeDefaultLiquidModule());

    // 5. Audible Filter bands of the Liquid types move to the same Liquid band.
    auto liquid = root.getChild ("liquid");
    auto liquidBands = liquid.getChild ("bands");
    auto filter = root.getChild ("filter");
    const auto filterShown = filter.getChild ("VISIBLE").getBool();
    const auto filterOn = filter.getChild ("on").getBool();
    auto filterBands = filter.getChild ("bands");
    const auto split = filter.getChild ("split");
    bool anyRemaining = false;
    bool anyMoved = false;

    for (int i = 0; i < UpgradeTree::numBands; ++i)
    {
        auto band = filterBands.getChildAt (i);
        const auto type = band.getChild ("typeWithoutBypass").getInt();
        if (type >= 20)
            band.getChild ("typeWithoutBypass").setInt (0);
        if (! filterShown)
            continue;

        auto liquidBand = liquidBands.getChildAt (i);
        if (i == 0 && split.getChild ("lowFrequencyParameter").getFloat() == 0.0f)
            continue;
        if (i == 2 && split.getChild ("highFrequencyParameter").getFloat() == 1.0f)
            continue;
        if (band.getChild ("mix").getFloat() == 0.0f)
            continue;
        if (isInert (band))
            continue;

        if (type < 20)
        {
            liquidBand.getChild ("typeWithBypass").setInt (0);
            anyRemaining = true;
            continue;
        }

        // Each Liquid member takes a copy of its Filter counterpart; one the Filter band lacks keeps its default.
        for (auto [target, source] : { std::pair{ "mix", "mix" },
                                       { "centre", "cutoff" },
                                       { "stereoOffset", "stereoOffset" },
                                       { "feedback", "resonance" } })
            if (const auto member = band.getChild (source); ! member.isNull())
                liquidBand.setChild (target, member.getTree().createCopy());
        liquidBand.getChild ("typeWithBypass").setInt (type - 19);
        filterBands.replaceChildAt (i, UpgradeTemplates::parse (UpgradeTemplates::Kind::filterBand));
        anyMoved = true;
    }

    // 6. Liquid follows Filter in the slots when it took anything over, and shares its split, group and links.
    const auto filterSlot = findSlot (slots, filterModule);
    setModuleShown (liquid, anyMoved, filterOn);
    if (! slots.isNull())
        slots.getTree().addChild (makeIdValueTree (intType, {}, liquidModule), anyMoved ? filterSlot + 1 : 11, nullptr);
    if (anyMoved)
        for (auto key : { "split", "selectedWaveGroup", "linkLfosInSections" })
            if (const auto member = filter.getChild (key); ! member.isNull())
                liquid.setChild (key, member.getTree().createCopy());

    // 7. A Filter module left with nothing audible is hidden and goes last.
    if (filterShown && anyMoved && ! anyRemaining)
    {
        setModuleShown (filter, false, false);
        if (filterSlot >= 0)
            slots.getTree().removeChild (filterSlot, nullptr);
        slots.appendChild (makeIdValueTree (intType, {}, filterModule));
        if (selected.getChild ("flexerId").getInt() == filterModule)
        {
            selected.getChild ("flexerId").setInt (liquidModule);
            selected.getChild ("localSectionIndex").setInt (0);
        }
    }
}
