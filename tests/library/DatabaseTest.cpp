#include "library/database/Database.h"
#include "LibraryTestSupport.h"
#include "library/database/DatabaseRows.h"
#include "library/database/LibraryTables.h"
#include "library/filter/DatabaseColumnFilters.h"
#include "support/MessageLoop.h"
#include "support/ScratchFolder.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <atomic>
#include <thread>

namespace
{
/** A library database in a fresh file with the error reports and retry waits recorded. */
struct DatabaseFixture
{
    explicit DatabaseFixture (bool closeOnError = true, juce::String path = {})
        : file (juce::File::createTempFile (".db"))
        , database (
              path.isNotEmpty() ? path : file.getFullPathName(),
              [this] (juce::String message) { reports.add (message); },
              closeOnError)
    {
        database.setRetryWaiter ([this] (int milliseconds) { waits.push_back (milliseconds); });
        // SQLite's own wait for a lock comes before each retry: what the tests check is the retries around it.
        database.setBusyTimeout (20);
    }

    ~DatabaseFixture() { file.deleteFile(); }

    DatabaseStatus run (const juce::String& sql) { return DatabaseMetaView (database).execute (sql); }

    juce::File file;
    juce::StringArray reports;
    std::vector<int> waits;
    Database database;
};

/** Counts the rows a statement delivered and how often it was reset. */
struct CountingCollector final : DatabaseResultCollector
{
    void reset() override
    {
        ++resets;
        rows = 0;
    }
    void addRow (int, char**, char**) override { ++rows; }
    int resets = 0;
    int rows = 0;
};

/** A second connection to the same file that holds an exclusive lock until it is destroyed. */
struct ExclusiveLock
{
    explicit ExclusiveLock (const juce::File& file)
    {
        sqlite3_open (file.getFullPathName().toRawUTF8(), &connection);
        sqlite3_exec (connection, "BEGIN EXCLUSIVE;", nullptr, nullptr, nullptr);
    }
    ~ExclusiveLock()
    {
        sqlite3_exec (connection, "ROLLBACK;", nullptr, nullptr, nullptr);
        sqlite3_close (connection);
    }
    sqlite3* connection = nullptr;
};
} // namespace

TEST (Database, AnEmptyPathIsOneInMemoryConnectionForEveryStatement)
{
    juce::StringArray reports;
    Database database (
        {},
        [&reports] (juce::String m) { reports.add (m); },
        true);
    DatabaseMetaView view (database);
    ASSERT_TRUE (view.execute ("CREATE TABLE t(a TEXT);").succeeded());
    ASSERT_TRUE (view.execute ("INSERT INTO t VALUES ('x');").succeeded());
    juce::String value;
    DatabaseSingleValueCollector<juce::String> collector (value,
                                                          DefaultDatabaseStringConverter<juce::String>::instance());
    EXPECT_TRUE (database.executeRaw ("SELECT a FROM t;", &collector).succeeded());
    EXPECT_EQ (value, "x");
    EXPECT_TRUE (reports.isEmpty());
}

TEST (Database, CellsAreReadAsValidUtf8WhateverBytesTheFileHolds)
{
    // A library file from elsewhere (a sync, a copied file) may hold any bytes in a text column.
    Database database (
        {},
        [] (juce::String) {},
        true);
    DatabaseMetaView meta (database);
    ASSERT_FALSE (meta.createTable ("presets", TableDescriptor<Preset, juce::String>::instance()).isError());
    const struct
    {
        const char* bytes;
        const wchar_t* expected;
    } cases[] = {
        { "41C3A942", L"A\u00e9B" },                 // valid two-byte sequence
        { "41C3FF42", L"A\ufffd\ufffdB" },           // cut sequence, then a byte never valid
        { "E282", L"\ufffd\ufffd" },                 // sequence cut at the end
        { "EDA080", L"\ufffd\ufffd\ufffd" },         // an encoded surrogate
        { "F4908080", L"\ufffd\ufffd\ufffd\ufffd" }, // beyond U+10FFFF
    };
    int row = 0;
    for (const auto& c : cases)
        ASSERT_TRUE (meta.execute ("INSERT INTO presets(hash, name, author) VALUES ('" + juce::String (row++)
                                   + "', CAST(X'" + c.bytes + "' AS TEXT), CAST(X'" + c.bytes + "' AS TEXT));")
                         .succeeded());
    DatabaseTableView<Preset> presets (database);
    const auto rows = RowsCollector<Preset>::collect (presets, DatabaseBasicFilterFactory::noFilter());
    ASSERT_TRUE (rows.hasValue());
    ASSERT_EQ (rows.getValue().size(), std::size (cases));
    for (size_t i = 0; i < std::size (cases); ++i)
    {
        SCOPED_TRACE (cases[i].bytes);
        const auto& preset = rows.getValue()[i];
        EXPECT_EQ (preset.name, juce::String (cases[i].expected));
        EXPECT_EQ (preset.author, preset.name);
    }
}

