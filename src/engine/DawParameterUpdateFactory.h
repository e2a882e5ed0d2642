#pragma once

#include "core/Recyclable.h"
#include "core/Recycler.h"
#include "core/Service.h"
#include "core/TargetedTaskFactory.h"

#include <atomic>
#include <functional>
#include <vector>

class DawParameter;

/** Carries the host's parameter writes, as pooled tasks, into the audio-side state (audio-domain service).

    Producers: any host thread (DawParameter::setValue), any number at once. Consumer: the one thread that drains the
    audio task queue at a time (the audio thread in the block call, or a host or timer thread holding the processor's
    callback lock); the pending list and its bits belong to that consumer.

    Every host write posts a task; when the audio queue is drained the tasks mark their parameters pending (once
    each), and the factory's post task then applies every pending parameter once with its latest value, except those
    whose hold-off after a user edit has not run out yet: they stay pending, in order, for a later drain. The pool
    holds four tasks per parameter, so the host-write path allocates nothing in the steady state.

    Link it to the audio domain's queue and add its post task to that queue (createPostTask). */
class DawParameterUpdateFactory : public TargetedTaskFactory<DawParameterUpdateFactory>, public Service
{
public:
    KESTRELON_SERVICE_IDENTIFIER (DawParameterUpdateFactory)

    /** The millisecond clock that hold-offs are measured with. */
    using Clock = std::function<juce::uint32()>;

    /** A pooled host write: marks its parameter pending when it runs. Without a parameter it is a restore's barrier:
        the audio side has taken the restored document, and the writes made before the restore are dropped. */
    class UpdateParameterTask : public TargetedTask, public Recyclable
    {
    public:
        KESTRELON_TASK_TYPE_KEY (UpdateParameterTask)

        void setPayload (DawParameter* p, juce::uint32 e) noexcept
        {
            parameter = p;
            epoch = e;
        }
        void execute() override;
        void dismiss() override { recycle(); }
        void clearForReuse() override
        {
            parameter = nullptr;
            epoch = 0;
        }

        DawParameter* parameter = nullptr;
        /** The restore epoch the write was made in (the barrier's: the epoch it completes). */
        juce::uint32 epoch = 0;
    };

    /** `capacity`: the number of host parameters (the pending set's size; the pool holds four tasks each). */
    explicit DawParameterUpdateFactory (int capacity);
    ~DawParameterUpdateFactory() override;

    /** Posts a host write of the parameter, made in the given restore epoch. Any thread. */
    void postUpdate (DawParameter& parameter, juce::uint32 epoch);

    /** The restore epoch that host writes are made in now. Any thread. */
    juce::uint32 getEpoch() const noexcept { return m_epoch.load(); }

    /** A host restore begins: every host write made from now on belongs to the returned epoch, and is applied only
        after the restored document has reached the audio side. Any thread; a later restore begins a later epoch. */
    juce::uint32 beginRestore() noexcept
    {
        m_restoring.store (true);
        return m_epoch.fetch_add (1) + 1;
    }
    /** The restore of `epoch` has handed its document over and given the host its values; a later restore that
        began meanwhile is still under way. Message thread. */
    void endRestore (juce::uint32 epoch) noexcept
    {
        if (m_epoch.load() == epoch)
            m_restoring.store (false);
    }
    /** Between beginRestore and endRestore. Any thread. */
    bool isRestoring() const noexcept { return m_restoring.load(); }

    /** Posts the barrier of a restore right behind the restored document's root update: from there on the audio side
        drops every host write made before the restore (pending or still queued) and applies those made since. Any
        thread. */
    void postRestoreBarrier (juce::uint32 epoch);

    /** The task that applies the pending writes at the end of every drain. */
    std::unique_ptr<TaskQueue::Task> createPostTask() override;

    /** Marks a parameter pending unless it is already; a write made before the last restore the audio side took is
        dropped. Thread that drains the audio queue. */
    void addPending (DawParameter& parameter, juce::uint32 epoch = 0) noexcept;
    /** Applies every pending parameter whose hold-off has run out and keeps the others; a write made during a restore
        whose document has not reached the audio side yet waits for it. Thread that drains the audio queue: no
        allocation, no lock. */
    void applyPending() noexcept;
    /** The restored document of the epoch has reached the audio side: pending writes made before it are dropped.
        Thread that drains the audio queue: no allocation, no lock. */
    void takeRestoreBarrier (juce::uint32 epoch) noexcept;

    /** The current time in milliseconds (juce's approximate counter unless replaced). Any thread. */
    juce::uint32 now() const { return m_clock ? m_clock() : juce::Time::getApproximateMillisecondCounter(); }
    /** Replaces the clock (tests). Set-up only. */
    void setClock (Clock clock) { m_clock = std::move (clock); }

    int getNumPending() const noexcept { return (int) m_pending.size(); }
    int getPooledTaskCount() { return m_recycler.getPooledCount(); }

private:
    std::vector<DawParameter*> m_pending;
    std::vector<bool> m_pendingBits;
    std::vector<juce::uint32> m_pendingEpochs;
    juce::uint32 m_appliedEpoch = 0;
    std::atomic<juce::uint32> m_epoch{ 0 };
    std::atomic<bool> m_restoring{ false };
    Recycler<UpdateParameterTask> m_recycler;
    Clock m_clock;
};
