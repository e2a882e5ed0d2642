#include "engine/DawParameterUpdateFactory.h"

#include "engine/DawParameter.h"

#include <algorithm>

namespace
{
constexpr int tasksPerParameter = 4;
constexpr int poolGrowStep = 8;

/** Runs after the tasks of every drain of the audio queue. */
class DawParameterQueueHandler final : public TaskQueue::Task
{
public:
    explicit DawParameterQueueHandler (DawParameterUpdateFactory& factory)
        : m_factory (&factory)
    {
    }

    void run() override { m_factory->applyPending(); }
    // Owned by the queue's post-task list for the queue's lifetime.
    void dismiss() override {}

private:
    DawParameterUpdateFactory* m_factory;
};
} // namespace

void DawParameterUpdateFactory::UpdateParameterTask::execute()
{
    if (auto* factory = getTarget(); factory != nullptr && parameter != nullptr)
        factory->addPending (*parameter);
}

DawParameterUpdateFactory::DawParameterUpdateFactory (int capacity)
    : TargetedTaskFactory<DawParameterUpdateFactory> (this)
    , m_pendingBits ((size_t) std::max (0, capacity), false)
    , m_recycler (tasksPerParameter * std::max (0, capacity), poolGrowStep)
{
    m_pending.reserve ((size_t) std::max (0, capacity));
}

DawParameterUpdateFactory::~DawParameterUpdateFactory() = default;

void DawParameterUpdateFactory::postUpdate (DawParameter& parameter)
{
    post (m_recycler.acquire (&parameter));
}

std::unique_ptr<TaskQueue::Task> DawParameterUpdateFactory::createPostTask()
{
    return std::make_unique<DawParameterQueueHandler> (*this);
}

void DawParameterUpdateFactory::addPending (DawParameter& parameter) noexcept
{
    const auto index = (size_t) parameter.getHandlerIndex();
    if (index < m_pendingBits.size())
    {
        if (m_pendingBits[index])
            return;
        m_pendingBits[index] = true;
    }
    else if (std::find (m_pending.begin(), m_pending.end(), &parameter) != m_pending.end())
    {
        return;
    }

    m_pending.push_back (&parameter);
}

void DawParameterUpdateFactory::applyPending() noexcept
{
    if (m_pending.empty())
        return;

    const auto time = now();
    size_t kept = 0;

    for (auto* parameter : m_pending)
    {
        if (parameter->getHoldOffUntil() <= time)
        {
            const auto index = (size_t) parameter->getHandlerIndex();
            if (index < m_pendingBits.size())
                m_pendingBits[index] = false;
            parameter->applyHostValue();
        }
        else
        {
            m_pending[kept++] = parameter;
        }
    }

    m_pending.resize (kept);
}
