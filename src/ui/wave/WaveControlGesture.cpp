#include "ui/wave/WaveControlGesture.h"

#include "state/StateModelModification.h"
#include "ui/texts/Texts.h"
#include "ui/wave/WaveGridUtil.h"
#include "ui/wave/WaveGuiUtil.h"
#include "ui/wave/WavePenController.h"
#include "ui/wave/WavePointsController.h"
#include "ui/wave/WaveSelection.h"
#include "wave/WaveSettingsState.h"

#include <cmath>

juce::String waveTooManyPointsTip()
{
    return TextManager::format (texts().waveTooManyPoints,
                                { { "maxPoints", juce::String (WaveStateModel::maxPoints) } });
}

std::pair<const WavePoint*, const WavePoint*> findWaveNeighbours (const WaveStateModel& wave, int x)
{
    const WavePoint* left = nullptr;
    const WavePoint* right = nullptr;
    for (const auto& p : wave.getPoints())
    {
        if (p->x < x && std::abs (x - p->x) < WavePoint::waveSize && (left == nullptr || p->x > left->x))
            left = p.get();
        if (p->x > x && std::abs (p->x - x) < WavePoint::waveSize && (right == nullptr || p->x < right->x))
            right = p.get();
    }
    return { left, right };
}

namespace WaveControlGestureDetail
{
bool anyModifier (juce::ModifierKeys m)
{
    return m.isShiftDown() || m.isCtrlDown() || m.isAltDown() || m.isCommandDown();
}

/** Inserts a point into the scratch wave before `before` and keeps the selection's marks in step. */
const WavePoint* insertKeepingMarks (WaveStateModel& scratch, const WavePoint* before, const WavePoint& value)
{
    auto& modifier = scratch.getWaveModifier();
    auto* inserted = modifier.insertPoint (before, value, {});
    if (const auto& selected = scratch.getData()->selection)
    {
        auto selection = *selected;
        int mark = 0;
        for (bool used = true; used;)
        {
            used = false;
            for (const auto& entry : selection.orderMarks)
                if (entry.second == mark)
                {
                    used = true;
                    ++mark;
                    break;
                }
        }
        selection.orderMarks[inserted] = mark;
        selection.renumberOrderMarks (scratch.getPoints().begin(), scratch.getPoints().end());
        modifier.setSelection (&selection, {});
    }
    return inserted;
}
} // namespace WaveControlGestureDetail

std::optional<WaveGestureModification> WaveGestureModification::latest (CurrentWaveReference& reference)
{
    auto* log = reference.findLog();
    if (log == nullptr || ! log->canUndo() || log->canRedo())
        return {};
    return WaveGestureModification{ reference.wave->getData() };
}

bool WaveGestureModification::isLatest (CurrentWaveReference& reference) const
{
    auto* log = reference.findLog();
    return log != nullptr && log->canUndo() && ! log->canRedo() && reference.wave->getData() == data;
}

void WaveControlGesture::openUndoGroup()
{
    m_snapshot = std::make_unique<WaveStateModel> (m_context.wave->getData());
    if (auto* log = m_context.reference->findLog())
    {
        log->setRecording (false);
        log->setGestureActive (true);
        m_groupOpen = true;
    }
}

void WaveControlGesture::closeUndoGroup()
{
    if (! m_groupOpen)
        return;
    m_groupOpen = false;
    auto* log = m_context.reference->findLog();
    if (log == nullptr || log->isRecording())
        return;
    if (sameWavePoints (*m_context.wave, *m_snapshot))
    {
        log->setGestureActive (false);
        log->setRecording (true);
        return;
    }
    auto before = std::make_shared<FullStateModelModification> (m_context.wave->getId(), m_snapshot->clone());
    auto after = std::make_shared<FullStateModelModification> (m_context.wave->getId(), m_context.wave->clone());
    log->recordApplied (std::move (after), std::move (before));
}

void WaveControlGesture::abandon()
{
    if (! m_groupOpen)
        return;
    m_groupOpen = false;
    if (auto* log = m_context.reference->findLog())
    {
        log->setGestureActive (false);
        log->setRecording (true);
    }
}

