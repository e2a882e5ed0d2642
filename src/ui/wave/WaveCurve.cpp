#include "ui/wave/WaveCurve.h"

#include "dsp/NextWaveYProvider.h"
#include "ui/kit/EditorServices.h"
#include "ui/styles/StyleAttributeCatalogue.h"
#include "ui/styles/WaveGridPainters.h"
#include "ui/wave/WaveGridUtil.h"
#include "wave/WaveSettingsState.h"
#include "wave/WaveStateModel.h"

#include <cmath>

namespace WaveCurveDetail
{
bool hasSegment (const juce::Path& path)
{
    for (juce::Path::Iterator it (path); it.next();)
        if (it.elementType != juce::Path::Iterator::startNewSubPath)
            return true;
    return false;
}

juce::Colour colourOf (const AttributeList& style, const ColourAttribute& attribute)
{
    const auto* value = style.get (attribute);
    return value != nullptr ? *value : juce::Colour();
}

float brightness (juce::Colour c)
{
    const auto r = c.getFloatRed(), g = c.getFloatGreen(), b = c.getFloatBlue();
    return std::sqrt (0.241f * r * r + 0.691f * g * g + 0.068f * b * b);
}
} // namespace WaveCurveDetail

WaveCurve::WaveCurve (const ServiceProvider& serviceProvider,
                      int waveId,
                      WaveStateModel* wave,
                      const NextWaveYProvider* next)
    : ConfigurableElement (serviceProvider)
    , TimerSlave (serviceProvider)
    , m_waveId (waveId)
    , m_wave (wave)
    , m_next (next)
{
    setInterceptsMouseClicks (false, false);
    if (m_wave != nullptr)
        m_wave->attach (this);
}

WaveCurve::~WaveCurve() = default;

const ConfigurableClass& WaveCurve::getConfigurableClass() const
{
    return WaveCurveAttributes::getEffectiveClass();
}

void WaveCurve::stateChanged (StateUpdateContext, StateModel&)
{
    m_dirty = true;
}

void WaveCurve::resized()
{
    updatePaths();
}

void WaveCurve::updatePaths()
{
    const auto w = getWidth() - margins.getLeft() - margins.getRight();
    const auto h = getHeight() - margins.getTop() - margins.getBottom();
    m_curve.clear();
    m_leftBorder.clear();
    m_rightBorder.clear();
    auto previous = std::move (m_columns);
    m_columns.clear();
    if (w <= 0 || h <= 0 || m_wave == nullptr)
    {
        if (pathsChanged)
            pathsChanged();
        return;
    }

    const auto values = m_wave->getPointValues();
    m_spline.setPoints (values, m_next);
    const auto top = (float) margins.getTop();
    const auto left = margins.getLeft();
    const auto right = margins.getRight();
    const auto c = top + 0.5f * (float) h;
    const auto a = (float) (h / 2);
    const auto s = 8192.0f / (float) w;
    const auto yAt = [&] (int p) { return c - m_spline.valueAt (p) * a; };
    const auto wrap = stretch == 1.0f && left + right > 0;

    m_columns.resize ((size_t) w);
    juce::Path line;
    line.startNewSubPath (0.0f, yAt (0));
    m_columns[0] = m_spline.valueAt (0);
    for (int i = 1; i < w; ++i)
    {
        const auto p = (int) ((float) i * s);
        m_columns[(size_t) i] = m_spline.valueAt (p);
        line.lineTo ((float) i, yAt (p));
    }
    line.lineTo ((float) w, yAt (wrap ? 0 : 8191));

    const juce::PathStrokeType curveStroke (2.5f, juce::PathStrokeType::beveled, juce::PathStrokeType::butt);
    const auto transform = stretch != 1.0f
                               ? juce::AffineTransform::scale (stretch, 1.0f).translated ((float) left, 0.0f)
                               : juce::AffineTransform::translation ((float) left, 0.0f);
    curveStroke.createStrokedPath (m_curve, line, transform, 1.0f);

    if (wrap)
    {
        const juce::PathStrokeType borderStroke (2.5f, juce::PathStrokeType::mitered, juce::PathStrokeType::butt);
        juce::Path rightLine;
        rightLine.startNewSubPath ((float) (w + left), yAt (0));
        for (int k = 0; k <= right - 2; ++k)
            rightLine.lineTo ((float) (w + left + k), yAt (std::min (8191, (int) ((float) k * s))));
        borderStroke.createStrokedPath (m_rightBorder, rightLine);

        juce::Path leftLine;
        leftLine.startNewSubPath ((float) left, yAt (0));
        for (int k = 1; k <= left; ++k)
        {
            // The wave's end, read backwards from the last sample; never outside the period.
            const auto p = juce::jlimit (0, 8191, (int) (8192.0f - (float) k * s));
            leftLine.lineTo ((float) (left - k), yAt (p));
        }
        borderStroke.createStrokedPath (m_leftBorder, leftLine);
    }

    repaintChangedColumns (previous);
    if (pathsChanged)
        pathsChanged();
}

