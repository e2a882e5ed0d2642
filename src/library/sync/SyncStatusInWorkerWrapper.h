#pragma once

#include "library/SyncStatus.h"

#include <memory>
#include <mutex>

class Worker;

/** The one writer of a sync's status while it runs: the worker hands it partial updates (" ", -1 and 5 keep a
    field), it merges them into a pending copy and applies that to the model on the message thread, directly when
    called there, else through a posted call that does nothing once the wrapper is gone. Updates arrive in the order
    they were made. Any thread. */
class SyncStatusInWorkerWrapper
{
public:
    static constexpr float keepProgress = -1.0f;
    static constexpr int keepState = 5;
    static const juce::String& keepMessage();

    SyncStatusInWorkerWrapper (const Worker& worker, SimpleStateModel<SyncStatus>& model);
    ~SyncStatusInWorkerWrapper();

    void update (const SyncStatus& partial);

private:
    struct Anchor
    {
        SimpleStateModel<SyncStatus>* model;
    };

    const Worker& m_worker;
    SimpleStateModel<SyncStatus>& m_model;
    std::mutex m_mutex;
    SyncStatus m_pending;
    std::shared_ptr<Anchor> m_anchor;
};