TEST (Database, ABusyFileIsTriedElevenTimesWithRandomWaitsAndReportedOnce)
{
    DatabaseFixture fixture;
    ASSERT_TRUE (fixture.run ("CREATE TABLE t(a TEXT);").succeeded());
    auto lock = std::make_unique<ExclusiveLock> (fixture.file);

    DatabaseTableView<Preset> view (fixture.database);
    CountingCollector collector;
    const auto status = fixture.database.executeWithRetry (view, "SELECT * FROM t;", &collector);
    EXPECT_EQ (status.code, SQLITE_BUSY);
    ASSERT_EQ (fixture.waits.size(), 10u) << "eleven attempts, ten waits between them";
    for (auto wait : fixture.waits)
    {
        EXPECT_GE (wait, 100);
        EXPECT_LE (wait, 349);
    }
    EXPECT_EQ (collector.resets, 10) << "the collector is reset before every repeat";
    EXPECT_TRUE (fixture.reports.isEmpty()) << "retrying reports nothing itself";

    // Through a view the failure is reported exactly once, after the last attempt.
    fixture.waits.clear();
    EXPECT_EQ (fixture.run ("INSERT INTO t VALUES ('x');").code, SQLITE_BUSY);
    EXPECT_EQ (fixture.waits.size(), 10u);
    EXPECT_EQ (fixture.reports.size(), 1);

    // A failure that is not about locking is tried once.
    lock.reset();
    fixture.waits.clear();
    fixture.reports.clear();
    EXPECT_EQ (fixture.run ("SELECT * FROM missing;").code, SQLITE_ERROR);
    EXPECT_TRUE (fixture.waits.empty());
    EXPECT_EQ (fixture.reports.size(), 1);
}

TEST (Database, AStatementThatSucceedsAfterBusyDeliversEachRowOnce)
{
    DatabaseFixture fixture;
    ASSERT_TRUE (
        fixture.run ("CREATE TABLE presets(hash TEXT, name TEXT, author TEXT, liked TEXT, version NUM, custom TEXT);")
            .succeeded());
    ASSERT_TRUE (
        fixture.run ("INSERT INTO presets VALUES ('a', 'A', '', 0, 1, ''), ('b', 'B', '', 0, 1, '');").succeeded());
    auto lock = std::make_unique<ExclusiveLock> (fixture.file);
    // The lock goes away during the third wait.
    fixture.database.setRetryWaiter (
        [&fixture, &lock] (int milliseconds)
        {
            fixture.waits.push_back (milliseconds);
            if (fixture.waits.size() == 3)
                lock.reset();
        });

    DatabaseTableView<Preset> presets (fixture.database);
    const auto rows = RowsCollector<Preset>::collect (presets, DatabaseBasicFilterFactory::noFilter(), 0, 20);
    ASSERT_TRUE (rows.hasValue());
    EXPECT_EQ (rows.getValue().size(), 2u);
    EXPECT_EQ (fixture.waits.size(), 3u);
    EXPECT_TRUE (fixture.reports.isEmpty());
}

TEST (Database, AReportedErrorClosesTheConnectionAndTheNextStatementReopensIt)
{
    DatabaseFixture fixture;
    ASSERT_TRUE (fixture.run ("CREATE TEMP TABLE scratch(a TEXT);").succeeded());
    EXPECT_FALSE (fixture.run ("SELECT nonsense FROM nowhere;").succeeded());
    EXPECT_EQ (fixture.reports.size(), 1);
    // A temporary table lives only as long as its connection: gone means the connection was closed and reopened.
    EXPECT_FALSE (fixture.run ("SELECT * FROM scratch;").succeeded());
    EXPECT_TRUE (fixture.run ("CREATE TABLE kept(a TEXT);").succeeded());
    EXPECT_TRUE (fixture.run ("SELECT * FROM kept;").succeeded());
}

