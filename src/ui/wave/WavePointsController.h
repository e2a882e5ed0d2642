#pragma once

#include "ui/kit/TimerSlaves.h"
#include "ui/wave/WaveCurveSampler.h"
#include "ui/wave/WaveEdits.h"
#include "ui/wave/WaveGuiUtil.h"

#include <optional>

/** Told when a point object is replaced by a new one (null when the point was deleted). */
class WavePointListener
{
public:
    virtual ~WavePointListener() = default;
    virtual void pointReplaced (const WavePoint* oldPoint, const WavePoint* newPoint) = 0;
};

/** Announces point replacements to its listeners, in registration order; a listener may leave during a round. */
class WavePointsOwner
{
public:
    virtual ~WavePointsOwner() = default;
    void addPointListener (WavePointListener* listener) { m_listeners.push_back (listener); }
    void removePointListener (WavePointListener* listener);
    void notifyPointReplaced (const WavePoint* oldPoint, const WavePoint* newPoint);

private:
    std::vector<WavePointListener*> m_listeners;
};

/** A reference to one point of a wave that follows the point's replacements and reads as none once the point has
    left the wave, whatever removed it. */
class WaveControlSafePoint : public WavePointListener
{
public:
    WaveControlSafePoint (WavePointsOwner& owner, const WaveStateModel& wave);
    ~WaveControlSafePoint() override;

    /** The point, when it is still in the wave; none (and forgotten) otherwise. */
    const WavePoint* get();
    void set (const WavePoint* point) noexcept { m_point = point; }
    void clear() noexcept { m_point = nullptr; }
    void pointReplaced (const WavePoint* oldPoint, const WavePoint* newPoint) override;

private:
    WavePointsOwner& m_owner;
    const WaveStateModel& m_wave;
    const WavePoint* m_point = nullptr;
};

/** The wave control's handling of single points: the hovered point or curve spot, the point menu, corner factor
    changes (a click's toggle waits 300 ms so that a double-click can delete the point instead) and deletion.
    Message thread. */
class WavePointsController : public WavePointsOwner, public TimerSlave
{
public:
    using HoverSuppressor = std::function<bool (juce::ModifierKeys)>;

    WavePointsController (WaveStateModel& wave,
                          WaveGuiUtil& geometry,
                          CurrentWaveReference& reference,
                          WaveCurveSampler& renderer,
                          HoverSuppressor suppressor);

    void changePointFactor (const WavePoint* point, int factor);
    void deletePoint (const WavePoint* point);
    void showPointPopup (juce::Point<int> screenPosition);
    void updateHover (juce::ModifierKeys modifiers, juce::Point<int> position);
    /** Posts the hover tip (the point's position, or the general tip); only while the mouse is inside, unless forced.
     */
    void updateTip (bool force);

    /** A click's corner toggle, applied after its delay unless something resolves it first. */
    void requestFactorChange (const WavePoint* point, juce::int64 stamp, int factor);
    /** Applies a pending factor change now (when its point is still there) and clears it. */
    void applyPendingFactorChange();
    /** Drops a pending factor change without applying it. */
    void clearPendingFactorChange();
    bool hasPendingFactorChange() { return m_pendingPoint.get() != nullptr && m_pendingFactor > 0; }
    int getPendingFactorFor (const WavePoint* point);

    void tick() override;

    WaveControlSafePoint& getHoveredPoint() noexcept { return m_hovered; }
    WaveControlSafePoint& getPopupTarget() noexcept { return m_popupTarget; }
    std::optional<WavePoint>& getCurveCandidate() noexcept { return m_candidate; }

    /** When and where a gesture last inserted a point. */
    struct InsertionEvent
    {
        juce::Time time;
        juce::Point<float> position;
    };
    std::optional<InsertionEvent> lastInsertion;

    std::function<juce::String (float)> xFormatter;
    juce::String yLabel;
    std::function<juce::String (float)> yFormatter;

    static constexpr int pointHitRadius = 7;

private:
    void refreshRenderer();

    WaveStateModel& m_wave;
    WaveGuiUtil& m_geometry;
    CurrentWaveReference& m_reference;
    WaveCurveSampler& m_renderer;
    HoverSuppressor m_suppressor;
    WaveControlSafePoint m_hovered, m_popupTarget, m_pendingPoint;
    std::optional<WavePoint> m_candidate;
    juce::int64 m_pendingStamp = 0;
    int m_pendingFactor = -1;
};
