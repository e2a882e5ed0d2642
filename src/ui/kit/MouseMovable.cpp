#include "ui/kit/MouseMovable.h"

#include "ui/kit/BxMouse.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace MouseMovableDetail
{
/** Anchor room kept from the allowed area's edges after the first movement. */
constexpr int anchorInset = 90;
/** Room kept from the display's edges. */
constexpr int displayInset = 10;
/** How far the free-mode direction may turn per event and component. */
constexpr float directionStep = 0.05f;

juce::Rectangle<int> findAllowedArea (const juce::Array<juce::Rectangle<int>>& displays, juce::Point<int> point)
{
    const juce::Rectangle<int>* chosen = nullptr;
    for (const auto& area : displays)
        if (area.contains (point))
        {
            chosen = &area;
            break;
        }

    if (chosen == nullptr)
    {
        auto best = std::numeric_limits<double>::max();
        for (const auto& area : displays)
        {
            const auto distance = area.getCentre().toDouble().getDistanceFrom (point.toDouble());
            if (distance <= best)
            {
                best = distance;
                chosen = &area;
            }
        }
    }

    // No display known (no windowing system): nothing bounds the pointer, so no edge ever re-anchors the drag.
    if (chosen == nullptr)
        return { -(1 << 28), -(1 << 28), 1 << 29, 1 << 29 };

    return { chosen->getX() + displayInset,
             chosen->getY() + displayInset,
             std::max (0, chosen->getWidth() - 2 * displayInset),
             std::max (0, chosen->getHeight() - 2 * displayInset) };
}

int clampAnchor (int value, int origin, int size)
{
    return juce::jlimit (origin + anchorInset, origin + std::max (size, 2 * anchorInset) - anchorInset, value);
}
} // namespace MouseMovableDetail

//==============================================================================
MouseMovable::MouseMovable (const ServiceProvider& serviceProvider, juce::Component& component, bool nestedChildren)
    : m_component (component)
    , m_mouseListener (serviceProvider, component, *this, nestedChildren)
{
}

MouseMovable::~MouseMovable()
{
    *m_alive = false;
    auto listeners = m_listeners;
    for (auto it = listeners.rbegin(); it != listeners.rend(); ++it)
        if (std::find (m_listeners.begin(), m_listeners.end(), *it) != m_listeners.end())
            (*it)->movableBeingDeleted (*this);
}

template <typename F>
void MouseMovable::forEachListener (F&& call)
{
    const auto alive = m_alive;
    const auto snapshot = m_listeners;
    for (auto it = snapshot.rbegin(); it != snapshot.rend(); ++it)
    {
        if (! *alive)
            return;
        if (std::find (m_listeners.begin(), m_listeners.end(), *it) != m_listeners.end())
            call (**it);
    }
}

void MouseMovable::setValue (float value)
{
    value = constrain (value);
    if (m_valueFilter != nullptr)
        value = m_valueFilter->filter (value);

    if (value == m_value)
        return;

    const auto alive = m_alive;
    m_value = value;
    onValueChanged (value);
    if (! *alive)
        return;
    forEachListener ([value] (Listener& listener) { listener.valueChanged (value); });
}

void MouseMovable::setValueSilently (float value)
{
    m_value = value;
    onValueChanged (value);
}

void MouseMovable::setSensitivity (float perPixel, float perWheelUnit)
{
    m_mouseListener.m_dragSensitivity = perPixel;
    m_mouseListener.m_wheelSensitivity = perWheelUnit;
}

void MouseMovable::setSnapPoints (std::vector<float> points)
{
    std::sort (points.begin(), points.end());
    m_snapPoints = std::move (points);
}

float MouseMovable::findSnapPoint (int direction, float value) const
{
    if (m_snapPoints.empty())
        return value;

    const auto last = (int) m_snapPoints.size() - 1;
    auto k = (int) (std::lower_bound (m_snapPoints.begin(), m_snapPoints.end(), value) - m_snapPoints.begin());
    k = std::min (k, last);
    if (k > 0 && std::abs (value - m_snapPoints[(size_t) (k - 1)]) < std::abs (m_snapPoints[(size_t) k] - value))
        --k;

    if (direction > 0)
        k = std::min (k + 1, last);
    else if (direction < 0)
        k = std::max (k - 1, 0);

    return m_snapPoints[(size_t) k];
}

void MouseMovable::resetToDefault (float defaultValue)
{
    m_resetting = true;
    const auto alive = m_alive;
    setValue (defaultValue);
    if (*alive)
        m_resetting = false;
}

void MouseMovable::addListener (Listener& listener)
{
    if (std::find (m_listeners.begin(), m_listeners.end(), &listener) == m_listeners.end())
        m_listeners.push_back (&listener);
}

