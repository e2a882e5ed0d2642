#pragma once

#include "library/database/DatabaseTableView.h"
#include "library/filter/DatabaseTableFilter.h"

#include <climits>

/** Turns every result row of a query of all columns ("*") into a `Row`, column by column through the table's
    descriptor; a cell beyond the row's end reads as empty. Made per call on the caller's stack. */
template <typename Row>
class RowsCollector final : public DatabaseMultiResultCollector<std::vector<Row>>
{
public:
    using DatabaseMultiResultCollector<std::vector<Row>>::DatabaseMultiResultCollector;

    void reset() override { this->m_target->clear(); }

    void addRow (int columnCount, char** values, char**) override
    {
        auto& row = this->m_target->emplace_back();
        for (const auto* column : TableDescriptor<Row, juce::String>::instance().getRowColumns())
            column->setFromString (DatabaseResultCollector::readCell (columnCount, values, column->getIndex()), row);
    }

    /** The rows that `filter` selects, " LIMIT limit OFFSET offset;" appended, in the database's order; a failure
        is reported once and returned. Caller's thread; the lock is taken per attempt. */
    static DatabaseResult<std::vector<Row>>
    collect (DatabaseTableView<Row>& view, const DatabaseTableFilter& filter, int offset, int limit)
    {
        std::vector<Row> rows;
        RowsCollector collector (rows);
        const auto sql =
            filter.getQuery (view.getTableName(), "*") + Internal::format (" LIMIT {:} OFFSET {:};", limit, offset);
        auto& database = view.getDatabase();
        const auto status = database.executeWithRetry (view, sql, &collector);
        if (! status.succeeded())
        {
            database.reportFailure (status);
            return DatabaseError{ status.code, status.message };
        }
        return rows;
    }

    /** Up to `limit` rows from the first. */
    static DatabaseResult<std::vector<Row>>
    collect (DatabaseTableView<Row>& view, const DatabaseTableFilter& filter, int limit)
    {
        return collect (view, filter, 0, limit);
    }

    /** Every row the filter selects. */
    static DatabaseResult<std::vector<Row>> collect (DatabaseTableView<Row>& view, const DatabaseTableFilter& filter)
    {
        return collect (view, filter, 0, INT_MAX);
    }

    /** The row at `offset`, nothing when there is none, or the error. */
    static DatabaseResult<Row>
    collectFirst (DatabaseTableView<Row>& view, const DatabaseTableFilter& filter, int offset)
    {
        auto rows = collect (view, filter, offset, 1);
        if (rows.isError())
            return rows.getError();
        if (rows.getValue().empty())
            return {};
        return rows.getValue().front();
    }
};

template <typename T>
template <typename Row>
DatabaseResult<int> DatabaseSingleValueCollector<T>::count (DatabaseTableView<Row>& view,
                                                            const DatabaseTableFilter& filter)
{
    static_assert (std::is_same_v<T, int>);
    int value = 0;
    DatabaseSingleValueCollector<int> collector (value, DefaultDatabaseStringConverter<int>::instance());
    auto& database = view.getDatabase();
    const auto status =
        database.executeWithRetry (view, filter.getQuery (view.getTableName(), "COUNT(*)") + ";", &collector);
    if (! status.succeeded())
    {
        database.reportFailure (status);
        return DatabaseError{ status.code, status.message };
    }
    if (collector.gotRow())
        return value;
    return {};
}

/** The values of one text column of the rows the filter selects (every row), read with the column's converter. A
    failure is reported once and returned. */
template <typename Row>
DatabaseResult<juce::StringArray>
collectColumnValues (DatabaseTableView<Row>& view, const DatabaseTableFilter& filter, juce::String Row::*member)
{
    const auto& column = TableDescriptor<Row, juce::String>::instance().getColumnFor (member);
    juce::StringArray values;
    DatabaseStringArrayCollector collector (values, column.getTypedConverter());
    auto& database = view.getDatabase();
    const auto sql = filter.getQuery (view.getTableName(), column.getName())
                     + Internal::format (" LIMIT {:} OFFSET {:};", INT_MAX, 0);
    const auto status = database.executeWithRetry (view, sql, &collector);
    if (! status.succeeded())
    {
        database.reportFailure (status);
        return DatabaseError{ status.code, status.message };
    }
    return values;
}
