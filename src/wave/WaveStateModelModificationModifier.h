#pragma once

#include "state/StateModelModification.h"
#include "wave/WaveStateModel.h"

/** The recording modifier of a wave: instead of changing the wave it records every edit for the
    environment's receiver (which applies it, keeps it in the wave's undo log and forwards it to the
    other side).

    Each edit runs on a scratch copy of the wave through the copy's direct modifier, so the editing
    rules are those of the direct modifier; the receiver gets a full-state modification that owns the
    scratch copy and, when undo is kept, one that owns a copy of the wave as it was. Records are
    shared, so this costs two small models and no point copies. When the receiver applies what it
    gets before it returns, the points an edit returns are points of the wave. Thread of the wave's side.
*/
class WaveStateModelModificationModifier final
    : public StateModelModificationModifier<WaveStateModelModifier, WaveStateModel>
{
public:
    WaveStateModelModificationModifier (WaveStateModel& model, const ModificationModifierSetup& setup)
        : StateModelModificationModifier<WaveStateModelModifier, WaveStateModel> (model, setup)
    {
    }

    /** Records the source wave's record as a value change. */
    void assign (const StateModel& source, StateUpdateContext& context) override;

    /** A value change (a wave's record) as an undoable step: a snapshot of the wave that holds the record. Without
        it a logging edit road could not record an assigned wave. */
    std::shared_ptr<StateModelModification> createModification (const SimpleModificationValue& value) override;

    /** A snapshot of the wave as it is now, the undo side of a value change. */
    std::shared_ptr<StateModelModification> createCurrentModification() override;

    using WaveStateModelModifier::addPoint;
    void setSelection (const WaveSelectionData* selection, StateUpdateContext context) override;
    const WavePoint* replacePoint (const WavePoint* point, const WavePoint& value, StateUpdateContext context) override;
    std::vector<const WavePoint*> replacePoints (const std::vector<const WavePoint*>& points,
                                                 const std::vector<WavePoint>& values,
                                                 StateUpdateContext context) override;
    const WavePoint* insertPoint (const WavePoint* before, const WavePoint& value, StateUpdateContext context) override;
    const WavePoint* addPoint (const WavePoint& value, StateUpdateContext context) override;
    void deletePoint (const WavePoint* point, StateUpdateContext context) override;
    void sortPoints (std::function<bool (const WavePoint&, const WavePoint&)> order,
                     StateUpdateContext context) override;
    void clear (StateUpdateContext context) override;

private:
    /** Runs `edit` on a scratch copy of the wave and records that the wave becomes the copy. */
    template <typename Edit>
    auto record (StateUpdateContext context, Edit&& edit);

    void recordNewState (StateModel* newState, StateUpdateContext context);
};
