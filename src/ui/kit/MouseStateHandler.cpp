#include "ui/kit/MouseStateHandler.h"

#include "ui/kit/ControlElement.h"

MouseStateHandler::MouseStateHandler (ControlElement& control)
    : m_control (&control)
    , m_element (control)
{
}

void MouseStateHandler::mouseEnter (const juce::MouseEvent&)
{
    m_over = true;
    update();
}

void MouseStateHandler::mouseExit (const juce::MouseEvent&)
{
    m_over = false;
    update();
}

void MouseStateHandler::mouseDown (const juce::MouseEvent&)
{
    m_down = true;
    update();
}

void MouseStateHandler::mouseDrag (const juce::MouseEvent& event)
{
    m_over = m_keepOverWhileDragging || hitTestEvent (event);
    m_down = true;
    update();
}

void MouseStateHandler::mouseUp (const juce::MouseEvent& event)
{
    m_over = hitTestEvent (event);
    m_down = false;
    update();
}

bool MouseStateHandler::hitTestEvent (const juce::MouseEvent& event) const
{
    if (m_control == nullptr)
        return false;

    const auto position = event.getEventRelativeTo (m_control.getComponent()).getPosition();
    if (event.source.isTouch() || event.source.isPen())
        return m_control->getLocalBounds().contains (position) && m_control->reallyContains (position, false);

    // Off-screen components (tests, the gallery) have no peer for the mouse source to be over, and JUCE's own
    // containment tests need one: the component under the event's position decides.
    if (m_control->getPeer() == nullptr)
    {
        auto* top = m_control->getTopLevelComponent();
        const auto topPoint = top->getLocalPoint (m_control.getComponent(), position);
        return m_control->getLocalBounds().contains (position)
               && top->getComponentAt (topPoint) == m_control.getComponent();
    }
    return m_control->isMouseOver (false);
}

void MouseStateHandler::repairHover()
{
    if (m_control == nullptr)
        return;

    auto source = juce::Desktop::getInstance().getMainMouseSource();
    if (source.isTouch() || source.isPen())
        m_over = m_control->isMouseOver (false);
    else
    {
        const auto position = m_control->getLocalPoint (nullptr, source.getScreenPosition()).toInt();
        m_over = m_control->getLocalBounds().contains (position) && m_control->hitTest (position.x, position.y);
    }
    update();
}

void MouseStateHandler::update()
{
    if (m_control == nullptr)
        return;

    MouseState state;
    if (m_forcedState.has_value())
        state = *m_forcedState;
    else if (! m_control->isEnabled() || ! m_control->isVisible())
        state = MouseState::NONE;
    else if (auto* modal = juce::Component::getCurrentlyModalComponent();
             modal != nullptr && modal != m_control.getComponent() && ! modal->isParentOf (m_control.getComponent())
             && ! modal->canModalEventBeSentToComponent (m_control.getComponent()))
        state = MouseState::NONE;
    else
        state = ! m_over ? MouseState::NONE : (m_down ? MouseState::DOWN : MouseState::OVER);

    if (state != m_mouseState)
    {
        m_mouseState = state;
        m_element.mouseStateChanged();
    }
}
