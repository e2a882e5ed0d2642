#include "PresetFilterFixture.h"

#include "library/browser/PresetListLocator.h"

#include <gtest/gtest.h>

namespace PresetListLocatorTestDetail
{
juce::StringArray hashesOf (const std::vector<Preset>& rows)
{
    juce::StringArray hashes;
    for (const auto& row : rows)
        hashes.add (row.hash);
    return hashes;
}

/** Checks the locator on `view` against the list's own query: for a sample of presets (and an empty and an unknown
    hash) the count, the preset's 0-based row (-1 unless it is listed exactly once) and the pages that hold it, from
    each first row the browser uses, equal what the query with LIMIT and OFFSET gives. `fromItsRow`: the list is
    ordered by its own columns, and the pages are read from the preset's place. */
void expectLocatedAsListed (DatabaseFilteredView<Preset>& view, bool fromItsRow)
{
    constexpr int rows = 16;
    const auto all = view.getRows (0, 100000);
    ASSERT_TRUE (all.hasValue());
    const auto listed = hashesOf (all.getValue());
    juce::StringArray probes ({ "", "ffffffffffffffffffffffffffffffff" });
    for (int i = 0; i < 400; i += 7)
        probes.add (juce::String::toHexString (i).paddedLeft ('0', 32));
    if (! listed.isEmpty())
        probes.addArray ({ listed[0], listed[listed.size() - 1] });

    PresetListLocator locator (view);
    for (const auto& hash : probes)
    {
        SCOPED_TRACE (hash);
        const auto first = listed.indexOf (hash);
        const auto expected = first >= 0 && listed.indexOf (hash, false, first + 1) < 0 ? first : -1;
        const auto place = locator.locate (hash);
        ASSERT_TRUE (place.hasValue());
        EXPECT_EQ (place.getValue().count, listed.size());
        EXPECT_EQ (place.getValue().index, expected);
        EXPECT_EQ (place.getValue().anchor.has_value(), fromItsRow && expected >= 0);
        if (expected < 0)
            continue;
        // The preset second from the top, in the third row from the bottom, on top, and in the list's last page.
        for (const auto top : { expected - 1, expected - rows + 3, expected, juce::jmax (0, listed.size() - rows + 2) })
        {
            if (top < 0 || top > expected)
                continue;
            const auto page = locator.getRows (top, rows, &place.getValue());
            const auto today = view.getRows (top, rows);
            ASSERT_TRUE (page.hasValue() && today.hasValue());
            EXPECT_EQ (hashesOf (page.getValue()), hashesOf (today.getValue())) << "from row " << top;
        }
    }
}
} // namespace PresetListLocatorTestDetail

TEST (PresetListLocator, FindsEveryPresetAndReadsItsPageAsTheListsOwnQueryDoes)
{
    PresetFilterFixture f;
    f.addMixedLibrary();
    DatabaseFilteredView<Preset> view (f.database, f.filter);
    const struct
    {
        PackFilter pack;
        const char* search;
        bool liked, legacy;
        bool fromItsRow;
    } cases[] = {
        { { PackFilter::ALL, {} }, "", false, false, true },
        { { PackFilter::ALL, {} }, "", false, true, true },
        { { PackFilter::ALL, {} }, "1", false, false, true },
        { { PackFilter::ALL, {} }, "Preset 4", true, true, true },
        { { PackFilter::ALL, {} }, "nothing", false, false, true },
        { { PackFilter::USER, {} }, "", false, false, false },
        { { PackFilter::NORMAL, "Cat 1@Pack 2" }, "", false, false, false },
        { { PackFilter::CATEGORY, "Cat 0" }, "2", false, false, false },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.pack.name + " kind " + juce::String ((int) c.pack.kind) + " '" + c.search + "'"
                      + (c.liked ? " liked" : "") + (c.legacy ? " legacy" : ""));
        f.filter.m_packFilter.set (c.pack);
        f.filter.m_searchText.set (c.search);
        f.filter.m_likedOnly.set (c.liked);
        f.filter.m_showLegacyPresets.set (c.legacy);
        PresetListLocatorTestDetail::expectLocatedAsListed (view, c.fromItsRow);
    }
}

TEST (PresetListLocator, OrdersOfOtherDirectionsAndColumnsPlaceAsTheirQueryDoes)
{
    PresetFilterFixture f;
    f.addMixedLibrary();
    const struct
    {
        const char* order;
        bool fromItsRow;
    } cases[] = {
        { "name DESC, hash DESC", true },
        { "name DESC, hash ASC", true },
        { "version ASC, name DESC, hash ASC", true },
        { "liked DESC, hash", true },
        { "hash DESC", true },
        // All presets' order: names without case.
        { "name COLLATE NOCASE ASC, hash ASC", true },
        { "name COLLATE NOCASE DESC, hash ASC", true },
        // Not ordered down to the key, or not by plain columns: the rows are numbered.
        { "name ASC", false },
        { "length(name) ASC, hash ASC", false },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.order);
        const juce::String order (c.order);
        const DatabaseTableFilterWithOrder filter ([order] { return order; }, PresetFilter::intColumnFilter (73));
        DatabaseFilteredView<Preset> view (f.database, filter);
        if (c.fromItsRow)
        {
            PresetListLocatorTestDetail::expectLocatedAsListed (view, true);
            continue;
        }
        // Ties leave the order among equal names to the database: only the count and the found row are compared.
        PresetListLocator locator (view);
        const auto all = view.getRows (0, 1000);
        ASSERT_TRUE (all.hasValue());
        const auto& some = all.getValue()[all.getValue().size() / 2];
        const auto place = locator.locate (some.hash);
        ASSERT_TRUE (place.hasValue());
        EXPECT_EQ (place.getValue().count, (int) all.getValue().size());
        EXPECT_FALSE (place.getValue().anchor.has_value());
        ASSERT_GE (place.getValue().index, 0);
        EXPECT_EQ (all.getValue()[(size_t) place.getValue().index].name, some.name);
    }
}
