#pragma once

#include "core/TaskQueue.h"
#include "state/StateModelTreeTargetProvider.h"
#include "state/StateModelUpdateFactory.h"
#include "state/UserModificationDispatcher.h"

/** Two copies of one document joined as a plug-in instance joins them: the message side edited by the user (with
    the user-edit environment and its undo logs) and the audio side that receives the edits, with update factories
    linked both ways. The document type needs a drawn-wave member `wave` and a dirty flag `dirty`. Members are
    destroyed queues first, so no task outlives its pool. */
template <class Document, int queueCapacity>
struct LinkedStateTrees
{
    Document messageTree;
    Document audioTree;
    StateModelTreeTargetProvider messageProvider{ "ui" };
    StateModelTreeTargetProvider audioProvider{ "audio" };
    StateModelUpdateFactoryContext messageContext{ messageTree, messageProvider };
    StateModelUpdateFactoryContext audioContext{ audioTree, audioProvider };
    StateModelUpdateFactory messageFactory{ messageContext, 4 };
    StateModelUpdateFactory audioFactory{ audioContext, 4 };
    std::shared_ptr<UserModificationDispatcher> dispatcher = std::make_shared<UserModificationDispatcher>();
    UserModificationDispatcherEnvironment environment{ messageProvider, dispatcher };
    TaskQueue uiQueue{ queueCapacity, "ui" };
    TaskQueue audioQueue{ queueCapacity, "audio" };

    LinkedStateTrees()
    {
        uiQueue.linkExternalFactory (&messageFactory);
        audioQueue.linkExternalFactory (&audioFactory);
        LinkableTaskFactory::link (&messageFactory, &audioFactory);
        LinkableTaskFactory::link (&audioFactory, &messageFactory);

        StateModelEnvironment::installOn (messageTree, messageProvider);
        StateModelEnvironment::installOn (audioTree, audioProvider);

        dispatcher->setFactory (&audioFactory);
        dispatcher->setOrigin (&messageFactory);
        dispatcher->setDirtyFlag (&messageTree.dirty);
        StateModelEnvironment::installOn (messageTree, environment);
    }

    ~LinkedStateTrees()
    {
        StateModelEnvironment::removeFrom (messageTree, environment);
        messageFactory.unlinkAll();
        audioFactory.unlinkAll();
    }

    /** The undo log of the message side's wave, or null. */
    StateModelTargetedModificationLog* waveLog() const
    {
        auto* data = dynamic_cast<UserModificationDispatcher::Data*> (messageTree.wave.getCurrentModifier()->getData());
        return data != nullptr ? data->getLog() : nullptr;
    }
};
