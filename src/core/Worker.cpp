#include "core/Worker.h"

#include "core/EventFactory.h"
#include "core/ServiceProvider.h"

#include <cxxabi.h>
#include <mutex>

Worker::WorkerThread::WorkerThread (Worker& worker, const juce::String& name)
    : juce::Thread (name)
    , m_worker (worker)
{
}

void Worker::WorkerThread::run()
{
    // The exit request first: a parked worker's handler may be gone.
    if (threadShouldExit() || (m_worker.m_handler != nullptr && m_worker.m_handler->isStopping()))
        return;

    try
    {
        m_worker.run();
    }
    catch (abi::__forced_unwind&)
    {
        throw; // thread cancellation must pass
    }
    catch (const std::exception& exception)
    {
        m_worker.reportError ("Worker " + getThreadName() + ", exception: " + juce::String (exception.what()));
    }
    catch (...)
    {
        m_worker.reportError ("Worker " + getThreadName() + ", Unknown exception");
    }
}

Worker::Worker (const ServiceProvider& serviceProvider, const juce::String& name)
    : ServiceProviderCarrier (serviceProvider)
    , m_eventFactory (serviceProvider.findService<EventFactory> (ServiceDomain::shared))
    , m_handler (serviceProvider.findService<WorkerHandler> (ServiceDomain::shared))
    , m_thread (*this, name)
{
    jassert (m_eventFactory != nullptr && m_handler != nullptr);
}

Worker::~Worker()
{
    // Backstop: concrete jobs stop the thread in their own destructors.
    jassert (!m_thread.isThreadRunning());
    m_thread.signalThreadShouldExit();
    m_thread.notify();
    m_thread.waitForThreadToExit (-1);
}

void Worker::start()
{
    if (!m_thread.isThreadRunning())
        m_thread.startThread (juce::Thread::Priority::normal);
}

bool Worker::stop (int timeoutMilliseconds)
{
    m_thread.signalThreadShouldExit();
    m_thread.notify();

    for (int left = timeoutMilliseconds; left > 0 && m_thread.isThreadRunning();)
    {
        const auto step = juce::jmin (left, 10);
        juce::Thread::sleep (step);
        left -= step;
    }

    return !m_thread.isThreadRunning();
}

void Worker::reportError (const juce::String& text)
{
    // The exit request first: a parked worker's handler and factory may be gone.
    if (m_thread.threadShouldExit() || (m_handler != nullptr && m_handler->isStopping()))
        return;

    if (m_eventFactory != nullptr)
        m_eventFactory->post (StringEvent (EventIds::errorText, text), nullptr);
}

namespace
{
/** Workers whose threads outlived every time-out: kept until their threads end, because a thread cannot
    be killed safely here (a forced cancellation would unwind through the framework's thread entry).
*/
struct ParkedWorkers
{
    std::mutex mutex;
    std::vector<std::unique_ptr<Worker>> workers;
};

ParkedWorkers& getParkedWorkers()
{
    static ParkedWorkers parked;
    return parked;
}
} // namespace

WorkerHandler::WorkerHandler (const ServiceProvider& serviceProvider)
    : ServiceProviderCarrier (serviceProvider)
{
}

WorkerHandler::~WorkerHandler()
{
    for (int i = m_workers.size(); --i >= 0;)
    {
        std::unique_ptr<Worker> worker (m_workers.removeAndReturn (i));

        if (worker->isRunning() && !worker->stop (defaultStopMilliseconds))
            park (std::move (worker));
    }
}

Worker* WorkerHandler::addWorker (std::unique_ptr<Worker> worker)
{
    return m_workers.add (worker.release());
}

bool WorkerHandler::stopAllWorkers (int waitMilliseconds, int stopMilliseconds)
{
    releaseParkedWorkers();
    setStopping();

    for (auto* worker : m_workers)
        worker->stop (0);

    const auto anyRunning = [this]
    { return std::any_of (m_workers.begin(), m_workers.end(), [] (Worker* w) { return w->isRunning(); }); };

    for (int left = waitMilliseconds; left > 0 && anyRunning();)
    {
        const auto step = juce::jmin (left, 10);
        juce::Thread::sleep (step);
        left -= step;
    }

    if (!anyRunning())
        return true;

    for (auto* worker : m_workers)
        if (worker->isRunning())
            worker->getThread().waitForThreadToExit (stopMilliseconds);

    for (int i = m_workers.size(); --i >= 0;)
    {
        std::unique_ptr<Worker> worker (m_workers.removeAndReturn (i));

        if (worker->isRunning())
            park (std::move (worker));
    }

    m_workers.clear();
    return false;
}

void WorkerHandler::park (std::unique_ptr<Worker> worker)
{
    auto& parked = getParkedWorkers();
    const std::lock_guard<std::mutex> lock (parked.mutex);
    parked.workers.push_back (std::move (worker));
}

int WorkerHandler::releaseParkedWorkers()
{
    std::vector<std::unique_ptr<Worker>> finished;
    auto& parked = getParkedWorkers();
    int remaining = 0;
    {
        const std::lock_guard<std::mutex> lock (parked.mutex);
        auto& workers = parked.workers;

        for (auto it = workers.begin(); it != workers.end();)
        {
            if ((*it)->isRunning())
            {
                ++it;
                continue;
            }

            finished.push_back (std::move (*it));
            it = workers.erase (it);
        }

        remaining = (int)workers.size();
    }

    return remaining;
}