void WaveCurve::repaintChangedColumns (const std::vector<float>& previous)
{
    const std::array<int, 7> layout{ getWidth(),          getHeight(),        margins.getTop(),      margins.getLeft(),
                                     margins.getBottom(), margins.getRight(), showBorderContinuation };
    if (previous.size() != m_columns.size() || stretch != 1.0f || m_repaintedStretch != stretch
        || layout != m_repaintedLayout)
    {
        m_repaintedStretch = stretch;
        m_repaintedLayout = layout;
        repaint();
        return;
    }
    int first = -1, last = -1;
    for (size_t i = 0; i < m_columns.size(); ++i)
        if (m_columns[i] != previous[i])
        {
            if (first < 0)
                first = (int) i;
            last = (int) i;
        }
    if (first < 0)
        return;
    // The stroke reaches a little beyond the changed columns; the wave's ends also shape the side continuations
    // and the line's closing segment.
    const auto left = margins.getLeft();
    const auto w = (int) m_columns.size();
    repaint (juce::Rectangle<int> (left + first - 3, 0, last - first + 7, getHeight()));
    if (first < 2 || last > w - 3)
    {
        repaint (juce::Rectangle<int> (0, 0, left + 4, getHeight()));
        repaint (juce::Rectangle<int> (left + w - 4, 0, getWidth() - (left + w - 4), getHeight()));
    }
}

void WaveCurve::tick()
{
    if (m_dirty)
    {
        m_dirty = false;
        updatePaths();
    }
    if (phaseSource == nullptr)
        return;
    const auto phase = *phaseSource;
    const auto rate = rateSource != nullptr ? *rateSource : 0.0f;
    float start, end;
    if (rate < 2.8000002f)
    {
        end = phase;
        start = phase - rate / 2.9f;
        start -= std::floor (start);
    }
    else
    {
        start = 0.2f;
        end = 0.999f;
    }
    if (start != m_lightStart || end != m_lightEnd)
    {
        m_lightStart = start;
        m_lightEnd = end;
        repaint();
    }
}

void WaveCurve::paint (juce::Graphics& g)
{
    const auto& style = getStyle();
    const auto& attributes = WaveCurveAttributes::get();
    const auto colour = [&] (const ColourAttribute& attribute) { return WaveCurveDetail::colourOf (style, attribute); };
    const auto left = margins.getLeft();
    const auto w = getWidth() - left - margins.getRight();
    const auto clipEmpty = g.getClipBounds().isEmpty();

    if (phaseSource != nullptr)
    {
        const auto base = colour (bypassed ? attributes.WAVE_BYPASSED : attributes.WAVE);
        const auto peak = colour (attributes.WAVE_RUNNING_LIGHT_PEAK);
        const auto beta = WaveCurveDetail::brightness (colour (bypassed ? attributes.WAVE_BYPASSED : attributes.WAVE));
        juce::ColourGradient gradient (base, (float) left, 0.0f, base, (float) (left + w), 0.0f, false);
        gradient.addColour (m_lightStart, base);
        gradient.addColour (m_lightEnd, base.interpolatedWith (peak, beta));
        gradient.addColour (std::min (m_lightEnd + 0.005f, 1.0f), base);
        if (m_lightStart > m_lightEnd && gradient.getNumColours() > 0)
        {
            const auto proportion = beta * (1.0f - m_lightStart) / (m_lightEnd + 1.0f - m_lightStart);
            const auto wrapped = base.interpolatedWith (peak, proportion);
            gradient.setColour (0, wrapped);
            gradient.setColour (gradient.getNumColours() - 1, wrapped);
        }
        g.setGradientFill (gradient);
    }
    else
    {
        const auto unstretched = stretch == 1.0f;
        g.setColour (colour (
            bypassed ? (unstretched ? attributes.WAVE_NO_PHASE_BYPASSED : attributes.WAVE_NO_PHASE_STRECHED_BYPASSED)
                     : (unstretched ? attributes.WAVE_NO_PHASE : attributes.WAVE_NO_PHASE_STRECHED)));
    }

    if (clipEmpty)
        return;
    if (WaveCurveDetail::hasSegment (m_curve))
        g.fillPath (m_curve);

    if (stretch < 1.0f)
    {
        const auto period = stretch * (float) w;
        for (int k = 1; period > 0.0f && (float) k * period <= (float) (left + w); ++k)
            if (WaveCurveDetail::hasSegment (m_curve))
                g.fillPath (m_curve, juce::AffineTransform::translation ((float) k * period, 0.0f));
        return;
    }
    if (left + margins.getRight() > 0 && showBorderContinuation == 1)
    {
        g.setColour (colour (bypassed ? attributes.WAVE_IN_BORDER_BYPASSED : attributes.WAVE_IN_BORDER));
        if (WaveCurveDetail::hasSegment (m_rightBorder))
            g.fillPath (m_rightBorder);
        if (WaveCurveDetail::hasSegment (m_leftBorder))
            g.fillPath (m_leftBorder);
    }
}

