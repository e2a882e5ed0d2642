#include "PresetFilterFixture.h"

#include <gtest/gtest.h>

#include <tuple>

namespace
{
/** Counts the notifications of a dynamic filter. */
struct CountingListener final : AbstractBroadcaster<DatabaseDynamicFilterListener>::Listener
{
    void filterChanged (DatabaseDynamicTableFilter&, int change) override
    {
        ++calls;
        lastChange = change;
    }
    int calls = 0;
    int lastChange = -1;
};

const juce::String common = "(((version <= 74 AND (name LIKE '%%' ESCAPE '\\')) AND (liked == 1 OR liked == 0)))";
const juce::String userPresets = "(author == '' OR author == 'Me')";
} // namespace

TEST (PresetFilter, TheQueryOfEveryKindReadsAsDocumented)
{
    PresetFilterFixture f;
    auto& pack = f.filter.m_packFilter;

    EXPECT_EQ (pack.getValue(), (PackFilter{ PackFilter::NORMAL, "Showcase" })) << "the browser opens on the showcase";
    EXPECT_EQ (
        f.filter.getQuery ("presets", "*"),
        "SELECT * FROM (SELECT DISTINCT * FROM (SELECT __base.* FROM (SELECT * FROM presets WHERE " + common
            + " ) __base INNER JOIN (SELECT * FROM pack_positions WHERE pack == 'Showcase' ) __join ON "
              "__base.hash == __join.preset WHERE TRUE ORDER BY position ASC, name COLLATE NOCASE ASC, hash ASC))");

    pack.set ({ PackFilter::CATEGORY, "Lo'Fi" });
    EXPECT_EQ (f.filter.getQuery ("presets", "*"),
               "SELECT * FROM (SELECT DISTINCT * FROM (SELECT __base.* FROM (SELECT * FROM presets WHERE " + common
                   + " ) __base INNER JOIN (SELECT * FROM pack_positions WHERE (pack LIKE 'Lo''Fi@%') ) __join ON "
                     "__base.hash == __join.preset WHERE TRUE ORDER BY name COLLATE NOCASE ASC, hash ASC))");

    pack.set ({ PackFilter::USER, {} });
    EXPECT_EQ (f.filter.getQuery ("presets", "*"),
               "SELECT * FROM presets WHERE (" + userPresets + " AND " + common + ") ");
    EXPECT_EQ (f.filter.getCondition(), "(" + userPresets + " AND " + common + ")");

    // All presets without the legacy ones: those in some pack or the user's own, looked up in the pack positions.
    pack.set ({ PackFilter::ALL, {} });
    const auto known =
        "(" + common + " AND (EXISTS (SELECT 1 FROM pack_positions WHERE pack_positions.preset == hash AND (TRUE)) OR "
        + userPresets + "))";
    const juce::String byName = "ORDER BY name COLLATE NOCASE ASC, hash ASC";
    EXPECT_EQ (f.filter.getQuery ("presets", "*"), "SELECT * FROM presets WHERE " + known + " " + byName);
    EXPECT_EQ (f.filter.getCondition(), known);
    EXPECT_EQ (f.filter.getOrder(), byName);

    f.filter.m_showLegacyPresets.set (true);
    EXPECT_EQ (f.filter.getQuery ("presets", "*"), "SELECT * FROM presets WHERE " + common + " " + byName);
    EXPECT_EQ (f.filter.getQuery ("presets", "COUNT(*)"),
               "SELECT COUNT(*) FROM presets WHERE " + common + " " + byName);
    EXPECT_EQ (f.filter.getCondition(), common);

    // Search text, liked switch and user name go in as quoted literals; a paged read appends its clause.
    f.filter.m_searchText.set ("x'); DROP TABLE presets; --");
    f.filter.m_likedOnly.set (true);
    EXPECT_EQ (f.filter.getCondition(),
               "(((version <= 74 AND (name LIKE '%x''); DROP TABLE presets; --%' ESCAPE '\\')) AND (liked == 1 OR liked == 1)))");
    pack.set ({ static_cast<PackFilter::Kind> (7), {} });
    EXPECT_EQ (f.filter.getQuery ("presets", "*"), "SELECT * FROM presets WHERE TRUE ");
    EXPECT_TRUE (f.filter.getOrder().isEmpty());
}

