#include "ui/kit/ControlElement.h"

#include "state/ValueAdapter.h"

ControlElement::ControlElement (const ServiceProvider& serviceProvider)
    : ConfigurableElement (serviceProvider)
{
    setVisible (true);
    setInterceptsMouseClicks (false, false);
}

ControlElement::~ControlElement()
{
    m_controlStateCallback = nullptr;
    m_mouseStateCallback = nullptr;
    m_mouseStateHandler.reset();
}

void ControlElement::installMouseStateHandler()
{
    m_mouseStateHandler = std::make_unique<MouseStateHandler> (*this);
    setInterceptsMouseClicks (true, true);
}

void ControlElement::mouseEnter (const juce::MouseEvent& event)
{
    if (m_mouseStateHandler != nullptr)
        m_mouseStateHandler->mouseEnter (event);
}

void ControlElement::mouseExit (const juce::MouseEvent& event)
{
    if (m_mouseStateHandler != nullptr)
        m_mouseStateHandler->mouseExit (event);
}

void ControlElement::mouseDown (const juce::MouseEvent& event)
{
    if (m_mouseStateHandler != nullptr)
        m_mouseStateHandler->mouseDown (event);
}

void ControlElement::mouseDrag (const juce::MouseEvent& event)
{
    if (m_mouseStateHandler != nullptr)
        m_mouseStateHandler->mouseDrag (event);
}

void ControlElement::mouseUp (const juce::MouseEvent& event)
{
    if (m_mouseStateHandler != nullptr)
        m_mouseStateHandler->mouseUp (event);
}

void ControlElement::enablementChanged()
{
    if (m_mouseStateHandler != nullptr)
        m_mouseStateHandler->update();
    updateControlState();
}

void ControlElement::setOwnerControl (ControlElement* owner)
{
    m_ownerControl = owner;
    if (m_mouseStateHandler != nullptr)
        updateControlState();
    else
        controlStateChanged();
}

ValueAdapter* ControlElement::getValueAdapter() const
{
    return m_ownerControl != nullptr ? m_ownerControl->getValueAdapter() : nullptr;
}

MouseState ControlElement::getMouseState() const
{
    if (m_mouseStateHandler != nullptr)
        return m_mouseStateHandler->getMouseState();
    return m_ownerControl != nullptr ? m_ownerControl->getMouseState() : MouseState::NONE;
}

bool ControlElement::isOn() const
{
    if (! m_onStateFromValue)
        return false;
    if (m_mouseStateHandler != nullptr)
    {
        const auto* adapter = getValueAdapter();
        return adapter != nullptr && adapter->getValueIndex() != 0;
    }
    return m_ownerControl != nullptr && m_ownerControl->isOn();
}

ControlState ControlElement::getControlState() const
{
    if (m_mouseStateHandler != nullptr)
        return m_controlState;
    return m_ownerControl != nullptr ? m_ownerControl->getControlState() : ControlState::NORMAL;
}

void ControlElement::setControlState (ControlState newState, ControlState previousState)
{
    if (newState == previousState)
        return;
    m_controlState = newState;
    controlStateChanged();
}

void ControlElement::updateControlState()
{
    if (m_mouseStateHandler == nullptr)
        return;

    const auto newState = isEnabled() ? getControlStateFor (getMouseState(), isOn()) : ControlState::DISABLED;
    setControlState (newState, m_controlState);
}

void ControlElement::mouseStateChanged()
{
    if (m_mouseStateCallback)
    {
        juce::Component::SafePointer<juce::Component> self (this);
        m_mouseStateCallback (getMouseState());
        if (self == nullptr)
            return;
    }
    updateControlState();
}

void ControlElement::controlStateChanged()
{
    repaint();
    if (m_controlStateCallback)
        m_controlStateCallback (getControlState());
}

void ControlElement::styleChanged()
{
    repaint();
}

void ControlElement::valueChanged (ValueAdapter&, StateUpdateContext)
{
    repaint();
    updateControlState();
}
