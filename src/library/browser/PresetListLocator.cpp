#include "library/browser/PresetListLocator.h"

#include "library/database/InternalFormat.h"
#include "library/filter/DatabaseColumnFilters.h"

#include <algorithm>

namespace PresetListLocatorDetail
{
/** Collects the first columns of every result row as ints (an empty or NULL cell reads as 0). */
class IntCellsCollector final : public DatabaseResultCollector
{
public:
    explicit IntCellsCollector (int columns)
        : m_columns (columns)
    {
    }

    void reset() override { rows.clear(); }
    void addRow (int columnCount, char** values, char**) override
    {
        auto& row = rows.emplace_back();
        for (int c = 0; c < m_columns; ++c)
            row.push_back (
                DefaultDatabaseStringConverter<int>::instance().fromString (readCell (columnCount, values, c)));
    }

    std::vector<std::vector<int>> rows;

private:
    int m_columns;
};

/** The list's rows that also meet `extra`, in the order `order` (an "ORDER BY" text, or empty). */
class NarrowedList final : public DatabaseTableFilter
{
public:
    NarrowedList (const DatabaseTableFilter& list, juce::String extra, juce::String order)
        : m_list (list)
        , m_extra (std::move (extra))
        , m_order (std::move (order))
    {
    }

    juce::String getCondition() const override
    {
        const auto condition = m_list.getCondition();
        return condition.isEmpty() ? m_extra : "(" + condition + ") AND " + m_extra;
    }
    juce::String getOrder() const override { return m_order; }
    bool isValidFor (const TableDescriptorBase& table) const override { return m_list.isValidFor (table); }

private:
    const DatabaseTableFilter& m_list;
    juce::String m_extra;
    juce::String m_order;
};

/** Runs `sql` and collects `columns` int cells per row; a failure is reported once and returned. */
DatabaseResult<std::vector<std::vector<int>>>
readInts (DatabaseTableView<Preset>& table, const juce::String& sql, int columns)
{
    IntCellsCollector collector (columns);
    auto& database = table.getDatabase();
    const auto status = database.executeWithRetry (table, sql, &collector);
    if (! status.succeeded())
    {
        database.reportFailure (status);
        return DatabaseError{ status.code, status.message };
    }
    return std::move (collector.rows);
}

juce::String keyCondition (const juce::String& hash)
{
    auto condition = DatabaseTableColumnFilter<Preset, juce::String> (hash).getCondition();
    return condition.isEmpty() ? juce::String ("TRUE") : condition;
}
} // namespace PresetListLocatorDetail

PresetListLocator::PresetListLocator (DatabaseFilteredView<Preset>& presets)
    : m_presets (presets)
{
}

juce::String PresetListLocator::OrderColumn::term() const
{
    return column->getName() + (noCase ? " COLLATE NOCASE" : "");
}

std::optional<std::vector<PresetListLocator::OrderColumn>> PresetListLocator::plainOrder() const
{
    const auto& filter = m_presets.getFilter();
    const auto& table = m_presets.getTable();
    const auto order = filter.getOrder().trim();
    // Only a list that is one SELECT of the table with its order on top: joined or combined lists sort inside.
    if (! order.startsWithIgnoreCase ("ORDER BY ")
        || filter.getQuery (table.getTableName(), "*")
               != DatabaseTableFilter::makeQuery (table.getTableName(), "*", filter.getCondition(), filter.getOrder()))
        return std::nullopt;

    const auto& descriptor = TableDescriptor<Preset, juce::String>::instance();
    std::vector<OrderColumn> columns;
    bool total = false;
    for (auto term : juce::StringArray::fromTokens (order.substring (9), ",", {}))
    {
        auto words = juce::StringArray::fromTokens (term.trim(), " ", {});
        words.removeEmptyStrings();
        OrderColumn column;
        if (words.size() >= 3 && words[1].equalsIgnoreCase ("COLLATE") && words[2].equalsIgnoreCase ("NOCASE"))
        {
            column.noCase = true;
            words.removeRange (1, 2);
        }
        if (words.isEmpty() || words.size() > 2)
            return std::nullopt;
        if (words.size() == 2)
        {
            if (words[1].equalsIgnoreCase ("DESC"))
                column.descending = true;
            else if (! words[1].equalsIgnoreCase ("ASC"))
                return std::nullopt;
        }
        for (const auto* candidate : descriptor.getRowColumns())
            if (candidate->getName() == words[0])
                column.column = candidate;
        if (column.column == nullptr)
            return std::nullopt;
        total = total || column.column->getName() == descriptor.getKeyColumn()->getName();
        columns.push_back (column);
    }
    if (! total)
        return std::nullopt;
    return columns;
}

