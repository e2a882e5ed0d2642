#include "wave/WaveStateModelModificationModifier.h"

template <typename Edit>
auto WaveStateModelModificationModifier::record (StateUpdateContext context, Edit&& edit)
{
    std::unique_ptr<WaveStateModel> scratch (static_cast<WaveStateModel*> (m_model->clone()));
    auto& direct = static_cast<WaveStateModelModifier&> (*scratch->getDirectModifier());

    if constexpr (std::is_void_v<decltype (edit (direct))>)
    {
        edit (direct);
        recordNewState (scratch.release(), context);
    }
    else
    {
        auto result = edit (direct);
        recordNewState (scratch.release(), context);
        return result;
    }
}

void WaveStateModelModificationModifier::recordNewState (StateModel* newState, StateUpdateContext context)
{
    auto newRecord = std::make_shared<FullStateModelModification> (m_model->getId(), newState);
    auto previous = capturePreviousRecord();
    m_receiver->receive (context.substituted (m_model->getDefaultChangeKind()),
                         *this,
                         std::move (newRecord),
                         std::move (previous));
}

void WaveStateModelModificationModifier::assign (const StateModel& source, StateUpdateContext& context)
{
    context = context.substituted (m_model->getDefaultChangeKind());

    if (auto* wave = dynamic_cast<const WaveStateModel*> (&source))
    {
        auto shared = std::const_pointer_cast<WaveStateModel::Data> (wave->getData());
        m_receiver->receiveSimple (context,
                                   *this,
                                   SimpleModificationValue (std::shared_ptr<void> (std::move (shared))));
    }
}

std::shared_ptr<StateModelModification>
WaveStateModelModificationModifier::createModification (const SimpleModificationValue& value)
{
    auto snapshot = WaveStateModel::createEmpty();
    if (const auto* shared = std::get_if<std::shared_ptr<void>> (&value); shared != nullptr && *shared != nullptr)
        snapshot->setData (std::static_pointer_cast<const WaveStateModel::Data> (*shared));
    return std::make_shared<FullStateModelModification> (m_model->getId(), snapshot.release());
}

std::shared_ptr<StateModelModification> WaveStateModelModificationModifier::createCurrentModification()
{
    return std::make_shared<FullStateModelModification> (m_model->getId(), m_model->clone());
}

void WaveStateModelModificationModifier::setSelection (const WaveSelectionData* selection, StateUpdateContext context)
{
    record (context, [selection] (WaveStateModelModifier& m) { m.setSelection (selection, {}); });
}

const WavePoint* WaveStateModelModificationModifier::replacePoint (const WavePoint* point,
                                                                   const WavePoint& value,
                                                                   StateUpdateContext context)
{
    return record (context, [&] (WaveStateModelModifier& m) { return m.replacePoint (point, value, {}); });
}

std::vector<const WavePoint*> WaveStateModelModificationModifier::replacePoints (
    const std::vector<const WavePoint*>& points, const std::vector<WavePoint>& values, StateUpdateContext context)
{
    return record (context, [&] (WaveStateModelModifier& m) { return m.replacePoints (points, values, {}); });
}

const WavePoint* WaveStateModelModificationModifier::insertPoint (const WavePoint* before,
                                                                  const WavePoint& value,
                                                                  StateUpdateContext context)
{
    return record (context, [&] (WaveStateModelModifier& m) { return m.insertPoint (before, value, {}); });
}

const WavePoint* WaveStateModelModificationModifier::addPoint (const WavePoint& value, StateUpdateContext context)
{
    return record (context, [&] (WaveStateModelModifier& m) { return m.addPoint (value, {}); });
}

void WaveStateModelModificationModifier::deletePoint (const WavePoint* point, StateUpdateContext context)
{
    record (context, [point] (WaveStateModelModifier& m) { m.deletePoint (point, {}); });
}

void WaveStateModelModificationModifier::sortPoints (std::function<bool (const WavePoint&, const WavePoint&)> order,
                                                     StateUpdateContext context)
{
    record (context, [&order] (WaveStateModelModifier& m) { m.sortPoints (order, {}); });
}

void WaveStateModelModificationModifier::clear (StateUpdateContext context)
{
    // Nothing to record for a wave without points, even when it has a selection.
    if (m_model->getPoints().empty())
        return;

    recordNewState (WaveStateModel::createEmpty().release(), context);
}
