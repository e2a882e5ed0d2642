#include "engine/ThreadedValueProvider.h"

#include "core/ServiceProvider.h"

#include <algorithm>

ThreadedValueProvider::ThreadedValueProvider (const ServiceProvider& services, const juce::String& name)
    : Worker (services, name)
    , m_handler (services.findService<WorkerHandler> (ServiceDomain::shared))
{
}

ThreadedValueProvider::~ThreadedValueProvider()
{
    stop (-1);

    // Contexts that outlive the worker must not reach back to it.
    const std::lock_guard<std::mutex> lock (m_mutex);
    for (auto* context : m_contexts)
        context->m_worker = nullptr;
}

void ThreadedValueProvider::addContext (AbstractContext& context)
{
    {
        const std::lock_guard<std::mutex> lock (m_mutex);
        context.m_worker = this;
        m_contexts.push_back (&context);
    }
    context.init();
}

void ThreadedValueProvider::removeContext (AbstractContext& context)
{
    const std::lock_guard<std::mutex> work (m_workMutex);
    const std::lock_guard<std::mutex> lock (m_mutex);
    m_contexts.erase (std::remove (m_contexts.begin(), m_contexts.end(), &context), m_contexts.end());
    context.m_worker = nullptr;
}

bool ThreadedValueProvider::isStopping() const
{
    return threadShouldExit() || (m_handler != nullptr && m_handler->isStopping());
}

bool ThreadedValueProvider::stop (int timeoutMilliseconds)
{
    getThread().signalThreadShouldExit();
    {
        // Taking the mutex orders the exit flag before the thread's next look at it.
        const std::lock_guard<std::mutex> lock (m_mutex);
    }
    m_wakeUp.notify_all();

    if (timeoutMilliseconds < 0)
        return getThread().waitForThreadToExit (-1);
    return Worker::stop (timeoutMilliseconds);
}

void ThreadedValueProvider::run()
{
    while (! isStopping())
    {
        {
            std::unique_lock<std::mutex> lock (m_mutex);
            m_wakeUp.wait_for (lock,
                               std::chrono::milliseconds (idleWaitMilliseconds),
                               [this] { return m_requests > 0 || isStopping(); });
        }
        if (isStopping())
            break;

        // The work lock first, as removeContext takes them: a context is never removed during its pass.
        const std::lock_guard<std::mutex> work (m_workMutex);
        std::vector<AbstractContext*> contexts;
        {
            const std::lock_guard<std::mutex> lock (m_mutex);
            m_requests = 0;
            for (auto* context : m_contexts)
                context->takeInput();
            contexts = m_contexts;
        }

        for (auto* context : contexts)
        {
            if (isStopping())
                break;
            context->work();
        }
    }
}
