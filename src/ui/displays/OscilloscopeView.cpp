#include "ui/displays/OscilloscopeView.h"

#include "dsp/analysis/OscilloscopeTrace.h"
#include "ui/modules/SpectrumView.h"
#include "ui/styles/StyleAttributeCatalogue.h"
#include "ui/styles/StyleWrapper.h"

namespace OscilloscopeViewDetail
{
/** Display entries 0 .. n of a view W wide over C columns, and where entry i goes: a view at most C - 1 wide shows
    one column per pixel, a wider one spreads its C columns over its width. */
struct Spread
{
    Spread (int viewWidth, int columns)
        : count (std::max (0, std::min (viewWidth, columns - 1)))
        , step (count > 0 ? (float) viewWidth / (float) count : 1.0f)
    {
    }

    float xOf (int i) const noexcept { return (float) i * step; }

    int count;
    float step;
};

float readMin (const OscilloscopeColumn& column) noexcept
{
    return column.min.load (std::memory_order_relaxed);
}

float readMax (const OscilloscopeColumn& column) noexcept
{
    return column.max.load (std::memory_order_relaxed);
}

juce::Colour withAlphaTimes (juce::Colour colour, float factor)
{
    return colour.withAlpha ((juce::uint8) std::min (255, juce::roundToInt (factor * (float) colour.getAlpha())));
}
} // namespace OscilloscopeViewDetail

OscilloscopeView::Layer::Layer (const ServiceProvider& serviceProvider,
                                OscilloscopeTrace& trace,
                                const StyleWrapper& style)
    : m_trace (trace)
{
    m_styleLists = style.resolve (serviceProvider);
    m_selectedIndex = 0;
}

const ConfigurableClass& OscilloscopeView::Layer::getConfigurableClass() const
{
    return LayerAttributes::getEffectiveClass();
}

AttributeList& OscilloscopeView::Layer::getSelectedList()
{
    if (m_styleLists.empty())
        m_styleLists.emplace_back();
    m_selectedIndex = std::clamp (m_selectedIndex, 0, (int) m_styleLists.size() - 1);
    return m_styleLists[(size_t) m_selectedIndex];
}

OscilloscopeView::OscilloscopeView (const ServiceProvider& serviceProvider)
    : ConfigurableElement (serviceProvider)
    , TimerSlave (serviceProvider)
{
    setInterceptsMouseClicks (false, false);
}

OscilloscopeView::~OscilloscopeView()
{
    while (! m_layers.empty())
        m_layers.pop_back();
}

OscilloscopeView::Layer& OscilloscopeView::addLayer (OscilloscopeTrace& trace, const StyleWrapper& style)
{
    m_layers.push_back (std::make_unique<Layer> (getServiceProvider(), trace, style));
    return *m_layers.back();
}

const ConfigurableClass& OscilloscopeView::getConfigurableClass() const
{
    return OscilloscopeViewAttributes::getEffectiveClass();
}

AttributeList& OscilloscopeView::selectedList()
{
    if (m_styleLists.empty())
        m_styleLists.emplace_back();
    m_selectedIndex = std::clamp (m_selectedIndex, 0, (int) m_styleLists.size() - 1);
    return m_styleLists[(size_t) m_selectedIndex];
}

void OscilloscopeView::setDrawLeftChannel (bool draw)
{
    selectedList().set (OscilloscopeViewAttributes::get().DRAW_LEFTCHANNEL, draw);
}

void OscilloscopeView::setDrawRightChannel (bool draw)
{
    selectedList().set (OscilloscopeViewAttributes::get().DRAW_RIGHTCHANNEL, draw);
}

void OscilloscopeView::setDynamicsMode()
{
    selectedList().set (OscilloscopeViewAttributes::get().DYNAMICS_MODE, true);
}

void OscilloscopeView::setViewMode (int mode)
{
    selectedList().set (OscilloscopeViewAttributes::get().VIEW_MODE, mode);
    repaint();
}

void OscilloscopeView::setLooped (bool looped)
{
    selectedList().set (OscilloscopeViewAttributes::get().LOOPED, looped);
}

int OscilloscopeView::getViewMode() const
{
    const auto* mode = getStyle().get (OscilloscopeViewAttributes::get().VIEW_MODE);
    return mode != nullptr ? *mode : 0;
}

float OscilloscopeView::decibelPosition (float level) noexcept
{
    return (6.0f * SpectrumView::fastLog2 (std::max (level, 1.0e-12f)) + 60.0f) * 0.016666668f;
}

int OscilloscopeView::traceColumnFor (int x, int columns, int writeHead, bool looped) noexcept
{
    if (columns <= 0)
        return 0;
    const auto start = looped ? 0 : ((writeHead % columns) + columns) % columns;
    return (start + x) % columns;
}