TEST (Database, AConnectionWhoseFileIsMovedAwayFollowsThePathOnceTheFileInItsPlaceMayBeOpened)
{
    TestSupport::ScratchFolder scratch;
    const auto file = scratch.folder.getChildFile ("presets.db");
    const auto kept = scratch.folder.getChildFile ("presets-kept.db");
    juce::StringArray reports;
    Database database (
        file.getFullPathName(),
        [&reports] (juce::String message) { reports.add (message); },
        true);
    database.useWriteAheadLog();
    bool mayOpen = false;
    database.setFollowCheck ([&mayOpen] { return mayOpen; });
    const auto read = [&database]
    {
        DatabaseStatus status;
        const auto rows = queryRows (database, "SELECT x FROM t ORDER BY rowid;", &status);
        return status.succeeded() ? rows.joinIntoString (",") : juce::String (status.isBusy() ? "busy" : "failed");
    };
    ASSERT_TRUE (DatabaseMetaView (database).execute ("CREATE TABLE t(x); INSERT INTO t VALUES('old');").succeeded());
    EXPECT_FALSE (database.letGoIfMoved()) << "nothing moved";

    // Another process's start keeps the file aside with its log, as a repair does.
    const auto moveAside = [&file] (const juce::File& to)
    {
        for (const auto* suffix : { "", "-wal", "-shm" })
            if (const juce::File from (file.getFullPathName() + suffix); from.exists())
                EXPECT_TRUE (from.moveFileTo (juce::File (to.getFullPathName() + suffix)));
    };
    moveAside (kept);
    EXPECT_TRUE (Database::mayBeOpenInThisProcess (kept));
    // While nothing is at the path a statement waits, and makes no empty library of its own there.
    EXPECT_EQ (read(), "busy");
    EXPECT_FALSE (file.exists());
    EXPECT_FALSE (Database::mayBeOpenAnywhere (kept)) << "the kept file is let go";

    // The library in its place is there; it is opened once its start is done with it.
    {
        Database other (
            file.getFullPathName(),
            [] (juce::String) {},
            false);
        ASSERT_TRUE (DatabaseMetaView (other).execute ("CREATE TABLE t(x); INSERT INTO t VALUES('new');").succeeded());
    }
    EXPECT_EQ (read(), "busy");
    mayOpen = true;
    EXPECT_EQ (read(), "new");
    EXPECT_TRUE (DatabaseMetaView (database).execute ("INSERT INTO t VALUES('saved');").succeeded());
    EXPECT_TRUE (Database::mayBeOpenInThisProcess (file));
    EXPECT_FALSE (Database::mayBeOpenInThisProcess (kept));
    EXPECT_TRUE (reports.isEmpty()) << reports.joinIntoString ("\n");

    // An idle connection lets go of a moved file by itself too.
    const auto keptAgain = scratch.folder.getChildFile ("presets-kept-2.db");
    moveAside (keptAgain);
    EXPECT_TRUE (database.letGoIfMoved());
    EXPECT_FALSE (Database::mayBeOpenAnywhere (keptAgain));
    Database check (
        keptAgain.getFullPathName(),
        [] (juce::String) {},
        false);
    EXPECT_EQ (queryRows (check, "SELECT x FROM t ORDER BY rowid;").joinIntoString (","), "new,saved");
}

TEST (Database, AFailedOpenIsReportedOnceAndLeavesNoHandle)
{
    const auto folder = juce::File::createTempFile ("").getChildFile ("missing");
    DatabaseFixture fixture (true, folder.getChildFile ("presets.db").getFullPathName());
    const auto status = fixture.run ("SELECT 1;");
    EXPECT_EQ (status.code, SQLITE_CANTOPEN);
    ASSERT_EQ (fixture.reports.size(), 1) << fixture.reports.joinIntoString ("|");
    EXPECT_TRUE (fixture.reports[0].startsWith ("Can't Open Database\n"));
    EXPECT_TRUE (fixture.reports[0].endsWith ("\n"));
    EXPECT_FALSE (fixture.database.hasOpenSqliteTransaction());
    int runs = 0;
    EXPECT_EQ (DatabaseMetaView (fixture.database).transaction ([&runs] { ++runs; }).getError().code, SQLITE_CANTOPEN);
    EXPECT_EQ (runs, 0);
    EXPECT_EQ (fixture.reports.size(), 2) << "a transaction that cannot open reports that once too";

    // Once the folder exists the same database opens.
    ASSERT_TRUE (folder.createDirectory());
    EXPECT_TRUE (fixture.run ("SELECT 1;").succeeded());
    folder.deleteRecursively();
}

