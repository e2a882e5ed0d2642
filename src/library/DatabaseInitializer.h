#pragma once

#include "core/ServiceProviderCarrier.h"
#include "library/database/Database.h"

#include <functional>

/** Opens the library database of a plug-in instance: "presets.db" in the product data folder, closing the
    connection on every reported error, whose text reaches the user as the event "SQL Error\n" + message (string
    event id 2).

    A library that is missing, or that holds no preset (the empty tables older builds created), is new: the factory
    library ("presets.zip") is unpacked into the folder first. Then missing tables and the indexes of the browser's
    joins are created, the upgrade function runs once, a new library gets its likes cleared and the download dialog
    preference reset, and a new or upgraded file is compacted. Built on the thread that creates the plug-in. */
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

    /** Whether the library at `file` is missing or holds no preset. */
    static bool isMissingOrEmpty (const juce::File& file);
    /** Unpacks the factory library archive into `folder`, overwriting what is there; false when it failed. Entries
        leading outside the folder are refused. */
    static bool unpackFactoryLibrary (const juce::File& folder);
    /** Creates the missing tables and indexes; `listIndexes` adds those that only speed up the browser's lists
        (left out of the shipped factory library, whose file stays as small as it was). */
    static void createSchema (Database& database, bool listIndexes = true);

private:
    bool m_newLibrary = false;
    std::unique_ptr<Database> m_database;
    Upgrade m_upgrade;
};
