// Developer tool: runs the preset library's code without an editor, for tests and for anyone checking a server.
//
//   kestrelon_library sync --server URL [--config DIR]
//   kestrelon_library check-update --server URL [--config DIR]
//   kestrelon_library list [--config DIR] [--search TEXT]
//   kestrelon_library install-sounds [--config DIR]
//
// DIR stands for the application-data folder (the library lives in DIR/Brellinox/Kestrelon 3); without it the user's
// own folder is used. "sync" runs one pass and prints its status lines; "check-update" runs the update check (which
// asks at most every 48 hours) and prints the update message; "list" prints the presets the browser's filter gives
// for all packs, as hash, name and author separated by tabs; "install-sounds" makes every noise sample and impulse
// response the library lists that is not on disk yet, stores it where a download stores it and marks it downloaded,
// and prints how many it made, their size and the time it took. What the library's start told (a damaged file kept
// aside, a database error) is printed on standard error first, all of it, and leaves the exit code alone; each exits
// non-zero, with the system's error text, only when its command failed.

#include "../QuietAlsa.h"
#include "../ToolUsage.h"
#include "core/EventDispatcher.h"
#include "core/EventFactory.h"
#include "core/Preferences.h"
#include "core/TaskQueue.h"
#include "engine/AudioProcessor.h"
#include "engine/KestrelonContext.h"
#include "library/DatabaseInitializer.h"
#include "library/PresetManager.h"
#include "library/database/DatabaseRows.h"
#include "library/sync/DownloadHandler.h"
#include "library/sync/SyncThread.h"
#include "library/sync/UpdateCheck.h"
#include "sounds/SoundInstaller.h"
#include "tables/PreferenceKeys.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <sqlite3.h>

namespace LibraryTool
{
const char* const usageText = "usage: kestrelon_library sync --server URL [--config DIR]\n"
                              "       kestrelon_library check-update --server URL [--config DIR]\n"
                              "       kestrelon_library list [--config DIR] [--search TEXT]\n"
                              "       kestrelon_library install-sounds [--config DIR]\n";

/** How long the tool waits for a library that another start is making or holding. */
constexpr juce::uint32 libraryWaitMilliseconds = 60000;

int usage()
{
    return ToolUsage::print (usageText, false);
}

/** The id of the tool's own marker event: no event of the product carries it. */
constexpr int deliveredMarkerId = -1;

/** Prints each distinct error text the instance posts once, and counts them all; tells when the tool's marker has
    come, which means that every event posted before it has been delivered. */
struct ErrorPrinter : EventResponder
{
    explicit ErrorPrinter (AbstractEventDispatcher& dispatcher)
        : EventResponder (&dispatcher)
    {
        dispatcher.addResponder (this, EventIds::errorText);
        dispatcher.addResponder (this, deliveredMarkerId);
    }

    void respond (const Event& event) override
    {
        if (event.id == deliveredMarkerId)
        {
            ++markersDelivered;
            return;
        }
        ++count;
        const auto text = event.getStringValue();
        if (printed.contains (text))
            return;
        printed.add (text);
        std::fprintf (stderr, "%s\n", text.toRawUTF8());
    }

