#include "ui/wave/WaveAxisLabels.h"

#include "dsp/WaveCubic.h"
#include "ui/styles/StyleAttributeCatalogue.h"
#include "ui/wave/WaveControl.h"

#include <cmath>

namespace WaveAxisLabelsDetail
{
juce::Colour colourOf (const AttributeList& style, const ColourAttribute& attribute)
{
    const auto* colour = style.get (attribute);
    return colour != nullptr ? *colour : juce::Colour();
}

juce::Font fontOf (const AttributeList& style, const FontAttribute& attribute)
{
    if (const auto* font = style.get (attribute); font != nullptr && font->has_value())
        return **font;
    return {};
}

juce::BorderSize<float> bordersOf (const AttributeList& style, const BordersAttribute& attribute)
{
    const auto* borders = style.get (attribute);
    return borders != nullptr ? *borders : juce::BorderSize<float>();
}

int intOf (const AttributeList& style, const IntAttribute& attribute)
{
    const auto* value = style.get (attribute);
    return value != nullptr ? *value : 0;
}
} // namespace WaveAxisLabelsDetail

//==============================================================================
WaveXLabels::WaveXLabels (const ServiceProvider& serviceProvider)
    : ConfigurableElement (serviceProvider)
{
    setInterceptsMouseClicks (false, false);
}

const ConfigurableClass& WaveXLabels::getConfigurableClass() const
{
    return WaveXLabelsAttributes::getEffectiveClass();
}

juce::Font WaveXLabels::font() const
{
    return WaveAxisLabelsDetail::fontOf (getStyle(), WaveXLabelsAttributes::get().FONT);
}

void WaveXLabels::setLabels (const juce::StringArray& labels)
{
    m_labels = labels;
    m_firstHalf = m_lastHalf = -1;
    repaint();
}

void WaveXLabels::styleChanged()
{
    m_firstHalf = m_lastHalf = -1;
    repaint();
}

int WaveXLabels::labelWidth (const juce::String& label) const
{
    juce::AttributedString text;
    text.append (label, font());
    text.setJustification (juce::Justification::centredTop);
    juce::TextLayout layout;
    layout.createLayout (text, 100000.0f);
    return (int) std::floor (layout.getWidth()) + 2;
}

std::vector<std::pair<juce::Rectangle<int>, juce::Justification>> WaveXLabels::layOutLabels()
{
    std::vector<std::pair<juce::Rectangle<int>, juce::Justification>> boxes;
    const auto n = m_labels.size();
    if (n == 0)
        return boxes;
    if (n > 1)
    {
        if (m_firstHalf < 0)
            m_firstHalf = labelWidth (m_labels[0]) / 2;
        if (m_lastHalf < 0)
            m_lastHalf = labelWidth (m_labels[n - 1]) / 2;
    }
    const auto& a = WaveXLabelsAttributes::get();
    const auto b = WaveAxisLabelsDetail::bordersOf (getStyle(), a.BORDERS);
    const auto li = WaveAxisLabelsDetail::intOf (getStyle(), a.LEFT_INDENT);
    const auto ri = WaveAxisLabelsDetail::intOf (getStyle(), a.RIGHT_INDENT);
    const auto m = (float) (getWidth() - (int) (b.getLeft() + b.getRight())) / (float) std::max (n - 1, 1);
    const auto bw = (int) m;
    const auto half = (int) (0.5f * m);
    const auto y = (int) b.getTop();
    const auto h = getHeight() - (int) (b.getTop() + b.getBottom());
    for (int i = 0; i < n; ++i)
    {
        const auto cx = (int) ((float) i * m) + (int) b.getLeft();
        auto x = cx - half + 1;
        auto justification = juce::Justification (juce::Justification::centredTop);
        bool firstRule = false;
        if (i == 0 && cx - m_firstHalf < li)
        {
            x = li;
            justification = juce::Justification::topLeft;
            firstRule = true;
        }
        if (i == n - 1 && ! firstRule && cx + m_lastHalf > getWidth() - ri)
        {
            x = getWidth() - ri - bw;
            justification = juce::Justification::topRight;
        }
        boxes.push_back ({ { x, y, bw, h }, justification });
    }
    return boxes;
}

