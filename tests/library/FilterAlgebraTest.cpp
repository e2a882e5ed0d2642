#include "library/filter/DatabaseColumnFilters.h"
#include "library/filter/PresetFilter.h"

#include "LibraryTestSupport.h"

#include <gtest/gtest.h>

namespace
{
/** A filter with a fixed condition and order, standing for any leaf. */
struct FixedFilter final : DatabaseTableFilter
{
    FixedFilter (juce::String c, juce::String o = {})
        : condition (std::move (c))
        , order (std::move (o))
    {
    }
    juce::String getCondition() const override { return condition; }
    juce::String getOrder() const override { return order; }
    bool isValidFor (const TableDescriptorBase&) const override { return true; }
    juce::String condition, order;
};

DatabaseTableFilterWrapper fixedFilter (const juce::String& condition, const juce::String& order = {})
{
    return DatabaseTableFilterWrapper (std::make_shared<FixedFilter> (condition, order));
}
} // namespace

TEST (FilterAlgebra, CombinedConditionsAndQueries)
{
    using F = DatabaseBasicFilterFactory;
    const auto a = fixedFilter ("A"), b = fixedFilter ("B"), c = fixedFilter ("C"), none = F::noFilter();
    const std::vector<std::pair<DatabaseTableFilterWrapper, juce::String>> cases{
        { a && b, "(A AND B)" },
        { a || b, "(A OR B)" },
        { ! a, "NOT(A)" },
        { F::noneOf ({ a, b }), "NOT(A AND B)" },
        { (a && b) || c, "((A AND B) OR C)" },
        { a && none, "(A)" },
        { a || none, "(A)" },
        { F::allOf ({}), "" },
        { none && none, "" },
        { none || none, "FALSE" },
        { ! none, "FALSE" },
        { a && PresetFilter::inPackFilter (a, b, c), "(A)" },
    };
    for (const auto& [filter, condition] : cases)
        EXPECT_EQ (filter.getCondition(), condition);

    EXPECT_EQ (DatabaseTableFilterWrapper().getQuery ("presets", "*"), "SELECT * FROM presets WHERE TRUE ");
    EXPECT_EQ (none.getQuery ("presets", "*"), "SELECT * FROM presets WHERE TRUE ");
    EXPECT_EQ (F::noFilter().get(), none.get());
    EXPECT_EQ ((none && none).getQuery ("presets", "*"), "SELECT * FROM presets WHERE TRUE ");

    juce::String order;
    const DatabaseTableFilterWithOrder ordered ([&order] { return order; }, {});
    EXPECT_EQ (ordered.getQuery ("presets", "*"), "SELECT * FROM presets WHERE TRUE ");
    order = "X";
    EXPECT_EQ (ordered.getQuery ("t", "c"), "SELECT c FROM t WHERE TRUE ORDER BY X");

    EXPECT_EQ (F::unionOf ({ fixedFilter ("Q1"), fixedFilter ("Q2") }).getQuery ("presets", "COUNT(*)"),
               "SELECT COUNT(*) FROM (SELECT DISTINCT * FROM (SELECT * FROM presets WHERE Q1  UNION ALL SELECT * FROM "
               "presets WHERE Q2 ))");
}

TEST (FilterAlgebra, TheJoinOfAPackReadsAsDocumented)
{
    const auto join = PresetFilter::inPackFilter (fixedFilter ("B"), fixedFilter ("P"), PresetFilter::orderByPackPosition());
    EXPECT_EQ (join.getQuery ("presets", "*"),
               "SELECT * FROM (SELECT DISTINCT * FROM (SELECT __base.* FROM (SELECT * FROM presets WHERE B ) __base "
               "INNER JOIN (SELECT * FROM pack_positions WHERE P ) __join ON __base.hash == __join.preset WHERE TRUE "
               "ORDER BY position ASC, name COLLATE NOCASE ASC, hash ASC))");
    EXPECT_TRUE (join.getCondition().isEmpty());
    EXPECT_TRUE (join.getOrder().isEmpty());
}

TEST (FilterAlgebra, SelectionChoosesByTheLiveKeyOnEveryCall)
{
    int key = 1;
    using Selection = DatabaseTableSelectionFilter<int>;
    const Selection withDefault ([&key] { return key; },
                                 { { 1, fixedFilter ("one") }, { 1, fixedFilter ("ignored") }, { std::nullopt, fixedFilter ("other") } });
    const Selection without ([&key] { return key; }, { { 1, fixedFilter ("one") } });
    EXPECT_EQ (withDefault.getCondition(), "one");
    key = 2;
    EXPECT_EQ (withDefault.getCondition(), "other");
    EXPECT_EQ (without.getCondition(), "") << "no keyless entry: the no-filter";
}

