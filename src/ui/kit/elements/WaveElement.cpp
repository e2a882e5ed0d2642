#include "ui/kit/elements/WaveElement.h"

#include "ui/styles/StyleAttributeCatalogue.h"
#include "ui/styles/StyleWrapper.h"

const ControlStateValuesProvider<AttributeType::Colour>& WaveElement::colours()
{
    static const ControlStateValuesProvider<AttributeType::Colour> provider (
        KESTRELON_STATE_COLOURS (WaveElementAttributes::get()));
    return provider;
}

const ControlStateValuesProvider<AttributeType::Float>& WaveElement::thicknesses()
{
    const auto& a = WaveElementAttributes::get();
    static const ControlStateValuesProvider<AttributeType::Float>
        provider (a.THICKNESS, a.THICKNESS, a.THICKNESS, a.THICKNESS_ON, a.THICKNESS_ON, a.THICKNESS_ON, a.THICKNESS);
    return provider;
}

WaveElement::WaveElement (const ServiceProvider& serviceProvider, const StyleWrapper& style)
    : ControlElement (serviceProvider)
{
    setStyle (style);
}

const ConfigurableClass& WaveElement::getConfigurableClass() const
{
    return WaveElementAttributes::getEffectiveClass();
}

void WaveElement::setOutline (juce::Path outline)
{
    m_outline = std::move (outline);
    m_mask = {};
    repaint();
}

void WaveElement::setSamples (const float* samples, int count)
{
    juce::Path outline;
    if (samples != nullptr && count > 0)
    {
        const auto& a = WaveElementAttributes::get();
        const auto* bordersValue = getStyle().get (a.BORDERS);
        const auto b = bordersValue != nullptr ? *bordersValue : juce::BorderSize<float>();
        const auto* baseValue = getStyle().get (a.BASE_BORDER);
        const auto e = baseValue != nullptr ? *baseValue : 2.0f;
        const auto w = std::max (0.0f, (float) getWidth() - 2.0f * e) - (b.getLeft() + b.getRight());
        const auto h = std::max (0.0f, (float) getHeight() - 2.0f * e) - (b.getTop() + b.getBottom());
        const auto x0 = e + b.getLeft();
        const auto yc = h / 2.0f + e + b.getTop();
        outline.startNewSubPath (x0, yc - samples[0] * h / 2.0f);
        for (int i = 0; i < count; ++i)
            outline.lineTo (x0 + (float) i / (float) count * w, yc - samples[i] * h / 2.0f);
    }
    setOutline (std::move (outline));
}

void WaveElement::paint (juce::Graphics& g)
{
    // A path of start points only has nothing to stroke.
    bool drawable = false;
    for (juce::Path::Iterator it (m_outline); it.next();)
        if (it.elementType != juce::Path::Iterator::startNewSubPath)
        {
            drawable = true;
            break;
        }
    if (! drawable)
        return;

    // The stroke of a whole period (thousands of segments) is rendered once into a mask at the physical pixel scale;
    // paints (hover, highlight, the strip's repaints) only fill it with the state's colour.
    const auto thickness = getThickness();
    const auto scale = g.getInternalContext().getPhysicalPixelScaleFactor();
    const auto size = getLocalBounds().getBottomRight();
    if (! m_mask.isValid() || thickness != m_maskThickness || scale != m_maskScale || size != m_maskSize)
    {
        m_maskThickness = thickness;
        m_maskScale = scale;
        m_maskSize = size;
        m_mask = juce::Image (juce::Image::SingleChannel,
                              std::max (1, (int) std::ceil ((float) size.x * scale)),
                              std::max (1, (int) std::ceil ((float) size.y * scale)),
                              true,
                              juce::SoftwareImageType());
        juce::Graphics mask (m_mask);
        mask.addTransform (juce::AffineTransform::scale (scale));
        mask.setColour (juce::Colours::white);
        mask.strokePath (m_outline, juce::PathStrokeType (thickness, juce::PathStrokeType::mitered, juce::PathStrokeType::butt));
    }
    g.setColour (stateValue (colours()));
    g.drawImageTransformed (m_mask, juce::AffineTransform::scale (1.0f / scale), true);
}
