#pragma once

#include "core/ServiceProviderCarrier.h"
#include "library/database/Database.h"

#include <functional>

/** Opens the library database of a plug-in instance: "presets.db" in the product data folder, in write-ahead-log
    mode, closing the connection on every reported error, whose text reaches the user as the event "SQL Error\n" +
    message (string event id 2).

    A missing library is new: the factory library ("presets.zip") is unpacked into a hidden folder beside it and moved
    into place, the database last, so that a start killed at any point leaves either no library (the next start
    unpacks again) or a whole one. A file that is not a library (another database, no SQLite file, zero length) or a
    library without a preset (the empty tables older builds created, or one emptied) is never overwritten: it is kept
    aside under a time-stamped name, the user is told, and the factory library takes its place; an emptied library's
    queued edits and downloaded marks are carried over. Then missing tables and the indexes of the browser's joins are
    created, the upgrade function runs once, a new library gets its likes cleared and the download dialog preference
    reset, and a new or upgraded file is compacted. All of this happens while holding the data folder
    (`LibraryFolderLock`), so that instances starting at once take turns. Built on the thread that creates the
    plug-in. */
class DatabaseInitializer : public ServiceProviderCarrier
{
public:
    using Upgrade = std::function<bool (Database&)>;

    /** An empty `file` gives an in-memory database (always new, nothing unpacked). */
    DatabaseInitializer (const ServiceProvider& services, const juce::File& file, Upgrade upgrade = {});
    ~DatabaseInitializer() override;

    Database& getDatabase() noexcept { return *m_database; }
    /** Whether this start found no library (or an empty one). */
    bool isNewLibrary() const noexcept { return m_newLibrary; }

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
        /** Not a library: zero length, not an SQLite file, or a database without the presets table. */
        foreign,
        /** Could not be read now (locked, damaged, unreadable): left as it is for the connection to report. */
        unreadable,
    };
    static FileState inspect (const juce::File& file);

    /** Whether the library at `file` is missing or holds no preset (or is not a library). */
    static bool isMissingOrEmpty (const juce::File& file);
    /** Unpacks the factory library archive into `folder`: into a hidden folder first, then each file moved into
        place, "presets.db" last (after removing journal files a former database left). Existing data files are
        replaced. False when it failed; entries leading outside the folder or through a symbolic link are refused and
        nothing is moved. */
    static bool unpackFactoryLibrary (const juce::File& folder);
    /** Renames the library file (and its journal files) to a free time-stamped name beside it; the new name, or the
        empty file when the rename failed. */
    static juce::File keepAside (const juce::File& file);
    /** Copies the queued edits and the downloaded marks of the library `kept` into `database` in one transaction;
        false when that failed (reported). */
    static bool carryOver (const juce::File& kept, Database& database);
    /** Creates the missing tables and indexes. The current table of downloadable files is left out while the older
        one exists without it: making it is the upgrade's conversion, which keeps the older rows. `listIndexes` adds
        the indexes that only speed up the browser's lists (left out of the shipped factory library, whose file stays
        as small as it was). */
    static void createSchema (Database& database, bool listIndexes = true);
    /** The hidden folders an unpack works in (a killed start may leave one; the next start removes it). */
    static const juce::String& getUnpackFolderPrefix();

private:
    bool m_newLibrary = false;
    std::unique_ptr<Database> m_database;
    Upgrade m_upgrade;
};