TEST (PresetFilter, ModuleTagsAddTheirCondition)
{
    PresetFilterFixture f;
    auto tags = f.handler.createFilter (nullptr);
    auto* tagFilter = static_cast<KestrelonCustomPresetColumnFilter*> (tags.get());
    EXPECT_EQ (tagFilter->getCondition(), "");
    tagFilter->m_requiredFlexers.set ({ DriveFlexerId, FilterFlexerId });
    tagFilter->m_excludedFlexers.set ({ NoiseFlexerId, DelayFlexerId });
    EXPECT_EQ (tagFilter->getCondition(),
               "((( ',' || custom || ',' LIKE'%,drive,%') AND ( ',' || custom || ',' LIKE'%,filter,%')) AND "
               "(NOT(( ',' || custom || ',' LIKE'%,noise,%'))))");
}

TEST (PresetFilter, ListsWhatEachSelectionShows)
{
    PresetFilterFixture f;
    // hash, name, author, liked, version, custom
    f.addPreset ({ "a", "Alpha", "Someone", false, 74, "drive" });
    f.addPreset ({ "b", "Bravo", "", true, 70, "drive,filter" });
    f.addPreset ({ "c", "Charlie", "Me", false, 74, "filter" });
    f.addPreset ({ "d", "Delta", "Someone", false, 74, "noise" }); // in no pack, not the user's: legacy
    f.addPreset ({ "e", "Echo", "Someone", false, 75, "drive" });  // too new
    f.addPreset ({ "f", "Fox's", "Someone", true, 74, "xdrive" });
    f.addPosition ("a", "Drums@Kit", 2);
    f.addPosition ("b", "Drums@Kit", 1);
    f.addPosition ("b", "Drums@Kit", 3);
    f.addPosition ("a", "Drums", 1);
    f.addPosition ("f", "Drums@Loops", 1);
    f.addPosition ("e", "Drums@Kit", 0);
    f.addPosition ("b", "Showcase", 1);
    f.addPreset ({ "g", "Golf", "Someone", false, 74, "" });
    f.addPosition ("g", "Drums", 2);

    auto& pack = f.filter.m_packFilter;
    pack.set ({ PackFilter::NORMAL, "Drums@Kit" });
    EXPECT_EQ (f.listed(), juce::StringArray ({ "b", "a" })) << "pack order, a preset twice in the pack once";
    pack.set ({ PackFilter::CATEGORY, "Drums" });
    EXPECT_EQ (f.listed(), juce::StringArray ({ "a", "b", "f" })) << "by name, not the pack named exactly Drums";

    // The browser's filtered view pages through the filter's current texts.
    DatabaseFilteredView<Preset> view (f.database, f.filter);
    EXPECT_EQ (view.getRows (1, 1).getValue().front().hash, "b");
    EXPECT_EQ (view.getCount().getValue(), 3);
    pack.set ({ PackFilter::NORMAL, "Drums" });
    EXPECT_EQ (view.getRows (0, 20).getValue().size(), 2u);
    pack.set ({ PackFilter::USER, {} });
    auto all = f.listed();
    all.sort (false);
    EXPECT_EQ (all, juce::StringArray ({ "b", "c" }));
    pack.set ({ PackFilter::ALL, {} });
    all = f.listed();
    all.sort (false);
    EXPECT_EQ (all, juce::StringArray ({ "a", "b", "c", "f", "g" })) << "each once; legacy and too new ones left out";
    f.filter.m_showLegacyPresets.set (true);
    all = f.listed();
    all.sort (false);
    EXPECT_EQ (all, juce::StringArray ({ "a", "b", "c", "d", "f", "g" }));

    f.filter.m_likedOnly.set (true);
    all = f.listed();
    all.sort (false);
    EXPECT_EQ (all, juce::StringArray ({ "b", "f" }));
    f.filter.m_likedOnly.set (false);

    f.filter.m_searchText.set ("FOX'");
    EXPECT_EQ (f.listed(), juce::StringArray ({ "f" })) << "case-insensitive, quote kept";
    f.filter.m_searchText.set ({});

    auto* tags = f.tags();
    ASSERT_NE (tags, nullptr);
    tags->m_requiredFlexers.set ({ DriveFlexerId });
    all = f.listed();
    all.sort (false);
    EXPECT_EQ (all, juce::StringArray ({ "a", "b" })) << "whole items only: xdrive is not drive";
    tags->m_excludedFlexers.set ({ FilterFlexerId });
    EXPECT_EQ (f.listed(), juce::StringArray ({ "a" }));
    tags->m_excludedFlexers.set ({ DriveFlexerId });
    EXPECT_TRUE (f.listed().isEmpty()) << "required and excluded together select nothing";
}

