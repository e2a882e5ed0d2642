#pragma once

#include "library/database/DatabaseResult.h"

#include <atomic>
#include <chrono>
#include <functional>
#include <initializer_list>
#include <mutex>
#include <utility>
#include <vector>

struct sqlite3;
class DatabaseView;

/** The receiver of the rows of one statement. Collectors are made per call on the caller's stack. */
class DatabaseResultCollector
{
public:
    virtual ~DatabaseResultCollector() = default;
    /** Forgets what earlier rows delivered; called before a statement is repeated. */
    virtual void reset() = 0;
    /** One result row: `values` are SQLite's texts (a NULL value is a null pointer). */
    virtual void addRow (int columnCount, char** values, char** columnNames) = 0;

    /** A cell as text: null and empty give the empty text, anything else is read as UTF-8; a column beyond the
        row's end reads as empty too. */
    static juce::String readCell (int columnCount, char** values, int column);
};

/** The one connection of a plug-in instance to a library database file.

    Opens lazily on the first statement and runs one SQL text at a time under a recursive mutex, so the message
    thread and the library sync worker can share it. The connection refuses ATTACH and runs in defensive mode.
    A statement that finds the file busy or locked (another instance's connection) is retried up to 11 times with
    random waits of 100 to 349 ms, within a budget of about 4 s per statement (waits for the lock included), after
    which the busy failure is returned: a locked library never holds a thread much longer. A thread that must not wait
    (the message thread's reads) opens a `Database::ShortWaits` scope: its statements wait at most 50 ms for the lock
    and the file, are tried once, and a busy result comes back as `DatabaseStatus::isBusy` without being reported, for
    the caller to try again later. With close-on-error set, reporting an error closes the connection (outside a
    transaction at once, inside one after its rollback or commit); the next statement opens it again.
    Any thread (every operation takes the lock). */
class Database
{
public:
    static constexpr int maximumAttempts = 11;
    /** The most a statement (or a transaction's start) waits for the lock, the file and between retries. */
    static constexpr int statementBudgetMilliseconds = 4000;
    /** The most a statement waits inside a `ShortWaits` scope. */
    static constexpr int shortWaitMilliseconds = 50;

    /** While it lives, the statements this thread runs on `database` wait at most 50 ms for the database's lock and
        for other connections, are tried once, and return a busy status (code 5, `isBusy`) that is not reported and
        leaves the connection open. For message-thread reads, which must never hold up the host: show what is there
        and read again later. Scopes nest; a transaction started inside one gives up as early. Any number of threads
        may hold scopes on one database at once (the message thread's reads beside a host thread's restore), each
        for itself. */
    class ShortWaits
    {
    public:
        explicit ShortWaits (const Database& database);
        ~ShortWaits();
        ShortWaits (const ShortWaits&) = delete;
        ShortWaits& operator= (const ShortWaits&) = delete;

    private:
        const Database& m_database;
    };

    /** Whether the calling thread runs statements on this database in a `ShortWaits` scope. */
    bool usesShortWaits() const;

    /** Whether the calling thread may wait a statement's whole budget for another process's hold on the library: a
        worker, or any thread of a process without a message loop (a tool or a test that runs none). The message
        thread, and a host's thread that builds or takes down the plug-in (holding or standing in for the message
        thread meanwhile, `MessageThreadHold`), wait one short wait at most, and what could not be done is tried
        again later on the message thread. The library's start and its write queue both decide by it. Any thread. */
    static bool mayWaitForOtherProcesses();

    /** `path` empty means an in-memory database. */
    Database (juce::String path, std::function<void (juce::String)> errorCallback, bool closeOnError);
    virtual ~Database();

    /** Runs one SQL text once; `collector` may be null. A failed open is reported here ("Can't Open Database\n" +
        SQLite's message + "\n"), its handle closed, and the open's code returned with `reported` set. */
    DatabaseStatus executeRaw (const juce::String& sql, DatabaseResultCollector* collector);

    /** Runs one statement with "?" placeholders once per row of `rows`, each value bound as text, so outside values
        never become SQL. Runs once, without retries: meant for the inside of a transaction. Stops at the first
        failure and returns it (not reported here). */
    DatabaseStatus executeBound (const juce::String& sql, const std::vector<juce::StringArray>& rows);