bool WaveControlGesture::snapsOnPlacement (juce::ModifierKeys mods) const
{
    return m_context.settings->isSnapped.getValue() != mods.isShiftDown();
}

//==============================================================================
void WaveControlDefaultGesture::mouseUp (const juce::MouseEvent& e)
{
    auto& geometry = *m_context.geometry;
    auto& wave = *m_context.wave;
    if ((int) wave.getPoints().size() < WaveStateModel::maxPoints)
    {
        const auto position = e.getPosition();
        auto y = geometry.pixelToY ((float) position.y);
        auto x = geometry.pixelToX (position.x);
        const auto [left, right] = findWaveNeighbours (wave, x);
        if (snapsOnPlacement (e.mods))
        {
            x = m_context.grid->snapX (x, left, right);
            y = m_context.grid->snapY (y);
        }
        const WavePoint value{ x, y, e.mods.isCtrlDown() ? WavePoint::soft : WavePoint::hard };
        const auto* before = findWaveNeighbours (wave, value.x).second;
        auto* point =
            m_context.reference->write ([&] { return wave.getWaveModifier().insertPoint (before, value, {}); });
        m_context.points->getHoveredPoint().set (point);
        m_context.points->lastInsertion = WavePointsController::InsertionEvent{ e.eventTime, e.position };
        geometry.warpMouse (geometry.toPixel (value));
        geometry.getComponent().repaint();
    }
    else
    {
        geometry.postTip (waveTooManyPointsTip());
    }
    geometry.restoreCursor();
}

void WaveControlDefaultGesture::mouseDoubleClick (const juce::MouseEvent& e)
{
    auto& points = *m_context.points;
    auto* point = points.getHoveredPoint().get();
    if (point == nullptr)
        return;
    if (points.lastInsertion && (e.eventTime - points.lastInsertion->time).inMilliseconds() <= 400
        && e.getNumberOfClicks() != 3)
        return;
    points.getCurveCandidate().reset();
    points.deletePoint (point);
}

//==============================================================================
WaveControlGestureSelectionCancelled::WaveControlGestureSelectionCancelled (const WaveControlGestureContext& context)
    : WaveControlGesture (context)
{
    m_context.selection->clearSelection();
    m_previous = WaveGestureModification::latest (*m_context.reference);
}

std::optional<WaveGestureModification> WaveControlGestureSelectionCancelled::previousModification() const
{
    if (m_previous && m_previous->isLatest (*m_context.reference))
        return m_previous;
    return {};
}

//==============================================================================
WaveControlGestureCreateSelection::WaveControlGestureCreateSelection (const WaveControlGestureContext& context,
                                                                      std::optional<WaveGestureModification> previous)
    : WaveControlGesture (context)
    , m_previous (std::move (previous))
{
}

void WaveControlGestureCreateSelection::mouseDrag (const juce::MouseEvent& e)
{
    auto* selection = m_context.selection->getSelection();
    if (selection == nullptr)
        return;
    auto& geometry = *m_context.geometry;
    const auto a = geometry.limitToActiveArea (e.getMouseDownPosition());
    const auto b = geometry.limitToActiveArea (e.getPosition());
    const auto p = selection->getPadding() / 2;
    selection->setBounds (std::min (a.x, b.x) - p,
                          std::min (a.y, b.y) - p,
                          std::abs (b.x - a.x) + 2 * p,
                          std::abs (b.y - a.y) + 2 * p);
}

void WaveControlGestureCreateSelection::mouseUp (const juce::MouseEvent&)
{
    m_context.geometry->restoreCursor();
    if (auto* selection = m_context.selection->getSelection())
        selection->activateForModel (m_context.selection->shown, true, true, m_previous);
}

//==============================================================================
WaveControlGestureDragPointBase::WaveControlGestureDragPointBase (const WaveControlGestureContext& context)
    : WaveControlGesture (context)
{
    openUndoGroup();
}

WaveControlGestureDragPointBase::~WaveControlGestureDragPointBase()
{
    closeUndoGroup();
}

