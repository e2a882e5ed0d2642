#include "library/DatabaseInitializer.h"

#include "core/BoundedInput.h"
#include "core/EventFactory.h"
#include "core/Preferences.h"
#include "library/DatabaseController.h"
#include "library/LibraryCarry.h"
#include "library/LibraryDataFiles.h"
#include "library/LibraryFolderLock.h"
#include "library/database/DatabaseTableView.h"
#include "library/database/LibraryTables.h"
#include "resources/Resources.h"
#include "tables/PreferenceKeys.h"
#include "ui/texts/Texts.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <set>
#include <sys/stat.h>
#include <unistd.h>

const juce::String& DatabaseInitializer::getFileName()
{
    static const juce::String name{ "presets.db" };
    return name;
}

const juce::String& DatabaseInitializer::getUnpackFolderPrefix()
{
    static const juce::String prefix{ ".unpack-" };
    return prefix;
}

namespace DatabaseInitializerDetail
{
/** A connection that reports nothing: what it finds is decided by its caller. */
struct SilentDatabase : Database
{
    explicit SilentDatabase (const juce::File& file)
        : Database (
            file.getFullPathName(), [] (juce::String) {}, true)
    {
    }
};

/** Collects each row as its cells. */
struct RowCollector : DatabaseResultCollector
{
    void reset() override { rows.clear(); }
    void addRow (int columnCount, char** values, char**) override
    {
        auto& row = rows.emplace_back();
        for (int i = 0; i < columnCount; ++i)
            row.add (readCell (columnCount, values, i));
    }
    std::vector<juce::StringArray> rows;
};

/** The rows of `sql`, each as its cells; nothing on failure. */
std::vector<juce::StringArray> readRows (Database& database, const juce::String& sql, DatabaseStatus* status = nullptr)
{
    RowCollector collector;
    DatabaseView view (database, false);
    const auto result = database.executeWithRetry (view, sql, &collector);
    if (status != nullptr)
        *status = result;
    return result.succeeded() ? std::move (collector.rows) : std::vector<juce::StringArray>{};
}

/** The columns the table `table` of `database` has (none when it cannot be read). */
std::set<juce::String> columnsOf (Database& database, const juce::String& table)
{
    std::set<juce::String> columns;
    for (const auto& row : readRows (database, "SELECT name FROM pragma_table_info('" + table + "');"))
        columns.insert (row[0]);
    return columns;
}

/** The names of the schema's entries of `type` ("table", "index"); `status` receives the read's outcome. */
std::set<juce::String> schemaNames (Database& database, const juce::String& type, DatabaseStatus& status)
{
    std::set<juce::String> names;
    for (const auto& row : readRows (database, "SELECT name FROM sqlite_master WHERE type = '" + type + "';", &status))
        names.insert (row[0]);
    return names;
}

/** Whether the schema holds what the product reads: its tables (the sound-file list in its current or its older
    layout) with every column; and whether every cell
   is of a type a build writes (text, a number or null; a preset's hash never null). `status` receives a failed read's
   outcome. */
bool hasProductSchema (Database& database, DatabaseStatus& status)
{
    const auto tables = schemaNames (database, "table", status);
    if (! status.succeeded())
        return false;
    const TableDescriptorBase* described[] = { &TableDescriptor<Preset, juce::String>::instance(),
                                               &TableDescriptor<PackInfo, juce::String>::instance(),
                                               &TableDescriptor<PresetPackPosition, juce::String>::instance(),
                                               &TableDescriptor<LibraryCommand, juce::String>::instance(),
                                               &TableDescriptor<DownloadableFile, juce::String>::instance() };
    const bool olderSoundList =
        tables.count (LibraryTableNames::files()) == 0 && tables.count (LibraryTableNames::filesOld()) != 0;
    std::vector<std::pair<juce::String, std::vector<juce::String>>> wanted;
    for (const auto* table : described)
    {
        if (olderSoundList && table->getTableName() == LibraryTableNames::files())
        {
            wanted.push_back ({ LibraryTableNames::filesOld(), { "path", "downloaded" } });
            continue;
        }
        auto& entry = wanted.emplace_back (table->getTableName(), std::vector<juce::String>{});
        for (const auto* column : table->getColumns())
            entry.second.push_back (column->getName());
    }
    for (const auto& [table, columns] : wanted)
    {
        if (tables.count (table) == 0)
            return false;
        const auto present = columnsOf (database, table);
        for (const auto& column : columns)
            if (present.count (column) == 0)
                return false;
        // No build writes a blob: one is a damaged or foreign cell.
        juce::StringArray blobs;
        for (const auto& column : columns)
            blobs.add ("typeof(\"" + column + "\") = 'blob'");
        if (table == LibraryTableNames::presets())
            blobs.add ("hash IS NULL");
        const auto found = readRows (database,
                                     "SELECT 1 FROM " + table + " WHERE " + blobs.joinIntoString (" OR ") + " LIMIT 1;",
                                     &status);
        if (! status.succeeded() || ! found.empty())
            return false;
    }
    // A missing index loses nothing: the start makes every index the browser's joins use (libraries of builds before
    // the join indexes have none), so only the tables, columns and cells decide.
    return true;
}

/** The index by name without case: a start gives it every library it sets up; the factory archive's file lacks it. */
const juce::String namesWithoutCaseIndex{ "presets_name_nocase" };

/** Whether the library at `file` says that no start ever set it up: it is the factory archive's file as it was
    unpacked (without the index every start's schema step adds) and holds nothing of the user's (no own preset, no
    like). Nothing when it cannot be read (`shortWaits`: waiting at most 50 ms for another connection's lock). */
std::optional<bool> isNeverSetUp (const juce::File& file, bool shortWaits)
{
    SilentDatabase probe (file);
    std::optional<Database::ShortWaits> scope;
    if (shortWaits)
        scope.emplace (probe);
    DatabaseStatus status;
    const auto rows =
        readRows (probe,
                  "SELECT (SELECT COUNT(*) FROM sqlite_master WHERE type = 'index' AND name = '" + namesWithoutCaseIndex
                      + "'), (SELECT COUNT(*) FROM " + LibraryTableNames::presets()
                      + " WHERE liked = '1' OR liked = 1 OR (author = '' AND hash != ''));",
                  &status);
    if (! status.succeeded() || rows.size() != 1)
        return std::nullopt;
    return rows[0][0] == "0" && rows[0][1] == "0";
}

/** The files SQLite keeps beside a database: a former database's would be applied to a new one of that name. */
std::array<juce::File, 3> journalFilesOf (const juce::File& file)
{
    const auto path = file.getFullPathName();
    return { juce::File (path + "-wal"), juce::File (path + "-shm"), juce::File (path + "-journal") };
}

/** Whether `target` (inside `folder`) would be reached through a symbolic link below the folder. */
bool leadsThroughLink (const juce::File& folder, const juce::File& target)
{
    for (auto parent = target.getParentDirectory(); parent != folder && parent.isAChildOf (folder);
         parent = parent.getParentDirectory())
        if (parent.isSymbolicLink())
            return true;
    return target.isSymbolicLink();
}

/** The library's error callback: "SQL Error\n" + SQLite's message, as the user's error text. */
std::function<void (juce::String)> errorReporter (EventFactory* events)
{
    return [events] (juce::String message)
    {
        if (events != nullptr)
            events->post (StringEvent (EventIds::errorText, "SQL Error\n" + message), nullptr);
    };
}

/** Whether the database file is shorter than the pages its header counts: cut off (a copy or a disk that stopped
    part way, a truncated file). SQLite finds that only when it reads a missing page, deep in some later statement.
    Asked of SQLite (the pages it counts and their size) inside one read of `database`, so that no write changes the
    file meanwhile, and compared with the file's size: nothing here opens the file itself, whose close would drop the
    locks of every connection of this process. `status` receives a failed read's outcome. */
bool isCutShort (Database& database, const juce::File& file, DatabaseStatus& status)
{
    DatabaseView view (database, false);
    if (status = database.executeWithRetry (view, "BEGIN;", nullptr); ! status.succeeded())
        return false;
    const auto counted =
        readRows (database, "SELECT page_count * page_size FROM pragma_page_count(), pragma_page_size();", &status);
    // While a log or journal holds pages, they may be pages the file does not have yet (a write under way). Looked
    // at inside the read: a log still empty once it began is empty for all of it.
    const bool cut = status.succeeded() && counted.size() == 1 && journalFilesOf (file)[0].getSize() <= 0
                     && journalFilesOf (file)[2].getSize() <= 0 && counted[0][0].getLargeIntValue() > file.getSize();
    database.executeWithRetry (view, "COMMIT;", nullptr);
    return cut;
}

/** The system's reason for the last failed call, as the user reads it. */
juce::String systemReason()
{
    return juce::String (std::strerror (errno));
}

/** The user text `text` with its values, loading the catalogue first where nothing loaded it yet (tools, tests). */
juce::String userText (const Text& text, const std::unordered_map<juce::String, juce::String>& values)
{
    auto& catalogue = texts();
    if (! catalogue.isLoaded())
        catalogue.initialise (TextSource{}, false);
    return TextManager::format (text, values);
}

/** Replaces `file` with `text` through a temporary file beside it that is on the disk before the rename, and the
    rename on the disk before this returns: a crash or a power cut after it finds the new text. */
bool replaceDurably (const juce::File& file, const juce::String& text)
{
    const auto temporary = juce::TemporaryFile (file).getFile();
    const int fd = ::open (temporary.getFullPathName().toRawUTF8(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    if (fd < 0)
        return false;
    const auto* bytes = text.toRawUTF8();
    const auto size = std::strlen (bytes);
    bool written = true;
    for (size_t done = 0; written && done < size;)
    {
        const auto count = ::write (fd, bytes + done, size - done);
        if (count < 0 && errno == EINTR)
            continue;
        written = count > 0;
        done += written ? static_cast<size_t> (count) : 0;
    }
    written = ::fsync (fd) == 0 && written;
    ::close (fd);
    if (! written || std::rename (temporary.getFullPathName().toRawUTF8(), file.getFullPathName().toRawUTF8()) != 0)
    {
        ::unlink (temporary.getFullPathName().toRawUTF8());
        return false;
    }
    if (const int folder = ::open (file.getParentDirectory().getFullPathName().toRawUTF8(), O_RDONLY | O_CLOEXEC);
        folder >= 0)
    {
        ::fsync (folder);
        ::close (folder);
    }
    return true;
}

/** Whether a line of the notice file names a file beside the library, and nothing else. */
bool namesAFileBeside (const juce::String& name)
{
    return name.isNotEmpty() && ! name.containsAnyOf ("/\\") && name != ".." && name != ".";
}

bool renameOver (const juce::File& from, const juce::File& to)
{
    // rename(2) replaces the target in one step: a reader finds the old file or the new one, never none.
    return std::rename (from.getFullPathName().toRawUTF8(), to.getFullPathName().toRawUTF8()) == 0;
}
} // namespace DatabaseInitializerDetail

DatabaseInitializer::FileState DatabaseInitializer::inspect (const juce::File& file, bool shortWaits, bool thorough)
{
    using namespace DatabaseInitializerDetail;
    if (! file.exists())
        return FileState::missing;
    if (file.isDirectory())
        return FileState::unreadable;
    if (file.getSize() == 0)
        return FileState::foreign;

    SilentDatabase probe (file);
    std::optional<Database::ShortWaits> scope;
    if (shortWaits)
        scope.emplace (probe);
    const auto judge = [] (const DatabaseStatus& failed)
    {
        if (failed.isBusy())
            return FileState::busy;
        // Not an SQLite file (SQLITE_NOTADB), a damaged one (SQLITE_CORRUPT), or a database of something else.
        const auto primary = failed.code & 0xff;
        if (primary == 26 || primary == 11 || failed.message.startsWith ("no such table")
            || failed.message.startsWith ("no such column"))
            return FileState::foreign;
        return FileState::unreadable;
    };
    DatabaseStatus status;
    const auto rows = readRows (probe, "SELECT 1 FROM " + LibraryTableNames::presets() + " LIMIT 1;", &status);
    if (! status.succeeded())
        return judge (status);
    if (isCutShort (probe, file, status))
        return FileState::foreign;
    if (! status.succeeded())
        return judge (status);

    // SQLite's own check of every page: damage anywhere (a page of zeros in a table or an index, a half-copied file)
    // is found here, not by some later statement of the browser at every start.
    const auto verdict = readRows (probe, thorough ? "PRAGMA integrity_check(1);" : "PRAGMA quick_check(1);", &status);
    if (! status.succeeded())
        return judge (status);
    if (verdict.size() != 1 || verdict[0][0] != "ok")
        return FileState::foreign;
    if (! hasProductSchema (probe, status))
        return status.succeeded() ? FileState::foreign : judge (status);
    return rows.empty() ? FileState::emptyLibrary : FileState::library;
}

juce::File DatabaseInitializer::getDamageMarker (const juce::File& folder)
{
    return folder.getChildFile (".damaged");
}

bool DatabaseInitializer::isMissingOrEmpty (const juce::File& file)
{
    const auto state = inspect (file);
    return state != FileState::library && state != FileState::unreadable && state != FileState::busy;
}

juce::Result DatabaseInitializer::unpackFactoryLibrary (const juce::File& folder)
{
    using namespace DatabaseInitializerDetail;
    if (const auto made = folder.createDirectory(); made.failed())
        return made;
    juce::ZipFile archive (new juce::MemoryInputStream (Resources::presets_zip.data,
                                                        static_cast<size_t> (Resources::presets_zip.size),
                                                        false),
                           true);
    if (archive.getNumEntries() == 0)
        return juce::Result::fail ("the factory library is empty");

    const auto staging =
        folder.getChildFile (getUnpackFolderPrefix() + juce::String::toHexString (juce::Random().nextInt64()));
    if (const auto made = staging.createDirectory(); made.failed())
        return made;
    const struct Cleanup
    {
        juce::File staging;
        ~Cleanup() { staging.deleteRecursively(); }
    } cleanup{ staging };

    // Everything is written in the hidden folder first; only complete files are moved into place. The hidden folder
    // holds them side by side, each named by its place in the archive: a start makes no folder there that it must
    // remove again (a file system that discards freed blocks waits for each).
    std::vector<std::pair<juce::String, juce::File>> names;
    for (int i = 0; i < archive.getNumEntries(); ++i)
    {
        const auto* entry = archive.getEntry (i);
        if (entry->filename.endsWithChar ('/'))
            continue;
        const auto staged = staging.getChildFile (juce::String (i));
        const auto target = folder.getChildFile (entry->filename);
        if (! target.isAChildOf (folder) || leadsThroughLink (folder, target))
            return juce::Result::fail ("the factory library leads outside its folder: " + entry->filename);
        std::unique_ptr<juce::InputStream> input (archive.createStreamForEntry (i));
        if (input == nullptr)
            return juce::Result::fail ("the factory library is damaged: " + entry->filename);
        juce::FileOutputStream output (staged);
        if (! output.openedOk())
            return output.getStatus();
        const auto written = output.writeFromInputStream (*input, -1);
        output.flush();
        if (output.getStatus().failed())
            return output.getStatus();
        if (written != entry->uncompressedSize)
            return juce::Result::fail ("the factory library is damaged: " + entry->filename);
        names.emplace_back (entry->filename, staged);
    }

    // The database goes last: until it is in place the library counts as missing and the next start unpacks again.
    const auto& databaseName = getFileName();
    std::stable_partition (names.begin(),
                           names.end(),
                           [&databaseName] (const auto& name) { return name.first != databaseName; });
    for (const auto& [name, staged] : names)
    {
        const auto target = folder.getChildFile (name);
        if (name == databaseName)
            for (const auto& journal : journalFilesOf (target))
                journal.deleteFile();
        if (const auto made = target.getParentDirectory().createDirectory(); made.failed())
            return made;
        if (! renameOver (staged, target))
            return juce::Result::fail (systemReason());
    }
    return juce::Result::ok();
}

juce::File DatabaseInitializer::nameAside (const juce::File& file)
{
    using namespace DatabaseInitializerDetail;
    const auto stamp = juce::Time::getCurrentTime().formatted ("%Y%m%d-%H%M%S");
    const auto base = file.getFileNameWithoutExtension() + "-" + stamp;
    auto kept = file.getSiblingFile (base + file.getFileExtension());
    for (int i = 2; kept.exists() || journalFilesOf (kept)[0].exists(); ++i)
        kept = file.getSiblingFile (base + "-" + juce::String (i) + file.getFileExtension());
    return kept;
}

bool DatabaseInitializer::moveAside (const juce::File& file, const juce::File& kept)
{
    using namespace DatabaseInitializerDetail;
    if (! renameOver (file, kept))
        return false;
    // A journal left beside the file belongs to it: it goes along, so that it is applied to the kept file alone.
    const auto from = journalFilesOf (file);
    const auto to = journalFilesOf (kept);
    for (size_t i = 0; i < from.size(); ++i)
        if (from[i].exists())
            renameOver (from[i], to[i]);
    return true;
}

void DatabaseInitializer::createSchema (Database& database, bool listIndexes)
{
    DatabaseMetaView meta (database);
    meta.transaction (
        [&meta, &database, listIndexes]
        {
            const auto ensure = [&meta] (const TableDescriptorBase& table)
            {
                if (meta.tableExists (table.getTableName()).isNothing())
                    meta.createTable (table.getTableName(), table);
            };
            ensure (TableDescriptor<Preset, juce::String>::instance());
            ensure (TableDescriptor<PackInfo, juce::String>::instance());
            ensure (TableDescriptor<PresetPackPosition, juce::String>::instance());
            ensure (TableDescriptor<LibraryCommand, juce::String>::instance());
            if (meta.tableExists (LibraryTableNames::filesOld()).isNothing())
                ensure (TableDescriptor<DownloadableFile, juce::String>::instance());
            ensure (TableDescriptor<DatabaseInfo, juce::String>::instance());
            // The browser's joins look presets up by hash and pack rows by preset and by pack.
            meta.execute ("CREATE INDEX IF NOT EXISTS presets_hash ON presets(hash);");
            meta.execute ("CREATE INDEX IF NOT EXISTS pack_positions_preset ON pack_positions(preset);");
            meta.execute ("CREATE INDEX IF NOT EXISTS pack_positions_pack ON pack_positions(pack);");
            // All presets list by name without case: the pages and the current preset's row number read them in this
            // order. The index of the former order by bytes serves nothing any more.
            if (listIndexes)
            {
                // When each row was last edited: an edit kept over a close that is older than a later one is dropped.
                meta.execute (DatabaseController::getEditTimesSchema());
                meta.execute ("CREATE INDEX IF NOT EXISTS " + DatabaseInitializerDetail::namesWithoutCaseIndex
                              + " ON presets(name COLLATE NOCASE, hash);");
                if (! DatabaseInitializerDetail::readRows (
                          database,
                          "SELECT 1 FROM sqlite_master WHERE type = 'index' AND name = 'presets_name';")
                          .empty())
                    meta.execute ("DROP INDEX presets_name;");
            }
            // A category's "name@%" pattern is a case-insensitive LIKE, which only an index without case can serve.
            meta.execute (
                "CREATE INDEX IF NOT EXISTS pack_positions_pack_nocase ON pack_positions(pack COLLATE NOCASE);");
        });
}

DatabaseInitializer::DatabaseInitializer (const ServiceProvider& services,
                                          const juce::File& file,
                                          Upgrade upgrade,
                                          std::optional<bool> mayWait)
    : ServiceProviderCarrier (services)
    , m_file (file)
    , m_upgrade (std::move (upgrade))
    , m_events (services.findService<EventFactory> (ServiceDomain::shared))
    // The message thread, or a host's thread that builds the plug-in standing in for it, never waits for another
    // process: it carries on with what it has and catches up on a timer. The write queue decides alike, so that the
    // notes a start lands wait no longer than the start itself.
    , m_mayWait (mayWait.value_or (Database::mayWaitForOtherProcesses()))
{
    m_database =
        std::make_unique<Database> (file.getFullPathName(), DatabaseInitializerDetail::errorReporter (m_events), true);
    m_database->useWriteAheadLog();
    if (file != juce::File())
    {
        // Remembered beside the library: the next start checks the whole file and repairs it.
        m_database->setDamageCallback (
            [marker = getDamageMarker (file.getParentDirectory())]
            {
                if (! marker.existsAsFile())
                    marker.replaceWithText ("damaged\n");
            });
        // A library another process's start kept aside under this instance is left for the one in its place once
        // that start is done with it (it set up the new library, and carries what it owes into it).
        m_database->setFollowCheck ([folder = file.getParentDirectory()]
                                    { return LibraryFolderLock (folder, 0).isHeld(); });
    }

    if (file == juce::File())
    {
        m_newLibrary = true;
        finishSetUp (*m_database);
        m_ready = true;
        return;
    }
    // Until the file is whole and up to date nothing of this instance opens it.
    m_database->setWaitingForLibrary (true);
    for (int attempt = 0; attempt < (m_mayWait ? 3 : 1) && m_failure.isEmpty(); ++attempt)
        if (trySetUp())
            return;
    if (m_failure.isEmpty() && juce::MessageManager::getInstanceWithoutCreating() != nullptr)
        startTimer (retryMilliseconds);
}

DatabaseInitializer::~DatabaseInitializer()
{
    stopTimer();
}

void DatabaseInitializer::timerCallback()
{
    if (m_ready)
    {
        // A library another process's start kept aside under this instance: an idle connection lets go of it too
        // (its next statement opens the library in its place). Once it did, what that start owes the library in its
        // place is carried from here as soon as nobody holds the kept file, rather than at some later start.
        m_database->letGoIfMoved();
        if (const int follows = m_database->getFollowCount(); follows != m_followsSeen)
        {
            m_followsSeen = follows;
            m_carryAfterFollow = true;
        }
        if (m_carryAfterFollow)
            carryAfterFollow();
        return;
    }
    if (! trySetUp() && m_failure.isNotEmpty())
        stopTimer();
}

void DatabaseInitializer::giveUp (const juce::String& text)
{
    // What waiting cannot mend (no folder, no room on the disk) is told once; the next start tries again.
    m_failure = text;
    if (m_events != nullptr)
        m_events->post (StringEvent (EventIds::errorText, text), nullptr);
}

bool DatabaseInitializer::trySetUp()
{
    if (m_ready)
        return true;
    const auto folder = m_file.getParentDirectory();
    // Instances starting at once, in this process or others, take turns from here until their library is ready. A
    // start that cannot have the folder never touches what another start may be making in it.
    // A start that may not wait gives another start as long as a short read waits (enough for one that only opens
    // an existing library), then tries again later.
    const LibraryFolderLock folderLock (folder,
                                        m_mayWait ? LibraryFolderLock::defaultTimeoutMilliseconds
                                                  : Database::shortWaitMilliseconds);
    m_holder = Holder::anotherStart;
    if (! folderLock.isHeld())
    {
        if (folderLock.getFailedFolder() != juce::File())
            giveUp (DatabaseInitializerDetail::userText (texts().libraryFolderNotMade,
                                                         { { "folder", folderLock.getFailedFolder().getFullPathName() },
                                                           { "reason", folderLock.getFailureReason() } }));
        return false;
    }

    // What a start killed while unpacking left behind.
    for (const auto& stray : folder.findChildFiles (juce::File::findDirectories, false, getUnpackFolderPrefix() + "*"))
        stray.deleteRecursively();
    LibraryDataFiles::sweepTemporaries (folder);
    removeForeignJournalNodes (m_file);

    // A damage the last instances met while they ran: the whole file is checked, each index against its table.
    const auto marker = getDamageMarker (folder);
    const auto state = inspect (m_file, ! m_mayWait, marker.existsAsFile());
    m_holder = Holder::anotherConnection;
    if (state == FileState::busy && ! m_mayWait)
        return false;
    // A file another instance of this process may have open stays where it is (its connection goes on with it): a
    // start that moved it away, or read it outside SQLite, would lose what that instance writes. The mark of its
    // damage stays for a start that has the file to itself.
    const bool inUseHere = (state == FileState::emptyLibrary || state == FileState::foreign)
                           && Database::mayBeOpenInThisProcess (m_file, { m_database.get() });
    if (m_kept == juce::File() && (state == FileState::emptyLibrary || state == FileState::foreign) && ! inUseHere)
    {
        // Whatever is there may be somebody's: it is kept, never overwritten. What it holds of the user's is owed to
        // the library that takes its place from before it moves: a start killed on the way leaves the carry to the
        // next one.
        const auto kept = nameAside (m_file);
        recordOwed (folder, kept);
        if (moveAside (m_file, kept))
            m_kept = kept;
    }
    // (A file that could not be moved aside leaves no record: nothing is owed from a file that is not there.) The
    // file this start kept is carried even where its record could not be written.
    const auto owed = owedFiles (folder);
    m_owed = owed.files;
    if (m_kept != juce::File() && std::find (m_owed.begin(), m_owed.end(), m_kept) == m_owed.end())
        m_owed.push_back (m_kept);
    // Judged: whole, or kept aside.
    if (state != FileState::busy && state != FileState::unreadable && ! inUseHere)
        marker.deleteFile();
    if (state == FileState::missing
        || ((state == FileState::emptyLibrary || state == FileState::foreign) && ! inUseHere))
    {
        m_newLibrary = m_newLibrary || state == FileState::missing || m_kept != juce::File();
        if (m_newLibrary)
        {
            // A library that could not be written whole (a full disk) leaves no file behind: the next start finds
            // the library missing and unpacks again, instead of taking a file it could not finish for the user's.
            if (const auto unpacked = unpackFactoryLibrary (folder); unpacked.failed())
            {
                giveUp (DatabaseInitializerDetail::userText (
                    texts().libraryFileNotWritten,
                    { { "folder", folder.getFullPathName() }, { "reason", unpacked.getErrorMessage() } }));
                return false;
            }
        }
    }
    // The factory library that a start killed before setting it up put in place is finished as the new library it
    // is. Once set up it is the user's, whether or not a carry into it is still owed. A line not marked set up is
    // also what builds before that mark wrote for a library they did set up: only the library itself tells that it
    // never was, and a library that was is marked so now.
    // A library that cannot be read now is judged by the next try: nothing of it is cleared meanwhile.
    if (state == FileState::library && owed.libraryToSetUp && ! m_newLibrary)
    {
        const auto neverSetUp = DatabaseInitializerDetail::isNeverSetUp (m_file, ! m_mayWait);
        if (! neverSetUp.has_value())
            return false;
        if (*neverSetUp)
            m_newLibrary = true;
        else
            recordSetUp (folder);
    }

    // The set-up's statements run on a connection of their own, so that the instance's own stays closed until the
    // library is ready. A step that meets another process's lock is left for the next try: each step tests the data
    // first, so trying again repeats nothing that was done.
    Database setUp (m_file.getFullPathName(), DatabaseInitializerDetail::errorReporter (m_events), true);
    setUp.useWriteAheadLog();
    {
        std::optional<Database::ShortWaits> shortWaits;
        if (! m_mayWait)
            shortWaits.emplace (setUp);
        if (! finishSetUp (setUp))
            return false;
    }

    m_ready = true;
    m_holder = Holder::nobody;
    m_database->setWaitingForLibrary (false);
    if (juce::MessageManager::getInstanceWithoutCreating() != nullptr)
        startTimer (followMilliseconds);
    postNotices (folder);
    if (onReady)
        onReady();
    return true;
}

bool DatabaseInitializer::finishSetUp (Database& database)
{
    // A start that may wait gave each statement its budget (a failure was reported): it goes on as it is.
    const auto busyBefore = database.getBusyCount();
    const auto ranWhole = [this, &database, busyBefore] { return m_mayWait || database.getBusyCount() == busyBefore; };

    if (! m_schemaDone)
    {
        createSchema (database);
        if (! ranWhole())
            return false;
        m_schemaDone = true;
    }
    if (! m_upgradeDone)
    {
        m_changed = (m_upgrade != nullptr && m_upgrade (database)) || m_changed;
        if (! ranWhole())
            return false;
        m_upgradeDone = true;
    }
    DatabaseMetaView meta (database);
    if (m_newLibrary && ! m_likesCleared)
    {
        if (auto* preferences = getServiceProvider().findService<Preferences> (ServiceDomain::shared))
            preferences->setValue (PreferenceKeys::downloadFileDialog(), {});
        DatabaseTableView<Preset> presets (database);
        // Nothing of the user's is in it yet: the carry comes after this, and a library once set up is never taken
        // for a new one again (a start killed after its carry keeps the likes it carried).
        meta.transaction (
            [&presets] { presets.execute ("UPDATE " + presets.getTableName() + " SET liked = 0 WHERE hash != ''"); });
        if (! ranWhole())
            return false;
        m_likesCleared = true;
        // From here the library is the user's: a start after this one (this one killed, or its carry failed) carries
        // what is owed into it and clears nothing, so that the likes of the presets carried and of those the user
        // likes meanwhile stay.
        if (m_file != juce::File())
            recordSetUp (m_file.getParentDirectory());
    }
    // What the kept files still hold of the user's: after the likes were cleared, so that the own presets keep theirs.
    // A carry that failed stays owed, for the next start.
    if (! m_carried)
    {
        for (const auto& kept : m_owed)
        {
            // A kept file some connection still has open, of this process or another (a running host whose library
            // this start or another process's moved away under it), is read when nobody has it open any more: what
            // that connection writes before it follows the new library would be left behind. It stays owed.
            if (Database::mayBeOpenAnywhere (kept))
                continue;
            const auto carried = LibraryCarry::carry (kept, database);
            if (! ranWhole())
                return false;
            if (! carried.written)
                continue;
            recordNotice (m_file.getParentDirectory(), kept, carried);
        }
        m_carried = true;
    }
    // Compacting only saves room: a library held elsewhere is used as it is.
    if (m_newLibrary || m_changed)
        meta.vacuum();
    return true;
}

void DatabaseInitializer::carryAfterFollow()
{
    const auto folder = m_file.getParentDirectory();
    // Never beside a start (of this process or another) that sets the library up: it carries what it owes itself.
    const LibraryFolderLock folderLock (folder, 0);
    if (! folderLock.isHeld())
        return;
    const auto owed = owedFiles (folder);
    // A library that a killed start left to be set up as new is a start's to finish, and so is its carry.
    if (owed.files.empty() || owed.libraryToSetUp)
    {
        m_carryAfterFollow = false;
        return;
    }
    Database carrying (m_file.getFullPathName(), DatabaseInitializerDetail::errorReporter (m_events), true);
    carrying.useWriteAheadLog();
    const Database::ShortWaits shortWaits (carrying);
    bool tryAgain = false;
    for (const auto& kept : owed.files)
    {
        // Still open somewhere (another instance here has not let go yet): looked at again at the next tick.
        if (Database::mayBeOpenAnywhere (kept))
        {
            tryAgain = true;
            continue;
        }
        const auto busyBefore = carrying.getBusyCount();
        const auto carried = LibraryCarry::carry (kept, carrying);
        if (! carried.written)
        {
            // Held by another connection: tried again. A carry that failed (reported) stays owed for the next start.
            tryAgain = tryAgain || carrying.getBusyCount() != busyBefore;
            continue;
        }
        recordNotice (folder, kept, carried);
        if (m_events != nullptr)
            for (const auto& line : readNoticeNames (folder))
                if (line.upToFirstOccurrenceOf ("\t", false, false) == kept.getFileName())
                    m_events->post (StringEvent (EventIds::errorText, noticeText (folder, line)), nullptr);
    }
    m_carryAfterFollow = tryAgain;
}

juce::File DatabaseInitializer::getNoticeFile (const juce::File& folder)
{
    return folder.getChildFile (".kept-aside");
}

juce::StringArray DatabaseInitializer::readNoticeNames (const juce::File& folder)
{
    juce::String text;
    BoundedInput::readTextFile (getNoticeFile (folder), maximumNoticeBytes, text);
    auto lines = juce::StringArray::fromLines (text);
    lines.removeEmptyStrings();
    return lines;
}

void DatabaseInitializer::writeNoticeLines (const juce::File& folder, const juce::StringArray& lines)
{
    if (lines.isEmpty())
        getNoticeFile (folder).deleteFile();
    else
        DatabaseInitializerDetail::replaceDurably (getNoticeFile (folder), lines.joinIntoString ("\n") + "\n");
}

void DatabaseInitializer::recordLine (const juce::File& folder, const juce::String& line)
{
    // The line replaces any other of its file (the record of a file a killed start never moved aside included).
    auto lines = readNoticeNames (folder);
    const auto name = line.upToFirstOccurrenceOf ("\t", false, false);
    for (int i = lines.size(); --i >= 0;)
        if (lines[i].upToFirstOccurrenceOf ("\t", false, false) == name)
            lines.remove (i);
    lines.add (line);
    writeNoticeLines (folder, lines);
}

void DatabaseInitializer::recordNotice (const juce::File& folder,
                                        const juce::File& kept,
                                        const LibraryCarry::Outcome& carried)
{
    auto line = kept.getFileName();
    if (carried.carried > 0 || carried.left > 0 || carried.unread > 0)
        line << "\t" << carried.carried << "\t" << carried.left;
    if (carried.unread > 0)
        line << "\t" << carried.unread;
    recordLine (folder, line);
}

void DatabaseInitializer::recordOwed (const juce::File& folder, const juce::File& kept)
{
    recordLine (folder, kept.getFileName() + "\t" + owedField());
}

DatabaseInitializer::Owed DatabaseInitializer::owedFiles (const juce::File& folder)
{
    const auto lines = readNoticeNames (folder);
    juce::StringArray staying;
    Owed owed;
    for (const auto& line : lines)
    {
        const auto fields = juce::StringArray::fromTokens (line, "\t", {});
        if (fields[1] == owedField() && DatabaseInitializerDetail::namesAFileBeside (fields[0]))
        {
            if (! folder.getChildFile (fields[0]).existsAsFile())
                continue;
            owed.files.push_back (folder.getChildFile (fields[0]));
            owed.libraryToSetUp = owed.libraryToSetUp || fields[2] != setUpField();
        }
        staying.add (line);
    }
    if (staying.size() != lines.size())
        writeNoticeLines (folder, staying);
    return owed;
}

void DatabaseInitializer::recordSetUp (const juce::File& folder)
{
    auto lines = readNoticeNames (folder);
    bool changed = false;
    for (auto& line : lines)
        if (const auto fields = juce::StringArray::fromTokens (line, "\t", {});
            fields[1] == owedField() && fields[2] != setUpField())
        {
            line = fields[0] + "\t" + owedField() + "\t" + setUpField();
            changed = true;
        }
    if (changed)
        writeNoticeLines (folder, lines);
}

juce::String DatabaseInitializer::noticeText (const juce::File& folder, const juce::String& line)
{
    using namespace DatabaseInitializerDetail;
    auto fields = juce::StringArray::fromTokens (line, "\t", {});
    const auto file = folder.getChildFile (fields[0]).getFullPathName();
    const auto carried = fields[1].getIntValue();
    const auto left = fields[2].getIntValue();
    const auto unread = fields[3].getIntValue();
    // A carry still owed failed (it was reported): it is told as not made, never as a library without own presets.
    if (fields[1] == owedField())
        return userText (texts().libraryKeptAsideNotCarried, { { "file", file } });
    // Never a whole carry where anything stayed behind.
    auto text =
        left > 0
            ? userText (texts().libraryKeptAsidePartlyCarried,
                        { { "file", file }, { "carried", juce::String (carried) }, { "left", juce::String (left) } })
        : carried > 0 && unread > 0 ? userText (texts().libraryKeptAsideSomeCarried,
                                                { { "file", file }, { "carried", juce::String (carried) } })
        : carried > 0
            ? userText (texts().libraryKeptAsideCarried, { { "file", file }, { "carried", juce::String (carried) } })
            : userText (texts().libraryKeptAside, { { "file", file } });
    if (unread > 0)
        text << " "
             << userText (texts().libraryKeptAsideUnread,
                          { { "unread", juce::String (unread) }, { "folder", folder.getFullPathName() } });
    return text;
}

juce::StringArray DatabaseInitializer::pendingNotices (const juce::File& folder)
{
    const auto lines = readNoticeNames (folder);
    // Names of files beside the library, nothing else.
    juce::StringArray files;
    for (const auto& line : lines)
        if (const auto name = line.upToFirstOccurrenceOf ("\t", false, false);
            DatabaseInitializerDetail::namesAFileBeside (name))
            files.add (folder.getChildFile (name).getFullPathName());
    return files;
}

void DatabaseInitializer::postNotices (const juce::File& folder)
{
    if (m_events == nullptr)
        return;
    const auto kept = pendingNotices (folder);
    for (const auto& line : readNoticeNames (folder))
        if (kept.contains (folder.getChildFile (line.upToFirstOccurrenceOf ("\t", false, false)).getFullPathName()))
            m_events->post (StringEvent (EventIds::errorText, noticeText (folder, line)), nullptr);
}

void DatabaseInitializer::noticeSeen (const juce::String& text)
{
    if (m_file == juce::File())
        return;
    const auto folder = m_file.getParentDirectory();
    auto lines = readNoticeNames (folder);
    const auto before = lines.size();
    // A carry still owed stays recorded until it is made.
    for (int i = lines.size(); --i >= 0;)
        if (noticeText (folder, lines[i]) == text
            && juce::StringArray::fromTokens (lines[i], "\t", {})[1] != owedField())
            lines.remove (i);
    if (lines.size() != before)
        writeNoticeLines (folder, lines);
}

void DatabaseInitializer::removeForeignJournalNodes (const juce::File& file)
{
    // SQLite's shared-memory and log files are its own scratch files: a named pipe, socket or device at their name
    // (never a file of anyone's) would hold every open of the library up; it goes.
    for (const auto& journal : DatabaseInitializerDetail::journalFilesOf (file))
    {
        struct stat info = {};
        if (::lstat (journal.getFullPathName().toRawUTF8(), &info) == 0
            && (S_ISFIFO (info.st_mode) || S_ISSOCK (info.st_mode) || S_ISCHR (info.st_mode) || S_ISBLK (info.st_mode)))
            ::unlink (journal.getFullPathName().toRawUTF8());
    }
}
