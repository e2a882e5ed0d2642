#pragma once

#include "core/JuceHeaders.h"
#include "core/Service.h"
#include "core/ServiceProviderCarrier.h"

#include <atomic>

class EventFactory;
class WorkerHandler;

/** An object that owns one thread and runs one job on it. A failure of the job never escapes the thread: it
    is reported as an error text (event 2) to the message side. Concrete jobs stop the thread in their own
    destructors (the job must not run while its object is being destroyed).
*/
class Worker : public ServiceProviderCarrier
{
public:
    /** The worker's thread: runs the job once per start unless the plug-in is shutting down. */
    class WorkerThread : public juce::Thread
    {
    public:
        WorkerThread (Worker& worker, const juce::String& name);
        void run() override;

    private:
        Worker& m_worker;
    };

    /** Looks up the shared "EventFactory" and "WorkerHandler"; the thread is not started. */
    Worker (const ServiceProvider& serviceProvider, const juce::String& name);
    ~Worker() override;

    /** Starts the thread at normal priority; nothing when it runs already. */
    virtual void start();

    /** Asks the thread to exit and waits up to the time-out (ms, in steps of at most 10 ms); true when the
        thread no longer runs. With a time-out of 0 it returns at once.
    */
    virtual bool stop (int timeoutMilliseconds);

    /** The job. Worker thread. */
    virtual void run() = 0;

    /** Posts the text as an error event, unless the plug-in is shutting down or the worker was asked to stop.
        Worker thread.
    */
    void reportError (const juce::String& text);

    /** True once the worker was asked to stop; jobs poll it. */
    bool threadShouldExit() const { return m_thread.threadShouldExit(); }

    bool isRunning() const { return m_thread.isThreadRunning(); }
    juce::Thread& getThread() noexcept { return m_thread; }
    const juce::String& getName() const noexcept { return m_thread.getThreadName(); }

private:
    EventFactory* m_eventFactory;
    WorkerHandler* m_handler;
    WorkerThread m_thread;

    JUCE_DECLARE_NON_COPYABLE (Worker)
};

/** The shared service that owns every worker of a plug-in instance and stops them at shut-down. */
class WorkerHandler : public ServiceProviderCarrier, public Service
{
public:
    KESTRELON_SERVICE_IDENTIFIER (WorkerHandler)

    /** How long the take-down waits for all workers, and then for each straggler, in milliseconds. */
    static constexpr int defaultWaitMilliseconds = 5000;
    static constexpr int defaultStopMilliseconds = 30000;

    explicit WorkerHandler (const ServiceProvider& serviceProvider);

    /** Deletes the workers, last added first. */
    ~WorkerHandler() override;

    /** Takes ownership of a worker; returns it. */
    Worker* addWorker (std::unique_ptr<Worker> worker);

    /** Set once at shut-down, never cleared: workers neither start their jobs nor report errors afterwards.
        Any thread.
    */
    void setStopping() noexcept { m_stopping.store (true); }
    bool isStopping() const noexcept { return m_stopping.load(); }

    /** Stops every worker: sets stopping, asks each to stop, waits up to waitMs for all to end. When some
        still run, waits up to stopMs more for each, then deletes all workers (last first). A worker whose
        thread is still running after that is never deleted under it: it is parked until its thread ends.
        Returns true when every thread ended within waitMs. Destroying thread.
    */
    bool stopAllWorkers (int waitMilliseconds = defaultWaitMilliseconds,
                         int stopMilliseconds = defaultStopMilliseconds);

    int getNumWorkers() const noexcept { return m_workers.size(); }
    Worker* getWorker (int index) const noexcept { return m_workers[index]; }

    /** Deletes parked workers whose threads have ended; returns how many stay parked. Any thread. */
    static int releaseParkedWorkers();

private:
    static void park (std::unique_ptr<Worker> worker);

    std::atomic<bool> m_stopping{ false };
    juce::OwnedArray<Worker> m_workers;
};
