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
// and prints how many it made, their size and the time it took. Each exits non-zero with the system's error text on a
// failure.

#include "../QuietAlsa.h"
#include "../ToolUsage.h"
#include "core/EventDispatcher.h"
#include "core/EventFactory.h"
#include "core/Preferences.h"
#include "engine/AudioProcessor.h"
#include "engine/KestrelonContext.h"
#include "library/PresetManager.h"
#include "library/database/DatabaseRows.h"
#include "library/sync/DownloadHandler.h"
#include "library/sync/SyncThread.h"
#include "library/sync/UpdateCheck.h"
#include "sounds/SoundInstaller.h"
#include "tables/PreferenceKeys.h"

#include <cstdio>
#include <cstdlib>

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

/** Prints each distinct error text the instance posts once, and counts them all. */
struct ErrorPrinter : EventResponder
{
    explicit ErrorPrinter (AbstractEventDispatcher& dispatcher)
        : EventResponder (&dispatcher)
    {
        dispatcher.addResponder (this, EventIds::errorText);
    }

    void respond (const Event& event) override
    {
        ++count;
        const auto text = event.getStringValue();
        if (printed.contains (text))
            return;
        printed.add (text);
        std::fprintf (stderr, "%s\n", text.toRawUTF8());
    }

    int count = 0;
    juce::StringArray printed;
};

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
        return 1;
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
    bool searched = false;
    for (int i = 2; i < argc; ++i)
    {
        const juce::String argument (argv[i]);
        if (i + 1 >= argc)
            return usage();
        if (argument == "--server")
            server = argv[++i];
        else if (argument == "--config")
            config = argv[++i];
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
    int errors = 0;
    {
        ::AudioProcessor processor;
        const ServiceProvider& provider = processor.getProductFactory();
        auto* dispatcher = provider.findService<AbstractEventDispatcher> (ServiceDomain::shared);
        std::unique_ptr<ErrorPrinter> printer;
        if (dispatcher != nullptr)
            printer = std::make_unique<ErrorPrinter> (*dispatcher);
        auto* collecting =
            dynamic_cast<CollectingEventFactory*> (provider.findService<EventFactory> (ServiceDomain::shared));
        if (collecting != nullptr)
            collecting->flushCollected();

        // A library another start is making (or holding shut) is waited for here, where waiting is harmless.
        auto* manager = provider.findService<PresetManager> (ServiceDomain::shared);
        const auto giveUp = juce::Time::getMillisecondCounter() + libraryWaitMilliseconds;
        while (manager != nullptr && ! manager->isLibraryReady() && manager->getLibraryFailure().isEmpty()
               && juce::Time::getMillisecondCounter() < giveUp)
            juce::MessageManager::getInstance()->runDispatchLoopUntil (20);
        // What the start told (a file kept aside, a database error) is printed, whenever it was told.
        if (collecting != nullptr)
            collecting->flushCollected();
        juce::MessageManager::getInstance()->runDispatchLoopUntil (20);
        if (manager != nullptr && ! manager->isLibraryReady())
        {
            // A start that gave up told why: printed here unless it was printed above already.
            const auto& failure = manager->getLibraryFailure();
            if (failure.isEmpty())
                std::fprintf (stderr, "the library is held by another start\n");
            else if (printer == nullptr || ! printer->printed.contains (failure))
                std::fprintf (stderr, "%s\n", failure.toRawUTF8());
            return 1;
        }

        if (command == "sync")
            result = sync (provider, server);
        else if (command == "check-update")
            result = checkUpdate (provider, server);
        else if (command == "install-sounds")
            result = installSounds (provider);
        else
            result = list (provider, search);
        juce::MessageManager::getInstance()->runDispatchLoopUntil (50);
        errors = printer != nullptr ? printer->count : 0;
    }
    if (! ToolUsage::finishOutput ("kestrelon_library"))
        return 1;
    return result != 0 ? result : (errors > 0 ? 1 : 0);
}
