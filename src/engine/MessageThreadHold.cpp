#include "engine/MessageThreadHold.h"

MessageThreadHold::~MessageThreadHold()
{
    release();
}

void MessageThreadHold::hold()
{
    if (m_lock != nullptr)
        return;

    auto* messageManager = juce::MessageManager::getInstanceWithoutCreating();
    if (messageManager == nullptr || messageManager->isThisTheMessageThread()
        || messageManager->currentThreadHasLockedMessageManager())
        return;

    auto lock = std::make_unique<juce::MessageManagerLock> (juce::Thread::getCurrentThread());
    if (lock->lockWasGained())
        m_lock = std::move (lock);
}

void MessageThreadHold::release() noexcept
{
    m_lock.reset();
}
