#pragma once

#include "core/JuceHeaders.h"
#include "core/Service.h"

/** The editor's mouse service: the pointer operations the drag code needs (hiding, warping, reading the
    real-time buttons and the displays), gathered in one place so that a test can stand in for the desktop.
    Message thread. */
class BxMouse : public Service
{
public:
    KESTRELON_SERVICE_IDENTIFIER (BxMouse)

    ~BxMouse() override = default;

    /** The main mouse source's position in screen pixels. */
    virtual juce::Point<float> getPointerPosition() const;
    /** Moves the main mouse source (nothing where the platform does not allow it). */
    virtual void setPointerPosition (juce::Point<float> screenPosition);
    /** Hides or shows the main mouse source's pointer. */
    virtual void setPointerHidden (bool hidden);
    /** The modifier keys and buttons as they are now, not as the last event reported them. */
    virtual juce::ModifierKeys getRealtimeModifiers() const;
    /** The total area of every display, in screen pixels, in the desktop's order. */
    virtual juce::Array<juce::Rectangle<int>> getDisplayAreas() const;
    /** Milliseconds of the clock that stamps mouse events. */
    virtual juce::int64 getCurrentTimeMillis() const;
    /** Runs the call later on the message thread. */
    virtual void post (std::function<void()> call);
};
