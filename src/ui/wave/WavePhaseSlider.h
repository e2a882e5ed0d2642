#pragma once

#include "ui/kit/MoveControl.h"
#include "ui/kit/ReactiveControl.h"

/** The one-shot end slider of a wave editor: a small handle along the top of the wave that sets where one pass of a
    one-shot LFO ends (0..1 of the wave's length); the part of the wave beyond the end is covered. Only the handle
    takes the mouse, so the wave editor underneath receives every other click. A drag (with the pointer hidden, as on
    every slider) is one gesture of the bound value; dragging across the track's width changes the value by 1, and
    at the release the pointer reappears on the handle where it now stands, at any editor scale. Message thread. */
class WavePhaseSlider : public ReactiveControl, public MoveControlBase
{
public:
    WavePhaseSlider (const ServiceProvider& serviceProvider, ValueAdapterCarrier adapter);

    bool hitTest (int x, int y) override;
    void paint (juce::Graphics& g) override;
    void resized() override;
    const ConfigurableClass& getConfigurableClass() const override;
    void valueChanged (ValueAdapter& adapter, StateUpdateContext context) override;
    void styleChanged() override;
    void onDragStarted() override;
    /** Moves the point where the pointer reappears by the handle's travel since the press, measured in screen
        pixels (the editor may be scaled), so the pointer lands on the handle as it is drawn. */
    void adjustReleasePosition (juce::Point<float>& screenPosition) override;

    /** The x of the end line: the drawn position (never below 1/32) over the track, truncated. */
    int getMarkerPosition() const noexcept;
    juce::Rectangle<int> getHandleBounds() const noexcept;
    juce::Rectangle<float> getInnerArea() const noexcept { return m_inner; }
    float getDrawnPosition() const noexcept { return m_drawn; }

    /** The handle's size; the wave panel's builder sets 19 x 16. */
    int handleWidth = 19, handleHeight = 16;

private:
    void layOut();
    float value() const;

    juce::Rectangle<float> m_inner;
    float m_minX = 0.0f, m_maxX = 0.0f;
    float m_drawn = 1.0f / 32.0f;
    int m_pressMarker = 0;
};