    /** Runs one SQL text, repeating it while `view` says the failure is retryable (busy, locked), at most 11 times,
        waiting 100 to 349 ms between attempts and resetting the collector before each repeat. The lock is taken per
        attempt. Failures are not reported here. */
    DatabaseStatus
    executeWithRetry (const DatabaseView& view, const juce::String& sql, DatabaseResultCollector* collector);

    /** Closes the connection when close-on-error is set (deferred to the end of a running transaction) and passes
        the message to the error callback. */
    void reportError (const juce::String& message);

    /** Reports a failed status unless its failure was already reported. */
    void reportFailure (const DatabaseStatus& status);

    /** The recursive mutex held around every use of the connection. Statements take it with a time limit
        (`lockUntil`); code that takes it itself must not hold it for long. */
    std::recursive_timed_mutex& getLock() noexcept { return m_lock; }

    using Clock = std::chrono::steady_clock;
    /** When a statement starting now must give up: 4 s from now, or 50 ms inside a `ShortWaits` scope. */
    Clock::time_point statementDeadline() const noexcept;
    /** Takes the lock, waiting at most until `deadline`; check `owns_lock()`. */
    std::unique_lock<std::recursive_timed_mutex> lockUntil (Clock::time_point deadline);
    /** The status of a statement that gave up waiting for the lock or the file (code 5), marked as reported inside a
        `ShortWaits` scope so that nobody reports it. */
    DatabaseStatus busyStatus() const;

    /** Puts the file in write-ahead-log mode when the connection opens, so that readers (other instances' browsers)
        are not held up by a writer and a writer not by readers. Call before the first statement. */
    void useWriteAheadLog() noexcept { m_writeAheadLog = true; }

    /** While set, the connection is not opened: statements come back busy at once, marked reported (there is
        nothing to tell the user, nothing to close), for the caller to read again later. Set while the library's file
        is being made or brought up to date (possibly behind another process's lock), so that no connection holds a
        file that is about to be replaced and no thread waits for it. Any thread. */
    void setWaitingForLibrary (bool waiting) noexcept { m_waitingForLibrary = waiting; }
    bool isWaitingForLibrary() const noexcept { return m_waitingForLibrary; }

    /** How many statements came back busy or locked so far (for a caller that tried a series of statements inside
        a `ShortWaits` scope and must know whether all of them were really run). Any thread. */
    int getBusyCount() const noexcept { return m_busyCount; }

    bool isInTransaction() const noexcept { return m_inTransaction; }
    /** Whether SQLite has an open transaction on the connection (autocommit off). */
    bool hasOpenSqliteTransaction();
    const juce::String& getPath() const noexcept { return m_path; }
    /** Whether a connection of this process other than those of `besides` may have the database file `file` open: a
        `Database` of its path (open, or opening at its next statement), or an open connection to the same file under
        another name (one the file was renamed away from). Nothing may open, read or close such a file outside SQLite:
        closing any descriptor of it drops every lock this process holds on it (locks belong to a process, not to a
        descriptor), and another process then takes itself for the file's last user and removes the log and shared
        memory the connections here still write into. Any thread. */
    static bool mayBeOpenInThisProcess (const juce::File& file, std::initializer_list<const Database*> besides = {});
    /** Whether any connection may have the database file `file` open: one of this process (as
        `mayBeOpenInThisProcess`), or one of another process, which holds a lock on the file or on its shared memory
        for as long as it is open in write-ahead-log mode (SQLite takes a shared lock on each at the first read and
        keeps them until the close; a killed process's locks go with it). Locks belong to a process, so another
        process's are looked at only where this process has the file nowhere open: closing the descriptor that looks
        drops nobody's. Any thread. */
    static bool mayBeOpenAnywhere (const juce::File& file);

