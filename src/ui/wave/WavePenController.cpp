#include "ui/wave/WavePenController.h"

#include "ui/wave/WaveControlGesture.h"
#include "ui/wave/WaveGridUtil.h"
#include "ui/wave/WaveGuiUtil.h"
#include "ui/wave/WavePointsController.h"
#include "wave/WaveSettingsState.h"

#include <cmath>

namespace WavePenControllerDetail
{
float roundHalfAway (float v)
{
    return std::round (v);
}

float sign (float v)
{
    return v < 0.0f ? -1.0f : (v > 0.0f ? 1.0f : 0.0f);
}
} // namespace WavePenControllerDetail

WavePen::WavePen (const PenShape& shape)
    : m_zeroWidth (shape.lineFlag)
    , m_shape (shape.points)
{
}

const std::array<float, 256>& WavePen::getPreviewSamples() const
{
    if (! m_dirty)
        return m_preview;
    m_dirty = false;
    // The shape's points as control points of a uniform cubic B-spline in x and y, each repeated by its corner
    // factor (soft once, medium twice, hard three times), as drawn waves are; the hard end points are passed through.
    std::vector<juce::Point<float>> control;
    for (const auto& p : m_shape)
    {
        const auto repeats = juce::jlimit (1, 3, p.factor);
        for (int i = 0; i < repeats; ++i)
            control.push_back ({ p.x, p.y });
    }
    std::vector<juce::Point<float>> curve;
    if (control.size() >= 4)
    {
        for (size_t i = 0; i + 3 < control.size(); ++i)
            for (int step = 0; step < 64; ++step)
            {
                const auto t = (float) step / 64.0f;
                const auto t2 = t * t, t3 = t2 * t;
                const auto b0 = (1.0f - 3.0f * t + 3.0f * t2 - t3) / 6.0f;
                const auto b1 = (4.0f - 6.0f * t2 + 3.0f * t3) / 6.0f;
                const auto b2 = (1.0f + 3.0f * t + 3.0f * t2 - 3.0f * t3) / 6.0f;
                const auto b3 = t3 / 6.0f;
                curve.push_back (control[i] * b0 + control[i + 1] * b1 + control[i + 2] * b2 + control[i + 3] * b3);
            }
    }
    if (! control.empty())
        curve.push_back (control.back());
    size_t segment = 0;
    for (int i = 0; i < 256; ++i)
    {
        const auto x = (float) i / 256.0f;
        while (segment + 1 < curve.size() && curve[segment + 1].x < x)
            ++segment;
        if (curve.empty())
            m_preview[(size_t) i] = 0.0f;
        else if (segment + 1 >= curve.size())
            m_preview[(size_t) i] = curve.back().y;
        else
        {
            const auto a = curve[segment], b = curve[segment + 1];
            const auto span = b.x - a.x;
            m_preview[(size_t) i] = span > 0.0f ? a.y + (b.y - a.y) * juce::jlimit (0.0f, 1.0f, (x - a.x) / span) : b.y;
        }
    }
    return m_preview;
}

PenProvider::PenProvider()
{
    for (const auto& shape : PenShape::createEditorShapes())
        m_pens.emplace_back (shape);
}

WavePenController::WavePenController (const PenProvider& pens,
                                      WaveCurveSampler& renderer,
                                      CurrentWaveReference& reference,
                                      WaveGuiUtil& geometry,
                                      WaveGridUtil& grid,
                                      WavePointsController& points,
                                      WaveSettingsState& settings)
    : m_pens (pens)
    , m_renderer (renderer)
    , m_reference (reference)
    , m_geometry (geometry)
    , m_grid (grid)
    , m_points (points)
    , m_settings (settings)
{
}

int WavePenController::getCurrentPenIndex() const
{
    return std::max (m_settings.editMode.getValue() - 1, 0);
}

const WavePen& WavePenController::getCurrentPen() const
{
    return m_pens.getPen (getCurrentPenIndex());
}

float WavePenController::gridWidth (float width) const
{
    const auto c = (float) m_grid.getTimeSteps();
    return WavePenControllerDetail::sign (width)
           * std::min (WavePenControllerDetail::roundHalfAway (std::abs (width) * c) / c, 1.0f);
}