void MouseMovable::removeListener (Listener& listener)
{
    m_listeners.erase (std::remove (m_listeners.begin(), m_listeners.end(), &listener), m_listeners.end());
}

//==============================================================================
MouseMovable::MouseListener::MouseListener (const ServiceProvider& serviceProvider,
                                            juce::Component& component,
                                            MouseMovable& movable,
                                            bool nestedChildren)
    : ServiceProviderCarrier (serviceProvider)
    , m_mouse (*serviceProvider.getService<BxMouse> (ServiceDomain::editor))
    , m_component (component)
    , m_movable (movable)
{
    m_component.addMouseListener (this, nestedChildren);
}

MouseMovable::MouseListener::~MouseListener()
{
    *m_alive = false;
    m_component.removeMouseListener (this);
}

void MouseMovable::MouseListener::mouseDown (const juce::MouseEvent& event)
{
    const auto mods = event.mods;
    if (mods.isCtrlDown() && mods.isAltDown() && mods.isCommandDown())
    {
        m_ignoreGesture = true;
        return;
    }
    m_ignoreGesture = false;

    m_component.setMouseCursor (juce::MouseCursor::NoCursor);
    m_mouse.setPointerHidden (true);

    const auto alive = m_alive;
    m_movable.onDragStarted();
    if (! *alive)
        return;
    m_movable.forEachListener ([this] (Listener& listener) { listener.dragStarted (m_movable); });
    if (! *alive)
        return;

    if (mods.isCtrlDown())
    {
        m_movable.setValue (m_movable.m_defaultValue);
        if (! *alive)
            return;
    }

    m_pressScreenPosition = m_mouse.getPointerPosition();
    m_anchor = event.getScreenPosition();
    m_pressPosition = event.getPosition();
    m_offset = {};
    m_dragBegun = false;
    m_startValue = m_movable.getValue();
    m_lastPosition = m_anchor;
    m_axisMode = m_movable.m_axisMode;
    m_direction = {};
    m_horizontal = m_axisMode == 1;
    m_allowedArea = MouseMovableDetail::findAllowedArea (m_mouse.getDisplayAreas(), m_pressScreenPosition.toInt());
    m_fine = false;
    m_atPressPoint = true;
    m_timeGate = event.eventTime.toMilliseconds();
    m_lastTotal = 0.0f;
    m_movedFromStart = false;
    m_movable.m_lastDelta = 0.0f;
}

void MouseMovable::MouseListener::mouseDrag (const juce::MouseEvent& event)
{
    if (m_ignoreGesture || event.eventTime.toMilliseconds() < m_timeGate)
        return;

    const auto wasAtPressPoint = m_atPressPoint;
    if (event.getPosition() != m_pressPosition)
        m_atPressPoint = false;

    auto p = event.getScreenPosition();
    if (! m_dragBegun)
    {
        if ((int) p.getDistanceFrom (m_anchor) <= m_dragThreshold)
            return;

        m_anchor = { MouseMovableDetail::clampAnchor (p.x, m_allowedArea.getX(), m_allowedArea.getWidth()),
                     MouseMovableDetail::clampAnchor (p.y, m_allowedArea.getY(), m_allowedArea.getHeight()) };
        m_offset = m_anchor - p;
        m_lastPosition = p;
        m_dragBegun = true;
    }

    const auto realtime = m_mouse.getRealtimeModifiers();
    if (! realtime.isLeftButtonDown() && ! realtime.isRightButtonDown())
        return;
    m_mouse.setPointerHidden (true);

    const auto dx = p.x + m_offset.x - m_anchor.x;
    const auto dy = m_anchor.y - (p.y + m_offset.y);

    if (m_axisMode == 2)
    {
        auto d = (m_lastPosition - p).toFloat();
        d = { std::abs (d.x), std::abs (d.y) };
        auto length = d.getDistanceFromOrigin();
        if (length == 0.0f)
            length = 1.0f;
        d /= length;

        if (wasAtPressPoint)
        {
            m_horizontal = d.x > d.y;
            m_direction = d;
        }
        else
        {
            using MouseMovableDetail::directionStep;
            m_direction.x += juce::jlimit (-directionStep, directionStep, d.x - m_direction.x);
            m_direction.y += juce::jlimit (-directionStep, directionStep, d.y - m_direction.y);
            const auto horizontal = m_direction.x > m_direction.y;
            if (horizontal != m_horizontal)
            {
                m_lastPosition = p;
                postReanchor (Reanchor::newAxis, horizontal, 0.0f);
                return;
            }
        }
    }
    m_lastPosition = p;

    if (m_fine != event.mods.isShiftDown())
    {
        postReanchor (Reanchor::toggleFine, m_horizontal, 0.0f);
        return;
    }

    const auto n = m_horizontal ? dx : dy;
    if (n == 0 && m_allowedArea.contains (p))
    {
        // Back where the drag started: the value returns to its start value, so a drag out and back leaves nothing
        // changed (the pixel before the start would otherwise stay applied).
        if (std::exchange (m_movedFromStart, false))
        {
            m_movable.m_lastDelta = -m_lastTotal;
            m_lastTotal = 0.0f;
            const auto back = event.mods.isAltDown() || m_movable.m_snapEnabled
                                  ? m_movable.findSnapPoint (0, m_startValue)
                                  : m_startValue;
            m_movable.setValue (back);
        }
        return;
    }
    m_movedFromStart = true;

    auto c = (float) n * m_dragSensitivity;
    if (m_fine)
        c /= 20.0f;
    m_movable.m_lastDelta = c - m_lastTotal;
    m_lastTotal = c;

    auto v = juce::jlimit (0.0f, 1.0f, m_startValue + c);

    const auto atEdge = m_horizontal ? (p.x <= m_allowedArea.getX() || p.x >= m_allowedArea.getRight())
                                     : (p.y <= m_allowedArea.getY() || p.y >= m_allowedArea.getBottom());
    if (v == 0.0f || v == 1.0f || atEdge)
        postReanchor (Reanchor::newStart, m_horizontal, v);

    if (event.mods.isAltDown() || m_movable.m_snapEnabled)
        v = m_movable.findSnapPoint (0, v);

    m_movable.setValue (v);
}

