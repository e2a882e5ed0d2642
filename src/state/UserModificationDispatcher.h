#pragma once

#include "state/IntBasedState.h"
#include "state/ModificationLog.h"
#include "state/StateModelEnvironment.h"
#include "state/StateModelModification.h"
#include "state/StateModelModifier.h"
#include "state/StateModelTreeTargetProvider.h"
#include "state/StateModelUpdateFactory.h"
#include "state/ZoneContext.h"

#include <memory>

class StateModelTreeLoggingRootBase;

using StateModelModificationLog = ModificationLog<StateModelModifier, StateUpdateContext, StateModelModification>;
using StateModelTargetedModificationLog =
    TargetedModificationLog<StateModelModifier, StateUpdateContext, StateModelModification>;
using StateModelModificationLogListener =
    AbstractModificationLogListener<StateModelModifier, StateUpdateContext, StateModelModification>;

/** Receives every change the user makes to the message-side tree: applies it, records it in the undo log of the
    logging root above it (if any), forwards it to the audio side as an update task and marks the document dirty.
    Message thread. */
class UserModificationDispatcher : public StateModelModificationReceiver
{
public:
    /** The data shared by the recording modifiers of one logging root and everything below it: the root's undo log
        (when it keeps one). It forwards undo and redo steps to the audio side and clears the log when the root's
        content is replaced (a change of kind 5). */
    class Data final : public StateModelModifier::Data
    {
    public:
        Data (UserModificationDispatcher& dispatcher,
              StateModel& root,
              int depth,
              ModificationTargetProvider<StateModelModifier, StateUpdateContext, StateModelModification>& target);
        ~Data() override;

        /** The undo log, or null when the root keeps none. */
        StateModelTargetedModificationLog* getLog() const noexcept { return m_log.get(); }

        /** Marks the next step notification as one the dispatcher forwards by itself. */
        void suppressNextStep() noexcept { ++m_suppressCount; }

    private:
        struct LogListener;
        struct RootListener;

        void stepPerformed (StateUpdateContext context,
                            StateModelModifier& target,
                            const std::shared_ptr<StateModelModification>& modification);

        UserModificationDispatcher* m_dispatcher;
        std::unique_ptr<StateModelTargetedModificationLog> m_log;
        int m_suppressCount = 0;
        std::unique_ptr<LogListener> m_logListener;
        std::unique_ptr<RootListener> m_rootListener;
    };

    /** Disposer of the user zone; null means objects are released at once. */
    explicit UserModificationDispatcher (Disposer* disposer = nullptr);
    ~UserModificationDispatcher() override;

    void receive (StateUpdateContext context,
                  StateModelModifier& modifier,
                  std::shared_ptr<StateModelModification> newRecord,
                  std::shared_ptr<StateModelModification> previousRecord) override;
    void receiveSimple (StateUpdateContext context,
                        StateModelModifier& modifier,
                        const SimpleModificationValue& value) override;
    void receiveNotify (StateUpdateContext context, StateModelModifier& modifier) override;
    ZoneContext* getZoneContext() override { return m_zoneContext.get(); }

    /** Marks the document (and, in subclasses, more) dirty after a change. */
    virtual void afterChange (StateModelModifier& modifier, StateUpdateContext context);
    /** Called once the message-side tree is in place. */
    virtual void setState (StateModel&) {}

    /** The audio domain's factory that forwarded changes are taken from; null: nothing is forwarded. */
    void setFactory (StateModelUpdateFactory* factory) noexcept { m_factory = factory; }
    StateModelUpdateFactory* getFactory() const noexcept { return m_factory; }
    /** The message domain's factory, the origin of every forwarded change. */
    void setOrigin (StateModelUpdateFactory* origin) noexcept { m_origin = origin; }
    /** The flag that records unsaved changes (may be null). */
    void setDirtyFlag (BoolState* flag) noexcept { m_dirtyFlag = flag; }

    /** Forwards a recorded modification to the audio side when the change is a user edit. */
    void forwardModification (StateUpdateContext context, std::shared_ptr<StateModelModification> modification);

private:
    void sendInformFor0402 (StateUpdateContext context, StateModelModifier& modifier);

    std::unique_ptr<ActiveZoneContext> m_zoneContext;
    BoolState* m_dirtyFlag = nullptr;
    StateModelUpdateFactory* m_factory = nullptr;
    StateModelUpdateFactory* m_origin = nullptr;
};

/** Installs the user-edit recording modifiers (kind 3) on every model of the message-side tree, making a Data (with
    an undo log when the root keeps one) for each logging root. */
class UserModificationDispatcherEnvironment final : public StateModelModifierEnvironment
{
public:
    UserModificationDispatcherEnvironment (StateModelTreeTargetProvider& targetProvider,
                                           std::shared_ptr<UserModificationDispatcher> dispatcher,
                                           std::set<int> ids = {});

    StateModelModifier* createModifier (StateModel& model, const juce::String& memberName, Context& context) override;

    UserModificationDispatcher& getDispatcher() const noexcept { return *m_dispatcher; }

private:
    StateModelTreeTargetProvider* m_targetProvider;
    std::shared_ptr<UserModificationDispatcher> m_dispatcher;
};
