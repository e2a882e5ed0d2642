#include "state/StateModelUpdateFactory.h"

#include "state/ComplexStateModel.h"
#include "state/StateModelTreeTargetProvider.h"
#include "state/ZoneContext.h"

namespace
{
constexpr int poolGrowStep = 8;
constexpr int pooledTasksPerKind = 32;
} // namespace

void StateModelUpdateFactoryContext::disposeShared (std::shared_ptr<void> payload)
{
    if (payload == nullptr)
        return;
    if (m_disposer != nullptr)
        m_disposer->disposeShared (std::move (payload));
}

//==============================================================================
bool StateModelUpdateFactory::isCurrent (const Context& context, StateUpdateContext word, int generation) noexcept
{
    return generation == context.getGeneration() || word.appliesWhenStale();
}

void StateModelUpdateFactory::StateModelInform::setPayload (StateUpdateContext c, std::int32_t id, int g)
{
    context = c;
    modelId = id;
    generation = g;
}

void StateModelUpdateFactory::StateModelInform::execute()
{
    auto* target = getTarget();
    if (target == nullptr || ! isCurrent (*target, context, generation))
        return;
    if (auto* model = target->getTargetProvider().findModel (modelId))
        model->getCurrentModifier()->notify (context);
}

void StateModelUpdateFactory::StateModelSimpleModificationUpdate::setPayload (StateUpdateContext c,
                                                                              const SimpleModificationValue& v,
                                                                              std::int32_t id,
                                                                              int g)
{
    context = c;
    value = v;
    modelId = id;
    generation = g;
}

void StateModelUpdateFactory::StateModelSimpleModificationUpdate::execute()
{
    auto* target = getTarget();
    if (target == nullptr)
        return;

    if (! isCurrent (*target, context, generation))
    {
        const auto& filter = target->getStaleFilter();
        if (! filter || filter (target->getGeneration(), generation, modelId))
            return;
    }

    if (auto* model = target->getTargetProvider().findModel (modelId))
        model->getCurrentModifier()->setValue (value, context);
}

void StateModelUpdateFactory::StateModelSimpleModificationUpdate::releasePayload()
{
    if (auto* shared = std::get_if<std::shared_ptr<void>> (&value))
    {
        auto payload = std::move (*shared);
        if (auto* target = getTarget())
            target->disposeShared (std::move (payload));
    }
    value = std::monostate();
}

void StateModelUpdateFactory::StateModelModificationUpdate::setPayload (StateUpdateContext c,
                                                                        std::shared_ptr<StateModelModification> m,
                                                                        int g)
{
    context = c;
    modification = std::move (m);
    generation = g;
}

void StateModelUpdateFactory::StateModelModificationUpdate::execute()
{
    auto* target = getTarget();
    if (target == nullptr || modification == nullptr || ! isCurrent (*target, context, generation))
        return;
    if (auto* model = target->getTargetProvider().findModel (modification->modelId))
        model->getCurrentModifier()->applyModification (modification, context);
}

void StateModelUpdateFactory::StateModelModificationUpdate::releasePayload()
{
    auto payload = std::move (modification);
    if (auto* target = getTarget(); target != nullptr && payload != nullptr)
        target->disposeShared (std::move (payload));
}

void StateModelUpdateFactory::StateModelRootUpdate::setPayload (
    ApplyFunction a, Context::StaleFilter f, StateUpdateContext c, std::shared_ptr<StateModel> s, int g, bool w)
{
    apply = std::move (a);
    staleFilter = std::move (f);
    context = c;
    source = std::move (s);
    generation = g;
    wholeTree = w;
}

void StateModelUpdateFactory::StateModelRootUpdate::execute()
{
    // The linked domains get the update once it has run here; what this tree's listeners post to them meanwhile goes
    // ahead of it, and waits for it there.
    tellReceivers (true);
    auto* target = getTarget();
    if (target == nullptr || generation < target->getGeneration())
        return;

    target->setGeneration (generation);
    target->setStaleFilter (staleFilter);
    const auto word =
        target->isQuietWhenUnchanged() ? context.withFlags (StateUpdateContext::quietWhenUnchangedBit) : context;
    if (auto* takeOver = target->getRootTakeOver(); wholeTree && source != nullptr && takeOver != nullptr
                                                    && takeOver->takeOver (word, source, target->getStateRoot()))
        return;
    if (apply)
        apply (word, source, target->getStateRoot());
}

void StateModelUpdateFactory::StateModelRootUpdate::finished()
{
    tellReceivers (false);
}