TEST (Database, TheConnectionRefusesAttachAndSchemaWrites)
{
    DatabaseFixture fixture;
    const auto other = juce::File::createTempFile (".db");
    EXPECT_FALSE (fixture.run ("ATTACH DATABASE '" + other.getFullPathName() + "' AS other;").succeeded());
    EXPECT_FALSE (other.existsAsFile() && other.getSize() > 0);
    ASSERT_TRUE (fixture.run ("CREATE TABLE t(a TEXT);").succeeded());
    fixture.run ("PRAGMA writable_schema=ON;");
    EXPECT_FALSE (fixture.run ("UPDATE sqlite_master SET sql='CREATE TABLE t(b TEXT)' WHERE name='t';").succeeded())
        << "defensive mode";
    other.deleteFile();
}

TEST (DatabaseTransaction, WorkCommitsOnceAndNestedTransactionsJoinTheOuterOne)
{
    DatabaseFixture fixture;
    DatabaseMetaView meta (fixture.database);
    ASSERT_TRUE (meta.execute ("CREATE TABLE t(a TEXT);").succeeded());
    int runs = 0;
    const auto result = meta.transaction (
        [&]
        {
            ++runs;
            meta.execute ("INSERT INTO t VALUES ('outer');");
            EXPECT_TRUE (fixture.database.isInTransaction());
            const auto inner = meta.transaction ([&] { meta.execute ("INSERT INTO t VALUES ('inner');"); });
            EXPECT_TRUE (inner.isNothing());
            EXPECT_TRUE (fixture.database.hasOpenSqliteTransaction()) << "the inner one did not commit";
        });
    EXPECT_TRUE (result.isNothing());
    EXPECT_EQ (runs, 1);
    EXPECT_FALSE (fixture.database.isInTransaction());
    EXPECT_FALSE (fixture.database.hasOpenSqliteTransaction());
    DatabaseTableView<Preset> any (fixture.database);
    int count = 0;
    DatabaseSingleValueCollector<int> counter (count, DefaultDatabaseStringConverter<int>::instance());
    fixture.database.executeRaw ("SELECT COUNT(*) FROM t;", &counter);
    EXPECT_EQ (count, 2);
}

TEST (DatabaseTransaction, RollbackCodesAndFailuresInsideTheWork)
{
    DatabaseFixture fixture;
    DatabaseMetaView meta (fixture.database);
    ASSERT_TRUE (meta.execute ("CREATE TABLE t(a TEXT);").succeeded());
    const auto countRows = [&fixture]
    {
        int count = -1;
        DatabaseSingleValueCollector<int> counter (count, DefaultDatabaseStringConverter<int>::instance());
        fixture.database.executeRaw ("SELECT COUNT(*) FROM t;", &counter);
        return count;
    };

    // -100: roll back and stop.
    auto result = meta.transaction (
        [&]
        {
            meta.execute ("INSERT INTO t VALUES ('x');");
            throw DatabaseException (DatabaseException::rollbackAndStop, {});
        });
    EXPECT_TRUE (result.isNothing());
    EXPECT_EQ (countRows(), 0);

    // -101: roll back and run the work again from BEGIN, at once.
    int runs = 0;
    result = meta.transaction (
        [&]
        {
            meta.execute ("INSERT INTO t VALUES ('y');");
            if (++runs == 1)
                throw DatabaseException (DatabaseException::rollbackAndRetry, {});
        });
    EXPECT_TRUE (result.isNothing());
    EXPECT_EQ (runs, 2);
    EXPECT_EQ (countRows(), 1);
    EXPECT_TRUE (fixture.waits.empty());

    // A failing statement throws inside the transaction, which rolls back and returns the error, reported once.
    result = meta.transaction (
        [&]
        {
            meta.execute ("INSERT INTO t VALUES ('z');");
            meta.execute ("UPDATE missing SET a = 1");
            ADD_FAILURE() << "the failing statement throws";
        });
    ASSERT_TRUE (result.isError());
    EXPECT_EQ (result.getError().code, SQLITE_ERROR);
    EXPECT_EQ (fixture.reports.size(), 1);
    EXPECT_EQ (countRows(), 1);
    EXPECT_FALSE (fixture.database.hasOpenSqliteTransaction());
}

