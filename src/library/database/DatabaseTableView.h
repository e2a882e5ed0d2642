#pragma once

#include "library/database/DatabaseView.h"
#include "library/database/InternalFormat.h"
#include "library/database/TableDescriptor.h"

class DatabaseTableFilter;

/** One column assignment of an UPDATE: the column, the value as text and the clause "name = literal". */
struct DatabaseAssignment
{
    const DatabaseTableColumnBase* column = nullptr;
    juce::String value;
    juce::String clause;

    /** The assignment of `value` to the column of `member` in the row type's table. */
    template <typename Row, typename T>
    static DatabaseAssignment make (T Row::*member, const T& value)
    {
        const auto& column = TableDescriptor<Row, juce::String>::instance().getColumnFor (member);
        const auto& converter = column.getTypedConverter();
        return { &column,
                 converter.toString (value),
                 Internal::format ("{:} = {:}", column.getName(), converter.toSql (value)) };
    }
};

/** A view of one library table, named by the row type's descriptor. Any thread (statements take the database's
    lock). */
template <typename Row>
class DatabaseTableView : public DatabaseView
{
public:
    explicit DatabaseTableView (Database& database, bool throwInTransaction = true)
        : DatabaseView (database, throwInTransaction)
        , m_tableName (TableDescriptor<Row, juce::String>::instance().getTableName())
    {
    }

    const juce::String& getTableName() const noexcept { return m_tableName; }

    /** "UPDATE table SET a = x, b = y WHERE condition" (condition "TRUE" when the filter has none). Outside a
        transaction a failure is reported and returned; inside one it throws `DatabaseException`. */
    DatabaseResult<void> updateWhere (const DatabaseTableFilter& filter,
                                      const std::vector<DatabaseAssignment>& assignments)
    {
        return DatabaseView::updateWhere (*this, m_tableName, filter, assignments);
    }

private:
    juce::String m_tableName;
};