    /** A connection whose file is renamed or removed under it (another process's start kept a damaged library aside
        and put a new one in its place) follows the path: before each statement outside a transaction it compares the
        file it has open with the one the path names, and when they differ it closes, and opens the path's file once
        it is there and `mayOpen` (when set) allows it; until then statements come back busy, marked reported, for
        the caller to try again later (as while waiting for the library). So every write lands in the file every
        process reads. Set before the first statement. */
    void setFollowCheck (std::function<bool()> mayOpen) { m_mayOpenMovedPath = std::move (mayOpen); }
    /** Closes the connection when its file was moved (as a statement would before it runs), so that an idle
        connection does not keep the moved file open; never waits (false when the lock is taken elsewhere, a
        transaction runs, or nothing moved). Any thread. */
    bool letGoIfMoved();
    /** How often the connection let go of a file moved away under it (at a statement or by `letGoIfMoved`). Any
        thread. */
    int getFollowCount() const noexcept { return m_followCount; }

    /** Called (on the statement's thread, under the lock) each time a statement finds the file damaged (SQLite's
        SQLITE_CORRUPT or SQLITE_NOTADB), so that the owner can have the library repaired. Set before the first
        statement. */
    void setDamageCallback (std::function<void()> callback) { m_damageCallback = std::move (callback); }

    /** Waits between retries. The default sleeps the calling thread; tests replace it to record the waits. */
    void setRetryWaiter (std::function<void (int milliseconds)> waiter);
    /** 100 ms plus 0 to 249 ms from the database's random generator, passed to the waiter. */
    void waitBeforeRetry();
    /** How long one attempt of a statement waits for another connection's write to end before it counts as busy
        (SQLite polls meanwhile): at most the statement's whole budget, never past it. The retries cover the busy
        results SQLite gives without waiting. Tests of the retries shorten it. */
    void setBusyTimeout (int milliseconds);

private:
    friend class DatabaseMetaView;
    friend class DatabaseView;

    void openIfNeeded (DatabaseStatus& status);
    /** Closes a connection whose file the path no longer names (outside a transaction) and tells whether a statement
        may open the path now: false while the file a closed connection follows is missing or `mayOpen` refuses it.
        Under the lock. */
    bool followPath();
    /** Closes the connection when the path no longer names its file and no transaction runs; true when it closed.
        Under the lock. */
    bool closeIfMoved();
    /** SQLite's busy handler: looks again every millisecond until the attempt's deadline. */
    static int busyHandler (void* database, int count);
    DatabaseStatus
    executeUntil (const juce::String& sql, DatabaseResultCollector* collector, Clock::time_point deadline);
    DatabaseStatus executeWithRetryUntil (const DatabaseView& view,
                                          const juce::String& sql,
                                          DatabaseResultCollector* collector,
                                          Clock::time_point deadline);
    /** Waits before another attempt unless that would pass `deadline`; false when the budget is spent. */
    bool waitBeforeRetryUntil (Clock::time_point deadline);
    /** The status of a statement refused while the library is being made. */
    DatabaseStatus notReadyStatus() const;
    void closeConnection();
    /** Tells the damage callback when `code` says the file is damaged. */
    void noteCode (int code);
    /** Called by the transaction when it ends: runs a close that a report inside it asked for. */
    void finishTransaction();

    juce::Random m_random;
    std::recursive_timed_mutex m_lock;
    bool m_inTransaction = false;
    bool m_closePending = false;
    sqlite3* m_connection = nullptr;
    juce::String m_path;
    std::function<void (juce::String)> m_errorCallback;
    std::function<void()> m_damageCallback;
    bool m_closeOnError;
    std::mutex m_retryLock;
    std::function<void (int)> m_retryWaiter;
    int m_busyTimeout = statementBudgetMilliseconds;
    /** Until when the running attempt waits for other connections (set under the lock before each statement). */
    Clock::time_point m_attemptDeadline{};
    bool m_writeAheadLog = false;
    /** Set when the connection closed because its file was moved: the next open waits for the path's file. */
    bool m_followingPath = false;
    std::function<bool()> m_mayOpenMovedPath;
    std::atomic<int> m_followCount{ 0 };
    std::atomic<bool> m_waitingForLibrary{ false };
    mutable std::atomic<int> m_busyCount{ 0 };
    /** The threads inside `ShortWaits` scopes on this database, each with how many scopes it holds. Members rather
        than thread-local variables: a plug-in's thread-local storage stays behind in the host's threads after the
        host unloads it. A mutex of their own: the connection's lock may be held for seconds by another thread. */
    mutable std::mutex m_shortWaitLock;
    mutable std::vector<std::pair<juce::Thread::ThreadID, int>> m_shortWaitThreads;
};
