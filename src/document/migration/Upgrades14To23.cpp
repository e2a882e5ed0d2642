#include "document/migration/ParameterAccessor.h"
#include "document/migration/UpgradeSteps.h"
#include "engine/ParameterQuantification.h"
#include "tables/StateIdentifiers.h"

#include <utility>

// Numbered parameters re-quantised and re-arranged; the root lists of waves and LFO links extended.

namespace NumberedUpgrade
{
const AbstractQuantification& legacy()
{
    return ParameterQuantification::Legacy::getInstance();
}

const AbstractQuantification& cubase()
{
    return ParameterQuantification::Cubase::getInstance();
}

juce::ValueTree makeEmptyWave()
{
    return makeIdValueTreeWithChildren (
        "WaveStateModel",
        {},
        { makeIdValueTreeWithChildren (StateIdentifiers::enumerationType, "points", {}) });
}

juce::ValueTree makeLinkList()
{
    using StateIdentifiers::boolType;
    return makeIdValueTreeWithChildren (StateIdentifiers::enumerationType,
                                        {},
                                        { makeIdValueTree (boolType, {}, true),
                                          makeIdValueTree (boolType, {}, true),
                                          makeIdValueTree (boolType, {}, true) });
}

void insertAt (ValueTreeAccessor& list, int index, const juce::ValueTree& child)
{
    if (! list.isNull())
        list.getTree().addChild (child, index, nullptr);
}
} // namespace NumberedUpgrade

void translate14To15 (ValueTreeAccessor& root)
{
    auto parameters = getParameterAccessor (root, NumberedUpgrade::legacy());
    for (int n : { 1928, 1932, 1936 })
        parameters.setStep (n, parameters.getStep (n, 18), 21);
}

void translate15To16 (ValueTreeAccessor& root)
{
    auto parameters = getParameterAccessor (root, NumberedUpgrade::legacy());
    const auto copy = [&parameters] (int from, int to) { parameters.set (to, parameters.get (from)); };
    const auto split = [&parameters] (int from, int first, int second)
    {
        constexpr int firstOf[7] = { 0, 1, 0, 1, 2, 0, 1 };
        constexpr int secondOf[7] = { 0, 0, 1, 1, 1, 2, 2 };
        const auto k = parameters.getStep (from, 7);
        if (k < 0)
            return;
        parameters.setStep (first, firstOf[k], 3);
        parameters.setStep (second, secondOf[k], 3);
    };

    for (int o : { 614, 1814, 1830, 2414, 3614, 4814 })
    {
        copy (o + 11, o + 14);
        copy (o + 10, o + 13);
        copy (o + 9, o + 12);
        split (o + 8, o + 10, o + 11);
        copy (o + 7, o + 9);
        copy (o + 6, o + 8);
        copy (o + 5, o + 7);
        split (o + 4, o + 5, o + 6);
        copy (o + 3, o + 4);
        copy (o + 2, o + 3);
        copy (o + 1, o + 2);
        split (o + 0, o + 0, o + 1);
    }
}

void translate16To17 (ValueTreeAccessor& root)
{
    auto parameters = getParameterAccessor (root, NumberedUpgrade::legacy());
    constexpr int reordered[8] = { 0, 5, 6, 7, 1, 2, 3, 4 };
    for (int n : { 728, 729, 730 })
    {
        const auto k = parameters.getStep (n, 8);
        parameters.setStep (n, juce::isPositiveAndBelow (k, 8) ? reordered[k] : 0, 8);
    }
}

