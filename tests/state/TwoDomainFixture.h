#pragma once

#include "StateTestTypes.h"

#include "core/TaskQueue.h"
#include "state/StateModelTreeLoggingRoot.h"
#include "state/StateModelTreeTargetProvider.h"
#include "state/StateModelUpdateFactory.h"
#include "state/UserModificationDispatcher.h"

#include <climits>

/** A sub-tree that keeps an undo log of 100 steps, as a drawn wave does. */
class LoggedWave : public StateModelTreeLoggingRoot<ComplexStateModel>
{
public:
    FloatState level{ 0.0f };
    IntState<INT_MAX> points{ 0 };

    int getUndoDepth (int) const override { return 100; }

    static const TypeDescriptor& getStaticDescriptor()
    {
        static const auto descriptor = TypeDescriptorBuilder::build (
            ClassDescriptorBuilder<LoggedWave, ComplexStateModelDescriptor<LoggedWave>> ("Wave")
                .withMember ("level", &LoggedWave::level)
                .withMember ("points", &LoggedWave::points));
        return *descriptor;
    }

    const TypeDescriptor& getTypeDescriptor() const override { return getStaticDescriptor(); }
    ComplexStateModel* createEmpty() const override { return new LoggedWave(); }
};

/** A small document root: a dirty flag, a logged wave, plain values and values that never make it dirty. */
class Document : public ComplexStateModel
{
public:
    BoolState dirty{ false };
    LoggedWave wave;
    FloatState gain{ 0.5f };
    FloatState view{ 0.0f };    // carries NoDirtyFlag
    FloatState scratch{ 0.0f }; // carries TransientFlag
    Section section;

    static const TypeDescriptor& getStaticDescriptor()
    {
        static const auto descriptor = TypeDescriptorBuilder::build (
            ClassDescriptorBuilder<Document, ComplexStateModelDescriptor<Document>> ("Document")
                .withMember ("dirty", &Document::dirty)
                .withMember ("wave", &Document::wave)
                .withMember ("gain", &Document::gain)
                .withMember ("view", &Document::view)
                .withFlag (NoDirtyFlag)
                .withMember ("scratch", &Document::scratch)
                .withFlag (TransientFlag)
                .withMember ("section", &Document::section));
        return *descriptor;
    }

    const TypeDescriptor& getTypeDescriptor() const override { return getStaticDescriptor(); }
    ComplexStateModel* createEmpty() const override { return new Document(); }
};

/** The message side (edited by the user, with the user-edit environment) and the audio side (numbered only), joined
    by update factories linked both ways. Members are destroyed queues first, so no task outlives its pool. */
struct TwoDomains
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
    TaskQueue uiQueue{ 64, "ui" };
    TaskQueue audioQueue{ 64, "audio" };

    TwoDomains()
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

    ~TwoDomains()
    {
        StateModelEnvironment::removeFrom (messageTree, environment);
        messageFactory.unlinkAll();
        audioFactory.unlinkAll();
    }

    StateModelTargetedModificationLog* waveLog() const
    {
        auto* data = dynamic_cast<UserModificationDispatcher::Data*> (messageTree.wave.getCurrentModifier()->getData());
        return data != nullptr ? data->getLog() : nullptr;
    }
};