TEST (PresetFilter, AllPresetsListByNameWithOrWithoutTheLegacyOnes)
{
    PresetFilterFixture f;
    // Hashes in the opposite order of the names; two presets share a name; "d" is legacy (no pack, not the user's).
    f.addPreset ({ "a", "Wobble Bass", "", false, 74, "" });
    f.addPreset ({ "b", "Tape Stop", "Someone", false, 74, "" });
    f.addPreset ({ "c", "Gated Pad", "Me", false, 74, "" });
    f.addPreset ({ "d", "Crusher", "Someone", false, 74, "" });
    f.addPreset ({ "f", "Airy", "Someone", false, 74, "" });
    f.addPreset ({ "e", "Airy", "", false, 74, "" });
    f.addPosition ("b", "Showcase", 1);
    f.addPosition ("f", "Showcase", 2);

    f.filter.m_packFilter.set ({ PackFilter::ALL, {} });
    EXPECT_EQ (f.listed(), juce::StringArray ({ "e", "f", "c", "b", "a" })) << "by name, then by hash; no legacy";
    f.filter.m_showLegacyPresets.set (true);
    EXPECT_EQ (f.listed(), juce::StringArray ({ "e", "f", "d", "c", "b", "a" }));
    f.filter.m_searchText.set ("a");
    EXPECT_EQ (f.listed(), juce::StringArray ({ "e", "f", "c", "b", "a" })) << "a search keeps the order";
}

TEST (PresetFilter, NamesListAsAMusicianReadsThemWhateverTheirCase)
{
    PresetFilterFixture f;
    // Lower-case names must not trail every capital; names equal but for case keep a fixed order by hash.
    f.addPreset ({ "a", "ambient pad", "", false, 74, "" });
    f.addPreset ({ "b", "Bass Drop", "", false, 74, "" });
    f.addPreset ({ "c", "Ambient Lead", "", false, 74, "" });
    f.addPreset ({ "d", "chord wash", "", false, 74, "" });
    f.addPreset ({ "e", "Zither", "", false, 74, "" });
    f.addPreset ({ "f", "AMBIENT PAD", "", false, 74, "" });
    const juce::StringArray byName{ "c", "a", "f", "b", "d", "e" };
    for (const auto& hash : byName)
        f.addPosition (hash, "Keys@Soft", 1);

    f.filter.m_packFilter.set ({ PackFilter::ALL, {} });
    EXPECT_EQ (f.listed().joinIntoString (","), byName.joinIntoString (",")) << "All Presets";
    f.filter.m_packFilter.set ({ PackFilter::CATEGORY, "Keys" });
    EXPECT_EQ (f.listed().joinIntoString (","), byName.joinIntoString (",")) << "a category";
    f.filter.m_packFilter.set ({ PackFilter::NORMAL, "Keys@Soft" });
    EXPECT_EQ (f.listed().joinIntoString (","), byName.joinIntoString (",")) << "a pack, its positions all alike";
}

TEST (PresetFilter, ChangesDropTheCachedTextsAndNotifyOnlyRealChanges)
{
    PresetFilterFixture f;
    CountingListener listener;
    f.filter.attach (&listener);
    auto& pack = f.filter.m_packFilter;

    pack.set ({ PackFilter::ALL, "one" });
    EXPECT_EQ (listener.calls, 1);
    EXPECT_EQ (listener.lastChange, 0);
    pack.set ({ PackFilter::ALL, "two" });
    EXPECT_EQ (listener.calls, 1) << "ALL ignores the name";
    pack.set ({ PackFilter::USER, "two" });
    EXPECT_EQ (listener.calls, 2);
    pack.set ({ PackFilter::NORMAL, "a" });
    pack.set ({ PackFilter::NORMAL, "b" });
    EXPECT_EQ (listener.calls, 4);
    pack.set ({ PackFilter::NORMAL, "b" }, StateUpdateContext::make (StateUpdateContext::forced));
    EXPECT_EQ (listener.calls, 5) << "a forced set always notifies";

    for (auto* model : std::initializer_list<StateModel*>{ &f.filter.m_auxiliaryText, &f.filter.m_searchText })
        static_cast<SimpleStateModel<juce::String>*> (model)->set ("x");
    f.filter.m_selectionFilter.set (PresetSelectionFilter::ON);
    f.filter.m_likedOnly.set (true);
    f.userName.set ("Other");
    EXPECT_EQ (listener.calls, 10);

    auto* tags = f.tags();
    ASSERT_NE (tags, nullptr);
    tags->m_requiredFlexers.set ({ DriveFlexerId });
    EXPECT_EQ (listener.calls, 11) << "the module tags refresh the preset filter";
    tags->m_requiredFlexers.set ({ DriveFlexerId });
    EXPECT_EQ (listener.calls, 11);

    // Texts follow the current values; a new column list rebuilds the query, equal arguments reuse it.
    const auto rows = f.filter.getQuery ("presets", "*");
    EXPECT_TRUE (rows.contains ("pack == 'b'"));
    EXPECT_EQ (f.filter.getQuery ("presets", "COUNT(*)").substring (0, 16), "SELECT COUNT(*) ");
    EXPECT_EQ (f.filter.getQuery ("presets", "*"), rows);
    pack.set ({ PackFilter::NORMAL, "c" });
    EXPECT_TRUE (f.filter.getQuery ("presets", "*").contains ("pack == 'c'"));
    f.filter.detach (&listener);
}

