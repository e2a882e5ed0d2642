#include "ui/wave/WavePointsController.h"

#include "ui/kit/menus/CallbackPopupMenu.h"
#include "ui/lookandfeel/BxLookAndFeel.h"
#include "ui/texts/Texts.h"

#include <cmath>

void WavePointsOwner::removePointListener (WavePointListener* listener)
{
    m_listeners.erase (std::remove (m_listeners.begin(), m_listeners.end(), listener), m_listeners.end());
}

void WavePointsOwner::notifyPointReplaced (const WavePoint* oldPoint, const WavePoint* newPoint)
{
    const auto round = m_listeners;
    for (auto* listener : round)
        if (std::find (m_listeners.begin(), m_listeners.end(), listener) != m_listeners.end())
            listener->pointReplaced (oldPoint, newPoint);
}

WaveControlSafePoint::WaveControlSafePoint (WavePointsOwner& owner, const WaveStateModel& wave)
    : m_owner (owner)
    , m_wave (wave)
{
    m_owner.addPointListener (this);
}

WaveControlSafePoint::~WaveControlSafePoint()
{
    m_owner.removePointListener (this);
}

const WavePoint* WaveControlSafePoint::get()
{
    if (m_point == nullptr)
        return nullptr;
    for (const auto& p : m_wave.getPoints())
        if (p.get() == m_point)
            return m_point;
    m_point = nullptr;
    return nullptr;
}

void WaveControlSafePoint::pointReplaced (const WavePoint* oldPoint, const WavePoint* newPoint)
{
    if (m_point != nullptr && m_point == oldPoint)
        m_point = newPoint;
}

WavePointsController::WavePointsController (WaveStateModel& wave,
                                            WaveGuiUtil& geometry,
                                            CurrentWaveReference& reference,
                                            WaveCurveSampler& renderer,
                                            HoverSuppressor suppressor)
    : TimerSlave (geometry.getServiceProvider())
    , m_wave (wave)
    , m_geometry (geometry)
    , m_reference (reference)
    , m_renderer (renderer)
    , m_suppressor (std::move (suppressor))
    , m_hovered (*this, wave)
    , m_popupTarget (*this, wave)
    , m_pendingPoint (*this, wave)
{
}

namespace WavePointsControllerDetail
{
bool contains (const WaveStateModel& wave, const WavePoint* point)
{
    for (const auto& p : wave.getPoints())
        if (p.get() == point)
            return true;
    return false;
}
} // namespace WavePointsControllerDetail

void WavePointsController::changePointFactor (const WavePoint* point, int factor)
{
    if (point == nullptr || ! WavePointsControllerDetail::contains (m_wave, point))
        return;
    const WavePoint value{ point->x, point->y, factor };
    const WavePoint* result = nullptr;
    if (m_wave.getData()->selection == nullptr)
    {
        result = m_reference.write ([&] { return m_wave.getWaveModifier().replacePoint (point, value, {}); });
    }
    else
    {
        performWaveModification (m_reference,
                                 [&] (WaveStateModel& scratch)
                                 {
                                     auto selection = *scratch.getData()->selection;
                                     result = scratch.getWaveModifier().replacePoint (point, value, {});
                                     selection.moveOrderMark (point, result);
                                     scratch.getWaveModifier().setSelection (&selection, {});
                                 });
    }
    if (result != nullptr)
        notifyPointReplaced (point, result);
}

void WavePointsController::deletePoint (const WavePoint* point)
{
    if (point == nullptr || ! WavePointsControllerDetail::contains (m_wave, point))
        return;
    if (m_wave.getData()->selection == nullptr)
    {
        m_reference.write ([&] { m_wave.getWaveModifier().deletePoint (point, {}); });
    }
    else
    {
        performWaveModification (m_reference,
                                 [&] (WaveStateModel& scratch)
                                 {
                                     auto selection = *scratch.getData()->selection;
                                     scratch.getWaveModifier().deletePoint (point, {});
                                     selection.orderMarks.erase (point);
                                     scratch.getWaveModifier().setSelection (&selection, {});
                                 });
    }
    notifyPointReplaced (point, nullptr);
}

void WavePointsController::requestFactorChange (const WavePoint* point, juce::int64 stamp, int factor)
{
    m_pendingPoint.set (point);
    m_pendingStamp = stamp;
    m_pendingFactor = factor;
}

void WavePointsController::applyPendingFactorChange()
{
    auto* point = m_pendingPoint.get();
    const auto factor = m_pendingFactor;
    clearPendingFactorChange();
    if (point != nullptr && factor > 0)
        changePointFactor (point, factor);
}

void WavePointsController::clearPendingFactorChange()
{
    m_pendingPoint.clear();
    m_pendingStamp = 0;
    m_pendingFactor = -1;
}

int WavePointsController::getPendingFactorFor (const WavePoint* point)
{
    return point != nullptr && m_pendingPoint.get() == point ? m_pendingFactor : -1;
}

void WavePointsController::tick()
{
    if (m_pendingFactor <= 0)
        return;
    if (m_pendingPoint.get() == nullptr)
    {
        clearPendingFactorChange();
        return;
    }
    if (m_geometry.nowMillis() - m_pendingStamp < 301)
        return;
    applyPendingFactorChange();
    updateHover (m_geometry.getRealtimeModifiers(), m_geometry.getMousePosition());
}