void WavePenController::update (int x, int y, bool dragging)
{
    const auto ww = (float) m_geometry.getWaveWidth();
    const auto wh = (float) m_geometry.getWaveHeight();
    if (ww <= 0.0f || wh <= 0.0f)
        return;
    const auto c = (float) m_grid.getTimeSteps();
    const auto v = (float) (m_grid.isNoteGrid() ? 24 : m_grid.m1 * m_grid.m2 * m_grid.m3);
    const auto fx = ((float) x - (float) m_geometry.waveBorder.getLeft()) / ww;
    const auto gx = juce::jlimit (0.0f, 1.0f, WavePenControllerDetail::roundHalfAway (fx * c) / c);
    const auto gy =
        WavePenControllerDetail::roundHalfAway ((((float) y - (float) m_geometry.waveBorder.getTop()) / wh) * v) / v;
    lastWidth = gridWidth (lastWidth);

    float nx0 = x0, ny0 = y0, nw = w, nh = h;
    if (! dragging)
    {
        float width, height;
        if (getCurrentPenIndex() == lastPen)
        {
            width = lastWidth;
            height = lastHeight;
        }
        else
        {
            width = lastWidth != 0.0f ? lastWidth : (float) m_grid.c3 / c;
            height = lastHeight != 0.0f ? lastHeight : -0.25f;
        }
        nx0 = gx;
        ny0 = juce::jlimit (0.0f, 1.0f, gy);
        nw = juce::jlimit (-nx0, 1.0f - nx0, width);
        nh = juce::jlimit (-ny0, 1.0f - ny0, height);
    }
    else
    {
        nw = gx - nx0;
        nh = juce::jlimit (-ny0, 1.0f - ny0, gy - ny0);
    }
    if (nw == 0.0f && ! getCurrentPen().allowsZeroWidth())
        nw = nx0 == 1.0f ? -1.0f / c : 1.0f / c;

    if (nx0 == x0 && ny0 == y0 && nw == w && nh == h)
        return;
    x0 = nx0;
    y0 = ny0;
    w = nw;
    h = nh;
    m_geometry.getComponent().repaint();
}

std::vector<WavePoint> WavePenController::makeStroke() const
{
    const auto& shape = getCurrentPen().getShape();
    const auto toX = [] (float f) { return std::min ((int) (f * 8192.0f), WavePoint::waveSize); };
    const auto toY = [] (float f) { return 1.0f - 2.0f * f; };
    std::vector<WavePoint> stroke{ { toX (x0), toY (y0), WavePoint::hard } };
    std::vector<WavePoint> rest;
    if (w != 0.0f && h != 0.0f && shape.size() >= 3)
        for (size_t i = 1; i + 1 < shape.size(); ++i)
            rest.push_back ({ toX (shape[i].x * w + x0), toY (shape[i].y * h + y0), shape[i].factor });
    if ((w != 0.0f || h != 0.0f) && ! shape.empty())
        rest.push_back ({ toX (x0 + w), toY (shape.back().y * h + y0), WavePoint::hard });
    for (const auto& p : rest)
    {
        if (w < 0.0f)
            stroke.insert (stroke.begin(), p);
        else
            stroke.push_back (p);
    }
    return stroke;
}

std::vector<WavePoint> WavePenController::mergeStroke (const std::vector<WavePoint>& stroke) const
{
    const auto values = m_reference.wave->getPointValues();
    m_renderer.setPoints (values, nullptr);
    const auto oldCurve = [this] (int x) { return m_renderer.valueAt (x >= WavePoint::waveSize ? 0 : x); };

    const auto k = stroke.size();
    const auto zeroPair = k == 2 && w == 0.0f;
    const auto& first = stroke.front();
    const auto& last = stroke.back();
    const auto differs = [] (float a, float b) { return std::abs (a - b) >= 0.01f; };

    std::vector<WavePoint> left, right;
    size_t i = 0;
    for (; i < values.size() && values[i].x < first.x; ++i)
        left.push_back (values[i]);
    bool metHard = false;
    for (; i < values.size() && values[i].x == first.x; ++i)
    {
        if (values[i].factor == WavePoint::soft)
        {
            left.push_back (values[i]);
            continue;
        }
        metHard = true;
        if (! zeroPair && differs (values[i].y, first.y))
            left.push_back ({ first.x, values[i].y, WavePoint::hard });
        break;
    }
    if (! metHard && ! zeroPair && k != 1)
        if (const auto v = oldCurve (first.x); differs (v, first.y))
            left.push_back ({ first.x, v, WavePoint::hard });

    auto j = values.size();
    for (; j > 0 && values[j - 1].x > last.x; --j)
        right.insert (right.begin(), values[j - 1]);
    if (! zeroPair && k != 1)
    {
        std::vector<WavePoint> softs;
        bool metRightHard = false;
        for (; j > 0 && values[j - 1].x == last.x; --j)
        {
            if (values[j - 1].factor == WavePoint::soft)
            {
                softs.insert (softs.begin(), values[j - 1]);
                continue;
            }
            metRightHard = true;
            if (differs (values[j - 1].y, last.y))
                softs.insert (softs.begin(), WavePoint{ last.x, values[j - 1].y, WavePoint::hard });
            break;
        }
        if (! metRightHard)
            if (const auto v = oldCurve (last.x); differs (v, last.y))
                softs.insert (softs.begin(), WavePoint{ last.x, v, WavePoint::hard });
        right.insert (right.begin(), softs.begin(), softs.end());
    }

    std::vector<WavePoint> middle;
    if (k == 2 && h == 0.0f && ! zeroPair)
    {
        const WavePoint* before = ! left.empty() ? &left.back() : (! right.empty() ? &right.back() : nullptr);
        const WavePoint* after = ! right.empty() ? &right.front() : (! left.empty() ? &left.front() : nullptr);
        if (! (before != nullptr && before->factor == WavePoint::hard && before->y == first.y))
            middle.push_back (first);
        if (! (after != nullptr && after->factor == WavePoint::hard && after->y == last.y))
            middle.push_back (last);
    }
    else
    {
        middle = stroke;
    }

    std::vector<WavePoint> result (left);
    result.insert (result.end(), middle.begin(), middle.end());
    result.insert (result.end(), right.begin(), right.end());
    return result;
}

