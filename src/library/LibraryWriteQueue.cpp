#include "library/LibraryWriteQueue.h"

LibraryWriteQueue::LibraryWriteQueue (Database& database)
    : m_database (database)
    , m_meta (database)
{
}

LibraryWriteQueue::~LibraryWriteQueue()
{
    stopTimer();
    flush();
}

DatabaseResult<void> LibraryWriteQueue::tryOnce (const Work& work)
{
    const Database::ShortWaits shortWaits (m_database);
    return m_meta.immediateTransaction (work);
}

LibraryWriteQueue::Outcome LibraryWriteQueue::write (Work work, Done done, Patience patience)
{
    const auto* messages = juce::MessageManager::getInstanceWithoutCreating();
    if (messages == nullptr || ! messages->isThisTheMessageThread())
    {
        // Workers and tools may wait: the normal budget, its failure reported as usual.
        const auto result = m_meta.immediateTransaction (work);
        if (done)
            done (! result.isError());
        return result.isError() ? Outcome::failed : Outcome::written;
    }

    // Actions land in the order they were made (a like and its undo): a new one waits behind older ones.
    if (! m_pending.empty())
        retryPending();
    if (m_pending.empty())
    {
        const auto result = tryOnce (work);
        if (! result.isError())
        {
            if (done)
                done (true);
            return Outcome::written;
        }
        if (! result.getError().isBusy())
            return Outcome::failed;
    }
    m_pending.push_back ({ std::move (work), std::move (done), juce::Time::getMillisecondCounter(), patience });
    if (! isTimerRunning())
        startTimer (retryMilliseconds);
    return Outcome::pending;
}

void LibraryWriteQueue::retryPending()
{
    // A `done` that writes again must not re-enter the loop.
    if (m_retrying)
        return;
    const juce::ScopedValueSetter<bool> retrying (m_retrying, true);
    while (! m_pending.empty())
    {
        auto& head = m_pending.front();
        const auto result = tryOnce (head.work);
        if (result.isError() && result.getError().isBusy())
        {
            if (head.patience == Patience::untilWritten
                || juce::Time::getMillisecondCounter() - head.firstTried
                       < static_cast<juce::uint32> (m_giveUpMilliseconds))
                break;
            // Held far longer than any statement would wait: the user is told, as of a statement out of budget.
            // The report closes the connection once it gets the lock: it must not wait for it either.
            const Database::ShortWaits shortWaits (m_database);
            m_database.reportError (result.getError().message);
        }
        auto finished = std::move (head);
        m_pending.pop_front();
        if (finished.done)
            finished.done (! result.isError());
    }
    if (m_pending.empty())
        stopTimer();
}

void LibraryWriteQueue::flush()
{
    stopTimer();
    while (! m_pending.empty())
    {
        const auto work = std::move (m_pending.front().work);
        const auto patience = m_pending.front().patience;
        m_pending.pop_front();
        // A saved preset keeps the note that lands its row at the next start: it is tried once more, briefly, and
        // a library still held is not reported, since nothing is lost.
        if (patience == Patience::untilWritten)
        {
            tryOnce (work);
            continue;
        }
        // The normal budget; a failure is reported by the transaction. Writes after it would meet the same lock and
        // hold the close up by a budget each: they go with it.
        if (m_meta.immediateTransaction (work).isError())
        {
            m_pending.clear();
            return;
        }
    }
}

void LibraryWriteQueue::timerCallback()
{
    retryPending();
}
