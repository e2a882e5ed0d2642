#include "wave/FileSystemWatcher.h"

#include "wave/FileModificationTime.h"

#include <algorithm>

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
    Watch (const juce::File& folderToWatch, bool alwaysPoll)
        : folder (folderToWatch)
        , path (folderToWatch.getFullPathName())
    {
#if JUCE_LINUX
        descriptor = alwaysPoll ? -1 : inotify_init1 (IN_NONBLOCK | IN_CLOEXEC);

        if (descriptor >= 0)
        {
            if (!addFolderWatch())
            {
                // Nothing to watch there (missing folder, no permission): the watch stays silent.
                ::close (descriptor);
                descriptor = -1;
                silent = true;
            }
            return;
        }
#endif
        juce::ignoreUnused (alwaysPoll);
        polling = folder.isDirectory();
        silent = !polling;

        if (polling)
            snapshot = snapshotOf (folder);
    }

    ~Watch()
    {
#if JUCE_LINUX
        if (descriptor >= 0)
            ::close (descriptor);
#endif
    }

#if JUCE_LINUX
    bool addFolderWatch()
    {
        const auto mask = IN_CREATE | IN_DELETE | IN_MODIFY | IN_CLOSE_WRITE | IN_MOVED_FROM | IN_MOVED_TO | IN_ATTRIB
                          | IN_DELETE_SELF | IN_MOVE_SELF;
        folderWatch = inotify_add_watch (descriptor, path.toRawUTF8(), mask);
        return folderWatch >= 0;
    }
#endif

    /** Reads what the stream has; true when something changed. */
    bool takeEvents (int tickNumber)
    {
#if JUCE_LINUX
        if (descriptor >= 0)
        {
            bool changed = false;
            alignas (inotify_event) char buffer[4096];

            for (;;)
            {
                const auto bytes = ::read (descriptor, buffer, sizeof (buffer));

                if (bytes <= 0)
                    break;

                // Any event means the folder changed; only the end of the watch itself matters more.
                changed = true;

                for (ssize_t offset = 0; offset + (ssize_t)sizeof (inotify_event) <= bytes;)
                {
                    const auto* event = reinterpret_cast<const inotify_event*> (buffer + offset);

                    if ((event->mask & IN_IGNORED) != 0)
                        folderWatch = -1;

                    offset += (ssize_t)sizeof (inotify_event) + (ssize_t)event->len;
                }
            }

            // A watched folder that was removed is watched again once it is back, as a path watch would be.
            if (folderWatch < 0 && tickNumber % pollEveryTicks == 0 && folder.isDirectory() && addFolderWatch())
                changed = true;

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
}

void FileSystemWatcher::watchFolder (const juce::File& folder)
{
    m_watches.push_back (std::make_unique<Watch> (folder, m_alwaysPoll));

    if (!isTimerRunning())
        startTimer (tickMs);
}

bool FileSystemWatcher::isWatching (int watchIndex) const noexcept
{
    return juce::isPositiveAndBelow (watchIndex, (int)m_watches.size()) && !m_watches[(size_t)watchIndex]->silent;
}

void FileSystemWatcher::timerCallback()
{
    const auto now = m_clock();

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