void WaveXLabels::paint (juce::Graphics& g)
{
    const auto boxes = layOutLabels();
    if (boxes.empty())
        return;
    g.setColour (WaveAxisLabelsDetail::colourOf (getStyle(), WaveXLabelsAttributes::get().TEXT));
    g.setFont (font());
    for (size_t i = 0; i < boxes.size(); ++i)
        g.drawText (m_labels[(int) i], boxes[i].first, boxes[i].second, false);
}

//==============================================================================
WaveYLabels::WaveYLabels (const ServiceProvider& serviceProvider)
    : ConfigurableElement (serviceProvider)
{
    setInterceptsMouseClicks (false, false);
    position = [this] (int i)
    {
        const auto d = labels.size() >= 3 ? labels.size() - 1 : 1;
        return (float) i / (float) d;
    };
}

const ConfigurableClass& WaveYLabels::getConfigurableClass() const
{
    return WaveYLabelsAttributes::getEffectiveClass();
}

void WaveYLabels::setLabels (const juce::StringArray& newLabels)
{
    labels = newLabels;
    repaint();
}

std::vector<std::pair<juce::Rectangle<int>, juce::String>> WaveYLabels::layOutLabels() const
{
    std::vector<std::pair<juce::Rectangle<int>, juce::String>> boxes;
    const auto& a = WaveYLabelsAttributes::get();
    const auto b = WaveAxisLabelsDetail::bordersOf (getStyle(), a.BORDERS);
    const auto ti = WaveAxisLabelsDetail::intOf (getStyle(), a.TOP_INDENT);
    const auto x = (int) b.getLeft();
    const auto w = getWidth() - (int) (b.getLeft() + b.getRight());
    const auto h = lineHeight + boxExtra;
    const auto range = getHeight() - (int) (b.getTop() + b.getBottom());
    for (int i = 0; i < labels.size(); ++i)
    {
        const auto y = ti + (int) (position (i) * (float) range);
        const auto lines = juce::StringArray::fromTokens (labels[i], "\n", {});
        if (lines.size() <= 1)
        {
            boxes.push_back ({ { x, y, w, h }, labels[i] });
            continue;
        }
        static constexpr float shares[] = { 0.0f, 0.5f, 1.0f };
        auto top = y - (int) ((float) ((lines.size() - 1) * lineHeight) * shares[i % 3]);
        for (const auto& line : lines)
        {
            boxes.push_back ({ { x, top, w, h }, line });
            top += lineHeight;
        }
    }
    return boxes;
}

void WaveYLabels::paint (juce::Graphics& g)
{
    if (labels.isEmpty())
        return;
    const auto& a = WaveYLabelsAttributes::get();
    g.setColour (WaveAxisLabelsDetail::colourOf (getStyle(), a.TEXT));
    g.setFont (WaveAxisLabelsDetail::fontOf (getStyle(), a.FONT));
    const auto* set = getStyle().get (a.JUSTIFICATION);
    const auto justification = set != nullptr ? *set : juce::Justification (juce::Justification::centred);
    for (const auto& [box, text] : layOutLabels())
        g.drawText (text, box, justification, false);
}

//==============================================================================
ZeroBreakpointMarkerLine::ZeroBreakpointMarkerLine (const ServiceProvider& serviceProvider,
                                                    WaveControl& control,
                                                    WaveStateModel& wave)
    : ConfigurableElement (serviceProvider)
    , m_control (control)
    , m_wave (wave)
{
    setInterceptsMouseClicks (false, false);
    m_listener = m_wave.createFunctionListener (
        [this]
        {
            if (isVisible())
                updatePositions();
        });
}

ZeroBreakpointMarkerLine::~ZeroBreakpointMarkerLine()
{
    m_listener.reset();
}

const ConfigurableClass& ZeroBreakpointMarkerLine::getConfigurableClass() const
{
    return ZeroBreakpointMarkerLineAttributes::getEffectiveClass();
}

void ZeroBreakpointMarkerLine::visibilityChanged()
{
    if (isVisible())
        updatePositions();
}

void ZeroBreakpointMarkerLine::updatePositions()
{
    m_positions.clear();
    const auto values = m_wave.getPointValues();
    WaveCubic::findBottomHardPoints (values, m_positions);
    repaint();
}

