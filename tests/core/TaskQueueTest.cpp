#include "core/TaskQueue.h"
#include "core/ClearableFifo.h"
#include "core/DynamicFifo.h"
#include "core/MultiInputFifo.h"
#include "support/core/StoppableThreads.h"

#include <gtest/gtest.h>

#include <thread>

namespace
{
/** A task that writes what happens to it into a shared log. */
class LoggingTask : public TaskQueue::Task
{
public:
    LoggingTask (std::vector<juce::String>& log, juce::String name)
        : m_log (log)
        , m_name (std::move (name))
    {
    }

    void run() override { m_log.push_back ("run " + m_name); }
    void dismiss() override
    {
        m_log.push_back ("dismiss " + m_name);
        delete this;
    }

private:
    std::vector<juce::String>& m_log;
    juce::String m_name;
};

/** A clearable FIFO that records the elements its clear discards. */
class RecordingClearableFifo : public ClearableFifo<int>
{
public:
    RecordingClearableFifo()
        : ClearableFifo<int> (4, 8, false)
    {
    }
    std::vector<int> dismissed;

protected:
    void dismiss (int& value) override { dismissed.push_back (value); }
};
} // namespace

TEST (TaskQueue, PostsBeyondTheReserveAreAllKeptAndRunInOrder)
{
    TaskQueue queue (2);
    EXPECT_EQ (queue.getReserve(), 2);

    std::vector<juce::String> log;
    for (int i = 0; i < 4; ++i)
        queue.post (new LoggingTask (log, juce::String (i)));
    EXPECT_EQ (queue.getPendingCount(), 4);

    queue.processTasks();
    EXPECT_EQ (
        log,
        (std::vector<
            juce::String>{ "run 0", "dismiss 0", "run 1", "dismiss 1", "run 2", "dismiss 2", "run 3", "dismiss 3" }));
    EXPECT_EQ (queue.getPendingCount(), 0);
    EXPECT_TRUE (queue.getFifo().isEmpty());
}

TEST (DynamicFifo, BurstGrowthShrinksBackByGrowStepPerPushWithoutLosingElements)
{
    constexpr int reserve = 4;
    constexpr int growStep = 8;
    DynamicFifo<int> fifo (reserve, growStep, false);
    EXPECT_EQ (fifo.getCapacity(), reserve + 1);

    // A burst of 40 elements: the ring grows in steps of 8 until it holds them all.
    for (int i = 0; i < 40; ++i)
        ASSERT_TRUE (fifo.push (i));
    ASSERT_GE (fifo.getCapacity(), 40);

    // Leave one element in, so plenty of carriers are free.
    int next = 0;
    for (int value; next < 39 && fifo.pop (value); ++next)
        ASSERT_EQ (value, next);

    // Every later push removes up to 8 of the free carriers that lie strictly between the next write carrier
    // and the read carrier (capacity + 1 carriers, minus the elements, the write carrier and the one after
    // it), as long as the capacity is above reserve + 8.
    int capacity = fifo.getCapacity();
    for (int i = 40, elements = 1; i < 46; ++i, ++elements)
    {
        if (capacity > reserve + growStep)
            capacity -= std::min (growStep, capacity + 1 - elements - 2);

        ASSERT_TRUE (fifo.push (i));
        EXPECT_EQ (fifo.getCapacity(), capacity) << "push of " << i;
    }
    EXPECT_LE (capacity, reserve + growStep);

    for (int value; fifo.pop (value); ++next)
        EXPECT_EQ (value, next);
    EXPECT_EQ (next, 46);
}

TEST (DynamicFifo, FixedCapacityRefusesWhenFullAndLeavesTheRingUnchanged)
{
    DynamicFifo<int> fifo (3, 8, true);
    for (int i = 0; i < 4; ++i)
        EXPECT_TRUE (fifo.push (i));

    EXPECT_FALSE (fifo.push (99));
    EXPECT_EQ (fifo.getCapacity(), 4);

    int value = -1;
    for (int i = 0; i < 4; ++i)
    {
        ASSERT_TRUE (fifo.pop (value));
        EXPECT_EQ (value, i);
    }

    value = -7;
    EXPECT_FALSE (fifo.pop (value));
    EXPECT_EQ (value, -7);
    EXPECT_TRUE (fifo.isEmpty());
}

TEST (ClearableFifo, ClearDismissesEverythingStoredBeforeIt)
{
    RecordingClearableFifo fifo;
    for (int i = 1; i <= 3; ++i)
        fifo.push (i);

    fifo.clear();
    EXPECT_TRUE (fifo.isEmpty());
    EXPECT_EQ (fifo.dismissed, (std::vector<int>{ 1, 2, 3 }));

    fifo.push (4);
    int value = 0;
    ASSERT_TRUE (fifo.pop (value));
    EXPECT_EQ (value, 4);
    EXPECT_EQ (fifo.dismissed.size(), 3u);
}

