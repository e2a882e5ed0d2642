#include "ui/kit/Box.h"

#include "ui/styles/StyleAttributeCatalogue.h"
#include "ui/styles/StyleWrapper.h"

// clang-format off
const ColourAttribute& Box::backAttribute() { return BoxAttributes::get().BACK; }
const CornersAttribute& Box::cornersAttribute() { return BoxAttributes::get().CORNERS; }
const ConfigurableClass& Box::getConfigurableClass() const { return BoxAttributes::getEffectiveClass(); }
// clang-format on

Box::Box (const ServiceProvider& serviceProvider, const StyleWrapper& style)
    : ConfigurableElement (serviceProvider)
{
    setInterceptsMouseClicks (false, true);
    setStyle (style);
}

Box::~Box()
{
    m_shape.clear();
}

void Box::paint (juce::Graphics& g)
{
    const auto* back = getStyle().get (backAttribute());
    if (back == nullptr || back->getAlpha() == 0)
        return;

    g.setColour (*back);
    const auto* corners = getStyle().get (cornersAttribute());
    const auto anyCorner =
        corners != nullptr && (corners->topLeft || corners->topRight || corners->bottomRight || corners->bottomLeft);
    if (corners != nullptr && corners->radius != 0.0f && anyCorner)
    {
        if (m_shape.isEmpty())
            m_shape = corners->makeOutline (getLocalBounds().toFloat());
        if (! g.isClipEmpty())
            g.fillPath (m_shape);
        return;
    }
    g.fillAll();
}

void Box::resized()
{
    invalidateShape();
}

void Box::styleChanged()
{
    invalidateShape();
}

void Box::invalidateShape()
{
    m_shape.clear();
    repaint();
}
