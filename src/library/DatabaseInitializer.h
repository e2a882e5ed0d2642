#pragma once

#include "core/MessageTimer.h"
#include "core/ServiceProviderCarrier.h"
#include "library/database/Database.h"

#include <functional>
#include <optional>
#include <vector>

class EventFactory;
namespace LibraryCarry
{
struct Outcome;
}

/** Opens the library database of a plug-in instance: "presets.db" in the product data folder, in write-ahead-log
    mode, closing the connection on every reported error, whose text reaches the user as the event "SQL Error\n" +
    message (string event id 2).

    A missing library is new: the factory library ("presets.zip") is unpacked into a hidden folder beside it and moved
    into place, the database last, so that a start killed at any point leaves either no library (the next start
    unpacks again) or a whole one. A file that is not a library (another database, no SQLite file, zero length, a
    file SQLite's own check finds damaged, one without the tables, columns or indexes the product reads, cells of a
    type no build writes) or a library without a preset (the empty tables older builds created, or one emptied) is
    never overwritten: it is kept aside under a time-stamped name, the user is told, and the factory library takes
    its place; what can be read of the kept file's queued edits, downloaded marks and the user's own presets (whose
    data files are there, with their likes and pack places) is carried over row by row (`LibraryCarry`), and the
    notice says how many own presets came along, how many stay listed in the kept file, and how many presets' files
    lost their rows to the damage. The carry is recorded as owed before the file is moved aside, and a start that
    finds it owed (the one it was owed by was killed, or its carry failed) carries it; once the new library is set up
    that is recorded too, so that a carry still owed never makes a later start take the library for a new one (a
    record of builds before that mark is taken for a new library only where the library is still the factory file
    no start set up), and a carry that failed is told as one. A file another instance of this process may have open
    is never kept aside nor read outside SQLite (closing a descriptor of it would drop the process's locks on it). A
    kept file that a connection of another process still has open (a running host whose library this start moved
    away) is carried once nobody has it open: its carry stays owed until then. The instance's own connection follows
    a library moved away under it to the one in its place, once the start that moved it is done
    (`Database::setFollowCheck`): at its next statement, or within `followMilliseconds` while it is idle; then the
    instance carries what is owed into that library itself, once nobody holds the kept file. A damage the instance's
    connection meets while it runs is remembered beside the library, and the next start checks the whole file with
    SQLite's full check. Then missing tables and the indexes of the browser's joins are created, the upgrade function
    runs once, a new library gets its likes cleared and the download dialog preference reset, and a new or upgraded
    file is compacted. All of this happens while holding the data folder (`LibraryFolderLock`), so that instances
    starting at once take turns, and on a connection of its own: the instance's database stays closed (its
    statements wait as for a lock) until the library is ready.

    A start that may not wait (on the message thread, or on a host's thread that builds the plug-in standing in for
    it; `Database::mayWaitForOtherProcesses`) never waits for another process:
    when the folder is held by another start, or the file by a lock that keeps readers out, it carries on with what
    it has and tries again every 250 ms on the message thread until the library is ready (`isReady`, `onReady`).
    A start that may wait (a worker, or no message loop) waits for the folder up to 10 s and for the file a
    statement's budget.

    A kept-aside file is recorded beside the library (".kept-aside") and its notice posted by every start until the
    user has seen it on screen (`noticeSeen`): a host's probe instance, or an editor a host builds and never shows,
    does not take it along. What waiting cannot mend (a folder that cannot be made, a disk too full for the factory
    library) is told once and leaves no library file: the instance stays without a library and the next start tries
    again.
    Built on the thread that creates the plug-in. */
class DatabaseInitializer : public ServiceProviderCarrier, private MessageTimer
{
public:
    using Upgrade = std::function<bool (Database&)>;

    /** An empty `file` gives an in-memory database (always new, nothing unpacked). `mayWait`: whether the start may
        wait for other processes (default: only where there is no message loop to come back on). */
    DatabaseInitializer (const ServiceProvider& services,
                         const juce::File& file,
                         Upgrade upgrade = {},
                         std::optional<bool> mayWait = std::nullopt);
    ~DatabaseInitializer() override;

    Database& getDatabase() noexcept { return *m_database; }
    /** Whether this start found no library (or an empty one). */
    bool isNewLibrary() const noexcept { return m_newLibrary; }
    /** Whether the library is made and up to date, and its database open to statements. */
    bool isReady() const noexcept { return m_ready; }
    /** Called once when a set-up that had to wait is done (message thread). */
    std::function<void()> onReady;
    /** Who holds the library while a start that may not wait has to try again: another start (in this process or
        another) holding its folder, or another connection holding the file with a lock that keeps readers out (a
        program other than the product's). */
    enum class Holder
    {
        nobody,
        anotherStart,
        anotherConnection,
    };
    Holder getHolder() const noexcept { return m_holder; }
    /** What made this start give up, as the user was told it (the library's folder could not be made, the factory
        library could not be written); empty while it has not. The instance stays without a library; the next start
        tries again. */
    const juce::String& getFailure() const noexcept { return m_failure; }

    /** The user has seen the message `text`: when it is the notice of a kept-aside file, that notice is not posted
        again. Message thread. */
    void noticeSeen (const juce::String& text);
    /** The kept-aside files whose notice no editor has shown yet (full paths). */
    static juce::StringArray pendingNotices (const juce::File& folder);

    /** How often a start that had to carry on tries again. */
    static constexpr int retryMilliseconds = 250;
    /** How often a ready instance looks whether another process's start moved its library file away (kept aside) under
        its connection, which then lets go of it. */
    static constexpr int followMilliseconds = 1000;

    /** The name of the library database file. */
    static const juce::String& getFileName();