void OscilloscopeView::resized()
{
    for (auto& layer : m_layers)
    {
        auto& trace = layer->m_trace;
        const auto wanted = std::clamp (getWidth() + 1, 1, OscilloscopeTrace::maxColumns);
        if (trace.m_numColumns.load (std::memory_order_relaxed) != wanted)
        {
            trace.setNumColumns (wanted);
            trace.m_clear.store (true, std::memory_order_relaxed);
        }
    }
    const auto h = (float) getHeight();
    m_leftCentre = h * 0.25f;
    m_rightCentre = h * 0.75f;
    m_laneScale = h * 0.25f - 4.0f;
}

void OscilloscopeView::tick()
{
    const auto anyVisible = std::any_of (m_layers.begin(), m_layers.end(), [] (const auto& l) { return l->m_visible; });
    if (anyVisible)
    {
        m_drawing = true;
        repaint();
    }
    else if (m_drawing)
    {
        m_drawing = false;
        repaint();
    }
}

juce::Colour OscilloscopeView::layerColour (const Layer& layer) const
{
    const auto& attributes = LayerAttributes::get();
    const auto& list = layer.getStyle();
    if (m_frozen)
        if (const auto* frozen = list.get (attributes.FROZEN_COLOUR))
            return frozen->colour;
    return list.getOrFallback (attributes.COLOUR).colour;
}

void OscilloscopeView::paint (juce::Graphics& g)
{
    if (! m_drawing || m_layers.empty())
        return;
    const auto& attributes = OscilloscopeViewAttributes::get();
    const auto& style = getStyle();
    const auto flag = [&style] (const BoolAttribute& attribute, bool absent)
    {
        const auto* value = style.get (attribute);
        return value != nullptr ? *value : absent;
    };
    const auto viewMode = getViewMode();
    const auto dynamics = flag (attributes.DYNAMICS_MODE, false);
    const auto left = flag (attributes.DRAW_LEFTCHANNEL, false);
    const auto right = flag (attributes.DRAW_RIGHTCHANNEL, false);
    const auto looped = flag (attributes.LOOPED, true);
    const auto h = (float) getHeight();

    for (auto& layerPointer : m_layers)
    {
        auto& layer = *layerPointer;
        if (! layer.m_visible)
            continue;
        if (layer.m_lineMode)
        {
            paintLine (g, layer, dynamics, looped);
            continue;
        }
        if (dynamics || viewMode == 2)
        {
            paintEnvelope (g, layer, left, right, dynamics, looped);
            continue;
        }
        const auto colour = layerColour (layer);
        const auto hasSecond = layer.m_trace.m_right != nullptr;
        if (left && right && viewMode == 0)
        {
            paintLane (g, layer, false, m_leftCentre, m_laneScale, colour, looped);
            if (hasSecond)
                paintLane (g, layer, true, m_rightCentre, m_laneScale, colour, looped);
        }
        else if (viewMode == 1)
        {
            const auto shaded = OscilloscopeViewDetail::withAlphaTimes (colour, 0.625f);
            paintLane (g, layer, false, h / 2.0f, h / 2.0f - 1.0f, shaded, looped);
            if (hasSecond)
                paintLane (g, layer, true, h / 2.0f, h / 2.0f - 1.0f, shaded, looped);
        }
        else if (left)
        {
            paintLane (g, layer, false, h / 2.0f, h / 2.0f - 1.0f, colour, looped);
        }
        else if (right && hasSecond)
        {
            paintLane (g, layer, true, h / 2.0f, h / 2.0f - 1.0f, colour, looped);
        }
    }
}

