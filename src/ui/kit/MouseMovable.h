#pragma once

#include "core/JuceHeaders.h"
#include "core/ServiceProviderCarrier.h"

class BxMouse;

/** Turns mouse gestures on one component into a value between 0 and 1: drags with a hidden pointer that is
    brought back to an anchor whenever the value meets a bound or the pointer nears the screen's edge, a fine
    mode (Shift), snapping (Alt, or always), the wheel, and reset by double-click or Ctrl-press.
    Message thread. */
class MouseMovable
{
public:
    /** Follows the gestures of a movable. */
    class Listener
    {
    public:
        virtual ~Listener() = default;
        virtual void dragStarted (MouseMovable&) {}
        virtual void valueChanged (float) {}
        virtual void dragEnded (MouseMovable&) {}
        virtual void movableBeingDeleted (MouseMovable&) {}
    };

    /** Maps a value after the constraint; owned by the movable. */
    class ValueFilter
    {
    public:
        virtual ~ValueFilter() = default;
        virtual float filter (float value) = 0;
    };

    /** The mouse side of a movable, attached to its component. */
    class MouseListener : public juce::MouseListener, public ServiceProviderCarrier
    {
    public:
        MouseListener (const ServiceProvider& serviceProvider,
                       juce::Component& component,
                       MouseMovable& movable,
                       bool nestedChildren);
        ~MouseListener() override;

        void mouseDown (const juce::MouseEvent&) override;
        void mouseDrag (const juce::MouseEvent&) override;
        void mouseUp (const juce::MouseEvent&) override;
        void mouseDoubleClick (const juce::MouseEvent&) override;
        void mouseWheelMove (const juce::MouseEvent&, const juce::MouseWheelDetails&) override;

        float m_dragSensitivity = 0.005f;
        float m_wheelSensitivity = 0.005f;
        int m_dragThreshold = 0;

        bool isDragging() const noexcept { return m_dragBegun; }
        bool isFine() const noexcept { return m_fine; }
        bool isHorizontal() const noexcept { return m_horizontal; }

    private:
        enum class Reanchor
        {
            newAxis,
            toggleFine,
            newStart
        };

        void postReanchor (Reanchor kind, bool horizontal, float startValue);
        void reanchor (Reanchor kind, bool horizontal, float startValue);

        BxMouse& m_mouse;
        juce::Component& m_component;
        MouseMovable& m_movable;
        juce::MouseCursor m_cursor;
        juce::Point<float> m_pressScreenPosition;
        juce::Point<int> m_anchor;
        juce::Point<int> m_offset;
        bool m_dragBegun = false;
        bool m_ignoreGesture = false;
        float m_startValue = 0.0f;
        float m_lastTotal = 0.0f;
        /** The value moved away from the start value since the drag began or was re-anchored. */
        bool m_movedFromStart = false;
        int m_axisMode = 0;
        juce::Point<float> m_direction;
        bool m_horizontal = false;
        juce::Rectangle<int> m_allowedArea;
        bool m_fine = false;
        bool m_atPressPoint = false;
        juce::Point<int> m_pressPosition;
        juce::int64 m_timeGate = 0;
        juce::Point<int> m_lastPosition;
        std::shared_ptr<bool> m_alive = std::make_shared<bool> (true);
    };

    MouseMovable (const ServiceProvider& serviceProvider, juce::Component& component, bool nestedChildren = false);
    virtual ~MouseMovable();

    /** Applies a value: constraint, filter, then, when it changed, the hook and every listener (newest first). */
    void setValue (float value);

    /** Stores the value and calls the hook; no constraint, no filter, no listener. */
    virtual void setValueSilently (float value);
    virtual float getValue() const { return m_value; }
    virtual void setDefaultValue (float value) { m_defaultValue = value; }
    /** Value change per pixel of drag and per wheel unit. */
    virtual void setSensitivity (float perPixel, float perWheelUnit);
    virtual void setSnapPoints (std::vector<float> points);
    /** Snap on every drag event, not only while Alt is held. */
    virtual void setSnapEnabled (bool enabled) { m_snapEnabled = enabled; }
    /** The snap point nearest to the value (direction 0), or the one after (+1) or before (-1) it. */
    virtual float findSnapPoint (int direction, float value) const;
    virtual float constrain (float value) { return value; }
    /** Applies the default value as a reset (double-click). */
    virtual void resetToDefault (float defaultValue);
    virtual void onDragStarted() {}
    virtual void onValueChanged (float) {}
    virtual void onDragEnded() {}
    /** Lets a subclass move the screen point at which the pointer reappears after a drag. */
    virtual void adjustReleasePosition (juce::Point<float>&) {}

    float getDefaultValue() const noexcept { return m_defaultValue; }
    float getLastDelta() const noexcept { return m_lastDelta; }
    bool isResetting() const noexcept { return m_resetting; }
    bool isWheelStepActive() const noexcept { return m_wheelStepActive; }
    /** 0 vertical, 1 horizontal, 2 the axis follows the drag. */
    void setAxisMode (int mode) noexcept { m_axisMode = mode; }
    int getAxisMode() const noexcept { return m_axisMode; }
    void setWheelEnabled (bool enabled) noexcept { m_wheelEnabled = enabled; }
    void setValueFilter (std::unique_ptr<ValueFilter> filter) { m_valueFilter = std::move (filter); }
    bool isSnapEnabled() const noexcept { return m_snapEnabled; }
    juce::Component& getComponent() const noexcept { return m_component; }
    MouseListener& getMouseListener() noexcept { return m_mouseListener; }

    void addListener (Listener& listener);
    void removeListener (Listener& listener);

protected:
    /** Stores a value without any hook or notification. */
    void storeValue (float value) noexcept { m_value = value; }

private:
    friend class MouseListener;

    template <typename F>
    void forEachListener (F&& call);

    float m_value = 0.0f;
    float m_lastDelta = 0.0f;
    int m_axisMode = 0;
    std::vector<float> m_snapPoints;
    bool m_snapEnabled = false;
    bool m_resetting = false;
    bool m_wheelStepActive = false;
    bool m_wheelEnabled = true;
    float m_defaultValue = 0.5f;
    std::unique_ptr<ValueFilter> m_valueFilter;
    juce::Component& m_component;
    std::vector<Listener*> m_listeners;
    std::shared_ptr<bool> m_alive = std::make_shared<bool> (true);
    MouseListener m_mouseListener;
};