    /** What a start finds at the library's place. */
    enum class FileState
    {
        /** No file. */
        missing,
        /** A library with presets. */
        library,
        /** A library without a preset. */
        emptyLibrary,
        /** Not a library: zero length, not an SQLite file, a damaged or cut-off one, or a database without the
            presets table. */
        foreign,
        /** Could not be read (damaged, unreadable): left as it is for the connection to report. */
        unreadable,
        /** Held by another connection that keeps readers out. */
        busy,
    };
    /** `shortWaits`: look once, waiting at most 50 ms for another connection's lock. The whole file is checked with
        SQLite's quick check (`thorough`: its full integrity check, which also compares every index with its table),
        and the schema and cells with what the product reads. */
    static FileState inspect (const juce::File& file, bool shortWaits = false, bool thorough = false);

    /** The file beside the library that says the instance's connection met a damaged file (SQLite's "database disk
        image is malformed" or "file is not a database"): the next start checks the whole library thoroughly. */
    static juce::File getDamageMarker (const juce::File& folder);

    /** Whether the library at `file` is missing or holds no preset (or is not a library). */
    static bool isMissingOrEmpty (const juce::File& file);
    /** Unpacks the factory library archive into `folder`: into a hidden folder first, then each file moved into
        place, "presets.db" last (after removing journal files a former database left). Existing data files are
        replaced. A failure (with the system's reason) leaves no database file; entries leading outside the folder or
        through a symbolic link are refused and nothing is moved. */
    static juce::Result unpackFactoryLibrary (const juce::File& folder);
    /** A free time-stamped name beside the library file `file` to keep it aside under. */
    static juce::File nameAside (const juce::File& file);
    /** Renames the library file (and its journal files) to `kept`; false when the rename failed. */
    static bool moveAside (const juce::File& file, const juce::File& kept);
    /** Creates the missing tables and indexes. The current table of downloadable files is left out while the older
        one exists without it: making it is the upgrade's conversion, which keeps the older rows. `listIndexes` adds
        what only a library in use needs: the indexes that speed up the browser's lists and the table of the rows'
        edit times (left out of the shipped factory library, whose file stays as it was). */
    static void createSchema (Database& database, bool listIndexes = true);
    /** The hidden folders an unpack works in (a killed start may leave one; the next start removes it). */
    static const juce::String& getUnpackFolderPrefix();

private:
    /** One try at the whole set-up; true when the library is ready. */
    bool trySetUp();
    /** Schema, upgrade, carried-over rows, cleared likes and compaction on `database`; false when a step met another
        connection's lock (it is tried again; the steps done are not). */
    bool finishSetUp (Database& database);
    void timerCallback() override;
    /** Carries what is owed into the library once this instance's connection let go of a library file moved away
        under it (kept aside by another process's start) and nobody holds the kept file any more; each tick until
        nothing is owed, or what is owed is left to a start. Message thread. */
    void carryAfterFollow();
    void giveUp (const juce::String& text);
    void postNotices (const juce::File& folder);
    static juce::File getNoticeFile (const juce::File& folder);
    static void recordNotice (const juce::File& folder, const juce::File& kept, const LibraryCarry::Outcome& carried);
    /** Records, before the file is moved aside, that what `kept` holds is still to be carried into the library that
        takes its place: a start killed before the carry leaves it to the next start. */
    static void recordOwed (const juce::File& folder, const juce::File& kept);
    struct Owed
    {
        /** The kept files whose carry is still owed, oldest first. */
        std::vector<juce::File> files;
        /** Whether a line of them is not marked set up: the library that took its place may still be to set up as
            the new library it is (a start was killed after putting it in place, before clearing its likes), or it is
            one that builds before the mark set up (the library itself tells which). */
        bool libraryToSetUp = false;
    };
    /** What the notice file says is owed. The record of a file that is not there (a start was killed before moving
        it aside) goes. */
    static Owed owedFiles (const juce::File& folder);
    /** Records that the library which took the place of every file still owed is set up: from here it is the user's,
        and a later start only carries what is owed into it. */
    static void recordSetUp (const juce::File& folder);
    /** The fields of a line whose carry is owed: "owed", then "set-up" once the library in its place is set up. */
    static juce::String owedField() { return "owed"; }
    static juce::String setUpField() { return "set-up"; }
    static juce::StringArray readNoticeNames (const juce::File& folder);
    /** Records the notice file's line of a kept file (its name first). */
    static void recordLine (const juce::File& folder, const juce::String& line);
    /** Replaces the notice file's lines, on the disk before it returns. */
    static void writeNoticeLines (const juce::File& folder, const juce::StringArray& lines);
    /** The notice of one line of the notice file: "name"; "name", tab, "owed" (and tab, "set-up") while its carry is
        owed, which a start that finds it so after its own carry tells as a carry that failed; or "name", tab,
        carried, tab, left (and tab, unread). */
    static juce::String noticeText (const juce::File& folder, const juce::String& line);
    static void removeForeignJournalNodes (const juce::File& file);

    static constexpr juce::int64 maximumNoticeBytes = 65536;

    juce::File m_file;
    Upgrade m_upgrade;
    EventFactory* m_events = nullptr;
    bool m_mayWait = false;
    bool m_newLibrary = false;
    bool m_ready = false;
    bool m_schemaDone = false;
    bool m_upgradeDone = false;
    bool m_changed = false;
    bool m_carried = false;
    bool m_likesCleared = false;
    /** The connection's follow count last seen, and whether a carry after a follow is still to be tried. */
    int m_followsSeen = 0;
    bool m_carryAfterFollow = false;
    juce::File m_kept;
    std::vector<juce::File> m_owed;
    juce::String m_failure;
    Holder m_holder = Holder::nobody;
    std::unique_ptr<Database> m_database;
};
