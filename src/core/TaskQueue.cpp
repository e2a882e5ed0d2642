#include "core/TaskQueue.h"

#include "core/LinkableTaskFactory.h"

#include <utility>

namespace
{
/** Stands for a null task in the queue: the drain that runs it ends there. */
class DrainEndTask : public TaskQueue::Task
{
public:
    explicit DrainEndTask (TaskQueue& queue) noexcept
        : m_queue (queue)
    {
    }

    void run() override { m_queue.endDrainAfterCurrentTask(); }

private:
    TaskQueue& m_queue;
};
} // namespace

TaskQueue::TaskQueue (int reserve, juce::String name)
    : m_name (std::move (name))
    , m_reserve (reserve)
{
}

TaskQueue::~TaskQueue()
{
    for (auto* factory : m_linkedFactories)
        factory->unlinked();

    // Every task still queued is handed back exactly once, never run.
    while (auto* task = m_fifo.pop())
        task->dismiss();

    for (int i = m_postTasks.size(); --i >= 0;)
        m_postTasks.remove (i);

    for (int i = m_preTasks.size(); --i >= 0;)
        m_preTasks.remove (i);

    m_linkedFactories.clear();
    m_linkedFactories.shrink_to_fit();

    for (int i = m_ownedFactories.size(); --i >= 0;)
        m_ownedFactories.remove (i);
}

int TaskQueue::addPreTask (std::unique_ptr<Task> task)
{
    m_preTasks.add (task.release());
    return m_preTasks.size() - 1;
}

void TaskQueue::removePreTask (Task* task, bool deleteIt)
{
    const auto index = m_preTasks.indexOf (task);
    if (index >= 0)
        m_preTasks.remove (index, deleteIt);
}

int TaskQueue::addPostTask (std::unique_ptr<Task> task)
{
    m_postTasks.add (task.release());
    return m_postTasks.size() - 1;
}

void TaskQueue::removePostTask (Task* task, bool deleteIt)
{
    const auto index = m_postTasks.indexOf (task);
    if (index >= 0)
        m_postTasks.remove (index, deleteIt);
}

void TaskQueue::post (Task* task)
{
    m_pendingCount.fetch_add (1);
    m_fifo.push (task != nullptr ? task : new DrainEndTask (*this));
}

void TaskQueue::linkFactory (std::unique_ptr<LinkableTaskFactory> factory)
{
    auto* raw = factory.get();
    raw->setQueue (this);
    m_ownedFactories.add (factory.release());
    m_linkedFactories.push_back (raw);
    linkFactoryTasks (*raw);
    raw->linked();
}

void TaskQueue::linkExternalFactory (LinkableTaskFactory* factory)
{
    jassert (factory != nullptr);
    factory->setQueue (this);
    m_linkedFactories.push_back (factory);
    factory->linked();
}

void TaskQueue::linkFactoryTasks (LinkableTaskFactory& factory)
{
    if (auto pre = factory.createPreTask())
        m_preTasks.add (pre.release());

    if (auto postTask = factory.createPostTask())
        m_postTasks.add (postTask.release());
}

bool TaskQueue::processTasks()
{
    // Acquire pairs with the previous consumer's release, so one drain sees everything the one before it did.
    if (m_draining.exchange (true, std::memory_order_acquire))
        return false;

    // Released on every way out, a task's exception included.
    struct DrainEnd
    {
        std::atomic<bool>& flag;
        ~DrainEnd() { flag.store (false, std::memory_order_release); }
    } drainEnd{ m_draining };

    for (auto* task : m_preTasks)
        task->run();

    m_endAfterCurrentTask = false;
    while (auto* task = m_fifo.pop())
    {
        m_pendingCount.fetch_sub (1);

        task->run();
        task->dismiss();
        if (std::exchange (m_endAfterCurrentTask, false))
            break;
    }

    for (auto* postTask : m_postTasks)
        postTask->run();

    return true;
}

ImmediateTaskQueue::ImmediateTaskQueue (int reserve, juce::String name)
    : TaskQueue (reserve, std::move (name))
{
}

void ImmediateTaskQueue::post (Task* task)
{
    if (task == nullptr)
        return;

    task->run();
    task->dismiss();
}