void translate17To18 (ValueTreeAccessor& root)
{
    // Every stepped parameter of version "17" with its number of steps, in ascending order.
    static const std::pair<int, int> stepped[] = {
        { 4, 1 },      { 5, 17 },    { 12, 2 },     { 20, 13 },    { 21, 2 },     { 24, 10 },    { 25, 10 },
        { 26, 10 },    { 27, 10 },   { 28, 10 },    { 29, 10 },    { 30, 10 },    { 31, 10 },    { 32, 10 },
        { 33, 10 },    { 34, 2 },    { 600, 3 },    { 605, 3 },    { 607, 3 },    { 608, 3 },    { 609, 2 },
        { 614, 3 },    { 615, 3 },   { 616, 23 },   { 618, 110 },  { 619, 3 },    { 620, 3 },    { 621, 23 },
        { 623, 110 },  { 624, 3 },   { 625, 3 },    { 626, 23 },   { 628, 110 },  { 728, 8 },    { 729, 8 },
        { 730, 8 },    { 731, 2 },   { 732, 2 },    { 733, 2 },    { 1800, 3 },   { 1805, 3 },   { 1807, 3 },
        { 1808, 3 },   { 1809, 2 },  { 1814, 3 },   { 1815, 3 },   { 1816, 23 },  { 1818, 110 }, { 1819, 3 },
        { 1820, 3 },   { 1821, 23 }, { 1823, 110 }, { 1824, 3 },   { 1825, 3 },   { 1826, 23 },  { 1828, 110 },
        { 1830, 3 },   { 1831, 3 },  { 1832, 23 },  { 1834, 110 }, { 1835, 3 },   { 1836, 3 },   { 1837, 23 },
        { 1839, 110 }, { 1840, 3 },  { 1841, 3 },   { 1842, 23 },  { 1844, 110 }, { 1928, 21 },  { 1932, 21 },
        { 1936, 21 },  { 2056, 2 },  { 2057, 2 },   { 2059, 2 },   { 2060, 2 },   { 2065, 3 },   { 2069, 2 },
        { 2080, 2 },   { 2081, 2 },  { 2083, 2 },   { 2084, 2 },   { 2089, 3 },   { 2093, 2 },   { 2104, 2 },
        { 2105, 2 },   { 2107, 2 },  { 2108, 2 },   { 2113, 3 },   { 2117, 2 },   { 2128, 2 },   { 2129, 2 },
        { 2131, 2 },   { 2132, 2 },  { 2137, 3 },   { 2141, 2 },   { 2152, 2 },   { 2153, 2 },   { 2155, 2 },
        { 2156, 2 },   { 2161, 3 },  { 2165, 2 },   { 2176, 2 },   { 2177, 2 },   { 2179, 2 },   { 2180, 2 },
        { 2185, 3 },   { 2189, 2 },  { 2400, 3 },   { 2405, 3 },   { 2407, 3 },   { 2408, 3 },   { 2409, 2 },
        { 2414, 3 },   { 2415, 3 },  { 2416, 23 },  { 2418, 110 }, { 2419, 3 },   { 2420, 3 },   { 2421, 23 },
        { 2423, 110 }, { 2424, 3 },  { 2425, 3 },   { 2426, 23 },  { 2428, 110 }, { 2528, 5 },   { 2532, 5 },
        { 2536, 5 },   { 2656, 2 },  { 2657, 1 },   { 2659, 2 },   { 2660, 2 },   { 2665, 3 },   { 2669, 2 },
        { 2680, 2 },   { 2681, 1 },  { 2683, 2 },   { 2684, 2 },   { 2689, 3 },   { 2693, 2 },   { 2704, 2 },
        { 2705, 1 },   { 2707, 2 },  { 2708, 2 },   { 2713, 3 },   { 2717, 2 },   { 3600, 3 },   { 3605, 3 },
        { 3607, 3 },   { 3608, 3 },  { 3609, 2 },   { 3614, 3 },   { 3615, 3 },   { 3616, 23 },  { 3618, 110 },
        { 3619, 3 },   { 3620, 3 },  { 3621, 23 },  { 3623, 110 }, { 3624, 3 },   { 3625, 3 },   { 3626, 23 },
        { 3628, 110 }, { 3856, 2 },  { 3857, 1 },   { 3859, 2 },   { 3860, 2 },   { 3865, 3 },   { 3869, 2 },
        { 3872, 2 },   { 3880, 2 },  { 3881, 1 },   { 3883, 2 },   { 3884, 2 },   { 3889, 3 },   { 3893, 2 },
        { 3896, 2 },   { 3904, 2 },  { 3905, 1 },   { 3907, 2 },   { 3908, 2 },   { 3913, 3 },   { 3917, 2 },
        { 3920, 2 },   { 4800, 3 },  { 4805, 3 },   { 4807, 3 },   { 4808, 3 },   { 4809, 2 },   { 4814, 3 },
        { 4815, 3 },   { 4816, 23 }, { 4818, 110 }, { 4819, 3 },   { 4820, 3 },   { 4821, 23 },  { 4823, 110 },
        { 4824, 3 },   { 4825, 3 },  { 4826, 23 },  { 4828, 110 }, { 5056, 2 },   { 5057, 2 },   { 5059, 2 },
        { 5060, 2 },   { 5065, 3 },  { 5069, 2 },   { 5080, 2 },   { 5081, 2 },   { 5083, 2 },   { 5084, 2 },
        { 5089, 3 },   { 5093, 2 },  { 5104, 2 },   { 5105, 2 },   { 5107, 2 },   { 5108, 2 },   { 5113, 3 },
        { 5117, 2 },
    };

    const auto readBy = getParameterAccessor (root, NumberedUpgrade::legacy());
    auto writeBy = getParameterAccessor (root, NumberedUpgrade::cubase());
    for (const auto& [number, steps] : stepped)
        writeBy.setStep (number, readBy.getStep (number, steps), steps);
}

