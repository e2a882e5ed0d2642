#include "core/Worker.h"
#include "support/core/CoreSharedServices.h"

#include <gtest/gtest.h>

#include <stdexcept>

namespace
{
/** A worker whose job is a function; it stops its thread before it goes. */
class FunctionWorker : public Worker
{
public:
    FunctionWorker (const ServiceProvider& provider, const juce::String& name, std::function<void (Worker&)> job)
        : Worker (provider, name)
        , m_job (std::move (job))
    {
    }

    ~FunctionWorker() override { stop (5000); }

    void run() override { m_job (*this); }

private:
    std::function<void (Worker&)> m_job;
};

/** Sleeps in steps until the deadline, without looking at the exit request. */
void ignoreExitRequestFor (int milliseconds)
{
    const auto end = juce::Time::getMillisecondCounter() + (juce::uint32)milliseconds;
    while (juce::Time::getMillisecondCounter() < end)
        juce::Thread::sleep (5);
}
} // namespace

TEST (Worker, JobExceptionsBecomeErrorTextsNamingTheWorker)
{
    struct Case
    {
        const char* name;
        std::function<void (Worker&)> job;
        const char* expected;
    };
    const Case cases[]{
        { "Sync", [] (Worker&) { throw std::runtime_error ("no network"); }, "Worker Sync, exception: no network" },
        { "Odd", [] (Worker&) { throw 42; }, "Worker Odd, Unknown exception" },
    };

    for (const auto& testCase : cases)
    {
        CoreSharedServices services;
        FunctionWorker worker (services.provider, testCase.name, testCase.job);
        worker.start();
        while (worker.isRunning())
            juce::Thread::sleep (1);

        services.drain();
        EXPECT_EQ (services.errors->texts, (std::vector<juce::String>{ testCase.expected }));
    }
}

TEST (Worker, NothingRunsOrReportsOnceTheHandlerIsStopping)
{
    CoreSharedServices services;
    std::atomic<int> runs{ 0 };
    FunctionWorker worker (services.provider,
                           "Late",
                           [&] (Worker& self)
                           {
                               ++runs;
                               self.reportError ("should not arrive");
                           });

    services.workerHandler->setStopping();
    worker.start();
    EXPECT_TRUE (worker.stop (5000));
    services.drain();

    EXPECT_EQ (runs.load(), 0);
    EXPECT_TRUE (services.errors->texts.empty());
}

TEST (Worker, StopWithoutWaitingReturnsFalseAndLeavesTheRequestSet)
{
    CoreSharedServices services;
    std::atomic<bool> started{ false };
    FunctionWorker worker (services.provider,
                           "Polling",
                           [&] (Worker& self)
                           {
                               started = true;
                               while (!self.threadShouldExit())
                                   juce::Thread::sleep (2);
                           });
    worker.start();
    while (!started)
        juce::Thread::sleep (1);

    EXPECT_FALSE (worker.stop (0));
    EXPECT_TRUE (worker.threadShouldExit());
    EXPECT_TRUE (worker.stop (1000));

    // It can be started again and runs its job once more.
    started = false;
    worker.start();
    while (!started)
        juce::Thread::sleep (1);
    EXPECT_TRUE (worker.stop (1000));
}

TEST (WorkerHandler, DestructionDeletesWorkersLastAddedFirst)
{
    std::vector<juce::String> order;
    struct RecordingWorker : Worker
    {
        RecordingWorker (const ServiceProvider& p, const juce::String& name, std::vector<juce::String>& log)
            : Worker (p, name)
            , m_log (log)
        {
        }
        ~RecordingWorker() override { m_log.push_back (getName()); }
        void run() override {}
        std::vector<juce::String>& m_log;
    };

    {
        CoreSharedServices services;
        for (auto name : { "a", "b", "c" })
            services.workerHandler->addWorker (std::make_unique<RecordingWorker> (services.provider, name, order));
    }
    EXPECT_EQ (order, (std::vector<juce::String>{ "c", "b", "a" }));
}

TEST (WorkerHandler, ShutDownFinishesWhenAWorkerIgnoresItsExitRequest)
{
    CoreSharedServices services;
    std::atomic<bool> started{ false };
    auto* stubborn =
        services.workerHandler->addWorker (std::make_unique<FunctionWorker> (services.provider,
                                                                             "Stubborn",
                                                                             [&] (Worker& self)
                                                                             {
                                                                                 started = true;
                                                                                 ignoreExitRequestFor (200);
                                                                                 self.reportError ("too late");
                                                                             }));
    auto* polite =
        services.workerHandler->addWorker (std::make_unique<FunctionWorker> (services.provider,
                                                                             "Polite",
                                                                             [] (Worker& self)
                                                                             {
                                                                                 while (!self.threadShouldExit())
                                                                                     juce::Thread::sleep (2);
                                                                             }));
    stubborn->start();
    polite->start();
    while (!started)
        juce::Thread::sleep (1);

    // A short wait, and a stop longer than the test's own time-out: the call can only return
    // because the stubborn worker ended, never because the stop ran out.
    EXPECT_FALSE (services.workerHandler->stopAllWorkers (20, 600000));

    EXPECT_EQ (services.workerHandler->getNumWorkers(), 0);
    EXPECT_TRUE (services.workerHandler->isStopping());
    EXPECT_EQ (WorkerHandler::releaseParkedWorkers(), 0);

    services.drain();
    EXPECT_TRUE (services.errors->texts.empty());
}

TEST (WorkerHandler, WorkersThatEndInTimeStayInTheHandler)
{
    CoreSharedServices services;
    auto* worker =
        services.workerHandler->addWorker (std::make_unique<FunctionWorker> (services.provider,
                                                                             "Quick",
                                                                             [] (Worker& self)
                                                                             {
                                                                                 while (!self.threadShouldExit())
                                                                                     juce::Thread::sleep (1);
                                                                             }));
    worker->start();

    EXPECT_TRUE (services.workerHandler->stopAllWorkers (5000, 30000));
    EXPECT_EQ (services.workerHandler->getNumWorkers(), 1);
}

TEST (WorkerHandler, AWorkerStuckPastEveryTimeOutIsParkedNotDeletedUnderItsThread)
{
    std::atomic<bool> release{ false };
    std::atomic<bool> started{ false };
    {
        CoreSharedServices services;
        auto* stuck =
            services.workerHandler->addWorker (std::make_unique<FunctionWorker> (services.provider,
                                                                                 "Stuck",
                                                                                 [&] (Worker&)
                                                                                 {
                                                                                     started = true;
                                                                                     while (!release)
                                                                                         juce::Thread::sleep (2);
                                                                                 }));
        stuck->start();
        while (!started)
            juce::Thread::sleep (1);

        EXPECT_FALSE (services.workerHandler->stopAllWorkers (10, 30));
        EXPECT_EQ (services.workerHandler->getNumWorkers(), 0);
        EXPECT_EQ (WorkerHandler::releaseParkedWorkers(), 1);
    }

    release = true;
    for (int i = 0; i < 500 && WorkerHandler::releaseParkedWorkers() != 0; ++i)
        juce::Thread::sleep (5);
    EXPECT_EQ (WorkerHandler::releaseParkedWorkers(), 0);
}