//==============================================================================
WaveGrid::WaveGrid (const ServiceProvider& serviceProvider, WaveGridUtil& grid)
    : ConfigurableElement (serviceProvider)
    , m_grid (grid)
{
    setInterceptsMouseClicks (false, false);
    m_grid.gridComponent = this;
    if (auto* buffered = serviceProvider.findService<BufferedImageHandler> (ServiceDomain::editor))
        buffered->add (*this);
}

WaveGrid::~WaveGrid()
{
    if (m_grid.gridComponent == this)
        m_grid.gridComponent = nullptr;
}

const ConfigurableClass& WaveGrid::getConfigurableClass() const
{
    return WaveGridAttributes::getEffectiveClass();
}

void WaveGrid::setPaintFunction (Painter painter)
{
    m_painter = std::move (painter);
    repaint();
}

void WaveGrid::paint (juce::Graphics& g)
{
    if (m_painter)
        m_painter (this, g);
}

void WaveGrid::verticalLines (juce::Graphics& g, int count) const
{
    const auto top = margins.getTop();
    const auto bottom = getHeight() - margins.getBottom();
    if (count < 0 || bottom <= top)
        return;
    auto x = (float) margins.getLeft();
    const auto step = count > 0 ? (float) (getWidth() - margins.getLeft() - margins.getRight()) / (float) count : 0.0f;
    for (int i = 0; i <= count; ++i, x += step)
        g.fillRect ((int) x, top, 1, bottom - top);
}

void WaveGrid::horizontalLines (juce::Graphics& g, int count) const
{
    const auto left = margins.getLeft();
    const auto width = getWidth() - margins.getRight() + 1 - left;
    if (count < 0 || width <= 0)
        return;
    auto y = (float) margins.getTop();
    const auto step =
        count > 0 ? (float) (getHeight() - margins.getTop() - margins.getBottom() - 1) / (float) count : 0.0f;
    for (int i = 0; i <= count; ++i, y += step)
        g.fillRect (left, (int) y, width, 1);
}

void WaveGrid::paintStandardGrid (juce::Graphics& g)
{
    const auto& style = getStyle();
    const auto& a = WaveGridAttributes::get();
    const auto colour = [&] (const ColourAttribute& attribute)
    { return WaveGridPainters::lineColour (style, attribute); };
    const auto& grid = m_grid;
    const auto valueLines = ! grid.isNoteGrid();
    const auto m = grid.m1 * grid.m2 * grid.m3;

    g.setColour (colour (a.NARROW));
    verticalLines (g, grid.c1 * grid.c2 * grid.c3);
    if (valueLines)
        horizontalLines (g, m);
    g.setColour (colour (a.MEDIUM));
    verticalLines (g, grid.c1 * grid.c2);
    if (valueLines)
        horizontalLines (g, grid.m1 * grid.m2);
    const auto centre = colour (a.CENTER);
    const auto h = getHeight() - margins.getTop() - margins.getBottom() - 1;
    if (valueLines && centre.getAlpha() != 0)
    {
        g.setColour (centre);
        const auto width = getWidth() - margins.getRight() + 1 - margins.getLeft();
        if (width > 0)
            g.fillRect (margins.getLeft(), (int) ((float) margins.getTop() + 0.5f * (float) h), width, 1);
    }
    g.setColour (colour (a.WIDE_VERTICAL));
    verticalLines (g, grid.c1);
    if (valueLines)
    {
        g.setColour (colour (a.WIDE_HORIZONTAL));
        horizontalLines (g, 4);
    }
    const auto fifth = colour (a.PERFECT_FIFTH);
    if (fifth.getAlpha() != 0)
    {
        const auto k = valueLines ? m : 24;
        if (k >= 5)
        {
            g.setColour (fifth);
            const auto u = (float) h / (float) k;
            const auto width = getWidth() - margins.getRight() + 1 - margins.getLeft();
            for (int step = 5; step <= k && width > 0; step += 12)
                g.fillRect (margins.getLeft(), (int) ((float) margins.getTop() + (float) step * u), width, 1);
        }
    }
    if (! valueLines)
    {
        g.setColour (colour (a.NOTE_LINES));
        horizontalLines (g, 24);
        horizontalLines (g, 8);
    }
}

