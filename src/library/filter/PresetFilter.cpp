#include "library/filter/PresetFilter.h"

PresetFilter::PresetFilter (const juce::String& initialPack,
                            bool showLegacyPresets,
                            const SimpleStateModel<juce::String>& userName)
    : m_packFilter (PackFilter{ PackFilter::NORMAL, initialPack })
    , m_showLegacyPresets (showLegacyPresets)
    , m_userName (&userName)
{
}

PresetFilter::~PresetFilter() = default;

void PresetFilter::setCustomColumnFilter (std::shared_ptr<DatabaseDynamicTableRowFilter<Preset>> filter)
{
    m_customColumnFilterObject = filter;
    m_customColumnFilter = DatabaseTableFilterWrapper (std::shared_ptr<const DatabaseTableFilter> (std::move (filter)));
}

void PresetFilter::initFollowingStates()
{
    init ({ m_packFilter,
            m_selectionFilter,
            m_auxiliaryText,
            m_searchText,
            m_likedOnly,
            m_showLegacyPresets,
            *m_userName });
}

DatabaseTableFilterWrapper PresetFilter::textColumnFilter (juce::String Preset::*member,
                                                           const juce::String& operatorText)
{
    return DatabaseTableFilterWrapper (
        std::make_shared<DatabaseTableColumnFilter<Preset, juce::String>> (member,
                                                                           operatorText,
                                                                           makeProvider<juce::String> ("")));
}

DatabaseTableFilterWrapper PresetFilter::authorFilter (std::function<juce::String()> provider)
{
    return DatabaseTableFilterWrapper (
        std::make_shared<DatabaseTableColumnFilter<Preset, juce::String>> (&Preset::author,
                                                                           equal(),
                                                                           std::move (provider)));
}

DatabaseTableFilterWrapper PresetFilter::intColumnFilter (int version)
{
    return DatabaseTableFilterWrapper (
        std::make_shared<DatabaseTableColumnFilter<Preset, int>> (&Preset::version,
                                                                  lessOrEqual(),
                                                                  makeProvider<int> (version)));
}

DatabaseTableFilterWrapper PresetFilter::boolColumnFilter (bool liked)
{
    return boolColumnFilter (makeProvider<bool> (liked));
}

DatabaseTableFilterWrapper PresetFilter::boolColumnFilter (std::function<bool()> provider)
{
    return DatabaseTableFilterWrapper (
        std::make_shared<DatabaseTableColumnFilter<Preset, bool>> (&Preset::liked, equal(), std::move (provider)));
}

DatabaseTableFilterWrapper PresetFilter::packPositionFilter (std::function<juce::String()> provider)
{
    return DatabaseTableFilterWrapper (
        std::make_shared<DatabaseTableColumnFilter<PresetPackPosition, juce::String>> (&PresetPackPosition::pack,
                                                                                       equal(),
                                                                                       std::move (provider)));
}

DatabaseTableFilterWrapper PresetFilter::orderByPackPosition()
{
    return DatabaseTableFilterWrapper (std::make_shared<DatabaseTableFilterWithOrder> (
        makeProvider<juce::String> ("position ASC, name COLLATE NOCASE ASC, hash ASC"),
        noFilter()));
}

DatabaseTableFilterWrapper PresetFilter::inPackFilter (DatabaseTableFilterWrapper base,
                                                       DatabaseTableFilterWrapper join,
                                                       DatabaseTableFilterWrapper outer)
{
    const auto& presets = TableDescriptor<Preset, juce::String>::instance();
    const auto& positions = TableDescriptor<PresetPackPosition, juce::String>::instance();
    return DatabaseTableFilterWrapper (
        std::make_shared<DatabaseTableJoinFilter> (std::move (base),
                                                   *presets.getKeyColumn(),
                                                   positions.getColumnFor (&PresetPackPosition::preset),
                                                   std::move (join),
                                                   std::move (outer),
                                                   positions));
}

DatabaseTableFilterWrapper PresetFilter::createFilter()
{
    const auto authorEmpty = textColumnFilter (&Preset::author, equal());
    const auto authorIsUser = authorFilter (ref<juce::String> (*m_userName));
    const auto userPresets = authorEmpty || authorIsUser;
    const auto nameMatches = containsIgnoreCase (&Preset::name, ref<juce::String> (m_searchText));
    const auto versionOk = intColumnFilter (juce::String (newestDocumentVersion).getIntValue());
    const auto likedOk = boolColumnFilter (true) || boolColumnFilter (ref<bool> (m_likedOnly));
    const auto common = ((versionOk && nameMatches) && likedOk) && m_customColumnFilter;

    const auto& packFilter = m_packFilter;
    const auto packRows = packPositionFilter ([&packFilter] { return packFilter.getValue().name; });
    const auto categoryRows =
        DatabaseTableFilterWrapper (std::make_shared<DatabaseTableColumnStringFilter<PresetPackPosition>> (
            &PresetPackPosition::pack,
            like(),
            [&packFilter] { return packFilter.getValue().name + "@%"; }));
    const auto packOrder = orderByPackPosition();
    // Categories and all presets read by name, as a musician looks for them: "ambient pad" beside "Ambient Pad", not
    // after every capital (the hash keeps the order total where names differ only in case).
    const auto byName = [] (DatabaseTableFilterWrapper filter)
    {
        return DatabaseTableFilterWrapper (std::make_shared<DatabaseTableFilterWithOrder> (
            makeProvider<juce::String> ("name COLLATE NOCASE ASC, hash ASC"),
            std::move (filter)));
    };
    const auto nameOrder = byName (noFilter());

    // Presets in some pack or the user's own. The condition reads the presets once and looks each hash up in the
    // pack positions' index, where a join of the table with a union of its own copies took many times longer.
    const auto& presets = TableDescriptor<Preset, juce::String>::instance();
    const auto& positions = TableDescriptor<PresetPackPosition, juce::String>::instance();
    const auto inAnyPack = DatabaseTableFilterWrapper (
        std::make_shared<DatabaseTableInFilter> (*presets.getKeyColumn(),
                                                 positions.getColumnFor (&PresetPackPosition::preset),
                                                 noFilter(),
                                                 positions));
    const auto knownPresets = byName (common && (inAnyPack || userPresets));

    using LegacySelection = DatabaseTableSelectionFilter<bool>;
    const auto allPresets = DatabaseTableFilterWrapper (std::make_shared<LegacySelection> (
        ref<bool> (m_showLegacyPresets),
        std::vector<LegacySelection::Entry>{ { true, byName (common) }, { std::nullopt, knownPresets } }));

    using KindSelection = DatabaseTableSelectionFilter<PackFilter::Kind>;
    return DatabaseTableFilterWrapper (std::make_shared<KindSelection> (
        [&packFilter] { return packFilter.getValue().kind; },
        std::vector<KindSelection::Entry>{ { PackFilter::ALL, allPresets },
                                           { PackFilter::USER, userPresets && common },
                                           { PackFilter::NORMAL, inPackFilter (common, packRows, packOrder) },
                                           { PackFilter::CATEGORY, inPackFilter (common, categoryRows, nameOrder) },
                                           { std::nullopt, noFilter() } }));
}
