#pragma once

#include "ui/kit/ControlElement.h"

/** Strokes a wave's outline in the colour and line thickness of the control state (the wave preset buttons show
    one each). Passive: it shows its owner's state. Message thread. */
class WaveElement : public ControlElement
{
public:
    static const ControlStateValuesProvider<AttributeType::Colour>& colours();
    /** THICKNESS for NORMAL, OVER, DOWN and DISABLED; THICKNESS_ON for the three ON states. */
    static const ControlStateValuesProvider<AttributeType::Float>& thicknesses();

    WaveElement (const ServiceProvider& serviceProvider, const StyleWrapper& style);

    const ConfigurableClass& getConfigurableClass() const override;
    void paint (juce::Graphics& g) override;

    /** Lays one period of samples (-1..1, usually 8192 of them) into the element's area inset by BASE_BORDER (2 when
        missing) and BORDERS, and repaints; no samples clear the outline. */
    void setSamples (const float* samples, int count);
    void setOutline (juce::Path outline);
    const juce::Path& getOutline() const noexcept { return m_outline; }
    /** The line thickness of the current state (0 when the style has neither thickness). */
    float getThickness() const { return stateValue (thicknesses()); }

private:
    juce::Path m_outline;
    juce::Image m_mask;
    float m_maskThickness = -1.0f;
    float m_maskScale = 0.0f;
    juce::Point<int> m_maskSize;
};
