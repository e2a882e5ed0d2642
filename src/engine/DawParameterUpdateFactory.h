#pragma once

#include "core/Recyclable.h"
#include "core/Recycler.h"
#include "core/Service.h"
#include "core/TargetedTaskFactory.h"

#include <functional>
#include <vector>

class DawParameter;

/** Carries the host's parameter writes, as pooled tasks, into the audio-side state (audio-domain service).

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

    /** A pooled host write: marks its parameter pending when it runs. */
    class UpdateParameterTask : public TargetedTask, public Recyclable
    {
    public:
        KESTRELON_TASK_TYPE_KEY (UpdateParameterTask)

        void setPayload (DawParameter* p) noexcept { parameter = p; }
        void execute() override;
        void dismiss() override { recycle(); }
        void clearForReuse() override { parameter = nullptr; }

        DawParameter* parameter = nullptr;
    };

    /** `capacity`: the number of host parameters (the pending set's size; the pool holds four tasks each). */
    explicit DawParameterUpdateFactory (int capacity);
    ~DawParameterUpdateFactory() override;

    /** Posts a host write of the parameter. Any thread. */
    void postUpdate (DawParameter& parameter);

    /** The task that applies the pending writes at the end of every drain. */
    std::unique_ptr<TaskQueue::Task> createPostTask() override;

    /** Marks a parameter pending unless it is already. Thread that drains the audio queue. */
    void addPending (DawParameter& parameter) noexcept;
    /** Applies every pending parameter whose hold-off has run out and keeps the others. Thread that drains the audio
        queue: no allocation, no lock. */
    void applyPending() noexcept;

    /** The current time in milliseconds (juce's approximate counter unless replaced). Any thread. */
    juce::uint32 now() const { return m_clock ? m_clock() : juce::Time::getApproximateMillisecondCounter(); }
    /** Replaces the clock (tests). Set-up only. */
    void setClock (Clock clock) { m_clock = std::move (clock); }

    int getNumPending() const noexcept { return (int) m_pending.size(); }
    int getPooledTaskCount() { return m_recycler.getPooledCount(); }

private:
    std::vector<DawParameter*> m_pending;
    std::vector<bool> m_pendingBits;
    Recycler<UpdateParameterTask, MultiOutputFifo> m_recycler;
    Clock m_clock;
};
