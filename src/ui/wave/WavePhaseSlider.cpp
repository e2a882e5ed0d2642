#include "ui/wave/WavePhaseSlider.h"

#include "state/ValueAdapter.h"
#include "ui/styles/StyleAttributeCatalogue.h"

WavePhaseSlider::WavePhaseSlider (const ServiceProvider& serviceProvider, ValueAdapterCarrier adapter)
    : ReactiveControl (serviceProvider, std::move (adapter))
    , MoveControlBase (serviceProvider, *this)
{
    setAxisMode (1);
    setWheelEnabled (false);
    m_drawn = std::max (1.0f / 32.0f, value());
}

const ConfigurableClass& WavePhaseSlider::getConfigurableClass() const
{
    return WavePhaseSliderAttributes::getEffectiveClass();
}

float WavePhaseSlider::value() const
{
    const auto* adapter = getValueAdapter();
    return adapter != nullptr ? adapter->getValueNormalised() : 0.0f;
}

void WavePhaseSlider::layOut()
{
    const auto* borders = getStyle().get (WavePhaseSliderAttributes::get().BORDERS);
    const auto b = borders != nullptr ? *borders : juce::BorderSize<float>();
    m_inner = b.subtractedFrom (getLocalBounds().toFloat());
    if (m_inner.getWidth() > 0.0f && m_inner.getHeight() > 0.0f)
    {
        m_minX = m_inner.getX();
        m_maxX = m_inner.getX() + m_inner.getWidth();
        // Dragging across the inner width changes the value by 1.
        setSensitivity (1.0f / m_inner.getWidth(), 1.0f / m_inner.getWidth());
    }
    else
    {
        m_minX = m_maxX = 0.0f;
    }
}

void WavePhaseSlider::resized()
{
    layOut();
}

void WavePhaseSlider::styleChanged()
{
    ReactiveControl::styleChanged();
    layOut();
    repaint();
}

void WavePhaseSlider::valueChanged (ValueAdapter& adapter, StateUpdateContext context)
{
    ReactiveControl::valueChanged (adapter, context);
    m_drawn = std::max (1.0f / 32.0f, value());
    layOut();
    repaint();
}

int WavePhaseSlider::getMarkerPosition() const noexcept
{
    return (int) ((m_maxX - m_minX) * std::max (1.0f / 32.0f, m_drawn) + m_minX);
}

juce::Rectangle<int> WavePhaseSlider::getHandleBounds() const noexcept
{
    const auto* indent = getStyle().get (WavePhaseSliderAttributes::get().MARKER_Y_INDENT);
    const auto y = indent != nullptr ? *indent : 13;
    return { getMarkerPosition() - handleWidth - 1, y, handleWidth, handleHeight };
}

bool WavePhaseSlider::hitTest (int x, int y)
{
    return getHandleBounds().contains (x, y);
}

void WavePhaseSlider::paint (juce::Graphics& g)
{
    const auto& a = WavePhaseSliderAttributes::get();
    const auto state = getControlState();
    const auto down = state == ControlState::DOWN || state == ControlState::ON_DOWN;
    const auto over = down || state == ControlState::OVER || state == ControlState::ON_OVER;
    const auto& style = getStyle();
    const auto pick = [&] (const ColourAttribute& normal, const ColourAttribute& overColour, const ColourAttribute& downColour)
    {
        const ColourAttribute* order[] = { down ? &downColour : nullptr, over ? &overColour : nullptr, &normal };
        for (const auto* attribute : order)
            if (attribute != nullptr)
                if (const auto* colour = style.get (*attribute))
                    return *colour;
        return juce::Colour();
    };

    const auto p = getMarkerPosition();
    if (const auto* overlay = style.get (a.OVERLAY))
    {
        g.setColour (*overlay);
        g.fillRect (juce::Rectangle<float> ((float) (p - 1),
                                            m_inner.getY(),
                                            std::max (m_inner.getRight() - (float) (p - 1), 0.0f),
                                            m_inner.getHeight()));
    }

    const auto handle = getHandleBounds().toFloat();
    auto corners = Corners{ Corners::halfOfShorterSide, true, true, true, true };
    if (const auto* set = style.get (a.MARKER_BACK_CORNERS))
        corners = *set;
    if (corners.radius == Corners::halfOfShorterSide)
        corners.radius = std::min (handle.getWidth(), handle.getHeight()) / 2.0f;
    g.setColour (pick (a.MARKER_BACK, a.MARKER_BACK_OVER, a.MARKER_BACK_DOWN));
    g.fillPath (corners.makeOutline (handle));

    g.setColour (pick (a.MARKER, a.MARKER_OVER, a.MARKER_DOWN));
    if (getHeight() > 0)
        g.fillRect ((float) (p - 1), 0.0f, 1.0f, (float) getHeight());
    if (handle.getHeight() > 6.0f)
        for (const auto dx : { 5.0f, 8.0f, 11.0f })
            g.fillRect (handle.getX() + dx, handle.getY() + 3.0f, 1.0f, handle.getHeight() - 6.0f);
}

void WavePhaseSlider::onDragStarted()
{
    m_pressMarker = getMarkerPosition();
    MoveControlBase::onDragStarted();
}

void WavePhaseSlider::adjustReleasePosition (juce::Point<float>& screenPosition)
{
    MoveControlBase::adjustReleasePosition (screenPosition);
    const auto y = (float) getHandleBounds().getCentreY();
    const auto now = localPointToGlobal (juce::Point<float> ((float) getMarkerPosition(), y));
    const auto then = localPointToGlobal (juce::Point<float> ((float) m_pressMarker, y));
    screenPosition.x += now.x - then.x;
}
