#include "ui/modules/VectorScopeView.h"

#include "ui/styles/StyleAttributeCatalogue.h"

VectorScopeView::VectorScopeView (const ServiceProvider& serviceProvider, float* grid, const StyleWrapper& style)
    : ConfigurableElement (serviceProvider)
    , TimerSlave (serviceProvider)
    , m_grid (grid)
    , m_image (juce::Image::ARGB, columns, rows, true, juce::SoftwareImageType())
{
    setInterceptsMouseClicks (false, false);
    setStyle (style);
}

VectorScopeView::~VectorScopeView() = default;

const ConfigurableClass& VectorScopeView::getConfigurableClass() const
{
    return VectorScopeViewAttributes::getEffectiveClass();
}

juce::Rectangle<float> VectorScopeView::getDrawingBox() const
{
    const auto h = (float) (getHeight() - 2 * m_margin);
    return juce::Rectangle<float> (2.0f * h, h).withCentre (getLocalBounds().toFloat().getCentre());
}

void VectorScopeView::tick()
{
    repaint();
}

void VectorScopeView::paint (juce::Graphics& g)
{
    if (getWidth() <= 0 || getHeight() <= 0)
        return;
    const auto& attributes = VectorScopeViewAttributes::get();
    const auto& style = getStyle();
    const auto box = getDrawingBox();

    g.setColour (style.getOrFallback (attributes.BACKGROUND));
    g.fillRoundedRectangle (getLocalBounds().toFloat(), 2.5f);

    // The upper half of the ellipse that fills the box, as three arcs (angles clockwise from straight up).
    const juce::Rectangle<float> ellipse (box.getX(), box.getY(), box.getWidth(), 2.0f * box.getHeight() - 1.0f);
    juce::Path grid;
    const auto quarter = juce::MathConstants<float>::halfPi;
    grid.addCentredArc (ellipse.getCentreX(), ellipse.getCentreY(), ellipse.getWidth() * 0.5f, ellipse.getHeight() * 0.5f, 0.0f, -quarter, -quarter * 0.5f, true);
    grid.addCentredArc (ellipse.getCentreX(), ellipse.getCentreY(), ellipse.getWidth() * 0.5f, ellipse.getHeight() * 0.5f, 0.0f, -quarter * 0.5f, quarter * 0.5f, false);
    grid.addCentredArc (ellipse.getCentreX(), ellipse.getCentreY(), ellipse.getWidth() * 0.5f, ellipse.getHeight() * 0.5f, 0.0f, quarter * 0.5f, quarter, false);
    g.setColour (style.getOrFallback (attributes.GRID));
    g.strokePath (grid, juce::PathStrokeType (1.0f));

    if (m_grid != nullptr)
    {
        const auto faded = style.getOrFallback (attributes.TRACE_FADED);
        const auto initial = style.getOrFallback (attributes.TRACE_INITIAL);
        juce::Image::BitmapData pixels (m_image, juce::Image::BitmapData::writeOnly);
        for (int row = 0; row < rows; ++row)
            for (int column = 0; column < columns; ++column)
            {
                auto& cell = m_grid[row * columns + column];
                const auto v = cell;
                if (! (v > 0.000001f))
                {
                    pixels.setPixelColour (column, row, juce::Colours::transparentBlack);
                    continue;
                }
                const auto alpha = (juce::uint8) juce::jlimit (0, 255, juce::roundToInt (juce::jmin (v, 1.0f) * 255.0f));
                const auto colour = faded.interpolatedWith (initial, juce::jmin (v * v, 1.0f)).withAlpha (alpha);
                pixels.setPixelColour (column, row, colour);
                cell = v * 0.8f;
            }
    }
    g.drawImage (m_image, box);
}
