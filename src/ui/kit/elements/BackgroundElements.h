#pragma once

#include "ui/kit/ControlElement.h"

class StyleWrapper;

/** An outline in the state colour, square or rounded. Passive. Message thread. */
class FrameElement : public ControlElement
{
public:
    FrameElement (const ServiceProvider& serviceProvider, const StyleWrapper& style);

    const ConfigurableClass& getConfigurableClass() const override;
    void paint (juce::Graphics& g) override;
    void resized() override { m_outline.clear(); }
    void styleChanged() override;

private:
    juce::Path m_outline;
};

/** A two-colour gradient whose colours follow the control state; the direction (or the whole gradient) comes from a
    function of the value and the area. Passive. Message thread. */
class GradientElement : public ControlElement
{
public:
    using DirectionFunction = std::function<std::pair<juce::Line<float>, bool> (float, const juce::Rectangle<float>&)>;
    using GradientFunction = std::function<juce::ColourGradient (
        float, const juce::Rectangle<float>&, ControlState, juce::Colour, juce::Colour)>;

    static const ControlStateValuesProvider<AttributeType::Colour>& colourA();
    static const ControlStateValuesProvider<AttributeType::Colour>& colourB();
    /** A on the right, B on the left. */
    static DirectionFunction toLeft();
    /** A on the left, B on the right. */
    static DirectionFunction toRight();

    GradientElement (const ServiceProvider& serviceProvider, DirectionFunction direction, const StyleWrapper& style);

    const ConfigurableClass& getConfigurableClass() const override;
    void paint (juce::Graphics& g) override;
    void resized() override;
    void styleChanged() override;
    void controlStateChanged() override;
    void valueChanged (ValueAdapter& adapter, StateUpdateContext context) override;

    GradientFunction m_gradientFunction;
    bool hasFill() const noexcept { return m_fill.has_value(); }
    bool hasArea() const noexcept { return m_areaValid; }

private:
    DirectionFunction m_direction;
    bool m_hasBorders = false;
    bool m_rounded = false;
    juce::Rectangle<float> m_area;
    bool m_areaValid = false;
    std::optional<juce::ColourGradient> m_fill;
    juce::Path m_shape;
};

/** A bitmap of twice the element's resolution drawn at half size, optionally clipped to rounded corners. */
class PngBackgroundElement : public ControlElement
{
public:
    PngBackgroundElement (const ServiceProvider& serviceProvider, const juce::Image& image, const StyleWrapper& style);

    const ConfigurableClass& getConfigurableClass() const override;
    std::optional<ElementSize> getPreferredSize() const override;
    void paint (juce::Graphics& g) override;
    void resized() override { m_outline.clear(); }
    void styleChanged() override;

private:
    juce::Path m_outline;
    juce::Image m_image;
};
