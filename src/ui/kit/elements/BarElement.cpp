#include "ui/kit/elements/BarElement.h"

#include "engine/SharedObjects.h"
#include "state/ValueAdapter.h"
#include "ui/styles/StyleAttributeCatalogue.h"
#include "ui/styles/StyleWrapper.h"

#include <cmath>

namespace BarElementDetail
{
bool anyCorner (const Corners& c)
{
    return c.topLeft || c.topRight || c.bottomRight || c.bottomLeft;
}
} // namespace BarElementDetail

const ControlStateValuesProvider<AttributeType::Colour>& BarElement::colours()
{
    static const ControlStateValuesProvider<AttributeType::Colour> provider (
        KESTRELON_STATE_COLOURS (BarElementAttributes::get()));
    return provider;
}

const ControlStateValuesProvider<AttributeType::Colour>& MeterElement::colours()
{
    static const ControlStateValuesProvider<AttributeType::Colour> provider (
        KESTRELON_STATE_COLOURS (MeterElementAttributes::get()));
    return provider;
}

const ControlStateValuesProvider<AttributeType::Colour>& MeterElement::aboveColours()
{
    const auto& a = MeterElementAttributes::get();
    static const ControlStateValuesProvider<AttributeType::Colour>
        provider (a.ABOVE, a.ABOVE_OVER, a.ABOVE_DOWN, a.ABOVE_ON, a.ABOVE_ON_OVER, a.ABOVE_ON_DOWN, a.ABOVE_DISABLED);
    return provider;
}

// clang-format off
const BordersAttribute& BarElement::bordersAttribute() { return BarElementAttributes::get().BORDERS; }
const BordersAttribute& BarElement::inBordersAttribute() { return BarElementAttributes::get().IN_BORDERS; }
const BordersAttribute& BarElement::inAddBordersAttribute() { return BarElementAttributes::get().IN_ADD_BORDERS; }
const CornersAttribute& BarElement::cornersAttribute() { return BarElementAttributes::get().CORNERS; }
const BoolAttribute& BarElement::adaptCornersAttribute() { return BarElementAttributes::get().ADAPT_CORNERS; }
const BoolAttribute& BarElement::relativeAreaAttribute() { return BarElementAttributes::get().RELATIVE_AREA; }
const IntAttribute& BarElement::handleWidthAttribute() { return BarElementAttributes::get().HANDLE_WIDTH; }
const IntAttribute& BarElement::handleHeightAttribute() { return BarElementAttributes::get().HANDLE_HEIGHT; }
const ConfigurableClass& BarElement::getConfigurableClass() const { return BarElementAttributes::getEffectiveClass(); }
const BordersAttribute& MeterElement::bordersAttribute() { return MeterElementAttributes::get().BORDERS; }
const CornersAttribute& MeterElement::cornersAttribute() { return MeterElementAttributes::get().CORNERS; }
const ConfigurableClass& MeterElement::getConfigurableClass() const { return MeterElementAttributes::getEffectiveClass(); }
// clang-format on

//==============================================================================
BarElement::Geometry BarElement::vertical (bool centred)
{
    if (! centred)
        return [] (float v) { return std::pair{ juce::Rectangle<float> (0.0f, 1.0f - v, 1.0f, v), 6 }; };
    return [] (float v)
    {
        return v >= 0.5f ? std::pair{ juce::Rectangle<float> (0.0f, 1.0f - v, 1.0f, v - 0.5f), 0 }
                         : std::pair{ juce::Rectangle<float> (0.0f, 0.5f, 1.0f, 0.5f - v), 2 };
    };
}

BarElement::Geometry BarElement::horizontal (bool centred)
{
    if (! centred)
        return [] (float v) { return std::pair{ juce::Rectangle<float> (0.0f, 0.0f, v, 1.0f), 6 }; };
    return [] (float v)
    {
        return v >= 0.5f ? std::pair{ juce::Rectangle<float> (0.5f, 0.0f, v - 0.5f, 1.0f), 1 }
                         : std::pair{ juce::Rectangle<float> (v, 0.0f, 0.5f - v, 1.0f), 3 };
    };
}

BarElement::BarElement (const ServiceProvider& serviceProvider, Geometry geometry, const StyleWrapper& style)
    : ControlElement (serviceProvider)
    , m_geometry (std::move (geometry))
{
    setStyle (style);
}

void BarElement::resized()
{
    m_area.reset();
    m_lastGeometry.reset();
    m_shape.clear();
}

void BarElement::styleChanged()
{
    resized();
    ControlElement::styleChanged();
}

const juce::Path& BarElement::getShape()
{
    updateShape();
    return m_shape;
}