void OscilloscopeView::paintLine (juce::Graphics& g, Layer& layer, bool dynamics, bool looped)
{
    using namespace OscilloscopeViewDetail;
    auto& trace = layer.m_trace;
    const auto w = getWidth();
    const auto h = (float) getHeight();
    const auto& attributes = LayerAttributes::get();

    if (! trace.m_clear.load (std::memory_order_relaxed) && trace.m_left != nullptr && w > 0)
    {
        const auto colour = layerColour (layer);
        const auto frequency = trace.m_frequency.load (std::memory_order_relaxed);
        const auto fade = frequency <= 10.0f ? 1.0f - frequency / 20.0f : 1.0f;
        const auto columns = trace.getNumColumns();
        const auto head = trace.m_writeHead.load (std::memory_order_relaxed);
        const Spread spread (w, columns);
        const auto yOf = [&] (const OscilloscopeColumn& column)
        {
            auto v = (readMin (column) + readMax (column)) * 0.5f;
            if (dynamics)
                v = decibelPosition (v);
            return h - std::clamp (v, -1.0f, 1.0f) * (h - 1.0f);
        };
        const auto stopAt = [w] (float x) { return std::clamp (x / (float) w, 0.0f, 1.0f); };

        struct Segment
        {
            juce::Path path;
            juce::ColourGradient gradient;
        };
        std::vector<Segment> segments;
        const auto startSegment = [&] (float x, float y)
        {
            auto& segment = segments.emplace_back();
            segment.gradient.point1 = { 0.0f, 0.0f };
            segment.gradient.point2 = { (float) w, 0.0f };
            segment.gradient.isRadial = false;
            segment.gradient.addColour (0.0, colour.withAlpha ((juce::uint8) 0));
            segment.path.startNewSubPath (x, y);
        };

        if (spread.count > 0)
        {
            const auto last = traceColumnFor (spread.count - 1, columns, head, looped);
            startSegment (-1.0f, yOf (trace.m_left[(size_t) last]));
        }
        auto previous = -1.0f;
        for (int x = 0; x < spread.count; ++x)
        {
            auto& column = trace.m_left[(size_t) traceColumnFor (x, columns, head, looped)];
            const auto intensity = column.intensity.load (std::memory_order_relaxed);
            column.intensity.store (intensity * fade, std::memory_order_relaxed);
            const auto px = spread.xOf (x);
            const auto y = yOf (column);
            float stop;
            if (previous > intensity || (previous == 0.0f && intensity > 0.0f))
            {
                startSegment (px - 1.0f, y);
                stop = stopAt (px - 1.0f);
            }
            else
            {
                segments.back().path.lineTo (px, y);
                stop = stopAt (px);
            }
            segments.back().gradient.addColour (stop, withAlphaTimes (colour, intensity));
            previous = intensity;
        }
        const juce::PathStrokeType stroke (1.5f, juce::PathStrokeType::mitered, juce::PathStrokeType::butt);
        for (auto& segment : segments)
            if (segment.gradient.getNumColours() >= 2)
            {
                g.setGradientFill (segment.gradient);
                g.strokePath (segment.path, stroke);
            }
    }

    if (layer.m_showThreshold && w > 0)
    {
        auto v = layer.m_threshold;
        if (dynamics)
            v = decibelPosition (v);
        g.setColour (layer.getStyle().getOrFallback (attributes.THRESHOLD_COLOUR));
        g.fillRect (0, (int) (h - std::max (0.0001f, v) * (h - 1.0f)), w, 1);
    }
}

void OscilloscopeView::paintEnvelope (
    juce::Graphics& g, Layer& layer, bool left, bool right, bool dynamics, bool looped)
{
    using namespace OscilloscopeViewDetail;
    auto& trace = layer.m_trace;
    if ((! left && ! right) || trace.m_clear.load (std::memory_order_relaxed) || trace.m_left == nullptr)
        return;
    const auto useFirst = left || trace.m_right == nullptr;
    const auto useSecond = right && trace.m_right != nullptr;
    const auto w = getWidth();
    const auto h = (float) getHeight();
    const auto columns = trace.getNumColumns();
    const auto head = trace.m_writeHead.load (std::memory_order_relaxed);
    const Spread spread (w, columns);
    if (spread.count <= 0)
        return;

    const auto peakOf = [&] (int x, bool& clipped)
    {
        const auto index = (size_t) traceColumnFor (x, columns, head, looped);
        float peak = 0.0f;
        clipped = false;
        for (const auto* channel :
             { useFirst ? trace.m_left.get() : nullptr, useSecond ? trace.m_right.get() : nullptr })
        {
            if (channel == nullptr)
                continue;
            const auto lo = readMin (channel[index]);
            const auto hi = readMax (channel[index]);
            peak = std::max ({ peak, std::abs (lo), std::abs (hi) });
            clipped = clipped || hi > 1.0f || lo < -1.0f;
        }
        return peak;
    };
    const auto yOf = [&] (float peak)
    {
        auto v = m_gain * peak;
        if (dynamics)
            v = decibelPosition (v);
        return (1.0f - std::min (1.0f, v)) * (h + 1.0f);
    };

    const auto& attributes = LayerAttributes::get();
    const auto drawClipping =
        layer.getStyle().get (attributes.DRAW_CLIPPING) != nullptr && *layer.getStyle().get (attributes.DRAW_CLIPPING);
    juce::Path path;
    juce::RectangleList<float> clips;
    bool clipped = false;
    const auto y0 = yOf (peakOf (0, clipped));
    path.startNewSubPath (-1.0f, y0);
    path.lineTo (0.0f, y0);
    if (clipped)
        clips.addWithoutMerging ({ -0.5f, 0.0f, 2.0f, 1.5f });
    for (int x = 1; x <= spread.count; ++x)
    {
        const auto px = spread.xOf (x);
        path.lineTo (px, yOf (peakOf (x, clipped)));
        if (clipped)
            clips.addWithoutMerging ({ px - 0.5f, 0.0f, 2.0f, 1.5f });
    }
    path.lineTo ((float) w, h + 1.0f);
    path.lineTo (0.0f, h + 1.0f);
    path.closeSubPath();
    g.setColour (layerColour (layer));
    g.fillPath (path);
    if (drawClipping && ! clips.isEmpty())
    {
        g.setColour (layer.getStyle().getOrFallback (attributes.CLIPPING_COLOUR));
        g.fillRectList (clips);
    }
}