void translate18To19 (ValueTreeAccessor& root)
{
    auto parameters = getParameterAccessor (root, NumberedUpgrade::cubase());
    for (int n : { 1928, 1932, 1936 })
    {
        auto k = parameters.getStep (n, 21);
        if (k == 5)
            k = 6;
        else if (k == 6)
            k = 5;
        if (k >= 10)
            k += 2;
        if (k >= 20)
            k += 4;
        parameters.setStep (n, k, 28);
    }
}

void translate19To20 (ValueTreeAccessor& root)
{
    auto parameters = getParameterAccessor (root, NumberedUpgrade::cubase());
    for (int b = 600; b <= 6000; b += 600)
    {
        const auto k = parameters.getStep (b, 3);
        parameters.setStep (b, k != 0 ? 1 : 0, 2);
        parameters.setStep (b + 1, k == 2 ? 1 : 0, 2);
    }
}

void translate20To21 (ValueTreeAccessor& root)
{
    using namespace NumberedUpgrade;
    auto waves = root.getChild ("waves");
    if (! waves.isNull())
    {
        for (int index : { 3, 4, 5 })
            waves.replaceChildAt (index, makeEmptyWave());
        for (int index = 6; index <= 14; ++index)
            insertAt (waves, index, makeEmptyWave());
    }

    auto links = root.getChild ("linkLfos");
    if (! links.isNull())
    {
        links.replaceChildAt (1, makeLinkList());
        for (int index : { 2, 3, 4 })
            insertAt (links, index, makeLinkList());
    }

    auto userWaves = root.getChild ("userWaves");
    for (int w = 0; w < userWaves.getNumChildren(); ++w)
    {
        auto target = userWaves.getChildAt (w).getChild ("targetWave");
        if (const auto t = target.getInt(); t >= 6 && t < std::numeric_limits<int>::max() - 9)
            target.setInt (t + 9);
    }
}

void translate21To22 (ValueTreeAccessor& root)
{
    auto parameters = root.getChild ("parameters");
    for (int index : { 1200, 1201 })
        if (index < parameters.getNumChildren())
            parameters.getChildAt (index).getTree().setProperty (StateIdentifiers::value, 0.0, nullptr);
}

void translate22To23 (ValueTreeAccessor& root)
{
    using namespace NumberedUpgrade;
    auto waves = root.getChild ("waves");
    if (! waves.isNull())
    {
        for (int index : { 45, 46, 47 })
            waves.replaceChildAt (index, makeEmptyWave());
        for (int index : { 48, 49, 50 })
            insertAt (waves, index, makeEmptyWave());
    }

    auto links = root.getChild ("linkLfos");
    if (links.isNull())
        return;
    const auto count = links.getNumChildren();
    if (count < 16)
        insertAt (links, 15, makeLinkList());
    else
        links.replaceChildAt (15, makeLinkList());
    if (count <= 16)
        insertAt (links, 16, makeLinkList());
    else
        links.replaceChildAt (16, makeLinkList());
}
