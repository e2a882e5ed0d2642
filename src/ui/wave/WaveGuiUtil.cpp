#include "ui/wave/WaveGuiUtil.h"

#include "core/Event.h"
#include "core/EventFactory.h"
#include "core/ServiceProvider.h"
#include "ui/kit/BxMouse.h"

#include <cmath>

WaveGuiUtil::WaveGuiUtil (const ServiceProvider& serviceProvider, juce::Component& component)
    : ServiceProviderCarrier (serviceProvider)
    , m_eventFactory (serviceProvider.getService<EventFactory> (ServiceDomain::editor))
    , m_mouse (serviceProvider.getService<BxMouse> (ServiceDomain::editor))
    , m_component (&component)
{
}

int WaveGuiUtil::getWaveWidth() const noexcept
{
    return m_component->getWidth() - waveBorder.getLeft() - waveBorder.getRight();
}

int WaveGuiUtil::getWaveHeight() const noexcept
{
    return m_component->getHeight() - waveBorder.getTop() - waveBorder.getBottom();
}

float WaveGuiUtil::xToPixel (float x) const noexcept
{
    return x * (float) getWaveWidth() * (1.0f / 8192.0f) + (float) waveBorder.getLeft();
}

float WaveGuiUtil::yToPixel (float y) const noexcept
{
    return (float) waveBorder.getTop() + (0.5f - 0.5f * y) * (float) getWaveHeight();
}

juce::Point<int> WaveGuiUtil::toPixel (float x, float y) const noexcept
{
    return { (int) std::lround (xToPixel (x)), (int) std::lround (yToPixel (y)) };
}

juce::Point<int> WaveGuiUtil::toPixel (const WavePoint& point) const noexcept
{
    return toPixel ((float) point.x, point.y);
}

int WaveGuiUtil::pixelToX (int px) const noexcept
{
    const auto w = getWaveWidth();
    if (w <= 0)
        return 0;
    const auto x = ((px - waveBorder.getLeft()) * WavePoint::waveSize) / w;
    return x < 1 ? 0 : std::min (x, WavePoint::waveSize);
}

float WaveGuiUtil::pixelToY (float py) const noexcept
{
    const auto h = getWaveHeight();
    if (h <= 0)
        return 0.0f;
    return juce::jlimit (-1.0f, 1.0f, ((float) waveBorder.getTop() - py) / ((float) h * 0.5f) + 1.0f);
}

bool WaveGuiUtil::isInActiveArea (juce::Point<int> p) const noexcept
{
    return p.x >= activeBorder.getLeft() && p.y >= activeBorder.getTop()
           && p.x < m_component->getWidth() - activeBorder.getRight()
           && p.y < m_component->getHeight() - activeBorder.getBottom();
}

juce::Point<int> WaveGuiUtil::limitToActiveArea (juce::Point<int> p) const noexcept
{
    const auto right = std::max (activeBorder.getLeft(), m_component->getWidth() - activeBorder.getRight());
    const auto bottom = std::max (activeBorder.getTop(), m_component->getHeight() - activeBorder.getBottom());
    return { juce::jlimit (activeBorder.getLeft(), right, p.x), juce::jlimit (activeBorder.getTop(), bottom, p.y) };
}

void WaveGuiUtil::postTip (const juce::String& text) const
{
    if (m_eventFactory != nullptr)
        m_eventFactory->post (StringEvent (EventIds::statusText, text), nullptr);
}

void WaveGuiUtil::warpMouse (juce::Point<int> position) const
{
    m_mouse->setPointerPosition (m_component->localPointToGlobal (position).toFloat());
}

void WaveGuiUtil::hideCursor() const
{
    m_component->setMouseCursor (juce::MouseCursor::NoCursor);
}

void WaveGuiUtil::restoreCursor() const
{
    m_component->setMouseCursor (juce::MouseCursor::NormalCursor);
    m_mouse->setPointerHidden (false);
}

juce::Point<int> WaveGuiUtil::getMousePosition() const
{
    return m_component->getLocalPoint (nullptr, m_mouse->getPointerPosition()).roundToInt();
}

juce::ModifierKeys WaveGuiUtil::getRealtimeModifiers() const
{
    return m_mouse->getRealtimeModifiers();
}

juce::int64 WaveGuiUtil::nowMillis() const
{
    return m_mouse->getCurrentTimeMillis();
}

void WaveGuiUtil::repaintPoint (juce::Point<int> pixel) const
{
    if (pointRepainter)
        pointRepainter (pixel);
    else
        m_component->repaint();
}
