#include "core/MessageTimer.h"

#include "core/MessageThreadHold.h"

#include <memory>

class MessageTimer::Dispatcher final : public juce::Timer
{
public:
    Dispatcher (MessageTimer& owner, const void* jobOwner) noexcept
        : m_owner (&owner)
        , m_jobOwner (jobOwner)
    {
    }

    void timerCallback() override
    {
        const MessageThreadHold::Job job (m_jobOwner);
        if (auto* owner = m_owner.load())
            owner->timerCallback();
    }

    void detach() noexcept { m_owner.store (nullptr); }

private:
    std::atomic<MessageTimer*> m_owner;
    const void* const m_jobOwner;
};

MessageTimer::MessageTimer (const void* jobOwner)
    : m_dispatcher (new Dispatcher (*this, jobOwner))
{
}

MessageTimer::~MessageTimer()
{
    std::unique_ptr<Dispatcher> dispatcher (m_dispatcher);
    dispatcher->detach();
    dispatcher->stopTimer();
    auto* messageManager = juce::MessageManager::getInstanceWithoutCreating();
    if (messageManager == nullptr || messageManager->isThisTheMessageThread()
        || messageManager->currentThreadHasLockedMessageManager())
        return;
    // The message thread may have taken the timer from JUCE's list just before it was stopped and be about to call
    // it: it finds no callback left, and the object goes after that call, on the message thread. A message manager
    // that no longer takes posts frees it here, with the lambda.
    juce::MessageManager::callAsync ([dispatcher = std::shared_ptr<Dispatcher> (std::move (dispatcher))] {});
}

void MessageTimer::startTimer (int intervalMilliseconds) noexcept
{
    m_dispatcher->startTimer (intervalMilliseconds);
}

void MessageTimer::stopTimer() noexcept
{
    m_dispatcher->stopTimer();
}

bool MessageTimer::isTimerRunning() const noexcept
{
    return m_dispatcher->isTimerRunning();
}

int MessageTimer::getTimerInterval() const noexcept
{
    return m_dispatcher->getTimerInterval();
}
