#include "core/Recycler.h"
#include "core/RecycableTaskFactory.h"
#include "core/TaskQueue.h"
#include "support/core/StoppableThreads.h"

#include <gtest/gtest.h>

namespace
{
struct PayloadTask : TaskQueue::Task
{
    void run() override {}
    void setPayload (int v) noexcept { value = v; }
    int value = 0;
};
using PayloadPool = Recycler<RecycableTaskFactory::RecyclableTask<PayloadTask>>;
} // namespace

TEST (Recycler, ATakerNeverWaitsForAnotherThreadStoppedInsideThePool)
{
    // Four threads take and return as the message side does, and each stop finds them anywhere in that, inside the
    // pool's own steps included. The pool never runs dry, so no take allocates.
    PayloadPool pool (64, 8);
    const auto takeAndReturn = [&pool]
    {
        auto* element = pool.acquire (1);
        element->recycle();
    };

    int wrongPayloads = 0;
    const auto audioSide = [&]
    {
        for (int i = 0; i < 32; ++i)
        {
            auto* first = pool.acquire (2);
            auto* second = pool.acquire (3);
            wrongPayloads += first->value + second->value != 5 ? 1 : 0;
            second->recycle();
            first->recycle();
        }
    };

    {
        TestSupport::StoppableThreads messageSide ({ takeAndReturn, takeAndReturn, takeAndReturn, takeAndReturn });
        EXPECT_EQ (messageSide.firstRoundTheAudioSideWaited (300, audioSide), -1);
    }
    EXPECT_EQ (wrongPayloads, 0);
    EXPECT_EQ (pool.getPooledCount(), 64) << "every element is back, none twice";
}