    int count = 0;
    int markersDelivered = 0;
    juce::StringArray printed;
};

/** Runs the message loop until every event posted so far through `events` has been delivered: a marker posted
    behind them arrives after them (one queue, in order). False when it never came (the queue is stuck). The tool,
    the instance's message thread, drains the instance's message queue itself between the loop's turns, as the
    instance's tick does: the marker comes at once instead of at the next tick (a start of the tool waited two ticks,
    about 0.1 s, for its two markers). */
bool deliverEverythingPosted (EventFactory& events, ErrorPrinter& printer, TaskQueue* messageQueue)
{
    const auto expected = printer.markersDelivered + 1;
    events.post (ActionEvent (deliveredMarkerId), nullptr);
    // Only a fault keeps a marker away for a minute; a busy machine delays it by milliseconds.
    const auto giveUp = juce::Time::getMillisecondCounter() + libraryWaitMilliseconds;
    while (printer.markersDelivered < expected && juce::Time::getMillisecondCounter() < giveUp)
    {
        if (messageQueue != nullptr)
            messageQueue->processTasks();
        if (printer.markersDelivered < expected)
            juce::MessageManager::getInstance()->runDispatchLoopUntil (5);
    }
    return printer.markersDelivered >= expected;
}

void runLoopWhile (const std::function<bool()>& busy)
{
    while (busy())
        juce::MessageManager::getInstance()->runDispatchLoopUntil (20);
    juce::MessageManager::getInstance()->runDispatchLoopUntil (50);
}

int sync (const ServiceProvider& provider, const juce::String& server)
{
    auto* manager = provider.findService<PresetManager> (ServiceDomain::shared);
    auto* workers = provider.findService<WorkerHandler> (ServiceDomain::shared);
    if (manager == nullptr || workers == nullptr)
        return 1;
    auto* worker = static_cast<SyncThread*> (workers->addWorker (
        std::make_unique<SyncThread> (provider, manager->getDatabase(), manager->getDataFolder(), server)));
    auto listener = worker->getStatus().createSimpleListener (
        [] (const SyncStatus& status)
        {
            std::printf ("%s\t%.2f\t%d\n",
                         status.message.toRawUTF8(),
                         static_cast<double> (status.progress),
                         status.state);
            std::fflush (stdout);
        });
    if (! worker->startSync())
        return 1;
    runLoopWhile ([worker] { return worker->isRunning() || worker->getStatus().getValue().state != 0; });
    return 0;
}

int checkUpdate (const ServiceProvider& provider, const juce::String& server)
{
    auto* workers = provider.findService<WorkerHandler> (ServiceDomain::shared);
    auto* preferences = provider.findService<Preferences> (ServiceDomain::shared);
    if (workers == nullptr || preferences == nullptr)
        return 1;
    const auto before = preferences->getValue (PreferenceKeys::lastUpdateCheck());
    auto* check = static_cast<UpdateCheck*> (workers->addWorker (std::make_unique<UpdateCheck> (provider, server)));
    check->start();
    runLoopWhile ([check] { return check->isRunning(); });
    if (preferences->getValue (PreferenceKeys::lastUpdateCheck()) == before)
        std::printf ("not due: the last check was at %s\n", before.toRawUTF8());
    else if (preferences->getValue (PreferenceKeys::lastUpdateCheckWorked()) != "Y")
    {
        std::fprintf (stderr, "the update check did not work\n");
        return 1;
    }
    std::printf ("%s\n", check->getMessage().toRawUTF8());
    return 0;
}

/** Prints the rows of the filter's query `sql` read from the library file alone, read-only and without its log's
    files (which a disk too full for them keeps the library's own connection from making). Only when the log holds
    nothing: then the file is the whole library. False (with the reason told) when it could not. */
bool listFromFileAlone (const juce::File& file, const juce::String& sql)
{
    const auto log = file.getSiblingFile (file.getFileName() + "-wal");
    if (log.getSize() > 0)
    {
        std::fprintf (stderr, "the library's log holds changes its file does not have: nothing is listed\n");
        return false;
    }
    const auto uri = "file:" + juce::URL::addEscapeChars (file.getFullPathName(), false) + "?immutable=1";
    sqlite3* handle = nullptr;
    const auto opened = sqlite3_open_v2 (uri.toRawUTF8(), &handle, SQLITE_OPEN_READONLY | SQLITE_OPEN_URI, nullptr);
    sqlite3_stmt* statement = nullptr;
    if (opened == SQLITE_OK)
        sqlite3_prepare_v2 (handle, sql.toRawUTF8(), -1, &statement, nullptr);
    const auto column = [statement] (const char* name)
    {
        for (int i = 0; statement != nullptr && i < sqlite3_column_count (statement); ++i)
            if (std::strcmp (sqlite3_column_name (statement, i), name) == 0)
                return i;
        return -1;
    };
    const int hash = column ("hash"), name = column ("name"), author = column ("author");
    const auto text = [&statement] (int index)
    {
        const auto* cell = reinterpret_cast<const char*> (sqlite3_column_text (statement, index));
        return cell != nullptr ? cell : "";
    };
    juce::StringArray lines;
    int stepped = SQLITE_ERROR;
    if (hash >= 0 && name >= 0 && author >= 0)
        while ((stepped = sqlite3_step (statement)) == SQLITE_ROW)
            lines.add (juce::String (text (hash)) + "\t" + text (name) + "\t" + text (author));
    if (stepped != SQLITE_DONE)
        std::fprintf (stderr, "the library file cannot be read alone either: %s\n", sqlite3_errmsg (handle));
    else
        for (const auto& line : lines)
            std::printf ("%s\n", line.toRawUTF8());
    sqlite3_finalize (statement);
    sqlite3_close (handle);
    return stepped == SQLITE_DONE;
}

int list (const ServiceProvider& provider, const juce::String& search)
{
    auto* manager = provider.findService<PresetManager> (ServiceDomain::shared);
    if (manager == nullptr)
        return 1;
    auto& filter = manager->getPresetFilter();
    filter.m_packFilter.set ({ PackFilter::Kind::ALL, {} });
    filter.m_searchText.set (search);
    DatabaseTableView<Preset> view (manager->getDatabase());
    auto rows = RowsCollector<Preset>::collect (view, filter);
    if (rows.isError())
    {
        // The library's connection failed, and with it the command: what failed is told, and a library file that
        // is whole is still listed, alone.
        std::fprintf (stderr, "cannot list the presets: %s\n", rows.getError().message.toRawUTF8());
        const auto file = manager->getDataFolder().getChildFile (DatabaseInitializer::getFileName());
        if (listFromFileAlone (file, filter.getQuery ("presets", "*") + ";"))
            std::fprintf (stderr,
                          "the presets were listed from %s alone, read-only\n",
                          file.getFullPathName().toRawUTF8());
        return 1;
    }
    for (const auto& preset : rows.getValue())
        std::printf ("%s\t%s\t%s\n", preset.hash.toRawUTF8(), preset.name.toRawUTF8(), preset.author.toRawUTF8());
    return 0;
}

int installSounds (const ServiceProvider& provider)
{
    auto* handler = provider.findService<DownloadHandler> (ServiceDomain::shared);
    if (handler == nullptr)
        return 1;
    const auto report = SoundInstaller::install (*handler);
    for (const auto& message : report.messages)
        std::fprintf (stderr, "%s\n", message.toRawUTF8());
    std::printf ("sound files: %d made (%.1f MB in %.1f s), %d already there, %d left to a sync\n",
                 report.written,
                 static_cast<double> (report.bytes) / 1.0e6,
                 report.seconds,
                 report.present,
                 report.unknown);
    return report.failed > 0 ? 1 : 0;
}
} // namespace LibraryTool