int ZeroBreakpointMarkerLine::findHighlighted()
{
    const auto* hovered = m_control.getPointsController().getHoveredPoint().get();
    if (hovered == nullptr || m_positions.empty())
        return -1;
    const auto& border = m_control.getGeometry().waveBorder;
    const auto L = (float) border.getLeft(), R = (float) border.getRight();
    const auto T = (float) border.getTop(), B = (float) border.getBottom();
    const auto W = (float) m_control.getWidth(), H = (float) m_control.getHeight();
    const auto hx = juce::roundToInt (L + (W - L - R) * (float) hovered->x / 8192.0f);
    const auto hy = juce::roundToInt (T + (0.5f - 0.5f * hovered->y) * (H - T - B));
    const auto y0 = (float) getHeight() - 5.0f;
    const auto dy = (float) (hy + m_control.getY()) - (float) ((int) y0 + getY());
    for (size_t i = 0; i < m_positions.size(); ++i)
    {
        const auto x = L + (W - L - R) * (float) m_positions[i] / 8192.0f;
        if (std::abs (x - (float) hx) < 8.0f && (int) std::hypot ((float) hx - (float) (int) x, dy) <= 7)
            return (int) i;
    }
    return -1;
}

void ZeroBreakpointMarkerLine::paint (juce::Graphics& g)
{
    if (m_positions.empty())
        return;
    const auto& a = ZeroBreakpointMarkerLineAttributes::get();
    const auto highlighted = findHighlighted();
    const auto& border = m_control.getGeometry().waveBorder;
    const auto L = (float) border.getLeft(), R = (float) border.getRight(), W = (float) m_control.getWidth();
    const auto y0 = (float) getHeight() - 5.0f;
    for (size_t i = 0; i < m_positions.size(); ++i)
    {
        const auto x = L + (W - L - R) * (float) m_positions[i] / 8192.0f;
        if ((int) i == highlighted)
        {
            g.setColour (WaveAxisLabelsDetail::colourOf (getStyle(), a.HOVERED_OUTLINE));
            g.fillEllipse (x - 2.5f, y0 - 1.0f, 5.0f, 5.0f);
            g.setColour (WaveAxisLabelsDetail::colourOf (getStyle(), a.HOVERED_MARKER));
        }
        else
        {
            g.setColour (WaveAxisLabelsDetail::colourOf (getStyle(), a.MARKER));
        }
        g.fillEllipse (x - 1.5f, y0, 3.0f, 3.0f);
    }
}

//==============================================================================
WaveTimeBackground::WaveTimeBackground (const ServiceProvider& serviceProvider)
    : ConfigurableElement (serviceProvider)
{
    setInterceptsMouseClicks (false, false);
}

const ConfigurableClass& WaveTimeBackground::getConfigurableClass() const
{
    return WaveTimeBackgroundAttributes::getEffectiveClass();
}

void WaveTimeBackground::setRatio (float ratio)
{
    if (ratio == m_ratio)
        return;
    m_ratio = ratio;
    repaint();
}

void WaveTimeBackground::paint (juce::Graphics& g)
{
    const auto c = m_ratio;
    const auto w = (float) getWidth(), h = (float) getHeight();
    if (c <= 0.0f || w <= 0.0f || h <= 0.0f)
        return;
    const auto& a = WaveTimeBackgroundAttributes::get();
    juce::Path region;
    region.startNewSubPath (0.0f, 0.0f);
    if (c < 1.0f)
    {
        region.lineTo (w, c * h);
        region.lineTo (w, h);
    }
    else
    {
        region.lineTo (w / c, h);
    }
    region.lineTo (0.0f, h);
    region.closeSubPath();
    {
        juce::Graphics::ScopedSaveState state (g);
        g.setColour (WaveAxisLabelsDetail::colourOf (getStyle(), a.PATTERN));
        g.reduceClipRegion (region);
        // Hatch lines 16 px apart, from the top edge (then the right edge) to the left edge (then the bottom edge).
        for (float k = 16.0f; k < w + h; k += 16.0f)
        {
            const juce::Point<float> from (std::min (k, w), std::max (0.0f, k - w));
            const juce::Point<float> to (std::max (0.0f, k - h), std::min (k, h));
            g.drawLine ({ from, to }, 4.0f);
        }
    }
    g.setColour (WaveAxisLabelsDetail::colourOf (getStyle(), a.LINE));
    g.drawLine (0.0f, 0.0f, c < 1.0f ? w : w / c, c < 1.0f ? c * h : h, 1.5f);
}

//==============================================================================
WaveTimeOffset::WaveTimeOffset (const ServiceProvider& serviceProvider)
    : ConfigurableElement (serviceProvider)
    , TimerSlave (serviceProvider)
    , Control (serviceProvider, this)
{
}

