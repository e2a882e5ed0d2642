#include "core/LinkableTaskFactory.h"
#include "core/Recycler.h"
#include "core/TargetedTaskFactory.h"

#include <gtest/gtest.h>

namespace
{
/** Where a ping ran: the name of the queue that ran it. */
struct PingLog
{
    std::vector<juce::String> runs;
};

/** A task that records the queue it ran in and the value it carries. */
class PingTask : public TargetedTaskFactory<PingLog>::TargetedTask
{
public:
    KESTRELON_TASK_TYPE_KEY (PingTask)

    void setPayload (int value) { m_value = value; }
    int getValue() const { return m_value; }

    void execute() override
    {
        getTarget()->runs.push_back (getSender()->getQueue()->getName() + ":" + juce::String (m_value));
    }

private:
    int m_value = 0;
};

/** A task class that no pipe carries. */
class LocalTask : public PingTask
{
public:
    KESTRELON_TASK_TYPE_KEY (LocalTask)
};

using PingElement = Recycler<RecycableTaskFactory::RecyclableTask<PingTask>>::RecyclableElement;
using LocalElement = Recycler<RecycableTaskFactory::RecyclableTask<LocalTask>>::RecyclableElement;

/** A factory with its own pools that re-issues pings arriving from linked factories. */
class PingFactory : public TargetedTaskFactory<PingLog>
{
public:
    explicit PingFactory (PingLog& log)
        : TargetedTaskFactory<PingLog> (&log)
    {
        addPipe (std::make_unique<Pipe<PingTask, PingFactory>> (this, &PingFactory::reissue));
    }

    void ping (int value) { post (m_pings.acquire (value)); }
    void local (int value) { post (m_locals.acquire (value)); }

    void reissue (PingTask* task, LinkableTaskFactory* origin)
    {
        postWithOrigin (m_pings.acquire (task->getValue()), origin);
    }

    Recycler<RecycableTaskFactory::RecyclableTask<PingTask>> m_pings{ 4, 2 };
    Recycler<RecycableTaskFactory::RecyclableTask<LocalTask>> m_locals{ 4, 2 };
};

/** Two domains: a queue and a factory each. The queues are destroyed before the factories whose tasks
    they may still hold.
*/
struct TwoDomains
{
    PingLog log;
    PingFactory factoryA{ log };
    PingFactory factoryB{ log };
    TaskQueue queueA{ 16, "A" };
    TaskQueue queueB{ 16, "B" };

    TwoDomains()
    {
        queueA.linkExternalFactory (&factoryA);
        queueB.linkExternalFactory (&factoryB);
        LinkableTaskFactory::link (&factoryA, &factoryB);
        LinkableTaskFactory::link (&factoryB, &factoryA);
    }

    void drainUntilQuiet()
    {
        for (int round = 0; round < 4; ++round)
        {
            queueA.processTasks();
            queueB.processTasks();
        }
    }
};

/** A pooled element that counts destructions. */
struct CountedTask : TaskQueue::Task
{
    static inline int made = 0;
    static inline int destroyed = 0;
    CountedTask() { ++made; }
    ~CountedTask() override { ++destroyed; }
    void run() override {}
};
using CountedPool = Recycler<RecycableTaskFactory::RecyclableTask<CountedTask>>;
} // namespace

TEST (LinkableTaskFactory, LinkedTaskRunsOnceOnEachSideAndNeverAThirdTime)
{
    TwoDomains domains;
    domains.factoryA.ping (1);
    domains.drainUntilQuiet();
    EXPECT_EQ (domains.log.runs, (std::vector<juce::String>{ "A:1", "B:1" }));

    domains.log.runs.clear();
    domains.factoryB.ping (2);
    domains.drainUntilQuiet();
    EXPECT_EQ (domains.log.runs, (std::vector<juce::String>{ "B:2", "A:2" }));
}

TEST (LinkableTaskFactory, CopyKeepsTheOriginAndNamesTheReceiverAsSender)
{
    TwoDomains domains;
    std::vector<std::pair<LinkableTaskFactory*, LinkableTaskFactory*>> seen;

    struct Watcher : LinkableTaskFactory::LinkableTaskFactoryListener
    {
        std::vector<std::pair<LinkableTaskFactory*, LinkableTaskFactory*>>& seen;
        explicit Watcher (decltype (seen) s)
            : seen (s)
        {
        }
        void taskExecuted (LinkableTaskFactory::LinkableTask* task, LinkableTaskFactory* origin) override
        {
            seen.emplace_back (task->getSender(), origin);
        }
    } watcher (seen);

    domains.factoryB.addListener (&watcher);
    domains.factoryA.ping (5);
    domains.drainUntilQuiet();
    domains.factoryB.removeListener (&watcher);

    ASSERT_EQ (seen.size(), 1u);
    EXPECT_EQ (seen[0].first, &domains.factoryB);
    EXPECT_EQ (seen[0].second, &domains.factoryA);
}