int main (int argc, char* argv[])
{
    using namespace LibraryTool;
    static const char* const options[]{ "--server", "--config", "--search", nullptr };
    if (const auto answered = ToolUsage::check (argc, argv, usageText, options); answered >= 0)
        return answered;
    if (argc < 2)
        return usage();
    const juce::String command (argv[1]);
    juce::String server, config, search;
    bool searched = false, configured = false;
    for (int i = 2; i < argc; ++i)
    {
        const juce::String argument (argv[i]);
        if (i + 1 >= argc)
            return usage();
        if (argument == "--server")
            server = argv[++i];
        else if (argument == "--config")
            config = argv[++i], configured = true;
        else if (argument == "--search")
            search = argv[++i], searched = true;
        else
            return usage();
    }
    // Each command takes its own options only: sync and check-update need "--server" (they do not read the
    // "ServiceAddress" preference), and only list searches.
    const bool online = command == "sync" || command == "check-update";
    if (! online && command != "list" && command != "install-sounds")
        return usage();
    if (online == server.isEmpty() || (searched && command != "list"))
        return usage();
    // An empty folder name would be the user's own folder, which is what leaving the option out means.
    if (configured && config.isEmpty())
        return usage();
    // DIR stands for the application-data folder: the library (and everything else the product keeps in its data
    // folder) goes below it, and the preferences live beside it.
    if (config.isNotEmpty())
    {
        const auto folder = juce::File::getCurrentWorkingDirectory().getChildFile (config);
        folder.createDirectory();
        ::setenv ("XDG_CONFIG_HOME", folder.getFullPathName().toRawUTF8(), 1);
        KestrelonContext::setApplicationDataFolder (folder);
    }

    QuietAlsa::install();
    juce::ScopedJuceInitialiser_GUI juce;
    int result = 1;
    {
        ::AudioProcessor processor;
        const ServiceProvider& provider = processor.getProductFactory();
        auto* dispatcher = provider.findService<AbstractEventDispatcher> (ServiceDomain::shared);
        auto* events = provider.findService<EventFactory> (ServiceDomain::shared);
        auto* manager = provider.findService<PresetManager> (ServiceDomain::shared);
        if (dispatcher == nullptr || events == nullptr || manager == nullptr)
        {
            std::fprintf (stderr, "kestrelon_library: the plug-in instance has no preset library\n");
            return 1;
        }
        ErrorPrinter printer (*dispatcher);
        // The instance holds back what it tells until an editor can show it: the tool shows it now.
        if (auto* collecting = dynamic_cast<CollectingEventFactory*> (events))
            collecting->flushCollected();

        // A library another start is making (or holding shut) is waited for here, where waiting is harmless. The
        // start has ended once its library is ready or it gave up: everything it tells is posted by then.
        const auto giveUp = juce::Time::getMillisecondCounter() + libraryWaitMilliseconds;
        while (! manager->isLibraryReady() && manager->getLibraryFailure().isEmpty()
               && juce::Time::getMillisecondCounter() < giveUp)
            juce::MessageManager::getInstance()->runDispatchLoopUntil (20);
        // What the start told (a file kept aside, a database error) is printed before anything else, all of it.
        if (! deliverEverythingPosted (*events, printer, processor.getReferences().messageTaskQueue))
        {
            std::fprintf (stderr, "kestrelon_library: the instance's messages were not delivered\n");
            return 1;
        }
        if (! manager->isLibraryReady())
        {
            // A start that gave up told why: printed here unless it was printed above already.
            const auto& failure = manager->getLibraryFailure();
            if (failure.isNotEmpty() && ! printer.printed.contains (failure))
                std::fprintf (stderr, "%s\n", failure.toRawUTF8());
            else if (failure.isEmpty() && printer.count == 0)
                std::fprintf (stderr,
                              manager->getLibraryHolder() == DatabaseInitializer::Holder::anotherStart
                                  ? "the library is held by another start\n"
                                  : "the library file is locked by another program\n");
            else if (failure.isEmpty())
                std::fprintf (stderr, "the library could not be set up\n");
            return 1;
        }
        // What the start told with its library ready is a notice (a damaged file kept aside and replaced): the
        // command runs and its own outcome is the exit code.
        const auto told = printer.count;

        if (command == "sync")
            result = sync (provider, server);
        else if (command == "check-update")
            result = checkUpdate (provider, server);
        else if (command == "install-sounds")
            result = installSounds (provider);
        else
            result = list (provider, search);
        // An error told while the command ran is its failure.
        if (! deliverEverythingPosted (*events, printer, processor.getReferences().messageTaskQueue)
            || (result == 0 && printer.count > told))
            result = 1;
    }
    return ToolUsage::finish ("kestrelon_library", result);
}