juce::String PresetListLocator::comparison (const std::vector<OrderColumn>& order, const Preset& anchor, bool before)
{
    const auto uniform =
        std::all_of (order.begin(),
                     order.end(),
                     [&order] (const OrderColumn& c) { return c.descending == order.front().descending; });
    if (uniform)
    {
        // One row value comparison, which SQLite walks in the order's index.
        juce::StringArray names, values;
        for (const auto& c : order)
        {
            names.add (c.term());
            values.add (c.column->toSql (anchor));
        }
        const auto descending = order.front().descending;
        const juce::String op = before ? (descending ? ">" : "<") : (descending ? "<=" : ">=");
        return Internal::format ("({:}) {:} ({:})", names.joinIntoString (", "), op, values.joinIntoString (", "));
    }
    // Mixed directions: earlier columns decide, equal ones pass the decision on.
    juce::String sorted;
    for (auto c = order.rbegin(); c != order.rend(); ++c)
    {
        const auto name = c->term();
        const auto value = c->column->toSql (anchor);
        const auto first = Internal::format ("{:} {:} {:}", name, juce::String (c->descending ? ">" : "<"), value);
        sorted =
            sorted.isEmpty() ? first : Internal::format ("({:} OR ({:} == {:} AND {:}))", first, name, value, sorted);
    }
    return before ? sorted : "NOT " + sorted;
}

juce::String PresetListLocator::orderText (const std::vector<OrderColumn>& order, bool reversed)
{
    juce::StringArray terms;
    for (const auto& c : order)
        terms.add (c.term() + (c.descending != reversed ? " DESC" : " ASC"));
    return "ORDER BY " + terms.joinIntoString (", ");
}

DatabaseResult<int> PresetListLocator::numberedIndex (const juce::String& hash)
{
    auto& table = m_presets.getTable();
    const auto& filter = m_presets.getFilter();
    // The rows are numbered over the very query the pages read: the filter's own ORDER BY when it has one at the
    // top, else the order in which the list query (whose ordered joins sort inside) yields them. Only the key column
    // goes through the numbering.
    const auto key = TableDescriptor<Preset, juce::String>::instance().getKeyColumn()->getName();
    const auto sql =
        Internal::format ("SELECT filterRowNum FROM (SELECT ROW_NUMBER() OVER ({:}) filterRowNum,{:} FROM ({:})) "
                          "WHERE {:};",
                          filter.getOrder(),
                          key,
                          filter.getQuery (table.getTableName(), "*"),
                          PresetListLocatorDetail::keyCondition (hash));
    const auto numbers = PresetListLocatorDetail::readInts (table, sql, 1);
    if (numbers.isError())
        return numbers.getError();
    return numbers.getValue().size() == 1 ? numbers.getValue().front().front() - 1 : -1;
}

DatabaseResult<PresetListLocator::Place> PresetListLocator::locate (const juce::String& hash)
{
    using namespace PresetListLocatorDetail;
    auto& table = m_presets.getTable();
    const auto& filter = m_presets.getFilter();
    Place place;
    const auto order = hash.isEmpty() ? std::nullopt : plainOrder();
    if (order.has_value())
    {
        // The preset as the list holds it (by the key's index): its values bound the rows before it.
        const NarrowedList byHash (filter, keyCondition (hash), {});
        const auto found = RowsCollector<Preset>::collect (table, byHash, 0, 2);
        if (found.isError())
            return found.getError();
        if (found.getValue().size() == 1)
        {
            const auto& anchor = found.getValue().front();
            const auto columns = "COUNT(*), SUM(" + comparison (*order, anchor, true) + ")";
            const auto sums = readInts (
                table,
                DatabaseTableFilter::makeQuery (table.getTableName(), columns, filter.getCondition(), {}) + ";",
                2);
            if (sums.isError())
                return sums.getError();
            if (sums.getValue().size() != 1)
                return place;
            place.count = sums.getValue().front()[0];
            place.index = sums.getValue().front()[1];
            place.anchor = anchor;
            return place;
        }
    }

    const auto counted = m_presets.getCount();
    if (counted.isError())
        return counted.getError();
    place.count = counted.hasValue() ? counted.getValue() : 0;
    if (hash.isEmpty() || order.has_value())
        return place;
    const auto index = numberedIndex (hash);
    if (index.isError())
        return index.getError();
    place.index = index.getValue();
    return place;
}

DatabaseResult<std::vector<Preset>> PresetListLocator::getRows (int first, int limit, const Place* place)
{
    const auto before = place != nullptr && place->anchor.has_value() ? place->index - first : -1;
    const auto order = before >= 0 && before < limit ? plainOrder() : std::nullopt;
    if (! order.has_value())
        return m_presets.getRows (first, limit);

    using namespace PresetListLocatorDetail;
    auto& table = m_presets.getTable();
    const auto& filter = m_presets.getFilter();
    std::vector<Preset> rows;
    if (before > 0)
    {
        // The rows just above the anchor, walked upwards from it.
        const NarrowedList above (filter, comparison (*order, *place->anchor, true), orderText (*order, true));
        auto read = RowsCollector<Preset>::collect (table, above, 0, before);
        if (read.isError())
            return read.getError();
        if ((int) read.getValue().size() != before)
            return m_presets.getRows (first, limit);
        rows.assign (read.getValue().rbegin(), read.getValue().rend());
    }
    const NarrowedList from (filter, comparison (*order, *place->anchor, false), orderText (*order, false));
    const auto read = RowsCollector<Preset>::collect (table, from, 0, limit - before);
    if (read.isError())
        return read.getError();
    rows.insert (rows.end(), read.getValue().begin(), read.getValue().end());
    return rows;
}
