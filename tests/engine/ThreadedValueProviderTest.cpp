#include "engine/ThreadedValueProvider.h"
#include "support/core/CoreSharedServices.h"

#include <gtest/gtest.h>

#include <atomic>

namespace
{
/** A context that keeps only its newest input and records what each computation used. */
class CountingContext : public ThreadedValueProvider::AbstractContext
{
public:
    void post (int value)
    {
        m_worker->request (
            [this, value]
            {
                m_pending = value;
                return true;
            });
    }

    void takeInput() override
    {
        ++adoptions;
        if (m_pending >= 0)
            m_working = std::exchange (m_pending, -1);
    }

    void work() override
    {
        ++passes;
        if (m_working < 0)
            return;
        if (blockFirst.exchange (false))
        {
            entered = true;
            while (! release)
                juce::Thread::sleep (1);
        }
        computed.push_back (std::exchange (m_working, -1));
    }

    std::atomic<int> adoptions{ 0 };
    std::atomic<int> passes{ 0 };
    std::atomic<bool> blockFirst{ false };
    std::atomic<bool> entered{ false };
    std::atomic<bool> release{ false };
    std::vector<int> computed; ///< read once the provider has stopped

private:
    int m_pending = -1; ///< under the provider's mutex
    int m_working = -1; ///< provider thread only
};

bool waitFor (const std::function<bool()>& condition)
{
    const auto end = juce::Time::getMillisecondCounter() + 30000;
    while (! condition())
    {
        if (juce::Time::getMillisecondCounter() > end)
            return false;
        juce::Thread::sleep (1);
    }
    return true;
}
} // namespace

TEST (ThreadedValueProvider, InputsPostedDuringAComputationCollapseIntoOneMoreWithTheNewest)
{
    CoreSharedServices services;
    ThreadedValueProvider provider (services.provider, "ThreadedValueProvider");
    CountingContext context;
    provider.addContext (context);
    provider.start();

    context.blockFirst = true;
    context.post (1);
    ASSERT_TRUE (waitFor ([&] { return context.entered.load(); }));
    for (int value = 10; value < 20; ++value)
        context.post (value);
    context.release = true;
    ASSERT_TRUE (waitFor ([&] { return context.passes.load() >= 4; }));
    EXPECT_TRUE (provider.stop (30000));
    EXPECT_EQ (context.computed, (std::vector<int>{ 1, 19 }));
    provider.removeContext (context);
}

TEST (ThreadedValueProvider, WithoutInputEveryContextIsStillVisitedAboutTwiceASecondAndAStopEndsTheWait)
{
    CoreSharedServices services;
    ThreadedValueProvider provider (services.provider, "ThreadedValueProvider");
    CountingContext first, second;
    provider.addContext (first);
    provider.addContext (second);
    provider.start();
    ASSERT_TRUE (waitFor ([&] { return second.passes.load() >= 2; })) << "polled without any input";
    EXPECT_EQ (first.adoptions.load() >= 2, true);
    EXPECT_TRUE (first.computed.empty());

    // The provider sleeps in its 500 ms wait: a stop wakes it at once.
    const auto asked = juce::Time::getMillisecondCounter();
    EXPECT_TRUE (provider.stop (30000));
    EXPECT_LT (juce::Time::getMillisecondCounter() - asked, 400u);
    EXPECT_TRUE (provider.stop (0)) << "a stop of an ended provider answers at once";
    provider.removeContext (first);
    provider.removeContext (second);
}

TEST (ThreadedValueProvider, AShutDownOfThePluginEndsTheLoopLikeAStop)
{
    CoreSharedServices services;
    ThreadedValueProvider provider (services.provider, "ThreadedValueProvider");
    provider.start();
    ASSERT_TRUE (waitFor ([&] { return provider.isRunning(); }));
    services.workerHandler->setStopping();
    EXPECT_TRUE (waitFor ([&] { return ! provider.isRunning(); }));
    provider.stop (0);
}
