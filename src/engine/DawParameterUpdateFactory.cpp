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
    auto* factory = getTarget();
    if (factory == nullptr)
        return;
    if (parameter != nullptr)
        factory->addPending (*parameter, epoch);
    else
        factory->takeRestoreBarrier (epoch);
}

DawParameterUpdateFactory::DawParameterUpdateFactory (int capacity)
    : TargetedTaskFactory<DawParameterUpdateFactory> (this)
    , m_pendingBits ((size_t) std::max (0, capacity), false)
    , m_pendingEpochs ((size_t) std::max (0, capacity), 0)
    , m_recycler (tasksPerParameter * std::max (0, capacity), poolGrowStep)
{
    m_pending.reserve ((size_t) std::max (0, capacity));
}

DawParameterUpdateFactory::~DawParameterUpdateFactory() = default;

void DawParameterUpdateFactory::postUpdate (DawParameter& parameter, juce::uint32 epoch)
{
    post (m_recycler.acquire (&parameter, epoch));
}

void DawParameterUpdateFactory::postRestoreBarrier (juce::uint32 epoch)
{
    post (m_recycler.acquire (nullptr, epoch));
}

std::unique_ptr<TaskQueue::Task> DawParameterUpdateFactory::createPostTask()
{
    return std::make_unique<DawParameterQueueHandler> (*this);
}

namespace DawParameterUpdateFactoryDetail
{
/** Whether epoch a comes before b (epochs wrap around). */
bool isEarlierEpoch (juce::uint32 a, juce::uint32 b) noexcept
{
    return (juce::int32) (a - b) < 0;
}
} // namespace DawParameterUpdateFactoryDetail

void DawParameterUpdateFactory::addPending (DawParameter& parameter, juce::uint32 epoch) noexcept
{
    using DawParameterUpdateFactoryDetail::isEarlierEpoch;
    // Made before a restore that the audio side has taken: the restored document replaced it.
    if (isEarlierEpoch (epoch, m_appliedEpoch))
        return;

    const auto index = (size_t) parameter.getHandlerIndex();
    if (index < m_pendingBits.size())
    {
        if (isEarlierEpoch (m_pendingEpochs[index], epoch))
            m_pendingEpochs[index] = epoch;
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
    using DawParameterUpdateFactoryDetail::isEarlierEpoch;
    if (m_pending.empty())
        return;

    const auto time = now();
    size_t kept = 0;

    for (auto* parameter : m_pending)
    {
        const auto index = (size_t) parameter->getHandlerIndex();
        const bool waitsForRestore =
            index < m_pendingEpochs.size() && isEarlierEpoch (m_appliedEpoch, m_pendingEpochs[index]);
        if (! waitsForRestore && parameter->getHoldOffUntil() <= time)
        {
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

void DawParameterUpdateFactory::takeRestoreBarrier (juce::uint32 epoch) noexcept
{
    using DawParameterUpdateFactoryDetail::isEarlierEpoch;
    if (isEarlierEpoch (epoch, m_appliedEpoch))
        return;
    m_appliedEpoch = epoch;

    size_t kept = 0;
    for (auto* parameter : m_pending)
    {
        const auto index = (size_t) parameter->getHandlerIndex();
        if (index < m_pendingEpochs.size() && isEarlierEpoch (m_pendingEpochs[index], epoch))
            m_pendingBits[index] = false;
        else
            m_pending[kept++] = parameter;
    }
    m_pending.resize (kept);
}
