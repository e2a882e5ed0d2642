#include "ui/kit/elements/BackgroundElements.h"

#include "state/ValueAdapter.h"
#include "ui/styles/StyleAttributeCatalogue.h"
#include "ui/styles/StyleWrapper.h"

namespace BackgroundElementsDetail
{
bool isRounded (const Corners* c)
{
    return c != nullptr && c->radius != 0.0f && (c->topLeft || c->topRight || c->bottomRight || c->bottomLeft);
}
} // namespace BackgroundElementsDetail

FrameElement::FrameElement (const ServiceProvider& serviceProvider, const StyleWrapper& style)
    : ControlElement (serviceProvider)
{
    setStyle (style);
}

const ConfigurableClass& FrameElement::getConfigurableClass() const
{
    return FrameElementAttributes::getEffectiveClass();
}

void FrameElement::styleChanged()
{
    m_outline.clear();
    ControlElement::styleChanged();
}

void FrameElement::paint (juce::Graphics& g)
{
    const auto& a = FrameElementAttributes::get();
    static const ControlStateValuesProvider<AttributeType::Colour> colours (KESTRELON_STATE_COLOURS (a));
    g.setColour (stateValue (colours));
    const auto* corners = getStyle().get (a.CORNERS);
    const auto* thicknessValue = getStyle().get (a.THICKNESS);
    const auto thickness = thicknessValue != nullptr ? *thicknessValue : 2.0f;

    if (BackgroundElementsDetail::isRounded (corners))
    {
        if (m_outline.isEmpty())
            m_outline = corners->makeOutline (getLocalBounds().toFloat());
        g.reduceClipRegion (m_outline);
        g.strokePath (m_outline,
                      juce::PathStrokeType (thickness, juce::PathStrokeType::mitered, juce::PathStrokeType::butt));
        return;
    }
    g.drawRect (getLocalBounds().toFloat(), thickness);
}

//==============================================================================
const ControlStateValuesProvider<AttributeType::Colour>& GradientElement::colourA()
{
    const auto& a = GradientElementAttributes::get();
    static const ControlStateValuesProvider<AttributeType::Colour>
        provider (a.A, a.A_OVER, a.A_DOWN, a.A_ON, a.A_ON_OVER, a.A_ON_DOWN, a.A_DISABLED);
    return provider;
}

const ControlStateValuesProvider<AttributeType::Colour>& GradientElement::colourB()
{
    const auto& a = GradientElementAttributes::get();
    static const ControlStateValuesProvider<AttributeType::Colour>
        provider (a.B, a.B_OVER, a.B_DOWN, a.B_ON, a.B_ON_OVER, a.B_ON_DOWN, a.B_DISABLED);
    return provider;
}

GradientElement::DirectionFunction GradientElement::toLeft()
{
    return [] (float, const juce::Rectangle<float>& area) {
        return std::pair{ juce::Line<float> (area.getRight(), area.getY(), area.getX(), area.getY()), false };
    };
}

GradientElement::DirectionFunction GradientElement::toRight()
{
    return [] (float, const juce::Rectangle<float>& area) {
        return std::pair{ juce::Line<float> (area.getX(), area.getY(), area.getRight(), area.getY()), false };
    };
}

GradientElement::GradientElement (const ServiceProvider& serviceProvider,
                                  DirectionFunction direction,
                                  const StyleWrapper& style)
    : ControlElement (serviceProvider)
    , m_direction (std::move (direction))
{
    m_shape.setUsingNonZeroWinding (true);
    setStyle (style);
}

const ConfigurableClass& GradientElement::getConfigurableClass() const
{
    return GradientElementAttributes::getEffectiveClass();
}

void GradientElement::resized()
{
    m_areaValid = false;
    m_fill.reset();
}

void GradientElement::styleChanged()
{
    resized();
    ControlElement::styleChanged();
}

void GradientElement::controlStateChanged()
{
    m_fill.reset();
    ControlElement::controlStateChanged();
}

void GradientElement::valueChanged (ValueAdapter& adapter, StateUpdateContext context)
{
    m_fill.reset();
    ControlElement::valueChanged (adapter, context);
}

void GradientElement::paint (juce::Graphics& g)
{
    const auto& a = GradientElementAttributes::get();
    if (! m_areaValid)
    {
        const auto* bordersValue = getStyle().get (a.BORDERS);
        const auto b = bordersValue != nullptr ? *bordersValue : juce::BorderSize<float>();
        m_hasBorders = b.getTop() + b.getLeft() + b.getBottom() + b.getRight() != 0.0f;
        m_area = { b.getLeft(),
                   b.getTop(),
                   (float) getWidth() - b.getLeftAndRight(),
                   (float) getHeight() - b.getTopAndBottom() };
        const auto* corners = getStyle().get (a.CORNERS);
        m_rounded = BackgroundElementsDetail::isRounded (corners);
        m_shape.clear();
        if (m_rounded)
            m_shape = corners->makeOutline (m_area);
        m_shape.setUsingNonZeroWinding (true);
        m_areaValid = true;
    }

    if (! m_fill.has_value())
    {
        const auto* adapter = getValueAdapter();
        const auto value = adapter != nullptr ? adapter->getValueNormalised() : 0.0f;
        const auto state = getControlState();
        const auto first = stateValue (state, colourA());
        const auto second = stateValue (state, colourB());
        if (m_direction)
        {
            const auto [line, radial] = m_direction (value, m_area);
            m_fill = juce::ColourGradient (first, line.getStart(), second, line.getEnd(), radial);
        }
        else if (m_gradientFunction)
            m_fill = m_gradientFunction (value, m_area, state, first, second);
        else
            return;
    }

    g.setGradientFill (*m_fill);
    if (m_rounded)
    {
        if (! g.isClipEmpty() && ! m_shape.isEmpty())
            g.fillPath (m_shape);
    }
    else if (m_hasBorders)
        g.fillRect (m_area);
    else
        g.fillAll();
}

//==============================================================================
PngBackgroundElement::PngBackgroundElement (const ServiceProvider& serviceProvider,
                                            const juce::Image& image,
                                            const StyleWrapper& style)
    : ControlElement (serviceProvider)
    , m_image (image)
{
    setStyle (style);
}

const ConfigurableClass& PngBackgroundElement::getConfigurableClass() const
{
    return PngBackgroundElementAttributes::getEffectiveClass();
}

std::optional<ElementSize> PngBackgroundElement::getPreferredSize() const
{
    if (! m_image.isValid())
        return {};
    return ElementSize{ (m_image.getWidth() + 1) / 2, (m_image.getHeight() + 1) / 2 };
}

void PngBackgroundElement::styleChanged()
{
    m_outline.clear();
    ControlElement::styleChanged();
}

void PngBackgroundElement::paint (juce::Graphics& g)
{
    const auto& a = PngBackgroundElementAttributes::get();
    const auto* opacity = getStyle().get (a.OPACITY);
    g.setOpacity (opacity != nullptr ? *opacity : 1.0f);
    g.setImageResamplingQuality (juce::Graphics::highResamplingQuality);
    const auto* corners = getStyle().get (a.CORNERS);
    if (BackgroundElementsDetail::isRounded (corners))
    {
        if (m_outline.isEmpty())
            m_outline = corners->makeOutline (getLocalBounds().toFloat());
        g.reduceClipRegion (m_outline);
    }
    if (m_image.isValid() && ! g.isClipEmpty())
        g.drawImageTransformed (m_image, juce::AffineTransform::scale (0.5f));
}