void WaveControlGestureDragPointBase::mouseDrag (const juce::MouseEvent& e)
{
    auto& points = *m_context.points;
    auto& geometry = *m_context.geometry;
    auto& wave = *m_context.wave;
    const auto& settings = *m_context.settings;

    if (juce::roundToInt (e.getDistanceFromDragStart()) > 2)
        points.applyPendingFactorChange();

    geometry.hideCursor();
    auto* point = points.getHoveredPoint().get();
    if (point == nullptr)
        return;

    if (m_countdown > 0)
    {
        if (m_countdown == 1)
        {
            geometry.warpMouse (geometry.toPixel (*point));
            m_offset = {};
        }
        --m_countdown;
        return;
    }

    const auto& border = geometry.waveBorder;
    const auto& component = geometry.getComponent();
    const auto overshoot = m_context.overshoot;
    auto p = e.getPosition() + m_offset;
    const juce::Point<int> limited{
        juce::jlimit (border.getLeft() - overshoot,
                      std::max (border.getLeft() - overshoot, component.getWidth() - border.getRight() + overshoot),
                      p.x),
        juce::jlimit (border.getTop() - 1,
                      std::max (border.getTop() - 1, component.getHeight() - border.getBottom() + 1),
                      p.y)
    };
    if (limited != p)
    {
        p = limited;
        geometry.warpMouse (p);
        m_offset = {};
    }

    const auto shift = geometry.getRealtimeModifiers().isShiftDown();
    const auto snapped = settings.isSnapped.getValue();
    const auto snapX = snapped != shift;
    const auto snapY = m_context.grid->isNoteGrid() ? ! (shift && snapped) : snapped != shift;

    const auto& list = wave.getPoints();
    size_t index = 0;
    while (index < list.size() && list[index].get() != point)
        ++index;
    const WavePoint* prev = index > 0 ? list[index - 1].get() : nullptr;
    const WavePoint* next = index + 1 < list.size() ? list[index + 1].get() : nullptr;

    int x = 0;
    const WavePoint* jumpBefore = nullptr;
    bool jump = false;
    if (next != nullptr && p.x >= geometry.toPixel (*next).x)
    {
        x = next->x;
        if (p.x >= geometry.toPixel (*next).x + overshoot)
        {
            jump = true;
            jumpBefore = index + 2 < list.size() ? list[index + 2].get() : nullptr;
            m_countdown = 8;
        }
    }
    else if (prev != nullptr && p.x <= geometry.toPixel (*prev).x)
    {
        x = prev->x;
        if (p.x <= geometry.toPixel (*prev).x - overshoot)
        {
            jump = true;
            jumpBefore = prev;
            m_countdown = 8;
        }
    }
    else
    {
        x = geometry.pixelToX (p.x);
        if (snapX)
            x = m_context.grid->snapX (x, prev, next);
    }

    auto y = geometry.pixelToY ((float) p.y);
    if (snapY)
        y = m_context.grid->snapY (y);
    const WavePoint value{ x, y, point->factor };
    const auto oldPixel = geometry.toPixel (*point);

    const WavePoint* result = nullptr;
    if (jump)
    {
        performWaveModification (*m_context.reference,
                                 [&] (WaveStateModel& scratch)
                                 {
                                     auto& modifier = scratch.getWaveModifier();
                                     modifier.deletePoint (point, {});
                                     result = modifier.insertPoint (jumpBefore, value, {});
                                     if (const auto& selected = scratch.getData()->selection)
                                     {
                                         auto selection = *selected;
                                         selection.moveOrderMark (point, result);
                                         selection.renumberOrderMarks (scratch.getPoints().begin(),
                                                                       scratch.getPoints().end());
                                         modifier.setSelection (&selection, {});
                                     }
                                 });
    }
    else if (wave.getData()->selection == nullptr)
    {
        result = m_context.reference->write ([&] { return wave.getWaveModifier().replacePoint (point, value, {}); });
    }
    else
    {
        performWaveModification (*m_context.reference,
                                 [&] (WaveStateModel& scratch)
                                 {
                                     auto& modifier = scratch.getWaveModifier();
                                     result = modifier.replacePoint (point, value, {});
                                     auto selection = *scratch.getData()->selection;
                                     selection.moveOrderMark (point, result);
                                     selection.renumberOrderMarks (scratch.getPoints().begin(),
                                                                   scratch.getPoints().end());
                                     modifier.setSelection (&selection, {});
                                 });
    }
    if (result != nullptr)
        points.notifyPointReplaced (point, result);
    points.updateTip (true);
    // Only the point's old and new places change here; the curve repaints the columns it redraws.
    geometry.repaintPoint (oldPixel);
    geometry.repaintPoint (geometry.toPixel (value));
}

