#include "library/database/DatabaseView.h"

#include "library/database/DatabaseTableView.h"
#include "library/database/InternalFormat.h"
#include "library/database/TableDescriptor.h"
#include "library/filter/DatabaseTableFilter.h"

bool DatabaseView::isRetryable (const DatabaseStatus& status) const
{
    return status.code == 5 || status.code == 6;
}

DatabaseStatus DatabaseView::execute (const juce::String& sql)
{
    const auto deadline = m_database.statementDeadline();
    const auto lock = m_database.lockUntil (deadline);
    if (! lock.owns_lock())
    {
        // Another thread's transaction held the connection for the whole budget.
        const auto status = m_database.busyStatus();
        m_database.reportFailure (status);
        return status;
    }
    if (m_database.isInTransaction())
    {
        auto status = m_database.executeRaw (sql, nullptr);
        if (! status.succeeded() && m_throwInTransaction && m_database.isInTransaction())
            throw DatabaseException (status.code, status.message);
        return status;
    }

    auto status = m_database.executeWithRetryUntil (*this, sql, nullptr, deadline);
    m_database.reportFailure (status);
    return status;
}

DatabaseResult<bool> DatabaseView::tableExists (const juce::String& name)
{
    DatabaseCompareCollector collector (name);
    const auto status = m_database.executeWithRetry (
        *this,
        Internal::format ("SELECT name FROM sqlite_master WHERE type='table' AND name='{:}';", name),
        &collector);
    if (! status.succeeded())
    {
        m_database.reportFailure (status);
        return DatabaseError{ status.code, status.message };
    }
    if (collector.gotRow())
        return collector.isEqual();
    return {};
}

DatabaseResult<void> DatabaseView::createTable (const juce::String& name, const TableDescriptorBase& descriptor)
{
    juce::StringArray items;
    for (const auto* column : descriptor.getColumns())
        items.add (Internal::format ("{:} {:}", column->getName(), column->getType()));
    const auto status = execute (Internal::format ("CREATE TABLE {:}({:});", name, items.joinIntoString (", ")));
    if (! status.succeeded())
        return DatabaseError{ status.code, status.message };
    return {};
}

DatabaseResult<void> DatabaseView::updateWhere (DatabaseView& view,
                                                const juce::String& table,
                                                const DatabaseTableFilter& filter,
                                                const std::vector<DatabaseAssignment>& assignments)
{
    juce::StringArray clauses;
    for (const auto& assignment : assignments)
        clauses.add (assignment.clause);
    auto condition = filter.getCondition();
    if (condition.isEmpty())
        condition = "TRUE";
    const auto status = view.execute (
        Internal::format ("UPDATE {:} SET {:} WHERE {:}", table, clauses.joinIntoString (", "), condition));
    if (! status.succeeded())
        return DatabaseError{ status.code, status.message };
    return {};
}

DatabaseResult<void> DatabaseView::vacuum()
{
    const auto status = execute ("VACUUM;");
    if (! status.succeeded())
        return DatabaseError{ status.code, status.message };
    return {};
}

//==============================================================================
namespace DatabaseMetaViewDetail
{
bool retriesTransaction (int code) noexcept
{
    return code == 5 || code == 7 || code == 10 || code == 13;
}
} // namespace DatabaseMetaViewDetail

DatabaseResult<void> DatabaseMetaView::transaction (const std::function<void()>& work)
{
    return run (work, "BEGIN TRANSACTION;");
}

DatabaseResult<void> DatabaseMetaView::immediateTransaction (const std::function<void()>& work)
{
    return run (work, "BEGIN IMMEDIATE TRANSACTION;");
}

DatabaseResult<void> DatabaseMetaView::run (const std::function<void()>& work, const char* beginStatement)
{
    auto& database = m_database;
    // The start (the lock, then BEGIN against other connections) keeps to one statement's budget.
    const auto deadline = database.statementDeadline();
    const auto lock = database.lockUntil (deadline);
    if (! lock.owns_lock())
    {
        const auto status = database.busyStatus();
        database.reportFailure (status);
        return DatabaseError{ status.code, status.message };
    }
    if (database.isInTransaction())
    {
        work();
        return {};
    }

    database.m_inTransaction = true;
    struct InTransactionGuard
    {
        Database& database;
        ~InTransactionGuard() { database.finishTransaction(); }
    } guard{ database };

    const auto rollback = [this, &database]() -> DatabaseStatus
    { return database.executeWithRetry (*this, "ROLLBACK;", nullptr); };

    DatabaseStatus last;
    for (int attempt = 0; attempt < Database::maximumAttempts; ++attempt)
    {
        const auto begin = database.executeRaw (beginStatement, nullptr);
        // A database that cannot be opened was reported by the open: trying again would only report it again.
        if (begin.reported)
            return DatabaseError{ begin.code, begin.message };
        if (! begin.succeeded())
        {
            last = begin;
            if (database.usesShortWaits() || ! database.waitBeforeRetryUntil (deadline))
            {
                last.reported = database.usesShortWaits() && last.isBusy();
                break;
            }
            continue;
        }

        bool commit = false;
        DatabaseStatus outcome;
        try
        {
            work();
            commit = true;
        }
        catch (const DatabaseException& exception)
        {
            if (exception.getCode() == DatabaseException::rollbackAndStop
                || exception.getCode() == DatabaseException::rollbackAndRetry)
            {
                const auto rolledBack = rollback();
                if (! rolledBack.succeeded())
                {
                    database.reportFailure (rolledBack);
                    return DatabaseError{ rolledBack.code, rolledBack.message };
                }
                if (exception.getCode() == DatabaseException::rollbackAndStop)
                    return {};
                last = {};
                continue;
            }
            outcome.code = exception.getCode();
            outcome.message = exception.getMessage();
            commit = outcome.code == 0;
        }
        catch (...)
        {
            // Not the database's failure: leave SQLite in autocommit mode, then let the caller see it.
            if (database.hasOpenSqliteTransaction())
                rollback();
            throw;
        }

        if (commit)
        {
            const auto committed = database.executeWithRetry (*this, "COMMIT;", nullptr);
            if (committed.succeeded())
                return {};
            outcome = committed;
        }

        if (database.hasOpenSqliteTransaction())
        {
            const auto rolledBack = rollback();
            if (! rolledBack.succeeded())
            {
                database.reportFailure (rolledBack);
                return DatabaseError{ rolledBack.code, rolledBack.message };
            }
        }

        last = outcome;
        // Tried again within the budget the transaction started with; a thread that must not wait gives up at once.
        if (DatabaseMetaViewDetail::retriesTransaction (outcome.code) && ! database.usesShortWaits()
            && database.waitBeforeRetryUntil (deadline))
            continue;
        outcome.reported = database.usesShortWaits() && outcome.isBusy();
        database.reportFailure (outcome);
        return DatabaseError{ outcome.code, outcome.message };
    }

    if (! last.succeeded())
    {
        database.reportFailure (last);
        return DatabaseError{ last.code, last.message };
    }
    return {};
}

DatabaseResult<void> DatabaseMetaView::transaction (const juce::String& sql)
{
    return transaction ([this, &sql] { execute (sql); });
}