WaveTimeOffset::~WaveTimeOffset()
{
    m_trailGraphics.reset();
    m_trail.reset();
    m_blurred.reset();
}

const ConfigurableClass& WaveTimeOffset::getConfigurableClass() const
{
    return WaveTimeOffsetAttributes::getEffectiveClass();
}

void WaveTimeOffset::tick()
{
    const auto* t = trace ? trace() : nullptr;
    if (t != nullptr && t->enabled)
    {
        m_animating = true;
        repaint();
    }
    else if (m_animating)
    {
        m_animating = false;
        repaint();
    }
}

void WaveTimeOffset::drawPointers (juce::Graphics& g, float x, float y, float w, float h) const
{
    const auto& a = WaveTimeOffsetAttributes::get();
    const auto phi = phase != nullptr ? *phase : 0.0f;
    const auto xc = x + phi * w;
    g.setColour (WaveAxisLabelsDetail::colourOf (getStyle(), a.CURRENT_POSITION));
    g.drawLine (xc, y, xc, y + h);
    if (ratio <= 0.0f)
        return;
    const auto off = ((offset != nullptr ? *offset : 1.0f) - 1.0f) / ratio;
    auto p = phi + off - std::floor (phi + off);
    if (p < 0.0f)
        p += 1.0f;
    const auto xp = x + p * w;
    const auto band = [&] (juce::Colour colour, float x0, float x1, float gradientFrom, float gradientTo)
    {
        g.setGradientFill (juce::ColourGradient (colour.withAlpha ((juce::uint8) 76), gradientFrom, 0.0f, colour.withAlpha ((juce::uint8) 0), gradientTo, 0.0f, false));
        g.fillRect (juce::Rectangle<float> (x0, y, x1 - x0, h));
    };
    if (off >= -1.0f)
    {
        const auto colour = WaveAxisLabelsDetail::colourOf (getStyle(), a.POINTER);
        g.setColour (colour);
        g.drawLine (xp, y, xp, y + h);
        if (xc >= xp + 0.5f)
        {
            band (colour, xp, xc, xp, xc);
        }
        else
        {
            const auto d = -off * w;
            if (d <= 1.0f)
                return;
            band (colour, xp, x + w, xp, xp + d);
            band (colour, x, xc, xc - d, xc);
        }
        return;
    }
    const auto colour = WaveAxisLabelsDetail::colourOf (getStyle(), a.POINTER_PAST_END);
    band (colour, xp, xp + 40.0f, xp, xp + 40.0f);
    band (colour, xp - w, xp - w + 40.0f, xp - w, xp - w + 40.0f);
    g.setColour (colour);
    g.drawLine (xp, y, xp, y + h);
}

void WaveTimeOffset::paint (juce::Graphics& g)
{
    const auto& a = WaveTimeOffsetAttributes::get();
    const auto w = getWidth(), h = getHeight();
    const auto iw = std::max (w - 10, 1) - 1;
    const auto ih = std::max (h - 6, 0);

    g.setColour (WaveAxisLabelsDetail::colourOf (getStyle(), a.BACKGROUND));
    g.fillRoundedRectangle (getLocalBounds().toFloat(), 2.5f);

    juce::Path grid;
    const auto mid = (float) ih / 2.0f + 3.0f;
    grid.startNewSubPath (5.0f, mid);
    grid.lineTo ((float) (std::max (w - 10, 1) + 4), mid);
    for (int k = 0; k <= 4; ++k)
    {
        const auto gx = 5.5f + (float) k * (float) iw / 4.0f;
        grid.startNewSubPath (gx, 3.0f);
        grid.lineTo (gx, (float) ih + 3.0f);
    }
    g.setColour (WaveAxisLabelsDetail::colourOf (getStyle(), a.GRID));
    g.strokePath (grid, juce::PathStrokeType (1.0f, juce::PathStrokeType::mitered, juce::PathStrokeType::butt));

    juce::Graphics::ScopedSaveState state (g);
    g.reduceClipRegion (5, 3, iw, ih);

    const auto* t = trace ? trace() : nullptr;
    if (t != nullptr && t->enabled && ! t->resetPending && iw >= 1 && t->count > 0)
    {
        g.setColour (WaveAxisLabelsDetail::colourOf (getStyle(), a.OSCILLOSCOPE));
        const auto nc = t->count;
        int previousEnd = 0;
        for (int i = 0; i < iw; ++i)
        {
            const auto e = std::max ((int) ((float) i / (float) iw * (float) nc), previousEnd);
            auto lo = std::numeric_limits<float>::max(), hi = std::numeric_limits<float>::lowest();
            for (int k = previousEnd; k <= e; ++k)
                for (int c = 0; c < 2; ++c)
                    if (t->minima[c] != nullptr && t->maxima[c] != nullptr)
                    {
                        lo = std::min (lo, t->minima[c][k % nc]);
                        hi = std::max (hi, t->maxima[c][k % nc]);
                    }
            previousEnd = e;
            const auto yOf = [&] (float v) { return v * (-(float) ih / 2.0f) + (float) (ih / 2) + 3.0f; };
            if (lo <= hi && yOf (lo) > yOf (hi))
                g.fillRect (juce::Rectangle<float> ((float) (i + 5), yOf (hi), 1.0f, yOf (lo) - yOf (hi)));
        }
    }

    const auto playing = isPlaying && isPlaying();
    const auto hidden = pointersHidden != nullptr && *pointersHidden;
    if (! playing || hidden)
        return;
    if ((speed != nullptr ? *speed : 0.0f) <= 20.0f)
        drawPointers (g, 5.0f, 3.0f, (float) iw, (float) ih);
    else
        drawTrail (g, iw, ih);
}