TEST (DatabaseTransaction, AnotherExceptionRollsBackLeavesAutocommitAndPassesOn)
{
    DatabaseFixture fixture;
    DatabaseMetaView meta (fixture.database);
    ASSERT_TRUE (meta.execute ("CREATE TABLE t(a TEXT);").succeeded());
    EXPECT_THROW (meta.transaction (
                      [&]
                      {
                          meta.execute ("INSERT INTO t VALUES ('x');");
                          throw std::runtime_error ("not the database's");
                      }),
                  std::runtime_error);
    EXPECT_FALSE (fixture.database.isInTransaction());
    EXPECT_FALSE (fixture.database.hasOpenSqliteTransaction());
    int count = -1;
    DatabaseSingleValueCollector<int> counter (count, DefaultDatabaseStringConverter<int>::instance());
    fixture.database.executeRaw ("SELECT COUNT(*) FROM t;", &counter);
    EXPECT_EQ (count, 0);
    // The next transaction starts normally.
    EXPECT_TRUE (meta.transaction ("INSERT INTO t VALUES ('y');").isNothing());
}

TEST (DatabaseTransaction, AnErrorReportedInsideTheWorkClosesTheConnectionOnlyAfterTheRollback)
{
    DatabaseFixture fixture;
    DatabaseMetaView meta (fixture.database);
    ASSERT_TRUE (meta.execute ("CREATE TABLE t(a TEXT);").succeeded());
    DatabaseTableView<Preset> presets (fixture.database);
    const auto result = meta.transaction (
        [&]
        {
            meta.execute ("INSERT INTO t VALUES ('x');");
            // A query reports its own failure (the presets table is missing) without throwing.
            EXPECT_TRUE (RowsCollector<Preset>::collect (presets, DatabaseBasicFilterFactory::noFilter()).isError());
            EXPECT_TRUE (fixture.database.hasOpenSqliteTransaction()) << "still the same connection";
            throw DatabaseException (DatabaseException::rollbackAndStop, {});
        });
    EXPECT_TRUE (result.isNothing());
    EXPECT_EQ (fixture.reports.size(), 1);
    int count = -1;
    DatabaseSingleValueCollector<int> counter (count, DefaultDatabaseStringConverter<int>::instance());
    fixture.database.executeRaw ("SELECT COUNT(*) FROM t;", &counter);
    EXPECT_EQ (count, 0) << "the insert was rolled back, not committed on a reopened connection";
}

TEST (DatabaseTransaction, ABusyWriteIsRetriedElevenTimesAndTheLastFailureReturned)
{
    DatabaseFixture fixture;
    DatabaseMetaView meta (fixture.database);
    ASSERT_TRUE (meta.execute ("CREATE TABLE t(a TEXT);").succeeded());
    ExclusiveLock lock (fixture.file);
    int runs = 0;
    const auto result = meta.transaction (
        [&]
        {
            ++runs;
            meta.execute ("INSERT INTO t VALUES ('x');");
        });
    ASSERT_TRUE (result.isError());
    EXPECT_EQ (result.getError().code, SQLITE_BUSY);
    EXPECT_EQ (fixture.reports.size(), 1);
    EXPECT_FALSE (fixture.database.hasOpenSqliteTransaction());
    EXPECT_FALSE (fixture.database.isInTransaction());
    EXPECT_EQ (runs, 11) << "BEGIN is deferred: every attempt runs the work, whose write meets the lock";
}

