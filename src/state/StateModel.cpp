#include "state/StateModel.h"

#include "state/StateModelModification.h"
#include "state/StateModelModifier.h"
#include "state/ZoneContext.h"

#include <limits>

template class AbstractBroadcaster<StateModelListener>;

StateModel::~StateModel()
{
    if (m_currentModifier != m_directModifier)
        delete m_currentModifier;
    m_currentModifier = nullptr;
}

std::pair<std::int32_t, std::int32_t> StateModel::getIdRange() const
{
    const auto end = m_id == std::numeric_limits<std::int32_t>::max() ? m_id : m_id + 1;
    return { m_id, end };
}

StateModelModifier* StateModel::createModificationModifier (const ModificationModifierSetup& setup)
{
    return new StateModelModificationModifier<StateModelModifier, StateModel> (*this, setup);
}

bool StateModel::notifyListeners (StateUpdateContext context)
{
    return broadcast ([this, context] (StateModelListener& listener) { listener.stateChanged (context, *this); });
}

void StateModel::installModifier (StateModelModifier* recordingModifier)
{
    auto* previous = m_currentModifier;
    m_currentModifier = recordingModifier != nullptr ? recordingModifier : m_directModifier;

    if (previous != m_directModifier && previous != m_currentModifier)
        delete previous;
}

void StateModelModifier::applyModification (std::shared_ptr<StateModelModification> record, StateUpdateContext context)
{
    if (record != nullptr)
        record->apply (*this, context);
}

ZoneContext* StateModelModifier::getZoneContext()
{
    auto* current = getModel().getCurrentModifier();
    if (current == this || current == nullptr)
        return &LocalZoneContext::getInstance();
    return current->getZoneContext();
}

namespace
{
class LocalZoneDisposer final : public Disposer
{
public:
    void dispose (Deletable* object) override { delete object; }
    void disposeShared (std::shared_ptr<void> payload) override { payload.reset(); }
};
} // namespace

LocalZoneContext& LocalZoneContext::getInstance()
{
    static LocalZoneContext instance;
    return instance;
}

Disposer& LocalZoneContext::getDisposer() const
{
    static LocalZoneDisposer disposer;
    return disposer;
}