TEST (LinkableTaskFactory, TaskWithoutAPipeRunsOnlyWhereItWasPosted)
{
    TwoDomains domains;
    domains.factoryA.local (3);
    domains.drainUntilQuiet();
    EXPECT_EQ (domains.log.runs, (std::vector<juce::String>{ "A:3" }));
}

TEST (LinkableTaskFactory, UnlinkAllRemovesEveryLinkInBothDirections)
{
    TwoDomains domains;
    domains.factoryA.unlinkAll();

    EXPECT_TRUE (domains.factoryA.getOutgoingLinks().isEmpty());
    EXPECT_TRUE (domains.factoryA.getIncomingLinks().isEmpty());
    EXPECT_TRUE (domains.factoryB.getOutgoingLinks().isEmpty());
    EXPECT_TRUE (domains.factoryB.getIncomingLinks().isEmpty());

    domains.factoryA.ping (1);
    domains.factoryB.ping (2);
    domains.drainUntilQuiet();
    EXPECT_EQ (domains.log.runs, (std::vector<juce::String>{ "A:1", "B:2" }));
}

TEST (LinkableTaskFactory, NameShowsQueueClassAndTheFactoryItActsFor)
{
    TwoDomains domains;
    EXPECT_TRUE (domains.factoryA.getName().startsWith ("A:"));
    EXPECT_TRUE (domains.factoryA.getName().contains ("PingFactory"));

    domains.factoryB.setIdentity (&domains.factoryA);
    EXPECT_TRUE (domains.factoryB.getName().startsWith ("B:"));
    EXPECT_TRUE (domains.factoryB.getName().endsWith ("(" + domains.factoryA.getName() + ")"));
}

TEST (LinkableTaskFactory, EnqueueWithoutAQueueReturnsTheTaskToItsPoolUnrun)
{
    PingLog log;
    PingFactory factory (log);
    factory.ping (1);
    EXPECT_TRUE (log.runs.empty());
    EXPECT_EQ (factory.m_pings.getPooledCount(), 4);
}

TEST (Recycler, PoolStartsFullGrowsWhenDryAndKeepsEveryReturnedElementUntilItIsDestroyed)
{
    CountedTask::made = 0;
    CountedTask::destroyed = 0;
    {
        CountedPool pool (512, 32);
        EXPECT_EQ (pool.getPooledCount(), 512);
        EXPECT_EQ (pool.getCapacity(), 544);
        EXPECT_EQ (CountedTask::made, 512);

        // A burst of 546: the 512, 32 made into the spare slots, 2 spares beyond them.
        std::vector<CountedPool::RecyclableElement*> out;
        for (int i = 0; i < 546; ++i)
            out.push_back (pool.acquire());
        EXPECT_EQ (pool.getPooledCount(), 0);
        EXPECT_EQ (pool.getElementCount(), 544);
        EXPECT_EQ (pool.tryAcquire(), nullptr) << "an empty pool refuses rather than allocates";
        EXPECT_EQ (CountedTask::made, 546);

        // Nothing is freed on return, and the next burst of the same size makes nothing.
        for (int pass = 0; pass < 2; ++pass)
        {
            for (auto* element : out)
                element->dismiss();
            EXPECT_EQ (pool.getPooledCount(), 544);
            EXPECT_EQ (CountedTask::destroyed, 0);

            if (pass == 0)
                for (auto& element : out)
                    element = pool.acquire();
        }
        EXPECT_EQ (CountedTask::made, 546);
    }
    EXPECT_EQ (CountedTask::destroyed, 546);
}

TEST (Recycler, RecyclingTwiceReturnsTheElementOnce)
{
    CountedPool pool (2, 2);
    auto* element = pool.acquire();
    EXPECT_EQ (element->getOwner(), &pool);
    EXPECT_EQ (pool.getPooledCount(), 1);

    element->recycle();
    element->recycle();
    EXPECT_EQ (element->getOwner(), nullptr);
    EXPECT_EQ (pool.getPooledCount(), 2);
}
