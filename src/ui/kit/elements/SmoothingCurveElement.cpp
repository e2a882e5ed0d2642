#include "ui/kit/elements/SmoothingCurveElement.h"

#include "state/ValueAdapter.h"
#include "ui/styles/StyleAttributeCatalogue.h"
#include "ui/styles/StyleWrapper.h"

const ControlStateValuesProvider<AttributeType::Colour>& SmoothingCurveElement::curveColours()
{
    static const ControlStateValuesProvider<AttributeType::Colour> provider (
        KESTRELON_STATE_COLOURS (SmoothingCurveElementAttributes::get()));
    return provider;
}

const ControlStateValuesProvider<AttributeType::Colour>& SmoothingCurveElement::handleColours()
{
    const auto& a = SmoothingCurveElementAttributes::get();
    static const ControlStateValuesProvider<AttributeType::Colour> provider (a.HANDLE_NORMAL,
                                                                             a.HANDLE_OVER,
                                                                             a.HANDLE_DOWN,
                                                                             a.HANDLE_ON,
                                                                             a.HANDLE_ON_OVER,
                                                                             a.HANDLE_ON_DOWN,
                                                                             a.HANDLE_DISABLED);
    return provider;
}

SmoothingCurveElement::SmoothingCurveElement (const ServiceProvider& serviceProvider, const StyleWrapper& style)
    : ControlElement (serviceProvider)
{
    setStyle (style);
}

const ConfigurableClass& SmoothingCurveElement::getConfigurableClass() const
{
    return SmoothingCurveElementAttributes::getEffectiveClass();
}

float SmoothingCurveElement::getSmoothing() const
{
    const auto* adapter = getValueAdapter();
    return adapter != nullptr ? adapter->getValueNormalised() : 0.0f;
}

float SmoothingCurveElement::getThickness() const
{
    const auto* value = getStyle().get (SmoothingCurveElementAttributes::get().THICKNESS);
    return value != nullptr ? *value : 1.0f;
}

float SmoothingCurveElement::getHandleRadius() const
{
    const auto* value = getStyle().get (SmoothingCurveElementAttributes::get().HANDLE_RADIUS);
    return value != nullptr ? *value : 1.0f;
}

juce::Path SmoothingCurveElement::createCurve (float w, float h, float r, float t)
{
    const auto sw = w - 2.0f * r;
    const auto sh = h - 2.0f * r;
    juce::Path path;
    path.startNewSubPath (r, r);
    path.lineTo (r, r + (1.0f - t) * sh);
    path.cubicTo (r + 0.1f * t * sw,
                  r + (1.0f - 0.25f * t) * sh,
                  r + 0.25f * t * sw,
                  r + (1.0f - 0.1f * t) * sh,
                  r + t * sw,
                  r + sh);
    path.lineTo (r + sw, r + sh);
    return path;
}

void SmoothingCurveElement::paint (juce::Graphics& g)
{
    const auto w = (float) getWidth();
    const auto h = (float) getHeight();
    const auto r = getHandleRadius();

    g.setColour (stateValue (curveColours()));
    g.strokePath (createCurve (w, h, r, getSmoothing()),
                  juce::PathStrokeType (getThickness(), juce::PathStrokeType::mitered, juce::PathStrokeType::butt));

    const auto centre = handleCentre (w, h, r);
    g.setColour (stateValue (handleColours()));
    g.fillEllipse (centre.x - r, centre.y - r, 2.0f * r, 2.0f * r);
}