void WaveTimeOffset::drawTrail (juce::Graphics& g, int iw, int ih)
{
    const auto s = g.getInternalContext().getPhysicalPixelScaleFactor();
    const auto pw = (int) ((float) iw * s), ph = (int) ((float) ih * s);
    if (pw <= 0 || ph <= 0)
        return;
    if (s != m_cachedScale || m_trail == nullptr)
    {
        m_trailGraphics.reset();
        m_trail = std::make_unique<juce::Image> (juce::Image::ARGB, pw, ph, true);
        m_blurred = std::make_unique<juce::Image> (juce::Image::ARGB, pw, ph, true);
        m_trailGraphics = std::make_unique<juce::Graphics> (*m_trail);
        m_trailGraphics->addTransform (juce::AffineTransform::scale (s));
        m_cachedScale = s;
    }
    static const float k = 5242.88f;
    const auto a = std::min (1.0f, std::sqrt (4.0f * std::max (*speed - 20.0f, 0.0f) / (k - 20.0f)));
    const auto r = (int) std::ceil (a * 100.0f * s);
    const auto fade = std::min (std::sqrt (a), 0.925f);
    {
        juce::Image::BitmapData data (*m_trail, juce::Image::BitmapData::readWrite);
        for (int y = 0; y < data.height; ++y)
        {
            auto* line = data.getLinePointer (y);
            for (int i = 0; i < data.width * data.pixelStride; ++i)
                line[i] = (juce::uint8) ((float) line[i] * fade);
        }
    }
    drawPointers (*m_trailGraphics, 0.0f, 0.0f, (float) iw, (float) ih);
    {
        const juce::Image::BitmapData source (*m_trail, juce::Image::BitmapData::readOnly);
        juce::Image::BitmapData target (*m_blurred, juce::Image::BitmapData::writeOnly);
        for (int y = 0; y < source.height; ++y)
        {
            const auto* in = source.getLinePointer (y);
            auto* out = target.getLinePointer (y);
            for (int x = 0; x < source.width; ++x)
                for (int b = 0; b < source.pixelStride; ++b)
                {
                    float sum = 0.0f;
                    if (r >= 1)
                        for (int t = -r; t < r; ++t)
                        {
                            const auto column = x + t;
                            if (column < 0 || column >= source.width)
                                continue;
                            const auto weight = std::max (0.0f, 1.0f - (float) std::abs (t) / (float) (r + 1)) / (float) (r + 1);
                            sum += (float) (int) ((float) in[column * source.pixelStride + b] * weight);
                        }
                    out[x * source.pixelStride + b] = (juce::uint8) std::min (255.0f, sum);
                }
        }
    }
    g.setImageResamplingQuality (juce::Graphics::highResamplingQuality);
    g.setOpacity (1.0f);
    if (! g.isClipEmpty())
        g.drawImageTransformed (*m_blurred, juce::AffineTransform::scale (1.0f / s).translated (5.0f, 3.0f));
}
