#pragma once

#include "core/JuceHeaders.h"
#include "wave/WavePoint.h"

#include <map>
#include <memory>
#include <vector>

/** The wave editor's selection as a wave carries it, so that undo and redo restore the
    selection together with the points. A plain copyable value; it refers to points by
    identity (their addresses in the wave's current record), and whoever replaces a point
    moves that point's entries to the new object. Message thread.
*/
struct WaveSelectionData
{
    /** The selection's reference rectangle in wave units (x in steps, y in values). */
    juce::Rectangle<float> bounds;

    /** The current position of each handle of the selection frame, in the editor's handle order. */
    std::vector<juce::Point<float>> handlePositions;

    /** An ordering mark per point; points of equal x are ordered by their marks when both have one. */
    std::map<const WavePoint*, int> orderMarks;

    /** The selected points, by identity. */
    std::vector<const WavePoint*> points;

    /** For each selected point, in the same order, its position in wave units in the frame of `bounds`. */
    std::vector<juce::Point<float>> positions;

    /** For each selected point, in the same order, its corner factor. */
    std::vector<int> factors;

    /** Moves the mark of a point that was replaced by a new point object: the new point takes
        the old one's mark (0 when it had none) unless it has a mark already; the old entry goes.
        With a null new point the old entry is only removed.
    */
    void moveOrderMark (const WavePoint* oldPoint, const WavePoint* newPoint);

    /** After points have moved: gives the run of points the same set of marks, ascending along
        the run. Every point of the run has a mark afterwards (0 for one that had none).
    */
    void renumberOrderMarks (std::vector<std::shared_ptr<WavePoint>>::const_iterator begin,
                             std::vector<std::shared_ptr<WavePoint>>::const_iterator end);
};