TEST (DatabaseBusy, ALockedLibraryGivesUpWithinTheStatementBudgetWithTheErrorText)
{
    // Real waits, SQLite's own wait per attempt as the product sets it: only the budget is under test.
    const auto file = juce::File::createTempFile (".db");
    juce::StringArray reports;
    {
        Database database (
            file.getFullPathName(),
            [&reports] (juce::String message) { reports.add (message); },
            true);
        DatabaseMetaView view (database);
        ASSERT_TRUE (view.execute ("CREATE TABLE t(a TEXT);").succeeded());
        ExclusiveLock lock (file);

        struct Case
        {
            const char* name;
            std::function<int()> run;
        };
        const std::vector<Case> cases{
            { "statement", [&] { return view.execute ("INSERT INTO t VALUES ('x');").code; } },
            { "read",
              [&]
              {
                  const auto exists = view.tableExists ("t");
                  return exists.isError() ? exists.getError().code : 0;
              } },
            { "transaction",
              [&]
              {
                  const auto result = view.transaction ([&] { view.execute ("INSERT INTO t VALUES ('y');"); });
                  return result.isError() ? result.getError().code : 0;
              } },
        };
        for (const auto& c : cases)
        {
            SCOPED_TRACE (c.name);
            reports.clear();
            const auto start = juce::Time::getMillisecondCounterHiRes();
            EXPECT_EQ (c.run(), SQLITE_BUSY);
            const auto elapsed = juce::Time::getMillisecondCounterHiRes() - start;
            // About 4 s of attempts and waits, never 5 s per attempt (at least two attempts: 10 s).
            EXPECT_LT (elapsed, 2.0 * Database::statementBudgetMilliseconds * TestSupport::timeLimitScale());
            EXPECT_GT (elapsed, 1000.0) << "it does try again for a while";
            EXPECT_EQ (reports, juce::StringArray ("database is locked")) << "reported once";
        }
    }
    file.deleteFile();
}

TEST (DatabaseBusy, AShortWaitReadGivesUpWithinFiftyMillisecondsAndReportsNothing)
{
    DatabaseFixture fixture;
    ASSERT_TRUE (
        fixture.run ("CREATE TABLE presets(hash TEXT, name TEXT, author TEXT, liked TEXT, version NUM, custom TEXT);")
            .succeeded());
    ASSERT_TRUE (fixture.run ("INSERT INTO presets VALUES ('a', 'A', '', 0, 1, '');").succeeded());
    DatabaseTableView<Preset> presets (fixture.database);

    const auto readShortly = [&]
    {
        const Database::ShortWaits shortWaits (fixture.database);
        const auto start = juce::Time::getMillisecondCounterHiRes();
        auto rows = RowsCollector<Preset>::collect (presets, DatabaseBasicFilterFactory::noFilter());
        return std::make_pair (std::move (rows), juce::Time::getMillisecondCounterHiRes() - start);
    };

    // Another thread of the instance (the sync worker in a long transaction) holds the connection.
    {
        std::atomic<bool> holding{ false }, release{ false };
        std::thread worker (
            [&]
            {
                const std::lock_guard<std::recursive_timed_mutex> lock (fixture.database.getLock());
                holding = true;
                while (! release)
                    juce::Thread::sleep (5);
            });
        while (! holding)
            juce::Thread::sleep (1);
        const auto [rows, elapsed] = readShortly();
        release = true;
        worker.join();
        ASSERT_TRUE (rows.isError());
        EXPECT_TRUE (rows.getError().isBusy());
        // 50 ms (the latency benchmark's figure); a read that waited would take a statement's budget.
        EXPECT_LT (elapsed, TestSupport::faultSeparatingBoundMs (Database::statementBudgetMilliseconds));
    }

    // Another process holds the file.
    {
        ExclusiveLock lock (fixture.file);
        const auto [rows, elapsed] = readShortly();
        ASSERT_TRUE (rows.isError());
        EXPECT_TRUE (rows.getError().isBusy());
        EXPECT_LT (elapsed, TestSupport::faultSeparatingBoundMs (Database::statementBudgetMilliseconds));
        EXPECT_TRUE (fixture.waits.empty()) << "tried once";
    }

    // Nothing was reported and the connection stayed: the next read simply works.
    EXPECT_TRUE (fixture.reports.isEmpty()) << fixture.reports.joinIntoString ("\n");
    const auto [rows, elapsed] = readShortly();
    ASSERT_TRUE (rows.hasValue());
    EXPECT_EQ (rows.getValue().size(), 1u);
}

