#include "engine/MessageThreadHold.h"

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

MessageThreadHold::~MessageThreadHold()
{
    release();
}

bool MessageThreadHold::hold (int timeoutMs)
{
    if (m_lock != nullptr)
        return true;

    auto* messageManager = juce::MessageManager::getInstanceWithoutCreating();
    if (messageManager == nullptr || messageManager->isThisTheMessageThread()
        || messageManager->currentThreadHasLockedMessageManager())
        return true;

    // A watchdog gives up the wait once the bound has passed; the lock itself is JUCE's.
    auto lock = std::make_unique<juce::MessageManager::Lock>();
    std::mutex mutex;
    std::condition_variable answered;
    bool done = false;
    std::thread watchdog (
        [&]
        {
            std::unique_lock<std::mutex> guard (mutex);
            if (! answered.wait_for (guard, std::chrono::milliseconds (juce::jmax (0, timeoutMs)), [&] { return done; }))
                lock->abort();
        });
    const bool gained = lock->tryEnter();
    {
        const std::lock_guard<std::mutex> guard (mutex);
        done = true;
    }
    answered.notify_one();
    watchdog.join();

    if (! gained)
        return false;
    m_lock = std::move (lock);
    return true;
}

void MessageThreadHold::release() noexcept
{
    if (m_lock != nullptr)
        m_lock->exit();
    m_lock.reset();
}