void WavePointsController::refreshRenderer()
{
    const auto values = m_wave.getPointValues();
    m_renderer.setPoints (values, nullptr);
}

void WavePointsController::updateHover (juce::ModifierKeys modifiers, juce::Point<int> position)
{
    const auto suppressed = m_suppressor != nullptr && m_suppressor (modifiers);
    auto* previous = m_hovered.get();
    const WavePoint* result = nullptr;
    if (! suppressed)
    {
        auto best = pointHitRadius + 1;
        for (const auto& p : m_wave.getPoints())
        {
            const auto pixel = m_geometry.toPixel (*p);
            const auto d = (int) std::hypot ((double) (pixel.x - position.x), (double) (pixel.y - position.y));
            if (d < best)
            {
                best = d;
                result = p.get();
            }
        }
    }
    if (result != previous)
    {
        m_hovered.set (result);
        if (m_pendingFactor > 0)
            applyPendingFactorChange();
    }

    const auto hadCandidate = m_candidate.has_value();
    m_candidate.reset();
    const auto w = m_geometry.getWaveWidth();
    if (m_hovered.get() == nullptr && ! suppressed && w > 0 && ! m_wave.getPoints().empty())
    {
        const auto left = m_geometry.waveBorder.getLeft();
        const auto lo =
            juce::jlimit (0, WavePoint::waveSize, ((position.x - pointHitRadius - left) * WavePoint::waveSize) / w);
        const auto hi =
            std::min (WavePoint::waveSize, ((position.x + pointHitRadius - left) * WavePoint::waveSize) / w);
        refreshRenderer();
        auto best = std::numeric_limits<float>::max();
        for (int x = lo; x < hi; ++x)
        {
            const auto y = m_renderer.valueAt (x);
            const auto d = std::hypot (m_geometry.xToPixel ((float) x) - (float) position.x,
                                       m_geometry.yToPixel (y) - (float) position.y);
            if (d <= (float) pointHitRadius && d < best)
            {
                best = d;
                m_candidate = WavePoint{ x, y, WavePoint::soft };
            }
        }
    }

    if (m_hovered.get() != nullptr || previous != nullptr || hadCandidate || m_candidate.has_value())
    {
        updateTip (false);
        m_geometry.getComponent().repaint();
    }
}

void WavePointsController::updateTip (bool force)
{
    auto& component = m_geometry.getComponent();
    const auto inside = component.isShowing() && m_geometry.isInActiveArea (m_geometry.getMousePosition());
    if (! force && ! inside)
        return;
    std::optional<WavePoint> point;
    if (auto* hovered = m_hovered.get())
        point = *hovered;
    else
        point = m_candidate;
    if (! point)
    {
        m_geometry.postTip (texts().waveTip.value);
        return;
    }
    const auto fx = (float) point->x / 8192.0f;
    const auto fy = 0.5f * point->y + 0.5f;
    const auto xText = xFormatter ? xFormatter (fx) : juce::String (fx, 3);
    const auto yText = yFormatter ? yFormatter (fy) : juce::String (fy, 2);
    const auto label = yFormatter ? yLabel : juce::String ("y");
    m_geometry.postTip (
        TextManager::format (texts().wavePosition, { { "xValue", xText }, { "yValue", yText }, { "yLabel", label } }));
}

void WavePointsController::showPointPopup (juce::Point<int> screenPosition)
{
    applyPendingFactorChange();
    auto* point = m_hovered.get();
    if (point == nullptr)
        return;
    m_popupTarget.set (point);

    CallbackPopupMenu menu (m_geometry.getServiceProvider(),
                            m_geometry.getServiceProvider().findService<BxLookAndFeel> (ServiceDomain::editor));
    const auto factor = point->factor;
    menu.getBuilder().addSectionHeader ("ANGLE");
    menu.addItem ([this, point] { changePointFactor (point, WavePoint::soft); },
                  "Soft (click to toggle)",
                  true,
                  factor == WavePoint::soft);
    menu.addItem ([this, point] { changePointFactor (point, WavePoint::medium); },
                  "Medium (Shift-click)",
                  true,
                  factor == WavePoint::medium);
    menu.addItem ([this, point] { changePointFactor (point, WavePoint::hard); },
                  "Hard (click to toggle)",
                  true,
                  factor == WavePoint::hard);
    menu.getBuilder().addSectionHeader ("DELETE");
    menu.addItem ([this, point] { deletePoint (point); }, "Delete (double-click)");
    menu.getBuilder().addBottomMarker();

    juce::Component::SafePointer<juce::Component> target (&m_geometry.getComponent());
    menu.showMenuAsync (juce::PopupMenu::Options()
                            .withTargetComponent (&m_geometry.getComponent())
                            .withTargetScreenArea ({ screenPosition.x, screenPosition.y, 1, 1 }),
                        [this, target]
                        {
                            if (target == nullptr)
                                return;
                            m_popupTarget.clear();
                            if (m_geometry.popupClosed)
                                m_geometry.popupClosed();
                            target->repaint();
                        },
                        {});
}
