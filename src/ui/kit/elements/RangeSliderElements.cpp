#include "ui/kit/elements/RangeSliderElements.h"

#include "ui/kit/RangeSliderControl.h"
#include "ui/styles/StyleAttributeCatalogue.h"

namespace RangeSliderElementsDetail
{
/** A rectangle between two x positions (either order), empty when they cross. */
juce::Rectangle<float> span (int from, int to, int y, int h)
{
    return { (float) std::min (from, to), (float) y, (float) std::max (0, to - from), (float) h };
}

/** Fills an area, rounding only the corners on one side as the corners attribute allows. */
void fillSegment (juce::Graphics& g, juce::Rectangle<float> area, const Corners* corners, bool leftSide, bool rightSide)
{
    const auto anyCorner =
        corners != nullptr && (corners->topLeft || corners->topRight || corners->bottomRight || corners->bottomLeft);
    if (corners == nullptr || corners->radius == 0.0f || ! anyCorner)
    {
        g.fillRect (area);
        return;
    }
    auto sided = *corners;
    sided.topLeft = corners->topLeft && leftSide;
    sided.bottomLeft = corners->bottomLeft && leftSide;
    sided.topRight = corners->topRight && rightSide;
    sided.bottomRight = corners->bottomRight && rightSide;
    g.fillPath (sided.makeOutline (area));
}
} // namespace RangeSliderElementsDetail

const ControlStateValuesProvider<AttributeType::Colour>& RangeSliderBackElement::colours()
{
    static const ControlStateValuesProvider<AttributeType::Colour> provider (
        KESTRELON_STATE_COLOURS (RangeSliderBackElementAttributes::get()));
    return provider;
}

const ControlStateValuesProvider<AttributeType::Colour>& RangeSliderElement::barColours()
{
    const auto& a = RangeSliderElementAttributes::get();
    static const ControlStateValuesProvider<AttributeType::Colour> provider (a.COLOUR,
                                                                             a.COLOUR_OVER,
                                                                             a.COLOUR_DOWN,
                                                                             a.COLOUR_ON,
                                                                             a.COLOUR_ON_OVER,
                                                                             a.COLOUR_ON_DOWN,
                                                                             a.COLOUR_DISABLED);
    return provider;
}

const ControlStateValuesProvider<AttributeType::Colour>& RangeSliderElement::handleColours()
{
    const auto& a = RangeSliderElementAttributes::get();
    static const ControlStateValuesProvider<AttributeType::Colour> provider (a.HANDLE,
                                                                             a.HANDLE_OVER,
                                                                             a.HANDLE_DOWN,
                                                                             a.HANDLE_ON,
                                                                             a.HANDLE_ON_OVER,
                                                                             a.HANDLE_ON_DOWN,
                                                                             a.HANDLE_DISABLED);
    return provider;
}

// clang-format off
const CornersAttribute& RangeSliderBackElement::cornersAttribute() { return RangeSliderBackElementAttributes::get().CORNERS; }
const BordersAttribute& RangeSliderBackElement::bordersAttribute() { return RangeSliderBackElementAttributes::get().BORDERS; }
const IntAttribute& RangeSliderBackElement::lowOffsetAttribute() { return RangeSliderBackElementAttributes::get().LOW_OFFSET; }
const IntAttribute& RangeSliderBackElement::highOffsetAttribute() { return RangeSliderBackElementAttributes::get().HIGH_OFFSET; }
const ConfigurableClass& RangeSliderBackElement::getConfigurableClass() const { return RangeSliderBackElementAttributes::getEffectiveClass(); }
const CornersAttribute& RangeSliderElement::handleCornersAttribute() { return RangeSliderElementAttributes::get().HANDLE_CORNERS; }
const BoolAttribute& RangeSliderElement::centerDownImpliesHandleDownAttribute() { return RangeSliderElementAttributes::get().CENTER_DOWN_IMPLIES_HANDLE_DOWN; }
const BoolAttribute& RangeSliderElement::centerOverImpliesHandleOverAttribute() { return RangeSliderElementAttributes::get().CENTER_OVER_IMPLIES_HANDLE_OVER; }
const ConfigurableClass& RangeSliderElement::getConfigurableClass() const { return RangeSliderElementAttributes::getEffectiveClass(); }
// clang-format on

void RangeSliderElementBase::setOwnerControl (ControlElement* owner)
{
    m_slider = dynamic_cast<RangeSliderControl*> (owner);
    ControlElement::setOwnerControl (owner);
}

