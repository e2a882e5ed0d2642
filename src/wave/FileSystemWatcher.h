#pragma once

#include "core/JuceHeaders.h"
#include "core/MessageTimer.h"
#include "state/AbstractBroadcaster.h"

#include <functional>
#include <memory>
#include <vector>

/** Told when a watched folder changes. Listeners derive from FileSystemWatcher::Listener.
    Message thread.
*/
class FileSystemWatcherListener
{
public:
    virtual ~FileSystemWatcherListener() = default;

    /** Something in the folder changed; `folderPath` is the watched folder's full path, never
        the changed file's. Listeners look into the folder themselves.
    */
    virtual void folderChanged (const juce::String& folderPath) = 0;
};

/** Watches folders and tells its listeners which watched folder changed.

    Each watch reports on its own (from the watcher's inotify stream on Linux, which all its
    watches share; where that is unavailable, from a poll of the folder's entries), so two
    watches of one folder report each change twice.
    Changes are coalesced: the first change opens a window of `latencyMs`, and everything
    that happens in the folder within it is reported once, when it closes. Only changes
    after the watch started are reported; changes in subfolders are not. A folder that cannot
    be watched stays silent. Reports arrive on the message thread, from a timer of the
    watcher; watches, listeners and destruction belong to that thread too.
*/
class FileSystemWatcher : public AbstractBroadcaster<FileSystemWatcherListener>, private MessageTimer
{
public:
    /** A listener base: destroying a listener removes it from every watcher it is registered
        with; destroying a watcher first leaves its listeners usable and registered nowhere.
        A listener may attach or detach listeners, itself included, while it is told.
    */
    using Listener = AbstractBroadcaster<FileSystemWatcherListener>::Listener;

    /** Milliseconds of a monotonic clock; the latency window is measured with it. */
    using Clock = std::function<juce::uint32()>;

    /** `latencyMs`: how long a burst of changes is gathered before it is reported.
        `alwaysPoll`: poll the folders' entries even where the platform offers events.
        `clock`: where the time comes from (juce::Time::getMillisecondCounter when empty).
    */
    explicit FileSystemWatcher (int latencyMs = 1000, bool alwaysPoll = false, Clock clock = {});
    ~FileSystemWatcher() override;

    /** Starts watching the folder (a new stream even when the folder is already watched). */
    void watchFolder (const juce::File& folder);

    // Listeners are registered with attach and removed with detach (a second attach does nothing).

    int getNumWatches() const noexcept { return (int) m_watches.size(); }

    /** Whether the folder's watch has an event stream (false when it stays silent). */
    bool isWatching (int watchIndex) const noexcept;

private:
    struct Watch;

    void timerCallback() override;
    void readEvents();

    const int m_latencyMs;
    const bool m_alwaysPoll;
    const Clock m_clock;
    std::vector<std::unique_ptr<Watch>> m_watches;
    int m_events = -1; // the watches' inotify stream, once there is one

    JUCE_DECLARE_NON_COPYABLE (FileSystemWatcher)
};
