#include "library/LibraryWriteQueue.h"

#include "core/BoundedInput.h"
#include "library/LibraryDataFiles.h"

#include <algorithm>
#include <atomic>

namespace LibraryWriteQueueDetail
{
/** The start of the names of the notes a close keeps; the rest sorts them in the order of the writes. */
const juce::String closeNotePrefix{ "edit-" };
} // namespace LibraryWriteQueueDetail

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

LibraryWriteQueue::Outcome LibraryWriteQueue::write (Work work, Done done, Patience patience, Note note)
{
    if (Database::mayWaitForOtherProcesses())
    {
        // A worker, or a process without a message loop, may wait: the normal budget, its failure reported as
        // usual. What was to be kept stays for the next start.
        const auto result = m_meta.immediateTransaction (work);
        if (result.isError())
            keepFailed (note, patience);
        else
            note.file.deleteFile();
        if (done)
            done (! result.isError());
        return result.isError() ? Outcome::failed : Outcome::written;
    }

    // Actions land in the order they were made (a like and its undo): a new one waits behind older ones, which are
    // tried again first unless it belongs to a series (one short wait for all of it).
    if (! m_pending.empty() && m_seriesDepth == 0)
        retryPending();
    if (m_pending.empty())
    {
        const auto result = tryOnce (work);
        if (! result.isError())
        {
            note.file.deleteFile();
            if (done)
                done (true);
            return Outcome::written;
        }
        // Refused for another reason (reported): what must not be lost waits for the next start as its note.
        if (! result.getError().isBusy())
        {
            keepFailed (note, patience);
            return Outcome::failed;
        }
    }
    m_pending.push_back (
        { std::move (work), std::move (done), juce::Time::getMillisecondCounter(), patience, std::move (note) });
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
        if (result.isError())
            keepFailed (finished.note, finished.patience);
        else
            finished.note.file.deleteFile();
        if (finished.done)
            finished.done (! result.isError());
    }
    if (m_pending.empty())
        stopTimer();
}

void LibraryWriteQueue::flush()
{
    stopTimer();
    // One short wait at most: once the library turns out to be held (or the wait is spent), nothing more is tried.
    const auto end = juce::Time::getMillisecondCounter() + static_cast<juce::uint32> (Database::shortWaitMilliseconds);
    bool held = false;
    bool reported = false;
    // SQLite's own text for a held library, for a close whose short wait was spent by writes that landed.
    juce::String heldMessage ("database is locked");
    while (! m_pending.empty())
    {
        auto entry = std::move (m_pending.front());
        m_pending.pop_front();
        if (! held)
        {
            const auto result = tryOnce (entry.work);
            held = result.isError() && result.getError().isBusy();
            if (held)
                heldMessage = result.getError().message;
            else
            {
                // Written; or refused for another reason (reported by the transaction): its note stays.
                if (result.isError())
                    keepFailed (entry.note, entry.patience);
                else
                    entry.note.file.deleteFile();
                held = juce::Time::getMillisecondCounter() >= end;
                continue;
            }
        }
        if (entry.note.file.existsAsFile())
            continue;
        if (entry.note.content.isObject() && keepNote (entry.note.content) != juce::File())
            continue;
        // Nothing to make it again from: the user is told, as of a statement out of budget (once for the close).
        if (! std::exchange (reported, true))
        {
            const Database::ShortWaits shortWaits (m_database);
            m_database.reportError (heldMessage);
        }
    }
}

void LibraryWriteQueue::keepFailed (const Note& note, Patience patience)
{
    // A write that must not be lost and failed for a reason other than a held library (a full disk, a damaged
    // library; reported) waits for the next start as its note; one already on disk simply stays.
    if (patience == Patience::untilWritten && ! note.file.existsAsFile() && note.content.isObject())
        keepNote (note.content);
}

juce::File LibraryWriteQueue::keepNote (const juce::var& content, const juce::String& name)
{
    using namespace LibraryWriteQueueDetail;
    if (m_notesFolder == juce::File() || ! m_notesFolder.createDirectory().wasOk())
        return {};
    auto fileName = name;
    if (fileName.isEmpty())
    {
        // Sorted by name in the order the writes were made: the time, a count within the close, and a random part
        // so that two instances closing at once never pick one name.
        static std::atomic<int> count{ 0 };
        fileName = closeNotePrefix + juce::String (juce::Time::currentTimeMillis()).paddedLeft ('0', 15) + "-"
                   + juce::String (count++ % 1000000).paddedLeft ('0', 6) + "-"
                   + juce::String::toHexString (juce::Random().nextInt()).paddedLeft ('0', 8);
    }
    const auto file = m_notesFolder.getChildFile (fileName);
    const auto text = juce::JSON::toString (content, true);
    return LibraryDataFiles::writeWhole (file, text.toRawUTF8(), text.getNumBytesAsUTF8()) ? file : juce::File();
}

juce::Array<juce::File> LibraryWriteQueue::findOrderedNotes() const
{
    using namespace LibraryWriteQueueDetail;
    if (m_notesFolder == juce::File() || ! m_notesFolder.isDirectory())
        return {};
    auto notes = m_notesFolder.findChildFiles (juce::File::findFiles, false, closeNotePrefix + "*");
    std::sort (notes.begin(),
               notes.end(),
               [] (const juce::File& a, const juce::File& b) { return a.getFileName() < b.getFileName(); });
    return notes;
}

juce::var LibraryWriteQueue::readNote (const juce::File& file)
{
    juce::String text;
    if (BoundedInput::readTextFile (file, maximumNoteBytes, text) != BoundedInput::ReadOutcome::ok
        || ! BoundedInput::isJsonNestingWithin (text))
        return {};
    const auto parsed = juce::JSON::parse (text);
    return parsed.isObject() ? parsed : juce::var();
}

void LibraryWriteQueue::timerCallback()
{
    retryPending();
}
