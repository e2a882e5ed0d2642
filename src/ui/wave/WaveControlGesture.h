#pragma once

#include "ui/wave/WaveEdits.h"

#include <optional>

class WaveGuiUtil;
class WaveGridUtil;
struct WaveGridReference;
class WaveSelectionController;
class WavePointsController;
class WavePenController;
class WaveSettingsState;

/** What every gesture works with; the wave control fills it once. */
struct WaveControlGestureContext
{
    WaveStateModel* wave = nullptr;
    WaveGuiUtil* geometry = nullptr;
    WaveGridUtil* grid = nullptr;
    WaveGridReference* gridReference = nullptr;
    WaveSelectionController* selection = nullptr;
    WavePointsController* points = nullptr;
    WavePenController* pen = nullptr;
    WaveSettingsState* settings = nullptr;
    CurrentWaveReference* reference = nullptr;
    /** How far (pixels) a dragged point's pointer may leave the wave area sideways, and how far past a neighbour
        the pointer must go before the point jumps over it. */
    int overshoot = 50;
};

/** The step a gesture's press recorded in the wave's undo log: the wave as that step left it. It is still the latest
    step while the wave holds that record and nothing was undone since. */
struct WaveGestureModification
{
    std::shared_ptr<const WaveStateModel::Data> data;

    /** The modification of the log's latest step, or none without a log or a step. */
    static std::optional<WaveGestureModification> latest (CurrentWaveReference& reference);
    bool isLatest (CurrentWaveReference& reference) const;
};

/** One mouse gesture on the wave control, from the press to the release. Message thread. */
class WaveControlGesture
{
public:
    explicit WaveControlGesture (const WaveControlGestureContext& context)
        : m_context (context)
    {
    }
    virtual ~WaveControlGesture() = default;

    virtual bool allowsPlainPen() const { return false; }
    virtual bool isPen (juce::ModifierKeys) const { return false; }
    virtual bool updatesCurve() const { return false; }
    virtual bool canStartSelection() const { return false; }
    virtual bool showsCrosshairs() const { return false; }
    virtual void mouseDrag (const juce::MouseEvent&) {}
    virtual std::optional<WaveGestureModification> previousModification() const { return {}; }
    virtual void mouseUp (const juce::MouseEvent&) {}
    virtual void mouseDoubleClick (const juce::MouseEvent&) {}

    /** The wave changed from outside while this gesture ran: it ends without recording anything. */
    void abandon();

protected:
    /** Starts grouping the gesture's edits into one undo step. */
    void openUndoGroup();
    /** Ends the group: one step when the points changed, none otherwise. */
    void closeUndoGroup();

    /** Whether x and y of a placed point snap, for the event's shift key. */
    bool snapsOnPlacement (juce::ModifierKeys mods) const;

    WaveControlGestureContext m_context;
    std::unique_ptr<WaveStateModel> m_snapshot;
    int m_countdown = 0;

private:
    bool m_groupOpen = false;
};

/** Current between mouse gestures: a release on free space makes a point, a double-click deletes one. */
class WaveControlDefaultGesture : public WaveControlGesture
{
public:
    using WaveControlGesture::WaveControlGesture;
    bool allowsPlainPen() const override { return true; }
    bool canStartSelection() const override { return true; }
    void mouseUp (const juce::MouseEvent& e) override;
    void mouseDoubleClick (const juce::MouseEvent& e) override;
};

/** A press beside a shown selection: clears it; dragging on draws a new one. */
class WaveControlGestureSelectionCancelled : public WaveControlGesture
{
public:
    explicit WaveControlGestureSelectionCancelled (const WaveControlGestureContext& context);
    bool canStartSelection() const override { return true; }
    std::optional<WaveGestureModification> previousModification() const override;

private:
    std::optional<WaveGestureModification> m_previous;
};

/** The rubber band that becomes a selection at the release. */
class WaveControlGestureCreateSelection : public WaveControlGesture
{
public:
    WaveControlGestureCreateSelection (const WaveControlGestureContext& context,
                                       std::optional<WaveGestureModification> previous);
    void mouseDrag (const juce::MouseEvent& e) override;
    void mouseUp (const juce::MouseEvent& e) override;

private:
    std::optional<WaveGestureModification> m_previous;
};

/** Dragging one point: snapping, sticking at and jumping over neighbours; the whole drag is one undo step. */
class WaveControlGestureDragPointBase : public WaveControlGesture
{
public:
    explicit WaveControlGestureDragPointBase (const WaveControlGestureContext& context);
    ~WaveControlGestureDragPointBase() override;
    bool updatesCurve() const override { return true; }
    bool showsCrosshairs() const override { return true; }
    void mouseDrag (const juce::MouseEvent& e) override;

protected:
    juce::Point<int> m_offset;
};

class WaveControlGestureDragExistingPoint : public WaveControlGestureDragPointBase
{
public:
    WaveControlGestureDragExistingPoint (const WaveControlGestureContext& context, const juce::MouseEvent& press);
    void mouseUp (const juce::MouseEvent& e) override;
};

class WaveControlGestureDragNewPoint : public WaveControlGestureDragPointBase
{
public:
    WaveControlGestureDragNewPoint (const WaveControlGestureContext& context, const juce::MouseEvent& press);
    void mouseUp (const juce::MouseEvent& e) override;
};

/** A drag of the selection or one of its handles, grouped into one undo step. */
class WaveControlGestureDragSelection : public WaveControlGesture
{
public:
    explicit WaveControlGestureDragSelection (const WaveControlGestureContext& context);
    ~WaveControlGestureDragSelection() override;
};

/** A pen stroke: press places the pen, the drag sizes it, the release draws it. */
class WaveControlGestureDragPen : public WaveControlGesture
{
public:
    WaveControlGestureDragPen (const WaveControlGestureContext& context, const juce::MouseEvent& press);
    bool isPen (juce::ModifierKeys) const override { return true; }
    void mouseDrag (const juce::MouseEvent& e) override;
    void mouseUp (const juce::MouseEvent& e) override;

private:
    float m_savedWidth = 0.0f, m_savedHeight = 0.0f;
};

/** The points of a wave nearest below and above x (points at exactly x are neither). */
std::pair<const WavePoint*, const WavePoint*> findWaveNeighbours (const WaveStateModel& wave, int x);

/** The text of a refused edit that would exceed the point limit. */
juce::String waveTooManyPointsTip();