void MouseMovable::MouseListener::postReanchor (Reanchor kind, bool horizontal, float startValue)
{
    std::weak_ptr<bool> alive = m_alive;
    m_mouse.post (
        [this, alive, kind, horizontal, startValue]
        {
            if (auto flag = alive.lock(); flag != nullptr && *flag)
                reanchor (kind, horizontal, startValue);
        });
}

void MouseMovable::MouseListener::reanchor (Reanchor kind, bool horizontal, float startValue)
{
    switch (kind)
    {
        case Reanchor::newAxis:
            m_horizontal = horizontal;
            m_startValue = m_movable.getValue();
            break;
        case Reanchor::toggleFine:
            m_fine = ! m_fine;
            m_startValue = m_movable.getValue();
            break;
        case Reanchor::newStart:
            m_startValue = startValue;
            break;
    }
    m_offset = {};
    m_lastPosition = m_anchor;
    m_lastTotal = 0.0f;
    m_movedFromStart = false;
    m_movable.m_lastDelta = 0.0f;
    m_mouse.setPointerPosition (m_anchor.toFloat());
    m_timeGate = m_mouse.getCurrentTimeMillis() + 1;
}

void MouseMovable::MouseListener::mouseUp (const juce::MouseEvent&)
{
    if (m_ignoreGesture)
    {
        m_ignoreGesture = false;
        return;
    }

    auto q = m_pressScreenPosition;
    const auto alive = m_alive;
    m_movable.adjustReleasePosition (q);
    if (! *alive)
        return;

    m_mouse.setPointerPosition ({ -1.0f, -1.0f });
    m_mouse.setPointerPosition (q);
    m_component.setMouseCursor (m_cursor);
    m_mouse.setPointerHidden (false);

    m_movable.onDragEnded();
    if (! *alive)
        return;
    m_movable.forEachListener ([this] (Listener& listener) { listener.dragEnded (m_movable); });
    if (*alive)
        m_dragBegun = false;
}

void MouseMovable::MouseListener::mouseDoubleClick (const juce::MouseEvent&)
{
    m_movable.resetToDefault (m_movable.m_defaultValue);
}

void MouseMovable::MouseListener::mouseWheelMove (const juce::MouseEvent& event, const juce::MouseWheelDetails& wheel)
{
    if (! m_movable.m_wheelEnabled)
        return;

    const auto w = wheel.isReversed ? -wheel.deltaY : wheel.deltaY;
    const auto control = event.mods.isCtrlDown();
    const auto fine = event.mods.isShiftDown() && ! control;
    auto c = w * (control ? 25.0f : 5.0f) * m_wheelSensitivity;
    if (fine)
        c /= 20.0f;
    m_lastTotal = c;

    const auto v = m_movable.m_snapEnabled ? m_movable.findSnapPoint (w > 0.0f ? 1 : -1, m_movable.getValue())
                                           : juce::jlimit (0.0f, 1.0f, m_movable.getValue() + c);

    m_movable.m_lastDelta = c;
    m_movable.m_wheelStepActive = true;
    const auto alive = m_movable.m_alive;
    m_movable.setValue (v);
    if (*alive)
        m_movable.m_wheelStepActive = false;
}