TEST (PresetFilter, AllPresetsListsWhatTheJoinOfPackedAndOwnPresetsListed)
{
    // A library where every kind of preset occurs: in one pack or several (or one twice), the user's own, another
    // author's outside any pack (legacy), too new, liked or not.
    PresetFilterFixture f;
    f.addMixedLibrary();

    // The statement the list used to read: presets joined with the union of the packed and the user's own ones.
    const auto joined = [&f]
    {
        const auto base = f.filter.getCondition().upToFirstOccurrenceOf (" AND (EXISTS (", false, false).substring (1);
        const auto user = "(author == '' OR author == '" + f.userName.getValue() + "')";
        const auto inAnyPack = "SELECT * FROM (SELECT DISTINCT * FROM (SELECT __base.* FROM (SELECT * FROM presets WHERE " + base
                               + " ) __base INNER JOIN (SELECT * FROM pack_positions WHERE TRUE ) __join ON __base.hash == "
                                 "__join.preset WHERE TRUE ))";
        const auto ownOrPacked = "SELECT * FROM (SELECT DISTINCT * FROM (" + inAnyPack + " UNION ALL SELECT * FROM presets WHERE (" + user
                                 + " AND " + base + ") ))";
        struct Collector : DatabaseResultCollector
        {
            void reset() override { hashes.clear(); }
            void addRow (int count, char** values, char**) override { hashes.add (readCell (count, values, 0)); }
            juce::StringArray hashes;
        } collector;
        f.database.executeRaw ("SELECT hash FROM (SELECT DISTINCT * FROM (SELECT __base.* FROM (SELECT * FROM presets WHERE " + base
                                   + " ) __base INNER JOIN (" + ownOrPacked + ") __join ON __base.hash == __join.hash WHERE TRUE ));",
                               &collector);
        return collector.hashes;
    };
    const auto list = [&f]
    {
        juce::StringArray hashes;
        const auto rows = RowsCollector<Preset>::collect (f.presets, f.filter, 0, 1000);
        EXPECT_TRUE (rows.hasValue());
        if (rows.hasValue())
            for (const auto& row : rows.getValue())
                hashes.add (row.hash);
        EXPECT_EQ (DatabaseSingleValueCollector<int>::count (f.presets, f.filter).getValue(), hashes.size());
        return hashes;
    };

    f.filter.m_packFilter.set ({ PackFilter::ALL, {} });
    for (const auto& [search, liked, user] : { std::tuple{ "", false, "Me" }, std::tuple{ "1", false, "Me" }, std::tuple{ "", true, "Someone" },
                                               std::tuple{ "Preset 4", true, "" }, std::tuple{ "nothing", false, "Me" } })
    {
        f.filter.m_searchText.set (search);
        f.filter.m_likedOnly.set (liked);
        f.userName.set (user);
        auto expected = joined();
        SCOPED_TRACE (juce::String (search) + (liked ? " liked " : " ") + user);
        auto listed = list();
        listed.sort (false);
        expected.sort (false);
        EXPECT_EQ (listed, expected);
        if (juce::String (search) != "nothing")
            EXPECT_GT (expected.size(), 0);
    }
    f.filter.m_searchText.set ({});
    f.filter.m_likedOnly.set (false);
    f.userName.set ("Me");
    f.filter.m_showLegacyPresets.set (true);
    EXPECT_GT (list().size(), joined().size()) << "the legacy presets come in only when asked for";
}
