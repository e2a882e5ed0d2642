#include "ui/displays/ImpulseResponseView.h"

#include "dsp/SegmentedImpulseResponse.h"
#include "dsp/analysis/OscilloscopeTrace.h"
#include "engine/SharedObjects.h"
#include "ui/styles/ProductStyles.h"
#include "ui/styles/StyleAttributeCatalogue.h"
#include "ui/styles/StyleWrapper.h"

namespace ImpulseResponseViewDetail
{
float signedRoot (float v) noexcept
{
    return -std::copysign (1.0f, v) * std::sqrt (std::abs (v));
}
} // namespace ImpulseResponseViewDetail

ImpulseResponseView::ImpulseResponseView (const ServiceProvider& provider,
                                          ResponseState& response,
                                          OscilloscopeTrace& tail,
                                          AtomicPeakValue& level,
                                          const StyleWrapper& style)
    : ConfigurableElement (provider)
    , TimerSlave (provider)
    , m_response (response)
    , m_tail (tail)
    , m_level (level)
{
    setInterceptsMouseClicks (false, false);
    setStyle (style);
    m_outsidePath.setUsingNonZeroWinding (false);
    m_listener = m_response.createFunctionListener (
        [this]
        {
            m_redraw = true;
            repaint();
        });
    m_redraw = true;
    repaint();
}

ImpulseResponseView::ImpulseResponseView (const ServiceProvider& provider,
                                          ResponseState& response,
                                          OscilloscopeTrace& tail,
                                          AtomicPeakValue& level)
    : ImpulseResponseView (provider, response, tail, level, StyleWrapper (&ProductStyles::createImpulseResponseView))
{
}

ImpulseResponseView::~ImpulseResponseView()
{
    m_listener.reset();
}

const ConfigurableClass& ImpulseResponseView::getConfigurableClass() const
{
    return ImpulseResponseViewAttributes::getEffectiveClass();
}

void ImpulseResponseView::resized()
{
    m_redraw = true;
}

void ImpulseResponseView::styleChanged()
{
    m_redraw = true;
}

void ImpulseResponseView::tick()
{
    repaint();
}

void ImpulseResponseView::rebuild()
{
    using ImpulseResponseViewDetail::signedRoot;
    const auto& attributes = ImpulseResponseViewAttributes::get();
    const auto& style = getStyle();
    const float w = (float) getWidth(), h = (float) getHeight();

    Corners corners{ 0.0f, false, false, false, false };
    if (const auto* given = style.get (attributes.CORNERS))
        corners = *given;
    if (corners.radius == Corners::halfOfShorterSide)
        corners.radius = std::min (w, h) / 2.0f;
    m_background = corners.makeOutline ({ 0.0f, 0.0f, w, h });

    juce::BorderSize<float> borders;
    if (const auto* given = style.get (attributes.BORDERS))
        borders = *given;
    m_inner = { juce::roundToInt (borders.getLeft()),
                juce::roundToInt (borders.getTop()),
                std::max (0, juce::roundToInt (w - borders.getLeft() - borders.getRight())),
                std::max (0, juce::roundToInt (h - borders.getTop() - borders.getBottom())) };

    // One tail column per pixel, never more than the trace holds: the count first, then the clear request that
    // makes the audio side adopt it.
    const int columns = std::min (m_inner.getWidth(), OscilloscopeTrace::maxColumns);
    if (columns > 0 && columns != m_tail.m_numColumns.load (std::memory_order_relaxed))
    {
        m_tail.setNumColumns (columns);
        m_tail.m_clear.store (true, std::memory_order_release);
    }

    m_envelope.clear();
    m_tailColumns.assign ((size_t) std::max (columns, 0), { 0.0f, 0.0f });
    m_envelopePath.clear();
    m_outsidePath.clear();
    if (columns == 0)
        return;

    const auto response = m_response.getValue();
    if (response == nullptr)
        return;
    const auto& samples = response->getSamples();
    const int length = std::min (response->getLength(), samples.getNumSamples());
    if (length <= 0 || samples.getNumChannels() < 1)
        return;
    const float* left = samples.getReadPointer (0);
    const float* right = samples.getNumChannels() > 1 ? samples.getReadPointer (1) : left;
    const float gain = response->getDisplayGain();

    const int perColumn = (length + columns - 1) / columns;
    m_envelope.resize ((size_t) columns, { 0.0f, 0.0f });
    for (int k = 0; k < columns; ++k)
    {
        const int first = k * perColumn, end = std::min (length, first + perColumn);
        if (first >= end)
            continue;
        float low = 100000.0f, high = -100000.0f;
        for (int i = first; i < end; ++i)
        {
            low = std::min ({ low, left[i], right[i] });
            high = std::max ({ high, left[i], right[i] });
        }
        m_envelope[(size_t) k] = { gain * low, std::max (gain * high, gain * low) };
    }

    const float x = (float) m_inner.getX(), half = (float) m_inner.getHeight() / 2.0f;
    const float spread = (float) m_inner.getWidth() / (float) columns;
    m_envelopePath.startNewSubPath (x, h / 2.0f + half * signedRoot (m_envelope[0].first));
    for (int k = 1; k < columns; ++k)
        m_envelopePath.lineTo (x + (float) k * spread, h / 2.0f + half * signedRoot (m_envelope[(size_t) k].first));
    for (int k = columns - 1; k >= 0; --k)
        m_envelopePath.lineTo (x + (float) k * spread, h / 2.0f + half * signedRoot (m_envelope[(size_t) k].second));
    m_envelopePath.closeSubPath();

    m_outsidePath.addRectangle (0.0f, 0.0f, w, h);
    m_outsidePath.addPath (m_envelopePath);
}

