#pragma once

#include "core/JuceHeaders.h"
#include "core/MultiInputFifo.h"
#include "core/Service.h"

#include <cstdint>

class LinkableTaskFactory;

/** Declares a task class's type key: the address of a function-local static holding the class name, built
    once on first use. Pipes route re-issued tasks by this key. A class without its own declaration has the
    key of the base that declares one.
*/
#define KESTRELON_TASK_TYPE_KEY(ClassName)                                            \
    static std::uint64_t getStaticTypeKey()                                           \
    {                                                                                 \
        static const juce::String name{ #ClassName };                                 \
        return static_cast<std::uint64_t> (reinterpret_cast<std::uintptr_t> (&name)); \
    }                                                                                 \
    std::uint64_t getTypeKey() const override                                         \
    {                                                                                 \
        return getStaticTypeKey();                                                    \
    }

/** A queue of tasks that one thread of its domain drains without a lock while any thread posts to it.

    The queue owns a task from post until it has called the task's dismiss(). Tasks carry their own links in the
    queue, so posting never fails, never allocates and takes no lock (see MultiInputFifo). Pre-tasks run at the start
    and post-tasks at the end of every drain.
*/
class TaskQueue : public Service
{
public:
    KESTRELON_SERVICE_IDENTIFIER (TaskQueue)

    /** A unit of work carried between threads; its link carries it in one queue at a time. */
    class Task : public FifoLink
    {
    public:
        virtual ~Task() = default;

        /** Does the task's work. */
        virtual void run() = 0;

        /** The key of the task's class for routing it to a pipe; 0 for a task without one. */
        virtual std::uint64_t getTypeKey() const { return 0; }

        /** Ends the task's life after it ran or was discarded: a plain task deletes itself, a pooled task
            goes back to its pool.
        */
        virtual void dismiss() { delete this; }
    };

    /** Base of the objects that make tasks. */
    class TaskFactory
    {
    public:
        virtual ~TaskFactory() = default;
    };

    using TaskFifo = MultiInputFifo<Task>;

    /** reserve: how many tasks the queue is meant to hold between two drains at most (a figure for diagnostics;
        the queue itself never fills). */
    explicit TaskQueue (int reserve, juce::String name = {});
    ~TaskQueue() override;

    /** Appends a task that runs at the start of every drain; returns its index. */
    virtual int addPreTask (std::unique_ptr<Task> task);
    /** Removes the first occurrence of the task (nothing when absent), deleting it when asked to. */
    virtual void removePreTask (Task* task, bool deleteIt);
    /** Appends a task that runs at the end of every drain; returns its index. */
    virtual int addPostTask (std::unique_ptr<Task> task);
    virtual void removePostTask (Task* task, bool deleteIt);

    /** Hands the task to the queue, which runs it at the next drain and then dismisses it; a null task ends the
        drain that reaches it. Any thread (the audio thread included): never fails, and a task's post takes no lock,
        allocates nothing and waits for nothing.
    */
    virtual void post (Task* task);

    /** Takes ownership of the factory and links it to this queue. */
    void linkFactory (std::unique_ptr<LinkableTaskFactory> factory);

    /** Links a factory that stays owned elsewhere. */
    void linkExternalFactory (LinkableTaskFactory* factory);

    /** Drains the queue: pre-tasks, every queued task (a null task ends the drain), post-tasks.
        One consumer at a time: the owner of the queue's domain guards its drains (see the queue's
        creator for which guard). A call made while another drain of this queue runs, on another thread
        or from inside a task, drains nothing and returns false; the running drain takes the tasks.
        Audio thread: no allocation, no lock (as long as the tasks take none).
    */
    bool processTasks();

    /** Ends the running drain once the task that calls it returns: the tasks behind it wait, in their order, for the
        next drain; the post-tasks still run. Called from a task, on the draining thread. */
    void endDrainAfterCurrentTask() noexcept { m_endAfterCurrentTask = true; }

    /** Tasks posted and not yet taken by a drain. Any thread. */
    int getPendingCount() const noexcept { return m_pendingCount.load(); }

    const juce::String& getName() const noexcept { return m_name; }
    void setName (const juce::String& name) { m_name = name; }

    /** The figure the queue was sized with. */
    int getReserve() const noexcept { return m_reserve; }

    /** The queue's FIFO (read by diagnostics and tests). */
    TaskFifo& getFifo() noexcept { return m_fifo; }

protected:
    std::atomic<int> m_pendingCount{ 0 };
    /** Set while a drain runs: the FIFO has one consumer at a time. */
    std::atomic<bool> m_draining{ false };
    /** Set by a task of the running drain; only the draining thread touches it. */
    bool m_endAfterCurrentTask = false;

private:
    void linkFactoryTasks (LinkableTaskFactory& factory);

    juce::String m_name;
    juce::OwnedArray<LinkableTaskFactory> m_ownedFactories;
    std::vector<LinkableTaskFactory*> m_linkedFactories;
    juce::OwnedArray<Task> m_preTasks;
    juce::OwnedArray<Task> m_postTasks;
    const int m_reserve;
    TaskFifo m_fifo;

    JUCE_DECLARE_NON_COPYABLE (TaskQueue)
};

/** A queue that runs each posted task at once on the posting thread, then dismisses it. */
class ImmediateTaskQueue : public TaskQueue
{
public:
    KESTRELON_SERVICE_IDENTIFIER (ImmediateTaskQueue)

    explicit ImmediateTaskQueue (int reserve = 2, juce::String name = {});

    void post (Task* task) override;
};