TEST (DatabaseBusy, InWriteAheadLogModeAReaderIsNotHeldUpByAnotherConnectionsWrite)
{
    DatabaseFixture fixture;
    fixture.database.useWriteAheadLog();
    ASSERT_TRUE (fixture.run ("CREATE TABLE t(a TEXT);").succeeded());
    ASSERT_TRUE (fixture.run ("INSERT INTO t VALUES ('committed');").succeeded());

    sqlite3* writer = nullptr;
    ASSERT_EQ (sqlite3_open (fixture.file.getFullPathName().toRawUTF8(), &writer), SQLITE_OK);
    ASSERT_EQ (sqlite3_exec (writer, "BEGIN IMMEDIATE; INSERT INTO t VALUES ('pending');", nullptr, nullptr, nullptr),
               SQLITE_OK);
    juce::String value;
    DatabaseSingleValueCollector<juce::String> collector (value,
                                                          DefaultDatabaseStringConverter<juce::String>::instance());
    {
        const Database::ShortWaits shortWaits (fixture.database);
        EXPECT_TRUE (fixture.database.executeRaw ("SELECT group_concat(a) FROM t;", &collector).succeeded());
    }
    EXPECT_EQ (value, "committed");
    sqlite3_exec (writer, "COMMIT;", nullptr, nullptr, nullptr);
    sqlite3_close (writer);
    juce::String mode;
    DatabaseSingleValueCollector<juce::String> modeCollector (mode,
                                                              DefaultDatabaseStringConverter<juce::String>::instance());
    fixture.database.executeRaw ("PRAGMA journal_mode;", &modeCollector);
    EXPECT_EQ (mode, "wal");
    EXPECT_TRUE (fixture.reports.isEmpty());
}

TEST (DatabaseBusy, ShortWaitScopesOfTwoThreadsThatOverlapEachKeepTheirOwn)
{
    DatabaseFixture fixture;
    ASSERT_TRUE (fixture.run ("CREATE TABLE t(a TEXT);").succeeded());
    ExclusiveLock lock (fixture.file);

    // A host thread's restore and the message thread's read, their scopes overlapping in either order: the thread
    // still in its scope reads once and comes back busy, unreported; the one out of its scope waits as usual.
    struct Order
    {
        const char* name;
        bool firstLeavesFirst;
    };
    for (const auto& order : { Order{ "the first in leaves first", true }, Order{ "the last in leaves first", false } })
    {
        SCOPED_TRACE (order.name);
        fixture.waits.clear();
        fixture.reports.clear();
        std::atomic<int> step{ 0 };
        const auto waitFor = [&step] (int wanted)
        {
            while (step.load() < wanted)
                std::this_thread::sleep_for (std::chrono::microseconds (100));
        };
        DatabaseStatus stayed, left;
        bool stayedShort = false, leftShort = true;
        const auto read = [&fixture]
        {
            const DatabaseView view (fixture.database, false);
            return fixture.database.executeWithRetry (view, "SELECT a FROM t;", nullptr);
        };
        // Thread 0 enters first, thread 1 second; `leaver` leaves while the other stays and reads.
        const int leaver = order.firstLeavesFirst ? 0 : 1;
        const auto run = [&] (int self)
        {
            waitFor (self);
            {
                const Database::ShortWaits scope (fixture.database);
                step = self + 1;
                waitFor (2);
                if (self != leaver)
                {
                    waitFor (3);
                    stayedShort = fixture.database.usesShortWaits();
                    stayed = read();
                    step = 4;
                    return;
                }
            }
            step = 3;
            leftShort = fixture.database.usesShortWaits();
            waitFor (4);
            left = read();
        };
        std::thread first (run, 0), second (run, 1);
        first.join();
        second.join();

        EXPECT_TRUE (stayedShort);
        EXPECT_TRUE (stayed.isBusy());
        EXPECT_TRUE (stayed.reported) << "a busy read inside a scope is the caller's to try again";
        EXPECT_FALSE (leftShort);
        EXPECT_TRUE (left.isBusy());
        EXPECT_FALSE (left.reported);
        EXPECT_EQ (fixture.waits.size(), static_cast<size_t> (Database::maximumAttempts - 1))
            << "only the thread out of its scope tries again";
    }
}