void BarElement::updateShape()
{
    const auto* adapter = getValueAdapter();
    const auto result = m_geometry (adapter != nullptr ? adapter->getValueNormalised() : 0.0f);
    if (! m_lastGeometry.has_value() || *m_lastGeometry != result)
    {
        m_lastGeometry = result;
        m_shape.clear();
    }

    const auto& style = getStyle();
    if (! m_area.has_value())
    {
        const auto* handleWidth = style.get (handleWidthAttribute());
        const auto* handleHeight = style.get (handleHeightAttribute());
        m_handleWidth = handleWidth != nullptr ? (float) *handleWidth : 0.0f;
        m_handleHeight = handleHeight != nullptr ? (float) *handleHeight : 0.0f;
        const auto* bordersValue = style.get (bordersAttribute());
        const auto* inBordersValue = style.get (inBordersAttribute());
        const auto b = bordersValue != nullptr ? *bordersValue : juce::BorderSize<float>();
        const auto i = inBordersValue != nullptr ? *inBordersValue : juce::BorderSize<float>();
        const auto* added = style.get (inAddBordersAttribute());
        if (added != nullptr && added->getTop() + added->getLeft() + added->getBottom() + added->getRight() != 0.0f)
            m_addedBorders = *added;
        else
            m_addedBorders.reset();

        const auto w = (float) getWidth();
        const auto h = (float) getHeight();
        m_area = juce::Rectangle<float> (
            b.getLeft() + i.getLeft(),
            b.getTop() + i.getTop(),
            std::max (0.0f, w - b.getLeft() - b.getRight() - i.getLeft() - i.getRight() - m_handleWidth),
            std::max (0.0f, h - b.getTop() - b.getBottom() - i.getTop() - i.getBottom() - m_handleHeight));
    }

    if (! m_shape.isEmpty())
        return;

    const auto* cornersValue = style.get (cornersAttribute());
    auto corners = cornersValue != nullptr ? *cornersValue : Corners{ 0.0f, true, true, true, true };
    const auto* relative = style.get (relativeAreaAttribute());
    const auto* adapt = style.get (adaptCornersAttribute());
    const auto& [rect, target] = *m_lastGeometry;
    const auto& area = *m_area;

    juce::Rectangle<float> bar;
    if (relative == nullptr || *relative)
        bar = { area.getX() + rect.getX() * area.getWidth(),
                area.getY() + rect.getY() * area.getHeight(),
                rect.getWidth() * area.getWidth(),
                rect.getHeight() * area.getHeight() };
    else
        bar = { area.getX() + rect.getX(), area.getY() + rect.getY(), rect.getWidth(), rect.getHeight() };

    if (adapt == nullptr || *adapt)
    {
        const auto keep = [&] (bool tl, bool tr, bool br, bool bl)
        {
            corners.topLeft = corners.topLeft && tl;
            corners.topRight = corners.topRight && tr;
            corners.bottomRight = corners.bottomRight && br;
            corners.bottomLeft = corners.bottomLeft && bl;
        };
        switch (target)
        {
            case 0:
                keep (true, true, false, false);
                break;
            case 1:
                keep (false, true, true, false);
                break;
            case 2:
                keep (false, false, true, true);
                break;
            case 3:
                keep (true, false, false, true);
                break;
            case 4:
                keep (false, false, false, false);
                break;
            default:
                break;
        }
    }

    bar.setWidth (std::max (0.0f, bar.getWidth() + m_handleWidth));
    bar.setHeight (std::max (0.0f, bar.getHeight() + m_handleHeight));
    if (m_addedBorders.has_value())
        bar = { bar.getX() - m_addedBorders->getLeft(),
                bar.getY() - m_addedBorders->getTop(),
                bar.getWidth() + m_addedBorders->getLeftAndRight(),
                bar.getHeight() + m_addedBorders->getTopAndBottom() };

    const auto radius = corners.radius == Corners::halfOfShorterSide ? 0.5f * std::min (bar.getWidth(), bar.getHeight())
                                                                     : corners.radius;
    m_shape.setUsingNonZeroWinding (true);
    m_shape.addRoundedRectangle (bar.getX(),
                                 bar.getY(),
                                 bar.getWidth(),
                                 bar.getHeight(),
                                 radius,
                                 radius,
                                 corners.topLeft,
                                 corners.topRight,
                                 corners.bottomLeft,
                                 corners.bottomRight);
}

void BarElement::paint (juce::Graphics& g)
{
    updateShape();
    g.setColour (stateValue (colours()));
    if (! g.isClipEmpty() && ! m_shape.isEmpty())
        g.fillPath (m_shape);
}

//==============================================================================
MeterElement::Geometry MeterElement::vertical (float lo, float hi)
{
    return [lo, hi] (float, float level, juce::Rectangle<int> a)
    {
        const auto h = (int) std::trunc ((float) a.getHeight() * (level - lo) / (hi - lo));
        return std::pair{ juce::Rectangle<int> (a.getX(), a.getY() + a.getHeight() - h, a.getWidth(), h),
                          juce::Rectangle<int>() };
    };
}

