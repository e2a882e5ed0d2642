#include "library/database/Database.h"

#include "core/BoundedInput.h"
#include "core/MessageThreadHold.h"
#include "library/database/DatabaseView.h"

#include <sqlite3.h>

#include <algorithm>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace DatabaseDetail
{
int rowCallback (void* target, int columnCount, char** values, char** columnNames)
{
    try
    {
        static_cast<DatabaseResultCollector*> (target)->addRow (columnCount, values, columnNames);
        return 0;
    }
    catch (...)
    {
        // An exception must not cross SQLite's C frames: end the statement (SQLITE_ABORT) instead.
        return 1;
    }
}

/** SQLite's texts (its messages quote table and column names of the file, which may be anyone's bytes). */
juce::String textOf (const char* text)
{
    return text != nullptr ? BoundedInput::textFromBytes (text, std::strlen (text)) : juce::String();
}

/** Which file a path names (device and inode), whatever its name is later. */
struct FileIdentity
{
    dev_t device = 0;
    ino_t inode = 0;
    bool known = false;

    bool operator== (const FileIdentity& other) const noexcept
    {
        return known && other.known && device == other.device && inode == other.inode;
    }
};

FileIdentity identityOf (const juce::String& path)
{
    struct stat info = {};
    if (path.isEmpty() || ::stat (path.toRawUTF8(), &info) != 0)
        return {};
    return { info.st_dev, info.st_ino, true };
}

/** Every database of this process, with the file its connection has open (unknown while it has none). */
struct Connections
{
    struct Entry
    {
        const Database* database;
        juce::File file;
        FileIdentity open;
    };
    std::mutex lock;
    std::vector<Entry> entries;

    static Connections& ofThisProcess()
    {
        static Connections connections;
        return connections;
    }

    void add (const Database* database, const juce::String& path)
    {
        const std::lock_guard<std::mutex> held (lock);
        entries.push_back ({ database, path.isEmpty() ? juce::File() : juce::File (path), {} });
    }

    void remove (const Database* database)
    {
        const std::lock_guard<std::mutex> held (lock);
        entries.erase (std::remove_if (entries.begin(),
                                       entries.end(),
                                       [database] (const Entry& entry) { return entry.database == database; }),
                       entries.end());
    }

    void setOpen (const Database* database, const FileIdentity& identity)
    {
        const std::lock_guard<std::mutex> held (lock);
        for (auto& entry : entries)
            if (entry.database == database)
                entry.open = identity;
    }
};

/** Whether a process other than this one holds a lock anywhere on `file` (false when it cannot be opened). */
bool lockedByAnotherProcess (const juce::File& file)
{
    // Never waiting for a writer of a pipe at its name.
    const int descriptor = ::open (file.getFullPathName().toRawUTF8(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
    if (descriptor < 0)
        return false;
    // The whole file, as a write lock would take it: any other process's lock, shared or not, conflicts with it. A
    // lock of this process never does (none is reported), which is why the caller looks only where it has none.
    struct flock wanted = {};
    wanted.l_type = F_WRLCK;
    wanted.l_whence = SEEK_SET;
    wanted.l_start = 0;
    wanted.l_len = 0;
    const bool locked = ::fcntl (descriptor, F_GETLK, &wanted) == 0 && wanted.l_type != F_UNLCK;
    ::close (descriptor);
    return locked;
}
} // namespace DatabaseDetail

bool Database::mayBeOpenInThisProcess (const juce::File& file, std::initializer_list<const Database*> besides)
{
    using namespace DatabaseDetail;
    const auto identity = identityOf (file.getFullPathName());
    auto& connections = Connections::ofThisProcess();
    const std::lock_guard<std::mutex> held (connections.lock);
    return std::any_of (connections.entries.begin(),
                        connections.entries.end(),
                        [&] (const Connections::Entry& entry)
                        {
                            return std::find (besides.begin(), besides.end(), entry.database) == besides.end()
                                   && ((entry.file != juce::File() && entry.file == file) || entry.open == identity);
                        });
}

bool Database::mayBeOpenAnywhere (const juce::File& file)
{
    if (mayBeOpenInThisProcess (file))
        return true;
    const auto path = file.getFullPathName();
    return DatabaseDetail::lockedByAnotherProcess (file)
           || DatabaseDetail::lockedByAnotherProcess (juce::File (path + "-shm"));
}

Database::ShortWaits::ShortWaits (const Database& database)
    : m_database (database)
{
    const auto thread = juce::Thread::getCurrentThreadId();
    const std::lock_guard<std::mutex> lock (database.m_shortWaitLock);
    auto& threads = database.m_shortWaitThreads;
    const auto found =
        std::find_if (threads.begin(), threads.end(), [thread] (const auto& entry) { return entry.first == thread; });
    if (found != threads.end())
        ++found->second;
    else
        threads.emplace_back (thread, 1);
}

Database::ShortWaits::~ShortWaits()
{
    const auto thread = juce::Thread::getCurrentThreadId();
    const std::lock_guard<std::mutex> lock (m_database.m_shortWaitLock);
    auto& threads = m_database.m_shortWaitThreads;
    const auto found =
        std::find_if (threads.begin(), threads.end(), [thread] (const auto& entry) { return entry.first == thread; });
    if (found != threads.end() && --found->second == 0)
        threads.erase (found);
}

bool Database::usesShortWaits() const
{
    const auto thread = juce::Thread::getCurrentThreadId();
    const std::lock_guard<std::mutex> lock (m_shortWaitLock);
    return std::any_of (m_shortWaitThreads.begin(),
                        m_shortWaitThreads.end(),
                        [thread] (const auto& entry) { return entry.first == thread; });
}

bool Database::mayWaitForOtherProcesses()
{
    const auto* messages = juce::MessageManager::getInstanceWithoutCreating();
    return messages == nullptr
           || (! messages->isThisTheMessageThread() && ! messages->currentThreadHasLockedMessageManager()
               && ! MessageThreadHold::isStandingInOnThisThread());
}

Database::Clock::time_point Database::statementDeadline() const noexcept
{
    return Clock::now()
           + std::chrono::milliseconds (usesShortWaits() ? shortWaitMilliseconds : statementBudgetMilliseconds);
}

std::unique_lock<std::recursive_timed_mutex> Database::lockUntil (Clock::time_point deadline)
{
    // Tried in short steps rather than with the mutex's own timed wait: the thread sanitizer does not follow that
    // wait (glibc's clock-based lock) and then reports every later unlock as one of a mutex nobody holds.
    std::unique_lock<std::recursive_timed_mutex> lock (m_lock, std::try_to_lock);
    while (! lock.owns_lock() && Clock::now() < deadline)
    {
        std::this_thread::sleep_for (std::chrono::microseconds (250));
        lock.try_lock();
    }
    return lock;
}

DatabaseStatus Database::notReadyStatus() const
{
    // Nothing to tell the user and nothing to close: the library is still being made, the caller reads it later.
    auto status = busyStatus();
    status.reported = true;
    return status;
}

DatabaseStatus Database::busyStatus() const
{
    ++m_busyCount;
    DatabaseStatus status;
    status.code = 5;
    status.message = "database is locked";
    // Inside a short-wait scope the caller tries again later: nothing to tell the user, nothing to close.
    status.reported = usesShortWaits();
    return status;
}

juce::String DatabaseResultCollector::readCell (int columnCount, char** values, int column)
{
    if (column < 0 || column >= columnCount || values == nullptr || values[column] == nullptr || values[column][0] == 0)
        return {};
    // Cells hold outside bytes (a synced library, a file from elsewhere): invalid UTF-8 never becomes a juce::String.
    return BoundedInput::textFromBytes (values[column], std::strlen (values[column]));
}

Database::Database (juce::String path, std::function<void (juce::String)> errorCallback, bool closeOnError)
    : m_path (std::move (path))
    , m_errorCallback (std::move (errorCallback))
    , m_closeOnError (closeOnError)
{
    m_random.setSeedRandomly();
    DatabaseDetail::Connections::ofThisProcess().add (this, m_path);
}

Database::~Database()
{
    // Counted as open until its close (and the closing checkpoint) is over.
    const juce::ScopeGuard unlisted{ [this] { DatabaseDetail::Connections::ofThisProcess().remove (this); } };
    if (m_connection != nullptr)
    {
        // The last connection to close folds the write-ahead log back into the file (SQLite's closing checkpoint), so
        // that "presets.db" alone holds every write: nothing may interrupt it. The checkpoint takes the file only when
        // nobody else has it open and never waits for another process; a statement's wait for a lock that the close
        // still meets ends within one short wait.
        m_attemptDeadline = Clock::now() + std::chrono::milliseconds (shortWaitMilliseconds);
        sqlite3_close (m_connection);
        m_connection = nullptr;
    }
}

void Database::openIfNeeded (DatabaseStatus& status)
{
    if (m_connection != nullptr)
        return;

    const auto path = m_path.isEmpty() ? juce::String (":memory:") : m_path;
    sqlite3* handle = nullptr;
    const int code = sqlite3_open_v2 (path.toRawUTF8(), &handle, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
    if (code != SQLITE_OK)
    {
        const auto message = "Can't Open Database\n" + DatabaseDetail::textOf (sqlite3_errmsg (handle)) + "\n";
        // A failed open still returns a handle (unless memory ran out) that must be closed.
        sqlite3_close (handle);
        reportError (message);
        status.code = code;
        status.message = {};
        status.reported = true;
        return;
    }

    // Library texts never name another database file, and nothing may rewrite the schema behind SQLite's back.
    sqlite3_limit (handle, SQLITE_LIMIT_ATTACHED, 0);
    sqlite3_db_config (handle, SQLITE_DBCONFIG_DEFENSIVE, 1, nullptr);
    // The browser's queries sort their DISTINCT rows in temporary trees: keep those in memory.
    sqlite3_exec (handle, "PRAGMA temp_store=MEMORY;", nullptr, nullptr, nullptr);
    // Other plug-in instances and processes share the file: a statement waits for their write to end before it
    // counts as busy (each attempt sets how long, within its statement's budget).
    sqlite3_busy_handler (handle, &Database::busyHandler, this);
    // In write-ahead-log mode readers and the one writer do not wait for each other. The mode stays with the file;
    // when another connection holds the file the switch waits for a later open.
    if (m_writeAheadLog && m_path.isNotEmpty())
        sqlite3_exec (handle, "PRAGMA journal_mode=WAL;", nullptr, nullptr, nullptr);
    m_connection = handle;
    DatabaseDetail::Connections::ofThisProcess().setOpen (this, DatabaseDetail::identityOf (m_path));
}

bool Database::closeIfMoved()
{
    // Inside a transaction (or a statement) the connection stays on its file to the end: the write is the file's
    // whole or none. SQLite compares the file it has open with the one the path names.
    int moved = 0;
    if (m_connection == nullptr || m_path.isEmpty() || sqlite3_get_autocommit (m_connection) == 0
        || sqlite3_next_stmt (m_connection, nullptr) != nullptr
        || sqlite3_file_control (m_connection, "main", SQLITE_FCNTL_HAS_MOVED, &moved) != SQLITE_OK || moved == 0)
        return false;
    // Kept aside (or removed) by another process's start: what is written here would reach nobody. Its close leaves
    // the kept file's log as it is (SQLite folds no log into a moved file).
    closeConnection();
    m_followingPath = true;
    ++m_followCount;
    return true;
}

bool Database::followPath()
{
    closeIfMoved();
    if (! m_followingPath)
        return true;
    // Never an empty file of our own at the path while the start that moved the old one puts the new one in place.
    if (! juce::File (m_path).existsAsFile() || (m_mayOpenMovedPath && ! m_mayOpenMovedPath()))
        return false;
    m_followingPath = false;
    return true;
}

bool Database::letGoIfMoved()
{
    const std::unique_lock<std::recursive_timed_mutex> lock (m_lock, std::try_to_lock);
    return lock.owns_lock() && ! m_inTransaction && closeIfMoved();
}

void Database::noteCode (int code)
{
    const auto primary = code & 0xff;
    if ((primary == SQLITE_CORRUPT || primary == SQLITE_NOTADB) && m_damageCallback)
        m_damageCallback();
}

void Database::closeConnection()
{
    if (m_connection != nullptr)
    {
        sqlite3_close (m_connection);
        m_connection = nullptr;
        DatabaseDetail::Connections::ofThisProcess().setOpen (this, {});
    }
}

DatabaseStatus Database::executeRaw (const juce::String& sql, DatabaseResultCollector* collector)
{
    return executeUntil (sql, collector, statementDeadline());
}

DatabaseStatus
Database::executeUntil (const juce::String& sql, DatabaseResultCollector* collector, Clock::time_point deadline)
{
    if (m_waitingForLibrary)
        return notReadyStatus();
    const auto lock = lockUntil (deadline);
    if (! lock.owns_lock())
        return busyStatus();
    // One attempt waits for other connections at most its own share, and never past the statement's deadline.
    m_attemptDeadline = juce::jmin (
        deadline,
        Clock::now() + std::chrono::milliseconds (usesShortWaits() ? shortWaitMilliseconds : m_busyTimeout));
    if (! followPath())
        return notReadyStatus();
    DatabaseStatus status;
    openIfNeeded (status);
    if (m_connection == nullptr)
        return status;

    // VACUUM copies the file through one attached temporary database: the only statement that may attach one, for
    // as long as it runs.
    const bool compacting = sql == "VACUUM;";
    if (compacting)
        sqlite3_limit (m_connection, SQLITE_LIMIT_ATTACHED, 1);
    const struct AttachLimit
    {
        sqlite3* connection;
        bool active;
        ~AttachLimit()
        {
            if (active && connection != nullptr)
                sqlite3_limit (connection, SQLITE_LIMIT_ATTACHED, 0);
        }
    } restore{ m_connection, compacting };

    char* error = nullptr;
    const int code = sqlite3_exec (m_connection,
                                   sql.toRawUTF8(),
                                   collector != nullptr ? &DatabaseDetail::rowCallback : nullptr,
                                   collector,
                                   &error);
    if (code != SQLITE_OK)
    {
        noteCode (code);
        status.code = code;
        status.message = DatabaseDetail::textOf (error);
        if (status.isBusy())
            ++m_busyCount;
    }
    if (error != nullptr)
        sqlite3_free (error);
    return status;
}

DatabaseStatus Database::executeBound (const juce::String& sql, const std::vector<juce::StringArray>& rows)
{
    if (m_waitingForLibrary)
        return notReadyStatus();
    const auto deadline = statementDeadline();
    const auto lock = lockUntil (deadline);
    if (! lock.owns_lock())
        return busyStatus();
    m_attemptDeadline = juce::jmin (deadline, Clock::now() + std::chrono::milliseconds (m_busyTimeout));
    if (! followPath())
        return notReadyStatus();
    DatabaseStatus status;
    openIfNeeded (status);
    if (m_connection == nullptr)
        return status;

    const auto fail = [this, &status] (int code)
    {
        if (code == SQLITE_BUSY || code == SQLITE_LOCKED)
            ++m_busyCount;
        noteCode (code);
        status.code = code;
        status.message = DatabaseDetail::textOf (sqlite3_errmsg (m_connection));
        return status;
    };
    sqlite3_stmt* statement = nullptr;
    if (const int code = sqlite3_prepare_v2 (m_connection, sql.toRawUTF8(), -1, &statement, nullptr); code != SQLITE_OK)
        return fail (code);
    const std::unique_ptr<sqlite3_stmt, int (*) (sqlite3_stmt*)> owner (statement, &sqlite3_finalize);
    const int parameters = sqlite3_bind_parameter_count (statement);
    for (const auto& row : rows)
    {
        for (int i = 0; i < parameters; ++i)
        {
            const auto value = i < row.size() ? row[i] : juce::String();
            if (const int code = sqlite3_bind_text (statement, i + 1, value.toRawUTF8(), -1, SQLITE_TRANSIENT);
                code != SQLITE_OK)
                return fail (code);
        }
        if (const int code = sqlite3_step (statement); code != SQLITE_DONE && code != SQLITE_ROW)
            return fail (code);
        sqlite3_reset (statement);
        sqlite3_clear_bindings (statement);
    }
    return status;
}

DatabaseStatus
Database::executeWithRetry (const DatabaseView& view, const juce::String& sql, DatabaseResultCollector* collector)
{
    return executeWithRetryUntil (view, sql, collector, statementDeadline());
}

DatabaseStatus Database::executeWithRetryUntil (const DatabaseView& view,
                                                const juce::String& sql,
                                                DatabaseResultCollector* collector,
                                                Clock::time_point deadline)
{
    DatabaseStatus status;
    // A thread that must not wait tries once and comes back later.
    const int attempts = usesShortWaits() ? 1 : maximumAttempts;
    for (int attempt = 0; attempt < attempts; ++attempt)
    {
        if (attempt > 0)
        {
            if (! waitBeforeRetryUntil (deadline))
                break;
            if (collector != nullptr)
                collector->reset();
        }

        status = executeUntil (sql, collector, deadline);
        // A library still being made is read again later by the caller, not waited for here.
        if (status.succeeded() || ! view.isRetryable (status) || m_waitingForLibrary)
            break;
    }
    if (status.isBusy() && usesShortWaits())
        status.reported = true;
    return status;
}

void Database::reportError (const juce::String& message)
{
    if (m_closeOnError)
    {
        // A failure to get the lock at all leaves the connection to the thread that holds it: nothing of ours to
        // close, and no reason to wait for it.
        const auto lock = lockUntil (statementDeadline());
        // Inside a transaction the connection must outlive the rollback: the transaction closes it when it ends.
        if (lock.owns_lock() && m_inTransaction)
            m_closePending = true;
        else if (lock.owns_lock())
            closeConnection();
    }
    if (m_errorCallback)
        m_errorCallback (message);
}

void Database::reportFailure (const DatabaseStatus& status)
{
    if (! status.succeeded() && ! status.reported)
        reportError (status.message);
}

bool Database::hasOpenSqliteTransaction()
{
    const std::lock_guard<std::recursive_timed_mutex> lock (m_lock);
    return m_connection != nullptr && sqlite3_get_autocommit (m_connection) == 0;
}

void Database::setRetryWaiter (std::function<void (int)> waiter)
{
    const std::lock_guard<std::mutex> lock (m_retryLock);
    m_retryWaiter = std::move (waiter);
}

void Database::setBusyTimeout (int milliseconds)
{
    const std::lock_guard<std::recursive_timed_mutex> lock (m_lock);
    m_busyTimeout = milliseconds;
}

void Database::waitBeforeRetry()
{
    waitBeforeRetryUntil (Clock::time_point::max());
}

bool Database::waitBeforeRetryUntil (Clock::time_point deadline)
{
    int milliseconds = 0;
    std::function<void (int)> waiter;
    {
        // Not the connection's lock: a thread waiting to retry must not wait for another thread's transaction.
        const std::lock_guard<std::mutex> lock (m_retryLock);
        milliseconds = 100 + m_random.nextInt (250);
        waiter = m_retryWaiter;
    }
    if (Clock::now() + std::chrono::milliseconds (milliseconds) > deadline)
        return false;
    if (waiter)
        waiter (milliseconds);
    else
        juce::Thread::sleep (milliseconds);
    return true;
}

int Database::busyHandler (void* target, int)
{
    // SQLite's own handler sleeps up to 100 ms between looks, and writers that follow each other closely never leave
    // it a gap: looking every millisecond finds the short moment between two of their transactions.
    const auto* database = static_cast<const Database*> (target);
    if (Clock::now() >= database->m_attemptDeadline)
        return 0;
    std::this_thread::sleep_for (std::chrono::milliseconds (1));
    return 1;
}

void Database::finishTransaction()
{
    const std::lock_guard<std::recursive_timed_mutex> lock (m_lock);
    m_inTransaction = false;
    if (m_closePending)
    {
        m_closePending = false;
        closeConnection();
    }
}