TEST (TaskQueue, DestroyingAQueueDismissesEveryQueuedTaskOnceWithoutRunningIt)
{
    std::vector<juce::String> log;
    {
        TaskQueue queue (2);
        for (int i = 0; i < 5; ++i)
            queue.post (new LoggingTask (log, juce::String (i)));
    }
    EXPECT_EQ (log, (std::vector<juce::String>{ "dismiss 0", "dismiss 1", "dismiss 2", "dismiss 3", "dismiss 4" }));
}

TEST (TaskQueue, ImmediateQueueRunsAndDismissesBeforePostReturns)
{
    std::vector<juce::String> log;
    ImmediateTaskQueue queue;
    queue.post (new LoggingTask (log, "a"));
    EXPECT_EQ (log, (std::vector<juce::String>{ "run a", "dismiss a" }));
    EXPECT_EQ (queue.getPendingCount(), 0);
    EXPECT_TRUE (queue.getFifo().isEmpty());
}

TEST (TaskQueue, DrainRunsPreTasksThenQueuedTasksThenPostTasks)
{
    std::vector<juce::String> log;
    TaskQueue queue (8, "test");

    queue.addPreTask (std::make_unique<LoggingTask> (log, "pre1"));
    auto* removed = new LoggingTask (log, "pre2");
    queue.addPreTask (std::unique_ptr<TaskQueue::Task> (removed));
    queue.addPostTask (std::make_unique<LoggingTask> (log, "post"));
    queue.removePreTask (removed, true);

    // A drain with no tasks still runs every pre-task and post-task once.
    queue.processTasks();
    EXPECT_EQ (log, (std::vector<juce::String>{ "run pre1", "run post" }));

    log.clear();
    queue.post (new LoggingTask (log, "a"));
    queue.processTasks();
    EXPECT_EQ (log, (std::vector<juce::String>{ "run pre1", "run a", "dismiss a", "run post" }));
}

TEST (TaskQueue, NullTaskEndsTheDrainAndTheRestWaitsForTheNext)
{
    std::vector<juce::String> log;
    TaskQueue queue (8);
    queue.post (new LoggingTask (log, "a"));
    queue.post (nullptr);
    queue.post (new LoggingTask (log, "b"));

    queue.processTasks();
    EXPECT_EQ (log, (std::vector<juce::String>{ "run a", "dismiss a" }));
    EXPECT_EQ (queue.getPendingCount(), 1);

    queue.processTasks();
    EXPECT_EQ (log, (std::vector<juce::String>{ "run a", "dismiss a", "run b", "dismiss b" }));
    EXPECT_EQ (queue.getPendingCount(), 0);
}

namespace
{
/** Counts its runs into a slot of a shared table. */
class CountingTask : public TaskQueue::Task
{
public:
    CountingTask (std::vector<std::atomic<int>>& runs, int index)
        : m_runs (runs)
        , m_index (index)
    {
    }

    void run() override { m_runs[(size_t) m_index].fetch_add (1, std::memory_order_relaxed); }

private:
    std::vector<std::atomic<int>>& m_runs;
    int m_index;
};
} // namespace

namespace
{
/** Producers post counting tasks while consumers drain the one queue as fast as they can; returns how many tasks
    did not run exactly once. */
int runProducersAndConsumers (TaskQueue& queue, int producers, int consumers)
{
    constexpr int tasksPerProducer = 10000;
    std::vector<std::atomic<int>> runs ((size_t) (producers * tasksPerProducer));
    std::atomic<int> producersDone{ 0 };

    std::vector<std::thread> threads;
    for (int c = 0; c < consumers; ++c)
        threads.emplace_back (
            [&]
            {
                for (;;)
                {
                    const bool finished = producersDone.load() == producers;
                    queue.processTasks();
                    if (finished && queue.getPendingCount() == 0)
                        break;
                    std::this_thread::yield();
                }
            });

    for (int p = 0; p < producers; ++p)
        threads.emplace_back (
            [&, p]
            {
                for (int i = 0; i < tasksPerProducer; ++i)
                    queue.post (new CountingTask (runs, p * tasksPerProducer + i));
                producersDone.fetch_add (1);
            });

    for (auto& thread : threads)
        thread.join();

    int wrong = 0;
    for (auto& count : runs)
        wrong += count.load() != 1 ? 1 : 0;
    return wrong;
}
} // namespace