//==============================================================================
WaveStack::WaveStack (const ServiceProvider& serviceProvider)
    : BxComponent (serviceProvider)
{
    setInterceptsMouseClicks (false, false);
    clock = [] { return juce::Time::getMillisecondCounterHiRes(); };
}

WaveStack::~WaveStack()
{
    m_workGraphics.reset();
    m_entries.clear();
}

void WaveStack::addWave (int waveId, WaveStateModel& wave)
{
    if (m_entries.count (waveId) > 0)
        return;
    m_entries[waveId] = Entry{ waveId, &wave, nullptr, -1.0f };
    m_order.push_back (waveId);
}

std::shared_ptr<WaveCurve> WaveStack::createOrGetWaveCurve (int waveId)
{
    auto& entry = m_entries.at (waveId);
    if (entry.curve == nullptr)
    {
        entry.curve = std::make_shared<WaveCurve> (getServiceProvider(), waveId, entry.wave, nullptr);
        entry.curve->updatePaths();
        entry.curve->stretch = juce::jlimit (0.02f, 50.0f, entry.stretch);
        if (entry.curve->stretch != 1.0f)
            entry.curve->updatePaths();
        entry.curve->setBounds (entry.curve->getX(), entry.curve->getY(), getWidth(), getHeight());
        entry.curve->pathsChanged = [this] { changed(); };
    }
    changed();
    return entry.curve;
}

WaveCurve* WaveStack::getWaveCurve (int waveId) const
{
    const auto found = m_entries.find (waveId);
    return found != m_entries.end() ? found->second.curve.get() : nullptr;
}

float WaveStack::getWaveStretch (int waveId) const
{
    const auto found = m_entries.find (waveId);
    return found != m_entries.end() ? found->second.stretch : 0.0f;
}

void WaveStack::changed()
{
    m_needsRender = true;
    repaint();
}

void WaveStack::setWaveStretch (int waveId, float ratio)
{
    auto found = m_entries.find (waveId);
    if (found == m_entries.end())
        return;
    auto& entry = found->second;
    entry.stretch = ratio;
    if (entry.curve == nullptr)
        return;
    changed();
    const auto clamped = juce::jlimit (0.02f, 50.0f, ratio);
    if (clamped != entry.curve->stretch)
    {
        entry.curve->stretch = clamped;
        entry.curve->updatePaths();
    }
}

void WaveStack::removeWaveCurve (int waveId)
{
    auto found = m_entries.find (waveId);
    if (found == m_entries.end() || found->second.curve == nullptr)
        return;
    found->second.curve.reset();
    changed();
}

void WaveStack::resized()
{
    for (auto& [id, entry] : m_entries)
        if (entry.curve != nullptr)
            entry.curve->setBounds (entry.curve->getX(), entry.curve->getY(), getWidth(), getHeight());
    m_needsRender = true;
}

void WaveStack::paint (juce::Graphics& g)
{
    const auto scale = g.getInternalContext().getPhysicalPixelScaleFactor();
    if (scale != m_cachedScale)
    {
        m_needsRender = true;
        m_cachedScale = scale;
    }
    if (m_needsRender)
    {
        m_work = juce::Image (juce::Image::ARGB,
                              std::max (1, (int) ((float) getWidth() * scale)),
                              std::max (1, (int) ((float) getHeight() * scale)),
                              true);
        m_workGraphics = std::make_unique<juce::Graphics> (m_work);
        m_workGraphics->addTransform (juce::AffineTransform::scale (scale));
        m_needsRender = false;
        m_cursor = 0;
        m_remaining = (int) m_order.size();
        m_painted = 0;
    }

    const auto t0 = clock();
    while (m_remaining > 0 && m_workGraphics != nullptr)
    {
        if (m_cursor < m_order.size())
        {
            auto found = m_entries.find (m_order[m_cursor]);
            if (found != m_entries.end() && found->second.curve != nullptr)
            {
                juce::Graphics::ScopedSaveState state (*m_workGraphics);
                found->second.curve->paintEntireComponent (*m_workGraphics, false);
                ++m_painted;
            }
        }
        ++m_cursor;
        --m_remaining;
        if (m_remaining == 0)
        {
            m_workGraphics.reset();
            m_finished = m_work.createCopy();
        }
        else if (clock() - t0 >= budgetMillis)
        {
            repaint();
            break;
        }
    }

    if (m_painted > 0 && m_finished.isValid() && ! g.getClipBounds().isEmpty())
    {
        g.setImageResamplingQuality (juce::Graphics::lowResamplingQuality);
        g.drawImageTransformed (m_finished, juce::AffineTransform::scale (1.0f / scale));
    }
}
