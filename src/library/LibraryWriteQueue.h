#pragma once

#include "core/MessageTimer.h"
#include "library/database/DatabaseView.h"

#include <deque>
#include <functional>

/** The library writes of the message thread, which must never hold up the host.

    Each write is one user action's statements, run in one immediate transaction inside a `Database::ShortWaits`
    scope: when another connection or thread holds the library the action is not lost and not reported, it is kept
    and tried again every 250 ms, in the order the actions came, each as a whole, until it lands. A write still
    refused after `giveUpMilliseconds` (unless written with `Patience::untilWritten`) is reported through the database's
   error callback (as a statement that spent its budget is) and dropped. Closing with writes pending tries them once
   more with a statement's normal budget; the first that still fails is reported and the rest are dropped with it. A
   write kept `untilWritten` is tried then inside a short-wait scope and never reported: its owner keeps what lands
   it later (a saved preset's note, read at the next start). Off
   the message thread (a worker, a tool) a write runs at once with the normal budget. Message thread. */
class LibraryWriteQueue : private MessageTimer
{
public:
    /** One action's statements; a failing statement throws `DatabaseException`, which rolls the whole action back. */
    using Work = std::function<void()>;
    /** Told once whether the action was written (true) or given up (false). Message thread. */
    using Done = std::function<void (bool written)>;

    enum class Outcome
    {
        /** Written before `write` returned. */
        written,
        /** The library is held elsewhere: kept, written later. */
        pending,
        /** Refused for another reason (already reported). */
        failed,
    };

    static constexpr int retryMilliseconds = 250;
    /** How long a held library may keep an action waiting before it is reported: a few statement budgets, so that
        another instance's sync, whose import holds the write lock for seconds, only delays the action. */
    static constexpr int giveUpMilliseconds = 10000;

    explicit LibraryWriteQueue (Database& database);
    ~LibraryWriteQueue() override;

    LibraryWriteQueue (const LibraryWriteQueue&) = delete;
    LibraryWriteQueue& operator= (const LibraryWriteQueue&) = delete;

    /** How long a held library may keep a write waiting. */
    enum class Patience
    {
        /** Reported and dropped after `giveUpMilliseconds` (an edit the user can simply make again). */
        givesUp,
        /** Kept until it lands, however long the library is held (what would otherwise be lost: a saved preset). */
        untilWritten,
    };

    /** Writes `work` now if the library is free and nothing waits before it, else keeps it for later. `done` is
        called in every case but `failed` (which was reported), at once when written at once. */
    Outcome write (Work work, Done done = {}, Patience patience = Patience::givesUp);

    /** How long a held library may keep an action waiting before it is reported. Tests shorten it. */
    void setGiveUpMilliseconds (int milliseconds) noexcept { m_giveUpMilliseconds = milliseconds; }

    /** The actions not yet written. */
    int getNumPending() const noexcept { return static_cast<int> (m_pending.size()); }

    /** Tries the waiting actions in order, each once, until one meets a held library (the timer's work). */
    void retryPending();

    /** Writes every waiting action with the normal budget, in order, stopping at the first failure (reported);
        nothing is told. */
    void flush();

private:
    struct Pending
    {
        Work work;
        Done done;
        juce::uint32 firstTried = 0;
        Patience patience = Patience::givesUp;
    };

    /** One try inside a short-wait scope. */
    DatabaseResult<void> tryOnce (const Work& work);
    void timerCallback() override;

    Database& m_database;
    DatabaseMetaView m_meta;
    std::deque<Pending> m_pending;
    bool m_retrying = false;
    int m_giveUpMilliseconds = giveUpMilliseconds;
};