int OscilloscopeView::copyColumns (const OscilloscopeTrace& trace,
                                   bool secondChannel,
                                   bool looped,
                                   std::vector<juce::Point<float>>& columns)
{
    const auto* source = secondChannel ? trace.m_right.get() : trace.m_left.get();
    const auto count = trace.getNumColumns();
    if (source == nullptr)
        return 0;
    if ((int) columns.size() != count)
        columns.resize ((size_t) count);
    const auto head = trace.m_writeHead.load (std::memory_order_relaxed);
    for (int x = 0; x < count; ++x)
    {
        const auto& column = source[(size_t) traceColumnFor (x, count, head, looped)];
        columns[(size_t) x] = { OscilloscopeViewDetail::readMin (column), OscilloscopeViewDetail::readMax (column) };
    }
    return count;
}

void OscilloscopeView::paintLane (
    juce::Graphics& g, Layer& layer, bool secondChannel, float centre, float scale, juce::Colour colour, bool looped)
{
    using namespace OscilloscopeViewDetail;
    const auto& trace = layer.m_trace;
    const auto& attributes = LayerAttributes::get();
    const auto& list = layer.getStyle();
    const auto boolOf = [&list] (const BoolAttribute& attribute)
    {
        const auto* value = list.get (attribute);
        return value != nullptr && *value;
    };
    const auto lineWhenClear = boolOf (attributes.DRAW_LINE_WHEN_CLEAR);
    const auto w = getWidth();

    if (trace.m_clear.load (std::memory_order_relaxed))
    {
        if (lineWhenClear)
        {
            const auto yc = centre - std::min (1.0f, trace.m_clearValue) * scale + 0.5f;
            g.setColour (colour);
            g.drawLine (0.0f, yc, (float) w, yc);
        }
        return;
    }

    auto& columns = secondChannel ? m_rightColumns : m_leftColumns;
    const auto count = copyColumns (trace, secondChannel, looped, columns);
    const Spread spread (w, count);
    if (spread.count <= 0)
        return;

    const auto padOf = [lineWhenClear] (juce::Point<float> column)
    {
        const auto silent = column.x >= -0.00001f && column.y <= 0.00001f;
        return silent && ! lineWhenClear ? 0.0f : 0.5f;
    };
    const auto top = [&] (int x)
    {
        const auto c = columns[(size_t) x];
        return centre - m_gain * c.y * scale - padOf (c);
    };
    const auto bottom = [&] (int x)
    {
        const auto c = columns[(size_t) std::min (x, spread.count - 1)];
        return centre - m_gain * c.x * scale + padOf (c);
    };

    juce::Path path;
    path.startNewSubPath (0.0f, top (0));
    for (int x = 1; x <= spread.count; ++x)
        path.lineTo (spread.xOf (x), std::min (top (x), top (x - 1)));
    for (int x = spread.count; x >= 1; --x)
        path.lineTo (spread.xOf (x), std::max (bottom (x - 1), bottom (x)));
    path.lineTo (0.0f, bottom (0));
    path.closeSubPath();

    {
        juce::Graphics::ScopedSaveState saved (g);
        g.reduceClipRegion (0, (int) (centre - scale), w, (int) (2.0f * scale) + 1);
        g.setColour (colour);
        g.fillPath (path);
    }

    if (boolOf (attributes.DRAW_CLIPPING))
    {
        g.setColour (list.getOrFallback (attributes.CLIPPING_COLOUR));
        for (int x = 0; x <= spread.count; ++x)
        {
            const auto c = columns[(size_t) std::min (x, count - 1)];
            const auto px = spread.xOf (x);
            if (c.y > 1.0f)
                g.fillRect (px - 0.5f, std::floor (centre - scale) - 0.5f, 2.0f, 1.5f);
            if (c.x < -1.0f)
                g.fillRect (px - 0.5f, std::ceil (centre + scale), 2.0f, 1.5f);
        }
    }
}
