#include "engine/ProcessorListenerRelay.h"

#include "core/MessageThreadHold.h"

#include <algorithm>
#include <chrono>
#include <thread>

struct ProcessorListenerRelay::Listeners
{
    struct Entry
    {
        juce::AudioProcessorListener* listener = nullptr;
        /** The order of adding: a walk tells the listeners from the highest to the lowest. */
        std::uint64_t serial = 0;
    };

    /** One walk under way, on the stack of the thread that walks; linked while the walk lasts. */
    struct Walk
    {
        std::thread::id thread;
        /** The serial of the listener this walk is calling now; 0 between calls. */
        std::uint64_t calling = 0;
        Walk* next = nullptr;
    };

    /** Whether a walk on a thread other than `self` is calling the listener added as `serial`. */
    bool isCalledElsewhere (std::uint64_t serial, std::thread::id self) const noexcept
    {
        for (const auto* walk = walks; walk != nullptr; walk = walk->next)
            if (walk->calling == serial && walk->thread != self)
                return true;
        return false;
    }

    void unlink (Walk& walk) noexcept
    {
        for (auto** link = &walks; *link != nullptr; link = &(*link)->next)
            if (*link == &walk)
            {
                *link = walk.next;
                return;
            }
    }

    std::mutex mutex;
    std::condition_variable callEnded;
    /** By serial, the lowest first. */
    std::vector<Entry> entries;
    std::uint64_t nextSerial = 1;
    Walk* walks = nullptr;
    /** Removals waiting for a call into their listener to end. */
    int removalsWaiting = 0;
};

ProcessorListenerRelay::ProcessorListenerRelay (juce::AudioProcessor& processor)
    : m_processor (processor)
    , m_listeners (std::make_shared<Listeners>())
{
    // Room for the usual few, so that adding one seldom allocates under the lock a walk on the audio thread takes.
    m_listeners->entries.reserve (8);
    m_processor.juce::AudioProcessor::addListener (this);
}

ProcessorListenerRelay::~ProcessorListenerRelay()
{
    m_processor.juce::AudioProcessor::removeListener (this);
}

void ProcessorListenerRelay::add (juce::AudioProcessorListener* listener)
{
    if (listener == nullptr)
        return;
    auto& listeners = *m_listeners;
    const std::lock_guard<std::mutex> lock (listeners.mutex);
    const auto& entries = listeners.entries;
    if (std::any_of (entries.begin(), entries.end(), [listener] (const auto& entry) { return entry.listener == listener; }))
        return;
    listeners.entries.push_back ({ listener, listeners.nextSerial++ });
}

void ProcessorListenerRelay::remove (juce::AudioProcessorListener* listener)
{
    auto& listeners = *m_listeners;
    const auto self = std::this_thread::get_id();
    std::unique_lock<std::mutex> lock (listeners.mutex);
    auto& entries = listeners.entries;
    const auto found =
        std::find_if (entries.begin(), entries.end(), [listener] (const auto& entry) { return entry.listener == listener; });
    if (found == entries.end())
        return;
    // Gone for every walk from now on: each finds its next listener in the list as it stands.
    const auto serial = found->serial;
    entries.erase (found);

    if (! listeners.isCalledElsewhere (serial, self))
        return;
    ++listeners.removalsWaiting;
    const bool ended = listeners.callEnded.wait_for (lock,
                                                     std::chrono::milliseconds (MessageThreadHold::lastResortWaitMs),
                                                     [&] { return ! listeners.isCalledElsewhere (serial, self); });
    --listeners.removalsWaiting;
    lock.unlock();
    if (! ended)
        juce::Logger::writeToLog ("A call into a listener of the plug-in's did not end within "
                                  + juce::String (MessageThreadHold::lastResortWaitMs / 1000)
                                  + " seconds of its removal; the removal goes on without it.");
}

void ProcessorListenerRelay::keepForAbandonedJob()
{
    MessageThreadHold::keepForever (m_listeners);
}

template <class Tell>
void ProcessorListenerRelay::tellEach (Tell&& tell)
{
    // Only `listeners` is used once a call is under way: a take-down that went on after its last resort keeps it,
    // while the relay goes with the processor.
    auto* const listeners = m_listeners.get();
    Listeners::Walk walk;
    walk.thread = std::this_thread::get_id();
    std::unique_lock<std::mutex> lock (listeners->mutex);
    walk.next = listeners->walks;
    listeners->walks = &walk;
    // Listeners added from now on came after the report.
    auto below = listeners->nextSerial;
    for (;;)
    {
        const auto& entries = listeners->entries;
        const auto next = std::find_if (entries.rbegin(),
                                        entries.rend(),
                                        [below] (const auto& entry) { return entry.serial < below; });
        if (next == entries.rend())
            break;
        below = next->serial;
        walk.calling = below;
        auto* const listener = next->listener;
        lock.unlock();
        tell (*listener);
        // The processor was taken down while this call stood in the host: nothing of it is told any more.
        const bool abandoned = MessageThreadHold::isJobAbandoned();
        lock.lock();
        walk.calling = 0;
        if (listeners->removalsWaiting > 0)
            listeners->callEnded.notify_all();
        if (abandoned)
            break;
    }
    listeners->unlink (walk);
}

void ProcessorListenerRelay::audioProcessorParameterChanged (juce::AudioProcessor* processor,
                                                            int parameterIndex,
                                                            float newValue)
{
    tellEach ([&] (juce::AudioProcessorListener& listener)
              { listener.audioProcessorParameterChanged (processor, parameterIndex, newValue); });
}

void ProcessorListenerRelay::audioProcessorChanged (juce::AudioProcessor* processor, const ChangeDetails& details)
{
    tellEach ([&] (juce::AudioProcessorListener& listener) { listener.audioProcessorChanged (processor, details); });
}

void ProcessorListenerRelay::audioProcessorParameterChangeGestureBegin (juce::AudioProcessor* processor,
                                                                       int parameterIndex)
{
    tellEach ([&] (juce::AudioProcessorListener& listener)
              { listener.audioProcessorParameterChangeGestureBegin (processor, parameterIndex); });
}

void ProcessorListenerRelay::audioProcessorParameterChangeGestureEnd (juce::AudioProcessor* processor,
                                                                     int parameterIndex)
{
    tellEach ([&] (juce::AudioProcessorListener& listener)
              { listener.audioProcessorParameterChangeGestureEnd (processor, parameterIndex); });
}
