#include "ui/wave/WaveEdits.h"

#include <cmath>

StateModelTargetedModificationLog* CurrentWaveReference::findLog() const
{
    if (auto* data = dynamic_cast<UserModificationDispatcher::Data*> (wave->getWaveModifier().getData()))
        return data->getLog();
    return nullptr;
}

namespace WaveEditsDetail
{
bool sameData (const WaveStateModel& live, const WaveStateModel& scratch)
{
    const auto& a = live.getData();
    const auto& b = scratch.getData();
    if (a == b)
        return true;
    if (a->points.size() != b->points.size() || a->selection != b->selection)
        return false;
    for (size_t i = 0; i < a->points.size(); ++i)
        if (a->points[i] != b->points[i])
            return false;
    return true;
}

void assignIfChanged (CurrentWaveReference& reference, WaveStateModel& scratch)
{
    if (sameData (*reference.wave, scratch))
        return;
    reference.write (
        [&]
        {
            StateUpdateContext context;
            reference.wave->getWaveModifier().assign (scratch, context);
        });
}
} // namespace WaveEditsDetail

void performWaveModification (CurrentWaveReference& reference, const WaveChange& change)
{
    WaveStateModel scratch;
    StateUpdateContext context;
    scratch.getWaveModifier().assign (*reference.wave, context);
    change (scratch);
    WaveEditsDetail::assignIfChanged (reference, scratch);
}

void performWaveReplacement (CurrentWaveReference& reference, const WaveChange& change)
{
    WaveStateModel scratch;
    change (scratch);
    WaveEditsDetail::assignIfChanged (reference, scratch);
}

bool sameWavePoints (const WaveStateModel& a, const WaveStateModel& b)
{
    const auto& pa = a.getPoints();
    const auto& pb = b.getPoints();
    if (pa.size() != pb.size())
        return false;
    for (size_t i = 0; i < pa.size(); ++i)
        if (pa[i]->x != pb[i]->x || pa[i]->factor != pb[i]->factor || std::abs (pa[i]->y - pb[i]->y) > 1.0e-6f)
            return false;
    return true;
}
