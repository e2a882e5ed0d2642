#pragma once

#include "ui/kit/ControlElement.h"

/** The picture of an LFO smoothing amount: a step from the top-left corner down to the bottom edge whose corner
    rounds more the larger the owner control's value (0..1) is, with a round handle at the corner. Passive and
    stateless: every paint reads the size, the style and the value. Message thread. */
class SmoothingCurveElement : public ControlElement
{
public:
    static const ControlStateValuesProvider<AttributeType::Colour>& curveColours();
    static const ControlStateValuesProvider<AttributeType::Colour>& handleColours();

    SmoothingCurveElement (const ServiceProvider& serviceProvider, const StyleWrapper& style);

    const ConfigurableClass& getConfigurableClass() const override;
    void paint (juce::Graphics& g) override;
    void styleChanged() override { repaint(); }

    /** The step for smoothing t in a w x h element whose curve is inset by r on every side. */
    static juce::Path createCurve (float w, float h, float r, float t);
    /** The handle's centre: the corner of the step. */
    static juce::Point<float> handleCentre (float /* w */, float h, float r) { return { r, h - r }; }

    float getSmoothing() const;
    float getThickness() const;
    float getHandleRadius() const;
};
