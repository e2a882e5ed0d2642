#pragma once

#include "core/JuceHeaders.h"
#include "core/ServiceProviderCarrier.h"
#include "wave/WavePoint.h"

class BxMouse;
class EventFactory;

/** The wave control's geometry: the wave border (the wave area is the component less it), the active border (the
    mouse acts only inside the component less it), the mapping between wave values (x 0..8192 left to right, y +1 top
    to -1 bottom) and pixels, and the services the editing code posts tips and moves the pointer through.
    Every pixel-to-value mapping answers 0 while the wave area has no width (or height). Message thread. */
class WaveGuiUtil : public ServiceProviderCarrier
{
public:
    WaveGuiUtil (const ServiceProvider& serviceProvider, juce::Component& component);

    juce::BorderSize<int> waveBorder{ 11, 0, 11, 0 };
    juce::BorderSize<int> activeBorder;
    /** Refreshes the hover at the current mouse position; the wave control sets it. */
    std::function<void()> popupClosed;
    /** Repaints what a point at a pixel position draws (its glyph, label and crosshairs); the wave control sets it. */
    std::function<void (juce::Point<int>)> pointRepainter;

    /** Repaints around a point's pixel position (the whole component when no repainter is set). */
    void repaintPoint (juce::Point<int> pixel) const;

    /** The wave area's width and height (may be zero or negative for a tiny component). */
    int getWaveWidth() const noexcept;
    int getWaveHeight() const noexcept;

    /** Pixel position of a wave x / y, unrounded (single precision). */
    float xToPixel (float x) const noexcept;
    float yToPixel (float y) const noexcept;
    /** The same rounded half away from zero. */
    juce::Point<int> toPixel (const WavePoint& point) const noexcept;
    juce::Point<int> toPixel (float x, float y) const noexcept;

    /** Wave x of a pixel column: ((px - left) * 8192) / W in integers, limited to 0..8192; 0 while W <= 0. */
    int pixelToX (int px) const noexcept;
    /** Wave y of a pixel row, limited to -1..1; 0 while H <= 0. */
    float pixelToY (float py) const noexcept;

    /** Inside the component less the active border (the hit area). */
    bool isInActiveArea (juce::Point<int> position) const noexcept;
    /** The position limited to the active area's closed range (x in [left, width - right], same for y). */
    juce::Point<int> limitToActiveArea (juce::Point<int> position) const noexcept;

    /** Posts a text for the editor's tip line (an empty one clears it). */
    void postTip (const juce::String& text) const;
    /** Moves the pointer to a position in the component's coordinates. */
    void warpMouse (juce::Point<int> position) const;
    /** The no-cursor on the component while a drag hides the pointer. */
    void hideCursor() const;
    /** The component's default cursor again, and the pointer shown. */
    void restoreCursor() const;
    /** The current mouse position in the component's coordinates (rounded). */
    juce::Point<int> getMousePosition() const;
    juce::ModifierKeys getRealtimeModifiers() const;
    juce::int64 nowMillis() const;

    juce::Component& getComponent() const noexcept { return *m_component; }
    BxMouse& getMouse() const noexcept { return *m_mouse; }

private:
    EventFactory* m_eventFactory;
    BxMouse* m_mouse;
    juce::Component* m_component;
};