void ImpulseResponseView::setNote (const juce::String& note, juce::Colour colour)
{
    if (note == m_note && colour == m_noteColour)
        return;
    m_note = note;
    m_noteColour = colour;
    repaint();
}

void ImpulseResponseView::paint (juce::Graphics& g)
{
    if (m_redraw)
    {
        rebuild();
        m_redraw = false;
    }
    paintResponse (g);
    if (m_note.isEmpty())
        return;
    g.setColour (m_noteColour);
    g.setFont (juce::Font ("Verdana", 11.0f, juce::Font::plain));
    g.drawFittedText (m_note, m_inner.reduced (4, 2), juce::Justification::topLeft, 2, 1.0f);
}

void ImpulseResponseView::paintResponse (juce::Graphics& g)
{
    const auto& attributes = ImpulseResponseViewAttributes::get();
    const auto& style = getStyle();
    const float h = (float) getHeight();

    g.setColour (style.getOrFallback (attributes.BACKGROUND));
    g.fillPath (m_background);

    juce::Graphics::ScopedSaveState inner (g);
    g.reduceClipRegion (m_inner);
    g.setColour (style.getOrFallback (attributes.IR));
    g.fillPath (m_envelopePath);

    m_tailPath.clear();
    const int columns = (int) m_envelope.size();
    if (m_tail.m_clear.load (std::memory_order_acquire) || columns == 0 || m_tail.m_left == nullptr)
        return;
    const int size = m_tail.getNumColumns();
    if (size != columns)
        return;

    const int head = std::clamp ((int) m_tail.m_writeHead.load (std::memory_order_relaxed), 0, size);
    auto& tail = m_tailColumns;
    for (int j = 0; j < columns; ++j)
    {
        const auto index = (size_t) ((head + j) % size);
        const auto& l = m_tail.m_left[index];
        float low = l.min.load (std::memory_order_relaxed), high = l.max.load (std::memory_order_relaxed);
        if (m_tail.m_right != nullptr)
        {
            const auto& r = m_tail.m_right[index];
            low = std::min (low, r.min.load (std::memory_order_relaxed));
            high = std::max (high, r.max.load (std::memory_order_relaxed));
        }
        tail[(size_t) j] = { low, std::max (high, low) };
    }

    const float x = (float) m_inner.getX(), half = (float) m_inner.getHeight() / 2.0f;
    const float spread = (float) m_inner.getWidth() / (float) columns;
    auto weight = [this] (int k)
    {
        const auto& [low, high] = m_envelope[(size_t) k];
        return std::sqrt (std::max (std::abs (low), std::abs (high)));
    };
    m_tailPath.startNewSubPath (x, h / 2.0f - weight (0) * tail[(size_t) columns - 1].second * half);
    for (int k = 1; k < columns; ++k)
        m_tailPath.lineTo (x + (float) k * spread,
                           h / 2.0f - weight (k) * tail[(size_t) (columns - 1 - k)].second * half);
    for (int k = columns - 1; k >= 0; --k)
        m_tailPath.lineTo (x + (float) k * spread,
                           h / 2.0f - weight (k) * tail[(size_t) (columns - 1 - k)].first * half);
    m_tailPath.closeSubPath();

    m_lastLevelScale = std::sqrt (std::max (m_level.read(), 0.0f));
    const auto scaled = juce::AffineTransform::scale (1.0f, m_lastLevelScale, 0.0f, h / 2.0f);
    {
        juce::Graphics::ScopedSaveState clip (g);
        g.reduceClipRegion (m_envelopePath);
        g.setColour (style.getOrFallback (attributes.OSCILLOSCOPE));
        g.fillPath (m_tailPath, scaled);
    }
    {
        juce::Graphics::ScopedSaveState clip (g);
        g.reduceClipRegion (m_outsidePath);
        g.setColour (style.getOrFallback (attributes.OSCILLOSCOPE_CLIPPED));
        g.fillPath (m_tailPath, scaled);
    }
}