void WavePenController::applyPen()
{
    const auto merged = mergeStroke (makeStroke());
    if ((int) merged.size() > WaveStateModel::maxPoints)
    {
        m_geometry.postTip (waveTooManyPointsTip());
        return;
    }
    performWaveReplacement (m_reference,
                            [&] (WaveStateModel& scratch)
                            {
                                for (const auto& p : merged)
                                    scratch.getWaveModifier().addPoint (p, {});
                            });
}

//==============================================================================
WaveControlGestureDragPen::WaveControlGestureDragPen (const WaveControlGestureContext& context,
                                                      const juce::MouseEvent& press)
    : WaveControlGesture (context)
{
    auto& pen = *m_context.pen;
    auto& geometry = *m_context.geometry;
    m_savedWidth = pen.w;
    m_savedHeight = pen.h;
    geometry.hideCursor();
    const auto p = press.getPosition();
    pen.update (p.x, p.y, false);
    const auto ww = (float) geometry.getWaveWidth();
    const auto wh = (float) geometry.getWaveHeight();
    geometry.warpMouse ({ (int) ((float) geometry.waveBorder.getLeft() + (pen.x0 + pen.w) * ww),
                          (int) ((float) geometry.waveBorder.getTop() + (pen.y0 + pen.h) * wh) });
    pen.hovering = true;
}

void WaveControlGestureDragPen::mouseDrag (const juce::MouseEvent& e)
{
    if (juce::roundToInt (e.getDistanceFromDragStart()) < 3)
        return;
    auto& geometry = *m_context.geometry;
    geometry.hideCursor();
    const auto p = e.getPosition();
    const auto limited = geometry.limitToActiveArea (p);
    if (limited != p)
        geometry.warpMouse (limited);
    m_context.pen->update (limited.x, limited.y, true);
}

void WaveControlGestureDragPen::mouseUp (const juce::MouseEvent& e)
{
    auto& geometry = *m_context.geometry;
    auto& pen = *m_context.pen;
    if (! geometry.isInActiveArea (e.getMouseDownPosition()))
        return;
    if ((e.eventTime - e.mouseDownTime).inMilliseconds() <= 99)
    {
        pen.w = m_savedWidth;
        pen.h = m_savedHeight;
    }
    m_context.points->getHoveredPoint().clear();
    pen.lastPen = pen.getCurrentPenIndex();
    pen.lastWidth = pen.gridWidth (pen.w);
    pen.lastHeight = pen.h;
    pen.applyPen();
    pen.hovering = true;
    const auto end = pen.x0 + pen.w;
    const auto e1 = end > 0.0f && end < 1.0f ? end : pen.x0;
    const auto ww = (float) geometry.getWaveWidth();
    const auto wh = (float) geometry.getWaveHeight();
    const auto x = (int) ((float) geometry.waveBorder.getLeft() + ww * e1) + (pen.w >= 0.0f ? 1 : -1);
    const auto y = (int) ((float) geometry.waveBorder.getTop() + wh * pen.y0);
    pen.update (x, y, false);
    geometry.warpMouse ({ x, y });
    geometry.restoreCursor();
}
