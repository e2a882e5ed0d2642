#pragma once

#include "library/filter/DatabaseDynamicTableFilter.h"
#include "library/filter/FilterStates.h"

struct BinaryObject;

/** The filter that decides which presets the preset browser lists: the pack or category chosen, the search text
    (a substring of the name), the liked-only switch, the legacy switch, the user name and the module tags (the
    custom column filter). Built once; its texts follow the state models it owns. Message thread. */
class PresetFilter final : public DatabaseDynamicTableRowFilter<Preset>
{
public:
    /** The newest state-document version a listed preset may have. */
    static constexpr int newestDocumentVersion = 74;

    /** `initialPack` is the pack the browser opens on (kind NORMAL); `userName` must outlive the filter. */
    PresetFilter (const juce::String& initialPack,
                  bool showLegacyPresets,
                  const SimpleStateModel<juce::String>& userName);
    ~PresetFilter() override;

    /** Keeps the module-tag filter (made by the custom column handler) and shares its ownership. Before `init`. */
    void setCustomColumnFilter (std::shared_ptr<DatabaseDynamicTableRowFilter<Preset>> filter);

    /** The module-tag filter, or null when there is none. */
    DatabaseDynamicTableRowFilter<Preset>* getCustomColumnFilter() const noexcept
    {
        return m_customColumnFilterObject.get();
    }

    /** `init` with the seven followed models in their order. */
    void initFollowingStates();

    DatabaseTableFilterWrapper createFilter() override;

    /** "author == ''" style filter on a text column with a fixed empty value. */
    static DatabaseTableFilterWrapper textColumnFilter (juce::String Preset::*member, const juce::String& operatorText);
    static DatabaseTableFilterWrapper authorFilter (std::function<juce::String()> provider);
    /** "version <= v". */
    static DatabaseTableFilterWrapper intColumnFilter (int version);
    /** "liked == 1" / "liked == 0". */
    static DatabaseTableFilterWrapper boolColumnFilter (bool liked);
    static DatabaseTableFilterWrapper boolColumnFilter (std::function<bool()> provider);
    /** "pack == 'v'" on the pack positions. */
    static DatabaseTableFilterWrapper packPositionFilter (std::function<juce::String()> provider);
    /** Ordered by "position ASC, name COLLATE NOCASE ASC, hash ASC". */
    static DatabaseTableFilterWrapper orderByPackPosition();
    /** The presets of `base` that have rows in the pack positions selected by `join`, with `outer` applied to the
        joined rows. */
    static DatabaseTableFilterWrapper
    inPackFilter (DatabaseTableFilterWrapper base, DatabaseTableFilterWrapper join, DatabaseTableFilterWrapper outer);

    SimpleStateModel<juce::String> m_packCaption;
    const BinaryObject* m_packImage = nullptr;
    SimpleStateModel<PackFilter> m_packFilter;
    EnumState<PresetSelectionFilter> m_selectionFilter{ PresetSelectionFilter::OFF };
    SimpleStateModel<juce::String> m_auxiliaryText;
    SimpleStateModel<juce::String> m_searchText;
    BoolState m_likedOnly{ false };
    BoolState m_showLegacyPresets;
    const SimpleStateModel<juce::String>* m_userName;

private:
    std::shared_ptr<DatabaseDynamicTableRowFilter<Preset>> m_customColumnFilterObject;
    DatabaseTableFilterWrapper m_customColumnFilter;
};