//==============================================================================
WaveControlGestureDragExistingPoint::WaveControlGestureDragExistingPoint (const WaveControlGestureContext& context,
                                                                          const juce::MouseEvent& press)
    : WaveControlGestureDragPointBase (context)
{
    if (auto* point = m_context.points->getHoveredPoint().get())
        m_offset = m_context.geometry->toPixel (*point) - press.getPosition();
    m_context.geometry->hideCursor();
}

void WaveControlGestureDragExistingPoint::mouseUp (const juce::MouseEvent& e)
{
    auto& geometry = *m_context.geometry;
    auto& points = *m_context.points;
    if (auto* point = points.getHoveredPoint().get())
    {
        if (juce::roundToInt (e.getDistanceFromDragStart()) <= 2
            && (e.eventTime - e.mouseDownTime).inMilliseconds() <= 399 && e.getNumberOfClicks() == 1)
        {
            const auto factor = WaveControlGestureDetail::anyModifier (e.mods) ? WavePoint::medium
                                : point->factor == WavePoint::hard             ? WavePoint::soft
                                                                               : WavePoint::hard;
            points.requestFactorChange (point, e.mouseDownTime.toMilliseconds(), factor);
        }
        geometry.warpMouse (geometry.toPixel (*point));
    }
    geometry.restoreCursor();
    geometry.getComponent().repaint();
}

//==============================================================================
WaveControlGestureDragNewPoint::WaveControlGestureDragNewPoint (const WaveControlGestureContext& context,
                                                                const juce::MouseEvent& press)
    : WaveControlGestureDragPointBase (context)
{
    auto& points = *m_context.points;
    auto& geometry = *m_context.geometry;
    auto& wave = *m_context.wave;
    const auto candidate = points.getCurveCandidate();
    if (! candidate)
        return;
    auto x = candidate->x;
    auto y = candidate->y;
    const auto [left, right] = findWaveNeighbours (wave, x);
    if (snapsOnPlacement (press.mods))
    {
        x = m_context.grid->snapX (x, left, right);
        y = m_context.grid->snapY (y);
    }
    m_offset = geometry.toPixel ((float) x, y) - press.getPosition();
    const WavePoint value{ x, y, press.mods.isCtrlDown() ? WavePoint::hard : WavePoint::soft };
    const auto* before = findWaveNeighbours (wave, x).second;
    const WavePoint* inserted = nullptr;
    if (wave.getData()->selection == nullptr)
        inserted = m_context.reference->write ([&] { return wave.getWaveModifier().insertPoint (before, value, {}); });
    else
        performWaveModification (*m_context.reference,
                                 [&] (WaveStateModel& scratch)
                                 { inserted = WaveControlGestureDetail::insertKeepingMarks (scratch, before, value); });
    points.getHoveredPoint().set (inserted);
    points.lastInsertion = WavePointsController::InsertionEvent{ press.eventTime, press.position };
    geometry.hideCursor();
}

void WaveControlGestureDragNewPoint::mouseUp (const juce::MouseEvent&)
{
    auto& geometry = *m_context.geometry;
    if (auto* point = m_context.points->getHoveredPoint().get())
        geometry.warpMouse (geometry.toPixel (*point));
    geometry.restoreCursor();
    geometry.getComponent().repaint();
}

//==============================================================================
WaveControlGestureDragSelection::WaveControlGestureDragSelection (const WaveControlGestureContext& context)
    : WaveControlGesture (context)
{
    openUndoGroup();
}

WaveControlGestureDragSelection::~WaveControlGestureDragSelection()
{
    closeUndoGroup();
}