MeterElement::Geometry MeterElement::verticalFromTop (float lo, float hi)
{
    return [lo, hi] (float, float level, juce::Rectangle<int> a)
    {
        const auto h = (int) std::trunc ((float) a.getHeight() * (hi - level) / (hi - lo));
        return std::pair{ juce::Rectangle<int> (a.getX(), a.getY(), a.getWidth(), h), juce::Rectangle<int>() };
    };
}

MeterElement::Geometry MeterElement::verticalBipolar (float lo, float hi)
{
    return [lo, hi] (float, float level, juce::Rectangle<int> a)
    {
        const auto h = (int) std::trunc ((float) a.getHeight() * (level - lo) / (hi - lo));
        const auto middle = a.getY() + a.getHeight() / 2;
        const auto levelLine = a.getY() + a.getHeight() - h;
        return std::pair{
            juce::Rectangle<int> (a.getX(), std::min (middle, levelLine), a.getWidth(), std::abs (levelLine - middle)),
            juce::Rectangle<int>()
        };
    };
}

MeterElement::Geometry MeterElement::verticalWithAbove (float lo, float hi)
{
    return [lo, hi] (float controlValue, float level, juce::Rectangle<int> a)
    {
        const auto H = a.getHeight();
        const auto scale = (float) H / (hi - lo);
        const auto h = (int) std::trunc ((level - lo) * scale);
        const auto t = (int) std::ceil (scale * (controlValue * (hi - lo)));
        const auto bottom = a.getY() + H;
        if (h < t)
        {
            const auto height = std::min (h, H);
            return std::pair{ juce::Rectangle<int> (a.getX(), bottom - height, a.getWidth(), height),
                              juce::Rectangle<int>() };
        }
        const auto first = std::min (t, H);
        const auto second = std::min (H - first, h - t);
        return std::pair{ juce::Rectangle<int> (a.getX(), bottom - first, a.getWidth(), first),
                          juce::Rectangle<int> (a.getX(), bottom - first - second, a.getWidth(), second) };
    };
}

MeterElement::ValueProvider MeterElement::atomicPeak (AtomicPeakValue& peak)
{
    return [&peak]
    {
        const auto level = peak.value.load (std::memory_order_relaxed);
        auto count = peak.count.load (std::memory_order_relaxed);
        // A write between the two loads keeps its count, so its peak survives to the next read.
        peak.count.compare_exchange_strong (count, 0, std::memory_order_relaxed);
        return level;
    };
}

MeterElement::MeterElement (const ServiceProvider& serviceProvider,
                            ValueProvider provider,
                            Geometry geometry,
                            const StyleWrapper& style)
    : ControlElement (serviceProvider)
    , m_provider (std::move (provider))
    , m_geometry (std::move (geometry))
{
    setStyle (style);
}

void MeterElement::resized()
{
    m_area.reset();
    m_clip.reset();
}

void MeterElement::styleChanged()
{
    resized();
    ControlElement::styleChanged();
}

void MeterElement::paint (juce::Graphics& g)
{
    const auto& style = getStyle();
    if (! m_area.has_value())
    {
        const auto* bordersValue = style.get (bordersAttribute());
        const auto b = bordersValue != nullptr ? *bordersValue : juce::BorderSize<float>();
        m_area = juce::Rectangle<int> (juce::roundToInt (b.getLeft()),
                                       juce::roundToInt (b.getTop()),
                                       juce::roundToInt ((float) getWidth() - b.getLeft() - b.getRight()),
                                       juce::roundToInt ((float) getHeight() - b.getTop() - b.getBottom()));
    }
    if (! m_clip.has_value())
    {
        const auto* corners = style.get (cornersAttribute());
        m_clip = corners != nullptr && corners->radius != 0.0f && BarElementDetail::anyCorner (*corners)
                     ? corners->makeOutline (getLocalBounds().toFloat())
                     : juce::Path();
    }
    if (! m_clip->isEmpty())
        g.reduceClipRegion (*m_clip);

    if (! m_geometry || ! m_provider)
        return;

    const auto* adapter = getValueAdapter();
    const auto [first, second] =
        m_geometry (adapter != nullptr ? adapter->getValueNormalised() : 0.0f, m_provider(), *m_area);
    if (first.getWidth() > 0 && first.getHeight() > 0)
    {
        g.setColour (stateValue (colours()));
        g.fillRect (first);
    }
    if (second.getWidth() > 0 && second.getHeight() > 0)
    {
        g.setColour (stateValue (aboveColours()));
        g.fillRect (second);
    }
}

void MeterElement::setGeometry (Geometry geometry)
{
    m_geometry = std::move (geometry);
    repaint();
}
