#pragma once

#include "ui/kit/ControlState.h"

#include "core/JuceHeaders.h"

class ControlElement;

/** Turns a control's mouse events into its `MouseState`. Message thread. */
class MouseStateHandler : public juce::MouseListener
{
public:
    explicit MouseStateHandler (ControlElement& control);

    void mouseEnter (const juce::MouseEvent&) override;
    void mouseExit (const juce::MouseEvent&) override;
    void mouseDown (const juce::MouseEvent&) override;
    void mouseDrag (const juce::MouseEvent&) override;
    void mouseUp (const juce::MouseEvent&) override;

    MouseState getMouseState() const noexcept { return m_mouseState; }

    /** Recomputes the mouse state and tells the control when it changed. */
    void update();

    /** Recomputes whether the pointer is over the control from its real position, after a warp. */
    void repairHover();

    /** A drag keeps the pointer counted as over the control wherever it is. */
    bool m_keepOverWhileDragging = false;
    /** When set, replaces the computed state. */
    std::optional<MouseState> m_forcedState;

private:
    bool hitTestEvent (const juce::MouseEvent& event) const;

    juce::Component::SafePointer<juce::Component> m_control;
    ControlElement& m_element;
    bool m_over = false;
    bool m_down = false;
    MouseState m_mouseState = MouseState::NONE;
};
