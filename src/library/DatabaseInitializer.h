#pragma once

#include "core/ServiceProviderCarrier.h"
#include "library/database/Database.h"

/** Opens the library database of a plug-in instance: "presets.db" in the product data folder, closing the
    connection on every reported error, whose text reaches the user as the event "SQL Error\n" + message (string
    event id 2). Creates the library's tables when they are missing, and the indexes that the preset browser's joins
   use. Built on the thread that creates the plug-in. */
class DatabaseInitializer : public ServiceProviderCarrier
{
public:
    /** An empty `file` gives an in-memory database. */
    DatabaseInitializer (const ServiceProvider& services, const juce::File& file);
    ~DatabaseInitializer() override;

    Database& getDatabase() noexcept { return *m_database; }

    /** The name of the library database file. */
    static const juce::String& getFileName();

private:
    std::unique_ptr<Database> m_database;
};
