#include "state/UserModificationDispatcher.h"

#include "state/ClassDescriptor.h"
#include "state/StateModelTreeLoggingRoot.h"

#include <climits>

namespace
{
/** The disposer used when the dispatcher is given none: releases at once. */
class ImmediateDisposer final : public Disposer
{
public:
    void dispose (Deletable* object) override { delete object; }
    void disposeShared (std::shared_ptr<void> payload) override { payload.reset(); }
};

ImmediateDisposer& getImmediateDisposer()
{
    static ImmediateDisposer disposer;
    return disposer;
}

constexpr std::uint32_t informTriggerWord = 0x0402;
} // namespace

//==============================================================================
struct UserModificationDispatcher::Data::LogListener final
    : AbstractBroadcaster<StateModelModificationLogListener>::Listener
{
    explicit LogListener (Data& d)
        : data (&d)
    {
    }
    void canUndoRedoChanged (bool, bool) override {}
    void stepPerformed (StateUpdateContext context,
                        StateModelModifier& target,
                        const std::shared_ptr<StateModelModification>& modification,
                        bool) override
    {
        data->stepPerformed (context, target, modification);
    }
    Data* data;
};

struct UserModificationDispatcher::Data::RootListener final : StateModel::Broadcaster::Listener
{
    explicit RootListener (Data& d)
        : data (&d)
    {
    }
    void stateChanged (StateUpdateContext context, StateModel&) override
    {
        if (context.getKind() == StateUpdateContext::forced && data->m_log != nullptr)
            data->m_log->clear();
    }
    Data* data;
};

UserModificationDispatcher::Data::Data (
    UserModificationDispatcher& dispatcher,
    StateModel& root,
    int depth,
    ModificationTargetProvider<StateModelModifier, StateUpdateContext, StateModelModification>& target)
    : m_dispatcher (&dispatcher)
{
    if (depth < 1)
        return;

    m_rootListener = std::make_unique<RootListener> (*this);
    root.attach (m_rootListener.get());
    m_log = std::make_unique<StateModelTargetedModificationLog> (depth, target);
    m_logListener = std::make_unique<LogListener> (*this);
    m_log->attach (m_logListener.get());
}

UserModificationDispatcher::Data::~Data()
{
    m_rootListener.reset();
    m_log.reset();
    m_logListener.reset();
}

void UserModificationDispatcher::Data::stepPerformed (StateUpdateContext context,
                                                      StateModelModifier& target,
                                                      const std::shared_ptr<StateModelModification>& modification)
{
    if (m_suppressCount > 0)
    {
        --m_suppressCount;
        return;
    }

    // An undo, a redo or a step the wave editor recorded itself: forward it like an edit.
    m_dispatcher->forwardModification (context, modification);
    m_dispatcher->afterChange (target, context);
}

//==============================================================================
UserModificationDispatcher::UserModificationDispatcher (Disposer* disposer)
    : m_zoneContext (std::make_unique<ActiveZoneContext> (StateUpdateContext::userEdit,
                                                          disposer != nullptr ? *disposer : getImmediateDisposer()))
{
}

UserModificationDispatcher::~UserModificationDispatcher() = default;

void UserModificationDispatcher::forwardModification (StateUpdateContext context,
                                                      std::shared_ptr<StateModelModification> modification)
{
    if (m_factory != nullptr && m_origin != nullptr && context.getKind() == StateUpdateContext::userEdit)
        m_factory->obtainModificationUpdate (context, std::move (modification), *m_origin);
}

void UserModificationDispatcher::sendInformFor0402 (StateUpdateContext context, StateModelModifier& modifier)
{
    if ((context.word & 0xffffu) != informTriggerWord || m_factory == nullptr || m_origin == nullptr)
        return;

    auto& model = modifier.getModel();
    m_factory->obtainInform (StateUpdateContext (0x0500u).withKind (model.getDefaultChangeKind()),
                             model.getId(),
                             *m_origin);
}

void UserModificationDispatcher::receive (StateUpdateContext context,
                                          StateModelModifier& modifier,
                                          std::shared_ptr<StateModelModification> newRecord,
                                          std::shared_ptr<StateModelModification> previousRecord)
{
    sendInformFor0402 (context, modifier);

    auto* data = dynamic_cast<Data*> (modifier.getData());
    auto* log = data != nullptr ? data->getLog() : nullptr;
    auto* direct = modifier.getModel().getDirectModifier();

    if (log != nullptr)
    {
        auto* target = log->getTarget().getTargetModifier (*newRecord);
        data->suppressNextStep();
        log->record (context, target != nullptr ? *target : *direct, newRecord, previousRecord);
    }
    else if (newRecord != nullptr)
    {
        auto applyContext = context;
        newRecord->apply (*direct, applyContext);
    }

    forwardModification (context, newRecord);
    afterChange (modifier, context);
}

