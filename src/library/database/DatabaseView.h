#pragma once

#include "library/database/Database.h"

#include <functional>
#include <vector>

class TableDescriptorBase;
class DatabaseTableFilter;
struct DatabaseAssignment;

/** Runs statements on the library database with retries, error reporting and, inside a transaction, exceptions.

    Outside a transaction a failed statement is retried while busy or locked, reported once through the database and
    returned; inside one (`DatabaseMetaView::transaction`) it runs once and, with the throw-in-transaction flag set
    (every view the system makes), throws `DatabaseException` for the transaction to roll back. Any thread: every
    statement takes the database's lock. */
class DatabaseView
{
public:
    DatabaseView (Database& database, bool throwInTransaction = true) noexcept
        : m_database (database)
        , m_throwInTransaction (throwInTransaction)
    {
    }
    virtual ~DatabaseView() = default;

    /** True for SQLITE_BUSY (5) and SQLITE_LOCKED (6). */
    virtual bool isRetryable (const DatabaseStatus& status) const;

    /** Runs one statement (see the class comment). May throw `DatabaseException` inside a transaction. */
    DatabaseStatus execute (const juce::String& sql);

    /** Whether a table of that name exists: true, nothing when no row came back, or the (reported) error. The name is
        inserted unquoted: callers pass plain table names. */
    DatabaseResult<bool> tableExists (const juce::String& name);

    /** "CREATE TABLE name(column type, ...);" from the descriptor's columns. */
    DatabaseResult<void> createTable (const juce::String& name, const TableDescriptorBase& descriptor);

    /** "VACUUM;". */
    DatabaseResult<void> vacuum();

    /** "UPDATE table SET clauses WHERE condition" through `view` (no closing semicolon). */
    static DatabaseResult<void> updateWhere (DatabaseView& view,
                                             const juce::String& table,
                                             const DatabaseTableFilter& filter,
                                             const std::vector<DatabaseAssignment>& assignments);

    Database& getDatabase() const noexcept { return m_database; }
    bool throwsInTransaction() const noexcept { return m_throwInTransaction; }

protected:
    Database& m_database;
    bool m_throwInTransaction;
};

/** Schema work and transactions. Any thread; a transaction holds the database lock from start to end. */
class DatabaseMetaView : public DatabaseView
{
public:
    using DatabaseView::DatabaseView;

    /** Runs `work` between "BEGIN TRANSACTION;" and "COMMIT;", up to 11 attempts.

        A `DatabaseException` from the work rolls back: code -100 returns nothing, -101 runs the work again at once,
        0 commits, others retry after a wait for busy, out-of-memory, I/O and full-disk codes (5, 7, 10, 13) and
        otherwise return the (reported) error. A failed COMMIT rolls back and is handled the same way. Any other
        exception rolls back the open SQLite transaction and passes on. Inside another transaction the work runs
        directly, as part of it. Never lets a `DatabaseException` escape. */
    DatabaseResult<void> transaction (const std::function<void()>& work);

    /** A transaction whose work runs one statement and ignores its status. */
    DatabaseResult<void> transaction (const juce::String& sql);

    /** `transaction` that takes the write lock at its start ("BEGIN IMMEDIATE TRANSACTION;"): for a test of the
        data and the writes it decides, so that no other connection can write between them. */
    DatabaseResult<void> immediateTransaction (const std::function<void()>& work);

private:
    DatabaseResult<void> run (const std::function<void()>& work, const char* beginStatement);
};
