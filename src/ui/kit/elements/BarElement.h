#pragma once

#include "ui/kit/ControlElement.h"

class StyleWrapper;
struct AtomicPeakValue;

/** A slider's value as one filled, optionally rounded bar whose extent a geometry function gives; the colour follows
    the control state. Passive: the value is the owner control's. Message thread. */
class BarElement : public ControlElement
{
public:
    /** The bar for a value: a rectangle (in units of the area when RELATIVE_AREA is on) and which corners may round:
        0 top, 1 right, 2 bottom, 3 left, 4 none, any other all. */
    using Geometry = std::function<std::pair<juce::Rectangle<float>, int> (float)>;

    static const ControlStateValuesProvider<AttributeType::Colour>& colours();
    static const BordersAttribute& bordersAttribute();
    static const BordersAttribute& inBordersAttribute();
    static const BordersAttribute& inAddBordersAttribute();
    static const CornersAttribute& cornersAttribute();
    static const BoolAttribute& adaptCornersAttribute();
    static const BoolAttribute& relativeAreaAttribute();
    static const IntAttribute& handleWidthAttribute();
    static const IntAttribute& handleHeightAttribute();

    /** From the bottom, or (centred) growing up or down from the middle. */
    static Geometry vertical (bool centred);
    /** From the left, or (centred) growing right or left from the middle. */
    static Geometry horizontal (bool centred);

    BarElement (const ServiceProvider& serviceProvider, Geometry geometry, const StyleWrapper& style);

    const ConfigurableClass& getConfigurableClass() const override;
    void paint (juce::Graphics& g) override;
    void resized() override;
    void styleChanged() override;

    /** The bar's outline for the current value (built as painting builds it). */
    const juce::Path& getShape();
    bool hasArea() const noexcept { return m_area.has_value(); }

private:
    void updateShape();

    std::optional<juce::BorderSize<float>> m_addedBorders;
    std::optional<juce::Rectangle<float>> m_area;
    std::optional<std::pair<juce::Rectangle<float>, int>> m_lastGeometry;
    float m_handleWidth = 0.0f;
    float m_handleHeight = 0.0f;
    juce::Path m_shape;
    Geometry m_geometry;
};

/** A level drawn as up to two rectangles from a geometry function: the level in the state colours, and the part
    above the control's value in the ABOVE colours. The level comes from a provider at every paint. Message thread. */
class MeterElement : public ControlElement
{
public:
    using ValueProvider = std::function<float()>;
    using Geometry = std::function<std::pair<juce::Rectangle<int>, juce::Rectangle<int>> (
        float controlValue, float level, juce::Rectangle<int> area)>;

    static const ControlStateValuesProvider<AttributeType::Colour>& colours();
    static const ControlStateValuesProvider<AttributeType::Colour>& aboveColours();
    static const BordersAttribute& bordersAttribute();
    static const CornersAttribute& cornersAttribute();

    static Geometry vertical (float lo, float hi);
    static Geometry verticalFromTop (float lo, float hi);
    static Geometry verticalBipolar (float lo, float hi);
    static Geometry verticalWithAbove (float lo, float hi);
    /** Reads and consumes the peak written by the audio side since the last read. */
    static ValueProvider atomicPeak (AtomicPeakValue& peak);

    MeterElement (const ServiceProvider& serviceProvider,
                  ValueProvider provider,
                  Geometry geometry,
                  const StyleWrapper& style);

    const ConfigurableClass& getConfigurableClass() const override;
    void paint (juce::Graphics& g) override;
    void resized() override;
    void styleChanged() override;

    /** Draws the level with another geometry from the next paint on. */
    void setGeometry (Geometry geometry);

private:
    ValueProvider m_provider;
    Geometry m_geometry;
    std::optional<juce::Rectangle<int>> m_area;
    std::optional<juce::Path> m_clip;
};