void StateModelUpdateFactory::StateModelRootUpdate::tellReceivers (bool coming) noexcept
{
    if (m_toldReceivers == coming)
        return;
    m_toldReceivers = coming;
    auto* sender = getSender();
    if (sender == nullptr)
        return;
    for (auto* link : sender->getOutgoingLinks())
        if (link->getTo() != getOrigin())
            if (auto* receiver = dynamic_cast<StateModelUpdateFactory*> (link->getTo()))
                if (auto* target = receiver->getTarget())
                    target->rootUpdateComing (coming);
}

void StateModelUpdateFactory::StateModelRootUpdate::releasePayload()
{
    apply = nullptr;
    staleFilter = nullptr;
    auto payload = std::move (source);
    auto* target = getTarget();
    if (target != nullptr && payload != nullptr)
        target->disposeShared (std::move (payload));
    // Run or dismissed, it no longer waits.
    if (counted && target != nullptr)
        target->rootUpdateEnded();
    counted = false;
}

//==============================================================================
StateModelUpdateFactory::StateModelUpdateFactory (Context& context, int capacity)
    : TargetedTaskFactory<Context> (&context)
    , m_informs (pooledTasksPerKind, poolGrowStep)
    , m_modifications (pooledTasksPerKind, poolGrowStep)
    , m_simple (2 * std::max (0, capacity), poolGrowStep)
    , m_roots (pooledTasksPerKind, poolGrowStep)
{
    addPipe (std::make_unique<Pipe<StateModelRootUpdate, StateModelUpdateFactory>> (
        this,
        &StateModelUpdateFactory::reissueRootUpdate));
}

StateModelUpdateFactory::~StateModelUpdateFactory() = default;

int StateModelUpdateFactory::originGeneration (StateModelUpdateFactory& origin) const noexcept
{
    auto* context = origin.getTarget();
    return context != nullptr ? context->getGeneration() : 0;
}

void StateModelUpdateFactory::obtainInform (StateUpdateContext context,
                                            std::int32_t modelId,
                                            StateModelUpdateFactory& origin)
{
    auto* task = m_informs.acquire (context, modelId, originGeneration (origin));
    postWithOrigin (task, &origin);
}

void StateModelUpdateFactory::obtainSimpleModificationUpdate (StateUpdateContext context,
                                                              const SimpleModificationValue& value,
                                                              std::int32_t modelId,
                                                              StateModelUpdateFactory& origin)
{
    auto* task = m_simple.acquire (context, value, modelId, originGeneration (origin));
    postWithOrigin (task, &origin);
}

void StateModelUpdateFactory::obtainModificationUpdate (StateUpdateContext context,
                                                        std::shared_ptr<StateModelModification> modification,
                                                        StateModelUpdateFactory& origin)
{
    auto* task = m_modifications.acquire (context, std::move (modification), originGeneration (origin));
    postWithOrigin (task, &origin);
}

void StateModelUpdateFactory::postRootUpdate (StateModelRootUpdate::ApplyFunction apply,
                                              Context::StaleFilter staleFilter,
                                              StateUpdateContext context,
                                              std::shared_ptr<StateModel> source,
                                              int generation)
{
    auto* task =
        m_roots.acquire (std::move (apply), std::move (staleFilter), context, std::move (source), generation, false);
    countRootUpdate (task);
    post (task);
}

void StateModelUpdateFactory::postWholeTreeUpdate (StateUpdateContext context,
                                                   std::shared_ptr<StateModel> source,
                                                   int generation)
{
    if (source != nullptr)
        ComplexStateModel::listMembersBelow (*source);
    auto* task = m_roots.acquire (
        [] (StateUpdateContext word, std::shared_ptr<StateModel> loaded, StateModel& root)
        {
            if (auto* modifier = root.getDirectModifier(); modifier != nullptr && loaded != nullptr)
                modifier->assign (*loaded, word);
        },
        Context::StaleFilter{},
        context,
        std::move (source),
        generation,
        true);
    countRootUpdate (task);
    post (task);
}

void StateModelUpdateFactory::reissueRootUpdate (StateModelRootUpdate* task, LinkableTaskFactory* origin)
{
    auto* copy = m_roots.acquire (task->apply,
                                  task->staleFilter,
                                  task->context,
                                  task->source,
                                  task->generation,
                                  task->wholeTree);
    countRootUpdate (copy);
    postWithOrigin (copy, origin);
}

void StateModelUpdateFactory::countRootUpdate (StateModelRootUpdate* task) noexcept
{
    auto* target = getTarget();
    if (task == nullptr || target == nullptr)
        return;
    // Posting points it at this factory's target as well: it is released there.
    task->setTarget (target);
    target->rootUpdatePosted();
    task->counted = true;
}
