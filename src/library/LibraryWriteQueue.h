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
    error callback (as a statement that spent its budget is) and dropped.

    A close never waits on the library for longer than one short wait (50 ms): the waiting writes are tried in order
    once, and from the first that finds the library still held on, each is kept as its note (`Note`), a file of the
    notes folder beside the library that the next start reads to make the write again (a saved preset's row, a like,
    a rename, a deletion, a pack profile); nothing is reported, since nothing is lost. A note lives until its write
    lands: a write refused for another reason (a full disk, a damaged library) is reported and its note stays.

    A host may build and take down the plug-in on a thread of its own, which stands in for the message thread
    meanwhile: there the writes wait as on the message thread, one short wait at most, and what is kept is tried
    again on the message thread afterwards. On a worker, or in a process without a message loop, a write runs at once
    with the normal budget (`Database::mayWaitForOtherProcesses`). */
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
    /** The most a note file may hold when it is read back. */
    static constexpr juce::int64 maximumNoteBytes = 65536;

    explicit LibraryWriteQueue (Database& database);
    ~LibraryWriteQueue() override;

    LibraryWriteQueue (const LibraryWriteQueue&) = delete;
    LibraryWriteQueue& operator= (const LibraryWriteQueue&) = delete;

    /** How long a held library may keep a write waiting. */
    enum class Patience
    {
        /** Reported and dropped after `giveUpMilliseconds` (an edit the user can simply make again). */
        givesUp,
        /** Kept until it lands, however long the library is held (what would otherwise be lost: a saved preset, a
            pack profile, a write that a former close left as a note). */
        untilWritten,
    };

    /** What makes a write again at the next start when a close finds it still waiting: a JSON object that the write's
        owner reads back. The file is removed once the write lands (or its owner finds it can never land); a write
        that fails for another reason than a held library (reported) leaves it for the next start. */
    struct Note
    {
        /** The write's description; void: the write has none and is dropped when a close finds it waiting. */
        juce::var content;
        /** The note's file when it is on disk already (kept before the write was made, or read at this start);
            otherwise the close writes one. */
        juce::File file;
    };

    /** Writes `work` now if the library is free and nothing waits before it, else keeps it for later. `done` is
        called in every case but `failed` (which was reported), at once when written at once. */
    Outcome write (Work work, Done done = {}, Patience patience = Patience::givesUp, Note note = {});

    /** While it lives, the writes made are one series: once one of them is kept waiting, the later ones are kept
        behind it without a try of their own, so that a start landing its notes beside a held library waits one
        short wait in all. Nests. */
    class Series
    {
    public:
        explicit Series (LibraryWriteQueue& queue) noexcept
            : m_queue (queue)
        {
            ++m_queue.m_seriesDepth;
        }
        ~Series() { --m_queue.m_seriesDepth; }

        Series (const Series&) = delete;
        Series& operator= (const Series&) = delete;

    private:
        LibraryWriteQueue& m_queue;
    };

    /** The folder of the notes (none: writes are not kept beyond a close). */
    void setNotesFolder (const juce::File& folder) { m_notesFolder = folder; }
    const juce::File& getNotesFolder() const noexcept { return m_notesFolder; }

    /** Writes `content` whole into the notes folder as the file `name` (a name of the close's own, "edit-...", when
        empty) and returns it; none when there is no folder or the write failed. */
    juce::File keepNote (const juce::var& content, const juce::String& name = {});
    /** The notes the close kept for writes in their order (a save's note is named by its preset instead). */
    juce::Array<juce::File> findOrderedNotes() const;
    /** The object a note file holds, or void for a file that is not a readable note. */
    static juce::var readNote (const juce::File& file);

    /** How long a held library may keep an action waiting before it is reported. Tests shorten it. */
    void setGiveUpMilliseconds (int milliseconds) noexcept { m_giveUpMilliseconds = milliseconds; }

    /** The actions not yet written. */
    int getNumPending() const noexcept { return static_cast<int> (m_pending.size()); }

    /** Tries the waiting actions in order, each once, until one meets a held library (the timer's work). */
    void retryPending();

    /** The close: tries the waiting actions in order within one short wait, keeps the rest as notes (a write without
        one is reported and dropped) and tells nobody. */
    void flush();

private:
    struct Pending
    {
        Work work;
        Done done;
        juce::uint32 firstTried = 0;
        Patience patience = Patience::givesUp;
        Note note;
    };

    /** After a write failed for good (reported): keeps what must not be lost for the next start. */
    void keepFailed (const Note& note, Patience patience);
    /** One try inside a short-wait scope. */
    DatabaseResult<void> tryOnce (const Work& work);
    void timerCallback() override;

    Database& m_database;
    DatabaseMetaView m_meta;
    std::deque<Pending> m_pending;
    juce::File m_notesFolder;
    bool m_retrying = false;
    int m_seriesDepth = 0;
    int m_giveUpMilliseconds = giveUpMilliseconds;
};
