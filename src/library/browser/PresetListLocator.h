#pragma once

#include "library/PresetViewState.h"

/** Finds a preset in the browser's list and reads the rows around it. Where the list is ordered by columns of its own
    rows that end in the key (All Presets: name, then hash), the preset's row is the number of rows that sort before
    it, counted in the same pass as the list's length, and a page that holds the preset is read from the preset's
    place in the order (an index walk) instead of skipping every row above it. Other lists (a pack's own order, the
    user's presets) number their rows over the list's query. Both give the rows and positions the list's own query
    gives. Failures are reported once and returned; a busy library inside a `Database::ShortWaits` scope is returned
    without a report. Message thread. */
class PresetListLocator
{
public:
    /** The list's length and where one preset stands in it. */
    struct Place
    {
        int count = 0;
        /** 0-based row of the preset; -1 when it is not in the list exactly once. */
        int index = -1;
        /** The preset's row as the list holds it, when the list's order allows reading from its place. */
        std::optional<Preset> anchor;
    };

    explicit PresetListLocator (DatabaseFilteredView<Preset>& presets);

    /** The list's length and the row of preset `hash` (an empty hash is in no list). */
    DatabaseResult<Place> locate (const juce::String& hash);

    /** Up to `limit` rows from row `first`, as a LIMIT/OFFSET page of the list would give them. When `place` (a
        `locate` of the list as it still is) holds an anchor inside the page, the page is read around it. */
    DatabaseResult<std::vector<Preset>> getRows (int first, int limit, const Place* place = nullptr);

private:
    struct OrderColumn
    {
        const DatabaseTableColumnRowBase<Preset>* column = nullptr;
        bool descending = false;
        /** Compared without case ("COLLATE NOCASE"), as the list orders names. */
        bool noCase = false;

        /** The column as the order and the comparisons name it. */
        juce::String term() const;
    };

    /** The list's order as columns of its rows, when it is one the list reads directly and it ends in a total order
        (the key among its columns); nothing otherwise. */
    std::optional<std::vector<OrderColumn>> plainOrder() const;
    /** The condition that holds for the rows sorting before `anchor` (`before`) or at and after it. */
    static juce::String comparison (const std::vector<OrderColumn>& order, const Preset& anchor, bool before);
    static juce::String orderText (const std::vector<OrderColumn>& order, bool reversed);
    /** The row of `hash` by numbering the list's rows in its order. */
    DatabaseResult<int> numberedIndex (const juce::String& hash);

    DatabaseFilteredView<Preset>& m_presets;
};