ControlState RangeSliderElementBase::stateFor (bool active) const
{
    const auto state = getControlState();
    if (active)
        return state;
    // An inactive area shows on and disabled, never hover or press.
    switch (state)
    {
        case ControlState::OVER:
        case ControlState::DOWN:
            return ControlState::NORMAL;
        case ControlState::ON_OVER:
        case ControlState::ON_DOWN:
            return ControlState::ON;
        case ControlState::NORMAL:
        case ControlState::ON:
        case ControlState::DISABLED:
            return state;
    }
    return state;
}

//==============================================================================
RangeSliderBackElement::RangeSliderBackElement (const ServiceProvider& serviceProvider)
    : RangeSliderElementBase (serviceProvider)
{
}

void RangeSliderBackElement::paint (juce::Graphics& g)
{
    if (m_slider == nullptr)
        return;

    using namespace RangeSliderElementsDetail;
    const auto& style = getStyle();
    const auto* bordersValue = style.get (bordersAttribute());
    const auto b = bordersValue != nullptr ? *bordersValue : juce::BorderSize<float>();
    const auto y = juce::roundToInt (b.getTop());
    const auto h = juce::roundToInt ((float) getHeight() - (b.getTop() + b.getBottom()));
    const auto trackLeft = juce::roundToInt (b.getLeft());
    const auto trackRight = juce::roundToInt ((float) getWidth() - (b.getLeft() + b.getRight())) + trackLeft;

    const auto geometry = m_slider->getGeometry();
    const auto* lowOffsetValue = style.get (lowOffsetAttribute());
    const auto* highOffsetValue = style.get (highOffsetAttribute());
    const auto lowX = geometry.lowCentre + (lowOffsetValue != nullptr ? *lowOffsetValue : 0);
    const auto highX = geometry.highCentre + (highOffsetValue != nullptr ? *highOffsetValue : 0);
    const auto half = m_slider->getHandleSize() / 2;
    const auto active = m_slider->getActivePart();
    const auto* corners = style.get (cornersAttribute());

    if (m_drawMiddle)
    {
        g.setColour (stateValue (stateFor (active == RangeSliderControl::middleBand), colours()));
        g.fillRect (span (lowX + half, highX - half, y, h));
    }

    g.setColour (stateValue (stateFor (active == RangeSliderControl::lowHandle), colours()));
    fillSegment (g, span (trackLeft, m_drawMiddle ? lowX + half : lowX + 3 * half, y, h), corners, true, false);

    g.setColour (stateValue (stateFor (active == RangeSliderControl::highHandle), colours()));
    fillSegment (g, span (m_drawMiddle ? highX - half : highX - 3 * half, trackRight, y, h), corners, false, true);
}

//==============================================================================
void RangeSliderElement::paint (juce::Graphics& g)
{
    if (m_slider == nullptr)
        return;

    using namespace RangeSliderElementsDetail;
    const auto& b = m_slider->getBorders();
    const auto y = juce::roundToInt (b.getTop());
    const auto h = juce::roundToInt ((float) getHeight() - (b.getTop() + b.getBottom()));
    const auto geometry = m_slider->getGeometry();
    const auto half = m_slider->getHandleSize() / 2;
    const auto active = m_slider->getActivePart();
    const auto& style = getStyle();

    g.setColour (stateValue (stateFor (active == RangeSliderControl::middleBand), barColours()));
    g.fillRect (span (geometry.lowCentre + half, geometry.highCentre - half, y, h));

    auto emphasis = false;
    if (active == RangeSliderControl::middleBand)
    {
        const auto mouse = getMouseState();
        const auto* flag = mouse == MouseState::DOWN   ? style.get (centerDownImpliesHandleDownAttribute())
                           : mouse == MouseState::OVER ? style.get (centerOverImpliesHandleOverAttribute())
                                                       : nullptr;
        emphasis = flag != nullptr && *flag;
    }

    const auto* corners = style.get (handleCornersAttribute());
    g.setColour (stateValue (stateFor (emphasis || active == RangeSliderControl::lowHandle), handleColours()));
    fillSegment (g, span (geometry.lowCentre - half, geometry.lowCentre + half, y, h), corners, true, false);
    g.setColour (stateValue (stateFor (emphasis || active == RangeSliderControl::highHandle), handleColours()));
    fillSegment (g, span (geometry.highCentre - half, geometry.highCentre + half, y, h), corners, false, true);
}
