#include "engine/KestrelonUserModificationDispatcherFactory.h"

#include "state/SimpleStateModel.h"
#include "state/StateModelEnvironment.h"
#include "state/StateModelUpdateFactory.h"

namespace
{
/** Collects the ids of every model of a subtree. */
class IdCollector final : public StateModelEnvironment
{
public:
    void apply (StateModel& model, const juce::String&, Context&) override { ids.push_back (model.getId()); }
    std::vector<std::int32_t> ids;
};
} // namespace

KestrelonUserModificationDispatcher::KestrelonUserModificationDispatcher (
    std::vector<UserModificationDispatcherFactory::Module> modules, StateModelUpdateFactory& origin)
    : m_modules (std::move (modules))
    , m_origin (&origin)
{
}

void KestrelonUserModificationDispatcher::setState (StateModel&)
{
    m_moduleDirtyFlags.clear();
    for (const auto& module : m_modules)
    {
        if (module.state == nullptr)
            continue;
        IdCollector collector;
        StateModelEnvironment::installOn (*module.state, collector);
        for (const auto id : collector.ids)
        {
            if (id < 0)
                continue;
            if (static_cast<size_t> (id) >= m_moduleDirtyFlags.size())
                m_moduleDirtyFlags.resize (static_cast<size_t> (id) + 1, nullptr);
            m_moduleDirtyFlags[static_cast<size_t> (id)] = module.dirty;
        }
    }
}

BoolState* KestrelonUserModificationDispatcher::findModuleDirtyFlag (std::int32_t modelId) const noexcept
{
    if (modelId < 0 || static_cast<size_t> (modelId) >= m_moduleDirtyFlags.size())
        return nullptr;
    return m_moduleDirtyFlags[static_cast<size_t> (modelId)];
}

void KestrelonUserModificationDispatcher::afterChange (StateModelModifier& modifier, StateUpdateContext context)
{
    UserModificationDispatcher::afterChange (modifier, context);

    auto* flag = findModuleDirtyFlag (modifier.getModel().getId());
    if (flag == nullptr || flag->getValue() || ! modifier.marksDirty()
        || context.getKind() == StateUpdateContext::forced || context.isNoDirty())
        return;

    auto flagContext = StateUpdateContext::make (flag->getDefaultChangeKind());
    if (auto* direct = dynamic_cast<SimpleStateModelModifier<bool>*> (flag->getDirectModifier()))
        direct->set (true, flagContext);
    if (auto* factory = getFactory())
        factory->obtainSimpleModificationUpdate (flagContext, SimpleModificationValue (1), flag->getId(), *m_origin);
}