TEST (ColumnFilters, ConditionTexts)
{
    using Relation = DatabaseTableColumnFilterRelation;
    using F = DatabaseBasicFilterFactory;
    bool liked = true;
    const auto likedProvider = PresetFilter::boolColumnFilter (F::ref<bool> (liked));
    const std::vector<std::pair<DatabaseTableFilterWrapper, juce::String>> cases{
        { PresetFilter::textColumnFilter (&Preset::author, Relation::equal()), "author == ''" },
        { PresetFilter::intColumnFilter (-1), "version <= -1" },
        { PresetFilter::boolColumnFilter (false), "liked == 0" },
        { PresetFilter::packPositionFilter (F::makeProvider<juce::String> ("It's")), "pack == 'It''s'" },
        { DatabaseTableFilterWrapper (std::make_shared<DatabaseTableColumnFilter<Preset, juce::String>> ("a1b2")),
          "hash == 'a1b2'" },
        { DatabaseTableFilterFactory<Preset>::containsIgnoreCase (&Preset::name, juce::String()), "(name LIKE '%%' ESCAPE '\\')" },
        { DatabaseTableFilterFactory<Preset>::containsIgnoreCase (&Preset::name, "abc"), "(name LIKE '%abc%' ESCAPE '\\')" },
        { DatabaseTableFilterFactory<Preset>::containsIgnoreCase (&Preset::name, "50%_a\\b"),
          "(name LIKE '%50\\%\\_a\\\\b%' ESCAPE '\\')" },
        { DatabaseTableColumnFilter<LibraryCommand, bool>::byFlag (true), "state == 1" },
        { DatabaseTableColumnFilter<DownloadableFile, juce::String>::byText (&DownloadableFile::path, "a'b"),
          "path == 'a''b'" },
        { DatabaseTableFilterWrapper (std::make_shared<DatabaseTableColumnStringFilter<DownloadableFile>> (
              &DownloadableFile::path,
              Relation::like(),
              F::makeProvider<juce::String> ("%.generated"))),
          "(path LIKE '%.generated')" },
        { customColumnContains ("X"), "( ',' || custom || ',' LIKE'%,X,%')" },
        { DatabaseTableFilterWrapper (std::make_shared<DatabaseTableColumnFilter<Preset, juce::String>> (
              &Preset::name,
              Relation::equal(),
              std::function<std::vector<juce::String>()> (
                  [] {
                      return std::vector<juce::String>{ "a", "b" };
                  }))),
          "name IN ('a', 'b')" },
        { DatabaseTableFilterWrapper (std::make_shared<DatabaseTableColumnFilter<Preset, juce::String>> (
              &Preset::name,
              Relation::notEqual(),
              std::function<std::vector<juce::String>()> (
                  [] {
                      return std::vector<juce::String>{ "a", "b" };
                  }))),
          "(name != 'a' OR name != 'b')" },
        { DatabaseTableFilterWrapper (
              std::make_shared<DatabaseTableColumnFilter<Preset, int>> (&Preset::version,
                                                                        Relation::lessOrEqual(),
                                                                        std::function<std::vector<int>()> (
                                                                            [] {
                                                                                return std::vector<int>{ 1, 2 };
                                                                            }))),
          "(version <= 1 OR version <= 2)" },
        { DatabaseTableFilterWrapper (std::make_shared<DatabaseTableColumnFilter<Preset, int>> (
              &Preset::version,
              Relation::equal(),
              std::function<std::vector<int>()> ([] { return std::vector<int>{}; }))),
          "FALSE" },
    };
    for (const auto& [filter, condition] : cases)
        EXPECT_EQ (filter.getCondition(), condition);

    EXPECT_EQ (likedProvider.getCondition(), "liked == 1");
    liked = false;
    EXPECT_EQ (likedProvider.getCondition(), "liked == 0") << "a provider reads its flag at every call";

    EXPECT_TRUE (likedProvider.isValidFor (tableOf<Preset>()));
    EXPECT_FALSE (likedProvider.isValidFor (tableOf<PackInfo>()));
}