TEST (TaskQueue, FourProducersOneConsumerRunEveryTaskExactlyOnce)
{
    TaskQueue queue (2 * 64 + 1000);
    EXPECT_EQ (runProducersAndConsumers (queue, 4, 1), 0);
    EXPECT_EQ (queue.getPendingCount(), 0);
    EXPECT_TRUE (queue.getFifo().isEmpty());
}

// Two threads drain one queue at once while producers post: the queue lets one of them in at a time, and every task
// runs exactly once.
TEST (TaskQueue, TwoThreadsDrainingOneQueueRunEveryTaskExactlyOnce)
{
    TaskQueue queue (2 * 64 + 1000);
    EXPECT_EQ (runProducersAndConsumers (queue, 2, 2), 0);
    EXPECT_EQ (queue.getPendingCount(), 0);
}

namespace
{
/** Tries to drain its own queue from inside a drain, and records whether that drain was refused. */
class ReentrantDrainTask : public TaskQueue::Task
{
public:
    ReentrantDrainTask (TaskQueue& queue, std::vector<juce::String>& log)
        : m_queue (queue)
        , m_log (log)
    {
    }

    void run() override { m_log.push_back (m_queue.processTasks() ? "inner drained" : "inner refused"); }

private:
    TaskQueue& m_queue;
    std::vector<juce::String>& m_log;
};
} // namespace

// A queue has one consumer at a time: a drain that starts while another runs takes nothing, and the running one takes
// every task.
TEST (TaskQueue, ASecondDrainWhileOneRunsIsRefusedAndTheRunningDrainTakesTheTasks)
{
    std::vector<juce::String> log;
    TaskQueue queue (8);
    queue.post (new ReentrantDrainTask (queue, log));
    queue.post (new LoggingTask (log, "a"));

    EXPECT_TRUE (queue.processTasks());
    EXPECT_EQ (log, (std::vector<juce::String>{ "inner refused", "run a", "dismiss a" }));
    EXPECT_EQ (queue.getPendingCount(), 0);

    queue.post (new LoggingTask (log, "b"));
    EXPECT_TRUE (queue.processTasks()) << "the refusal left no drain marked as running";
    EXPECT_EQ (log.back(), "dismiss b");
}

namespace
{
/** A task of a fixed set, posted again only once its last post has run: nothing is allocated or freed. */
class ReusedTask : public TaskQueue::Task
{
public:
    void run() override { runs.fetch_add (1, std::memory_order_relaxed); }
    void dismiss() override { queued.store (false, std::memory_order_release); }

    /** Posts the task unless it is still queued; true when posted. */
    bool postTo (TaskQueue& queue)
    {
        if (queued.load (std::memory_order_acquire))
            return false;
        queued.store (true, std::memory_order_relaxed);
        posts.fetch_add (1, std::memory_order_relaxed);
        queue.post (this);
        return true;
    }

    std::atomic<bool> queued{ false };
    std::atomic<int> posts{ 0 };
    std::atomic<int> runs{ 0 };
};
} // namespace

// Three threads post as the message side does, and each stop finds them anywhere in a post, between its steps
// included; the audio side posts its own tasks and drains meanwhile. What a stopped post holds back comes out in a
// later drain.
TEST (TaskQueue, APostOrADrainNeverWaitsForAPosterStoppedInsideItsPost)
{
    TaskQueue queue (64);
    std::vector<std::vector<ReusedTask>> posted (4);
    for (auto& tasks : posted)
        tasks = std::vector<ReusedTask> (64);

    const auto poster = [&queue] (std::vector<ReusedTask>& tasks)
    {
        return [&queue, &tasks, next = size_t (0)]() mutable
        {
            tasks[next].postTo (queue);
            next = (next + 1) % tasks.size();
        };
    };

    {
        TestSupport::StoppableThreads messageSide ({ poster (posted[0]), poster (posted[1]), poster (posted[2]) });
        EXPECT_EQ (messageSide.firstRoundTheAudioSideWaited (300,
                                                             [&]
                                                             {
                                                                 for (auto& task : posted[3])
                                                                     task.postTo (queue);
                                                                 queue.processTasks();
                                                             }),
                   -1);
    }

    while (queue.getPendingCount() > 0)
        queue.processTasks();

    int wrong = 0;
    int audioPosts = 0;
    for (auto& tasks : posted)
        for (auto& task : tasks)
            wrong += task.runs.load() != task.posts.load() || task.queued.load() ? 1 : 0;
    for (auto& task : posted[3])
        audioPosts += task.posts.load();
    EXPECT_EQ (wrong, 0) << "every post ran exactly once";
    EXPECT_GT (audioPosts, 64);
}
