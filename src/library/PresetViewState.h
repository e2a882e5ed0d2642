#pragma once

#include "library/database/DatabaseRows.h"
#include "library/filter/PresetFilter.h"

/** The preset table of the browser read through a filter: pages of rows and counts always use the filter's current
    texts. Message thread. */
template <typename Row>
class DatabaseFilteredView;

template <>
class DatabaseFilteredView<Preset> final : public DatabaseView
{
public:
    DatabaseFilteredView (Database& database, const DatabaseTableFilter& filter)
        : DatabaseView (database)
        , m_table (database)
        , m_filter (filter)
    {
    }

    /** Up to `limit` presets from row `offset` in the filter's order; a failure is reported and returned. */
    DatabaseResult<std::vector<Preset>> getRows (int offset, int limit)
    {
        return RowsCollector<Preset>::collect (m_table, m_filter, offset, limit);
    }

    /** The number of presets the filter selects. */
    DatabaseResult<int> getCount() { return DatabaseSingleValueCollector<int>::count (m_table, m_filter); }

    DatabaseTableView<Preset>& getTable() noexcept { return m_table; }
    const DatabaseTableFilter& getFilter() const noexcept { return m_filter; }

private:
    DatabaseTableView<Preset> m_table;
    const DatabaseTableFilter& m_filter;
};

/** The preset manager's view state of the browser: what loads a chosen preset, the current preset's hash, the
    preset filter and the filtered preset table. Message thread. */
class PresetViewState
{
public:
    PresetViewState (Database& database, SimpleStateModel<juce::String>& currentPresetHash, PresetFilter& filter)
        : m_currentPresetHash (&currentPresetHash)
        , m_presetFilter (&filter)
        , m_presets (database, filter)
    {
    }
    virtual ~PresetViewState() = default;

    /** Loads the preset with that hash, remembering the pack selection it was chosen in. */
    std::function<void (const juce::String& hash, const PackFilter& packFilter)> loadPresetCallback;

    SimpleStateModel<juce::String>& getCurrentPresetHash() const noexcept { return *m_currentPresetHash; }
    PresetFilter& getPresetFilter() const noexcept { return *m_presetFilter; }
    DatabaseFilteredView<Preset>& getPresets() noexcept { return m_presets; }

private:
    SimpleStateModel<juce::String>* m_currentPresetHash;
    PresetFilter* m_presetFilter;
    DatabaseFilteredView<Preset> m_presets;
};
