#include "library/sync/SyncStatusInWorkerWrapper.h"

#include "core/MessageThreadHold.h"
#include "core/Worker.h"

const juce::String& SyncStatusInWorkerWrapper::keepMessage()
{
    static const juce::String blank{ " " };
    return blank;
}

SyncStatusInWorkerWrapper::SyncStatusInWorkerWrapper (const Worker& worker, SimpleStateModel<SyncStatus>& model)
    : m_worker (worker)
    , m_model (model)
    , m_pending (model.getValue())
    , m_anchor (std::make_shared<Anchor> (Anchor{ &model }))
{
}

SyncStatusInWorkerWrapper::~SyncStatusInWorkerWrapper() = default;

void SyncStatusInWorkerWrapper::update (const SyncStatus& partial)
{
    const bool onMessageThread = juce::MessageManager::existsAndIsCurrentThread();
    if (onMessageThread && m_worker.isRunning())
        return;

    SyncStatus value;
    {
        const std::lock_guard<std::mutex> lock (m_mutex);
        bool changed = false;
        if (partial.message != keepMessage() && partial.message != m_pending.message)
        {
            m_pending.message = partial.message;
            changed = true;
        }
        if (partial.progress != keepProgress && partial.progress != m_pending.progress)
        {
            m_pending.progress = partial.progress;
            changed = true;
        }
        if (partial.state != keepState && partial.state != m_pending.state)
        {
            m_pending.state = partial.state;
            changed = true;
        }
        if (! changed)
            return;
        value = m_pending;
    }

    if (onMessageThread)
    {
        m_model.set (value);
        return;
    }
    juce::MessageManager::callAsync (
        [anchor = std::weak_ptr<Anchor> (m_anchor), value]
        {
            const MessageThreadHold::Job job;
            if (const auto alive = anchor.lock())
                alive->model->set (value);
        });
}
