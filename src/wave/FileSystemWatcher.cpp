#include "wave/FileSystemWatcher.h"

#include "wave/FileModificationTime.h"

#include <algorithm>
#include <utility>

#if JUCE_LINUX
    #include <sys/inotify.h>
    #include <unistd.h>
#endif

namespace
{
constexpr int tickMs = 50;
constexpr int pollEveryTicks = 10;

// What a folder poll compares: every entry's name, size and modification time.
juce::String snapshotOf (const juce::File& folder)
{
    juce::String snapshot;

    for (const auto& entry : juce::RangedDirectoryIterator (folder, false, "*", juce::File::findFilesAndDirectories))
        snapshot << entry.getFile().getFileName() << '|' << entry.getFileSize() << '|'
                 << getFileModificationTimeMs (entry.getFile()) << '\n';

    return snapshot;
}
} // namespace

struct FileSystemWatcher::Watch
{
    /** `events`: the watcher's event stream, or -1 where the folder is polled. */
    Watch (const juce::File& folderToWatch, int events)
        : folder (folderToWatch)
        , path (folderToWatch.getFullPathName())
    {
#if JUCE_LINUX
        descriptor = events;

        if (descriptor >= 0)
        {
            if (!addFolderWatch())
            {
                // Nothing to watch there (missing folder, no permission): the watch stays silent.
                descriptor = -1;
                silent = true;
            }
            return;
        }
#endif
        juce::ignoreUnused (events);
        polling = folder.isDirectory();
        silent = !polling;

        if (polling)
            snapshot = snapshotOf (folder);
    }

#if JUCE_LINUX
    bool addFolderWatch()
    {
        const auto mask = IN_CREATE | IN_DELETE | IN_MODIFY | IN_CLOSE_WRITE | IN_MOVED_FROM | IN_MOVED_TO | IN_ATTRIB
                          | IN_DELETE_SELF | IN_MOVE_SELF;
        folderWatch = inotify_add_watch (descriptor, path.toRawUTF8(), mask);
        return folderWatch >= 0;
    }

    /** Takes an event of the watcher's stream that belongs to this watch (a lost queue, wd -1, belongs to all). */
    void takeEvent (const inotify_event& event)
    {
        if (descriptor < 0 || (event.wd >= 0 && event.wd != folderWatch))
            return;

        // Any event means the folder changed; only the end of the watch itself matters more.
        eventsArrived = true;

        if ((event.mask & IN_IGNORED) != 0)
            folderWatch = -1;
    }
#endif

    /** True when something changed since the last call: what the watcher's stream brought, or what a poll sees. */
    bool takeEvents (int tickNumber)
    {
#if JUCE_LINUX
        if (descriptor >= 0)
        {
            const auto changed = std::exchange (eventsArrived, false);

            // A watched folder that was removed is watched again once it is back, as a path watch would be.
            if (folderWatch < 0 && tickNumber % pollEveryTicks == 0 && folder.isDirectory() && addFolderWatch())
                return true;

            return changed;
        }
#endif
        if (!polling || tickNumber % pollEveryTicks != 0)
            return false;

        auto now = snapshotOf (folder);

        if (now == snapshot)
            return false;

        snapshot = std::move (now);
        return true;
    }

    juce::File folder;
    juce::String path;
    int descriptor = -1;
    int folderWatch = -1;
    bool eventsArrived = false;
    bool polling = false;
    bool silent = false;
    juce::String snapshot;
    bool pending = false;
    juce::uint32 dueTime = 0;
    int tick = 0;
};

FileSystemWatcher::FileSystemWatcher (int latencyMs, bool alwaysPoll, Clock clock)
    : m_latencyMs (std::max (0, latencyMs))
    , m_alwaysPoll (alwaysPoll)
    , m_clock (clock ? std::move (clock) : Clock ([] { return juce::Time::getMillisecondCounter(); }))
{
}

FileSystemWatcher::~FileSystemWatcher()
{
    stopTimer();

    // Streams end last first; the listener list then lets go of its listeners.
    while (!m_watches.empty())
        m_watches.pop_back();

#if JUCE_LINUX
    if (m_events >= 0)
        ::close (m_events);
#endif
}

void FileSystemWatcher::watchFolder (const juce::File& folder)
{
#if JUCE_LINUX
    // One stream for all the watches: the kernel makes the end of every stream wait for its readers to go (some
    // milliseconds each), and an instance's watcher ends with it.
    if (!m_alwaysPoll && m_events < 0)
        m_events = inotify_init1 (IN_NONBLOCK | IN_CLOEXEC);
#endif
    m_watches.push_back (std::make_unique<Watch> (folder, m_events));

    if (!isTimerRunning())
        startTimer (tickMs);
}

bool FileSystemWatcher::isWatching (int watchIndex) const noexcept
{
    return juce::isPositiveAndBelow (watchIndex, (int)m_watches.size()) && !m_watches[(size_t)watchIndex]->silent;
}

void FileSystemWatcher::readEvents()
{
#if JUCE_LINUX
    if (m_events < 0)
        return;

    alignas (inotify_event) char buffer[4096];

    for (;;)
    {
        const auto bytes = ::read (m_events, buffer, sizeof (buffer));

        if (bytes <= 0)
            break;

        for (ssize_t offset = 0; offset + (ssize_t)sizeof (inotify_event) <= bytes;)
        {
            const auto* event = reinterpret_cast<const inotify_event*> (buffer + offset);

            for (auto& watch : m_watches)
                watch->takeEvent (*event);

            offset += (ssize_t)sizeof (inotify_event) + (ssize_t)event->len;
        }
    }
#endif
}

void FileSystemWatcher::timerCallback()
{
    const auto now = m_clock();
    readEvents();

    // Watches are only ever added, so indices stay valid while listeners run.
    for (size_t i = 0; i < m_watches.size(); ++i)
    {
        auto& watch = *m_watches[i];

        if (watch.takeEvents (++watch.tick) && !watch.pending)
        {
            watch.pending = true;
            watch.dueTime = now + (juce::uint32)m_latencyMs;
        }

        if (watch.pending && (juce::int32) (now - watch.dueTime) >= 0)
        {
            watch.pending = false;
            const auto path = watch.path;
            if (!broadcast ([&path] (FileSystemWatcherListener& listener) { listener.folderChanged (path); }))
                return; // a listener destroyed the watcher
        }
    }
}
