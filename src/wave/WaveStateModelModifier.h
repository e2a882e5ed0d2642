#pragma once

#include "state/StateModelModifier.h"
#include "wave/WavePoint.h"
#include "wave/WaveSelectionData.h"

#include <functional>
#include <vector>

/** The editing operations of a wave, applied at once by the wave's direct modifier or recorded for
    undo by its recording modifier; editors use whichever is current (WaveStateModel::getWaveModifier).

    Every operation takes the change context last; kind 0 stands for the wave's default change kind.
    A point is named by its identity, as getPoints hands it out. Nothing here clamps or validates
    values: the editor and the file readers keep x, y and factor in range. Message thread (or the
    thread that owns the wave's side).
*/
class WaveStateModelModifier : public StateModelModifier
{
public:
    /** Replaces the editor's selection (null clears it). Never notifies. */
    virtual void setSelection (const WaveSelectionData* selection, StateUpdateContext context) = 0;

    /** Replaces one point by a new point object with `value`; returns the new point, or `point`
        itself when the value is equal (then nothing changes and nobody is notified).
    */
    virtual const WavePoint*
    replacePoint (const WavePoint* point, const WavePoint& value, StateUpdateContext context) = 0;

    /** Replaces several points at once (`values` paired with `points` by index); returns per entry the
        new point, or the given one when it did not change. Always notifies once.
    */
    virtual std::vector<const WavePoint*> replacePoints (const std::vector<const WavePoint*>& points,
                                                         const std::vector<WavePoint>& values,
                                                         StateUpdateContext context) = 0;

    /** Inserts a new point directly before `before` (at the end when it is null or not in the wave). */
    virtual const WavePoint*
    insertPoint (const WavePoint* before, const WavePoint& value, StateUpdateContext context) = 0;

    /** Adds a new point after every point of equal x. */
    const WavePoint* addPoint (int x, float y, int factor, StateUpdateContext context)
    {
        return addPoint (WavePoint{ x, y, factor }, context);
    }

    virtual const WavePoint* addPoint (const WavePoint& value, StateUpdateContext context) = 0;

    virtual void deletePoint (const WavePoint* point, StateUpdateContext context) = 0;

    /** Reorders the points with a stable sort by `order` (which must keep x ascending); no
        notification for a wave without points.
    */
    virtual void sortPoints (std::function<bool (const WavePoint&, const WavePoint&)> order,
                             StateUpdateContext context) = 0;

    /** Removes every point and the selection; nothing happens to a wave that has neither. */
    virtual void clear (StateUpdateContext context) = 0;
};