void UserModificationDispatcher::receiveSimple (StateUpdateContext context,
                                                StateModelModifier& modifier,
                                                const SimpleModificationValue& value)
{
    sendInformFor0402 (context, modifier);

    auto& model = modifier.getModel();
    if (m_factory != nullptr && m_origin != nullptr && context.getKind() == StateUpdateContext::userEdit)
        m_factory->obtainSimpleModificationUpdate (context, value, model.getId(), *m_origin);

    auto* data = dynamic_cast<Data*> (modifier.getData());
    auto* log = data != nullptr ? data->getLog() : nullptr;
    auto* direct = model.getDirectModifier();

    if (log != nullptr)
    {
        auto newRecord = modifier.createModification (value);
        auto previousRecord = modifier.createCurrentModification();
        data->suppressNextStep();
        log->record (context, *direct, std::move (newRecord), std::move (previousRecord));
    }
    else
    {
        direct->setValue (value, context);
    }

    afterChange (modifier, context);
}

void UserModificationDispatcher::receiveNotify (StateUpdateContext context, StateModelModifier& modifier)
{
    auto& model = modifier.getModel();
    if (m_factory != nullptr && m_origin != nullptr && context.getKind() == StateUpdateContext::userEdit)
        m_factory->obtainInform (context, model.getId(), *m_origin);
    model.getDirectModifier()->notify (context);
}

void UserModificationDispatcher::afterChange (StateModelModifier& modifier, StateUpdateContext context)
{
    if (m_dirtyFlag == nullptr || m_dirtyFlag->getValue() || !modifier.marksDirty()
        || context.getKind() == StateUpdateContext::forced || context.isNoDirty())
        return;

    auto flagContext = StateUpdateContext::make (m_dirtyFlag->getDefaultChangeKind());
    if (auto* direct = dynamic_cast<SimpleStateModelModifier<bool>*> (m_dirtyFlag->getDirectModifier()))
        direct->set (true, flagContext);

    if (m_factory != nullptr && m_origin != nullptr)
        m_factory->obtainSimpleModificationUpdate (flagContext,
                                                   SimpleModificationValue (1),
                                                   m_dirtyFlag->getId(),
                                                   *m_origin);
}

//==============================================================================
UserModificationDispatcherEnvironment::UserModificationDispatcherEnvironment (
    StateModelTreeTargetProvider& targetProvider,
    std::shared_ptr<UserModificationDispatcher> dispatcher,
    std::set<int> ids)
    : StateModelModifierEnvironment (StateUpdateContext::userEdit, std::move (ids))
    , m_targetProvider (&targetProvider)
    , m_dispatcher (std::move (dispatcher))
{
}

StateModelModifier*
UserModificationDispatcherEnvironment::createModifier (StateModel& model, const juce::String&, Context& context)
{
    auto* parent = context.getCurrentModel();
    auto* parentModifier = parent != nullptr ? parent->getCurrentModifier() : nullptr;

    std::shared_ptr<StateModelModifier::Data> data;
    const auto inIdSet = getIds().count (model.getId()) > 0;
    auto* loggingRoot = dynamic_cast<StateModelTreeLoggingRootBase*> (&model);

    if (inIdSet || (loggingRoot != nullptr && loggingRoot->isLoggingRootFor (getKind())))
    {
        const auto depth = inIdSet ? INT_MAX : loggingRoot->getUndoDepth (getKind());
        data = std::make_shared<UserModificationDispatcher::Data> (*m_dispatcher, model, depth, *m_targetProvider);
    }
    else if (parentModifier != nullptr)
    {
        data = parentModifier->getSharedData();
    }

    auto* data_ = dynamic_cast<UserModificationDispatcher::Data*> (data.get());
    const auto* member = context.getMemberDescriptor();
    const auto parentMarksDirty = parentModifier == nullptr || parentModifier->marksDirty();
    const auto memberMarksDirty =
        member == nullptr || !(member->hasFlag (TransientFlag) || member->hasFlag (NoDirtyFlag));

    ModificationModifierSetup setup{ m_dispatcher,
                                     data,
                                     data_ != nullptr && data_->getLog() != nullptr,
                                     parentMarksDirty && memberMarksDirty };
    return model.createModificationModifier (setup);
}
