#pragma once

#include "core/Worker.h"

#include <algorithm>
#include <condition_variable>
#include <mutex>
#include <vector>

/** A worker that computes values away from the message and audio threads for a list of contexts (the
    impulse-response loaders). Its thread sleeps until a context asks for work or 500 ms pass; then, under its mutex,
    it lets every context take its pending input, and, outside the lock, lets every context work.

    Contexts are attached on the message thread before the worker starts. A context that is destroyed first removes
    itself; removal waits for a work pass in progress to end, so no context is used after its destruction.
*/
class ThreadedValueProvider : public Worker
{
public:
    /** The part of a computation that the worker drives. */
    class AbstractContext
    {
    public:
        virtual ~AbstractContext() = default;

        /** Called once when the worker adopts the context. Message thread. */
        virtual void init() {}

        /** Moves the pending input into place. Worker thread, under the worker's mutex. */
        virtual void takeInput() = 0;

        /** Computes with the input taken last. Worker thread, outside the mutex. */
        virtual void work() = 0;

    protected:
        friend class ThreadedValueProvider;
        ThreadedValueProvider* m_worker = nullptr;
    };

    /** How long the thread sleeps when nobody wakes it, in milliseconds. */
    static constexpr int idleWaitMilliseconds = 500;

    ThreadedValueProvider (const ServiceProvider& services, const juce::String& name);
    ~ThreadedValueProvider() override;

    /** Adopts a context (not owned): sets its worker and calls its init. Message thread, before start. */
    void addContext (AbstractContext& context);

    /** Forgets a context; waits while a work pass runs. Any thread but the worker's. */
    void removeContext (AbstractContext& context);

    /** Runs f under the worker's mutex, counts a request and wakes the thread when f returns true. */
    template <typename F>
    void request (F&& f)
    {
        bool wake = false;
        {
            const std::lock_guard<std::mutex> lock (m_mutex);
            wake = f();
            if (wake)
                ++m_requests;
        }
        if (wake)
            m_wakeUp.notify_one();
    }

    /** Runs `request` under the worker's mutex and lets `context` take its pending input and work on the calling
        thread at once, after a work pass in progress ends, as a pass of the worker would. The worker is not woken for
        it and cannot take it first: the work lock is held from before the request is stored. Any thread but the
        worker's. */
    template <typename F>
    void workNow (AbstractContext& context, F&& request)
    {
        const std::lock_guard<std::mutex> work (m_workMutex);
        {
            const std::lock_guard<std::mutex> lock (m_mutex);
            request();
            if (std::find (m_contexts.begin(), m_contexts.end(), &context) == m_contexts.end())
                return;
            context.takeInput();
        }
        if (! isStopping())
            context.work();
    }

    /** True when the plug-in shuts down or the worker was asked to stop. Any thread. */
    bool isStopping() const;

    void run() override;
    bool stop (int timeoutMilliseconds) override;

private:
    std::mutex m_mutex;     ///< pending inputs, the context list, the request count
    std::mutex m_workMutex; ///< held during a work pass
    std::condition_variable m_wakeUp;
    std::vector<AbstractContext*> m_contexts;
    int m_requests = 0;
    WorkerHandler* m_handler = nullptr; ///< found once: the registry is not read from the worker thread
};
