#include "ui/displays/DriveCurves.h"

#include <algorithm>
#include <cmath>

namespace DriveCurvesDetail
{
float signOf (float v) noexcept
{
    return std::copysign (1.0f, v);
}

/** The soft saturator shared by several styles: a rational fit of tanh, exact at ±3. */
float sat (float u) noexcept
{
    const float r = std::clamp (u, -3.0f, 3.0f);
    return std::clamp (r * (r * r + 27.0f) / (9.0f * r * r + 27.0f), -1.0f, 1.0f);
}

float expand (float u) noexcept
{
    const float u2 = u * u;
    return u + 0.3324f * u * u2 + 0.217f * u * u2 * u2;
}

float softRectify (float v) noexcept
{
    return sat (expand (v * sat (3.0f * v)));
}

float hardRectify (float v) noexcept
{
    return std::min (1.0f, std::abs (v));
}

float skewShape (float u) noexcept
{
    return 0.9902952f * sat (expand (1.0098f * u));
}

float skewFold (float a) noexcept
{
    for (int i = 0; i < 4; ++i)
        a = 4.0f * a * (std::abs (a) - 1.0f);
    return a;
}

float sineFold (float u) noexcept
{
    if (std::abs (u) <= 1.0f)
        return u;
    const float s = signOf (u);
    return s + std::sin (u - s);
}

float triangle (float w) noexcept
{
    return signOf (w) * (1.0f - std::abs (2.0f * (w - std::floor (w)) - 1.0f));
}

float extremeStage (float a) noexcept
{
    return 3.07f * sat (a + 0.21f * a * a * a);
}

constexpr float extremeScale = 0.32573292f;

/** Level compensation of a style whose gain k meets a soft limit (form A) or a logarithmic one (form L). */
float compensation (bool formA, float f, float k, float accent) noexcept
{
    const float q = std::min (0.5f, 1.0f - accent) + std::max (0.5f, 1.5f - 2.0f * accent);
    const float b = 0.23f / (f * q);
    if (formA)
    {
        const float g = b * (k - 1.0f);
        const float l = std::log (1.0f + g);
        return 1.0f / (1.0f + (0.8f * (std::atan (g) - l) + l) / b);
    }
    return 1.0f / (1.0f + std::log (1.0f + b * (k - 1.0f)) / b);
}
} // namespace DriveCurvesDetail

namespace DriveCurves
{
Curve::Curve (int style, float drive, float grip, float push, float accent) noexcept
    : m_style (style)
    , m_drive (drive)
    , m_push (style >= 5 ? push : 0.0f)
{
    using namespace DriveCurvesDetail;
    m_d = std::min (1.0f, 0.5f * grip * (1.0f + drive));
    const float p = m_push;
    switch (style)
    {
        case 0:
        case 2:
            m_gain = std::pow (1.0f + drive, 8.0f);
            m_n = compensation (true, 0.5f, m_gain, accent);
            break;
        case 1:
            m_gain = std::exp2 (48.0f * drive / 6.0f);
            m_extra = 0.85f + 0.12f * drive;
            m_n = compensation (true, 0.5f, m_gain, accent);
            break;
        case 3:
        {
            const float k = 1.0f + 6.0f * drive * drive;
            m_gain = 1.0f / k;
            m_n = compensation (true, 0.4f, k, accent);
            break;
        }
        case 4:
            m_extra = drive * drive;
            m_n = compensation (true, 1.0f, 1.0f + 4.0f * drive * drive, accent);
            break;
        case 5:
        case 6:
            m_gain = std::pow (1.0f + drive, 4.0f);
            m_reference = 0.5f * (1.0f - p);
            m_reference = style == 5 ? softRectify (m_reference) : hardRectify (m_reference);
            m_n = compensation (true, 0.5f, m_gain, accent);
            break;
        case 7:
        {
            const float k = 0.995f * drive * drive * drive + 0.005f;
            m_gain = k;
            m_bias = 0.1f * p * (0.035f + k);
            m_reference = skewFold (skewShape (m_bias));
            m_n = compensation (true, 0.43f * (1.0f - 0.1f * p), k / 0.005f, accent);
            break;
        }
        case 8:
            m_gain = std::pow (1.0f + 1.7987878f * drive, 4.0f);
            m_bias = 5.712389f * p;
            m_reference = sineFold (m_bias);
            m_n = compensation (true, 0.5f, m_gain, accent);
            break;
        case 9:
            m_gain = std::pow (1.0f + 1.5f * drive, 4.0f);
            m_reference = triangle (p);
            m_n = compensation (true, 0.5f, m_gain, accent);
            break;
        case 10:
        {
            m_gain = 1.0f + 21.627417f * drive * drive;
            m_bias = 0.99f * (1.0f - (1.0f - p) * (1.0f - p));
            const float j = drive + (0.3f * p - drive) * std::pow (drive - 1.0f, 8.0f);
            m_n = compensation (false, 0.25f, 1.0f + 21.627417f * j * j, accent);
            break;
        }
        case 11:
        {
            m_gain = extremeScale * (1.0f + 6.5f * drive * drive);
            const float j = 0.5f * p * (0.8f + drive) + 1.0f + 6.5f * drive * drive;
            m_n = compensation (false, 0.333f, j * j * j, accent);
            break;
        }
        default:
            m_style = -1;
            break;
    }
}

Curve Curve::gripOnly (float grip) noexcept
{
    Curve curve;
    curve.m_d = std::min (1.0f, 0.5f * grip);
    return curve;
}

float Curve::grip (float x) const noexcept
{
    const float m = std::abs (x);
    float p = m;
    if (m_d > 1e-12f)
        p = std::min (m, m_d * (1.0f + m_d) * std::pow (m / m_d, 1.0f + 3.0f * m_d));
    return DriveCurvesDetail::signOf (x) * p * (1.0f + 0.25f * m_d);
}

float Curve::shape (float s) const noexcept
{
    using namespace DriveCurvesDetail;
    const float n = m_n;
    switch (m_style)
    {
        case 0:
        {
            const float v = s * m_gain;
            float shaped;
            if (v >= 0.0f)
                shaped = (2.0f / 3.0f) * v;
            else
            {
                const float t = -v;
                shaped = -(t + t * t + t * t * t + t * t * t * t + t * t * t * t * t);
            }
            const float limited = shaped / (1.0f + std::abs (shaped));
            return limited > 0.0f ? n * 1.5f * limited : n * limited;
        }
        case 1:
        {
            const float v = s * m_gain;
            const float knee = m_extra, a = 1.0f - knee;
            if (std::abs (v) < knee)
                return n * v;
            return n * signOf (v) * (1.0f - a * a / (2.0f * a + std::abs (v) - 1.0f));
        }
        case 2:
            return n * std::clamp (s * m_gain, -1.0f, 1.0f);
        case 3:
            return n * signOf (s) * std::pow (std::abs (s), m_gain);
        case 4:
            return n * sat (s + m_extra * std::clamp (10000.0f * s, -1.0f, 1.0f));
        case 5:
            return 2.0f * n * (softRectify (0.5f * (1.0f + s * m_gain - m_push)) - m_reference);
        case 6:
            return 2.0f * n * (hardRectify (0.5f * (1.0f + s * m_gain - m_push)) - m_reference);
        case 7:
            return n * (skewFold (skewShape (s * m_gain + m_bias)) - m_reference);
        case 8:
            return 0.5f * n * (sineFold (2.0f * m_gain * s + m_bias) - m_reference);
        case 9:
            return n * (triangle (0.5f * (s * m_gain + 2.0f * m_push)) - m_reference);
        case 10:
        {
            const float z = s * m_gain + m_bias;
            return n * (z - std::trunc (z) - m_bias);
        }
        case 11:
        {
            const float qt = m_gain;
            const float a1 = extremeStage (qt * (s + 0.5f * m_push * sat (10.0f * s)));
            const float a2 = extremeStage (qt * (a1 - 0.15f * a1 * a1 * a1));
            const float a3 = extremeStage (qt * (a2 - 0.15f * a2 * a2 * a2));
            return n * (a3 - 0.15f * a3 * a3 * a3);
        }
        default:
            return s;
    }
}

float Curve::operator() (float x) const noexcept
{
    return shape (grip (x));
}

std::pair<bool, Columns> getColumns (const juce::Rectangle<int>& bounds, Span span) noexcept
{
    Columns columns;
    const float pw = (float) (bounds.getWidth() - 10);
    if (! (std::abs (span.second - span.first) * 0.5f * pw >= 1.0f))
        return { false, columns };
    const int cx = bounds.getX() + bounds.getWidth() / 2;
    columns.start = (int) std::round (0.5f * pw * span.first + (float) cx + 1.0f);
    columns.end = (int) std::round (0.5f * pw * span.second + (float) cx + 1.0f);
    columns.centre = (float) cx;
    columns.step = 2.0f / pw;
    columns.yCentre = (float) (bounds.getY() + bounds.getHeight() / 2 + 1);
    columns.yScale = 0.5f * (float) (bounds.getHeight() - 10);
    return { true, columns };
}

namespace
{
/** Walks a curve over the columns, left to right (starting the sub-path) or right to left (continuing it). */
void walkCurve (juce::Path& path, const Columns& columns, const Curve& curve, bool backwards)
{
    const auto point = [&] (int i) { return juce::Point<float> ((float) i, columns.yAt (curve (columns.inputAt (i)))); };
    if (backwards)
    {
        for (int i = columns.end - 1; i >= columns.start; --i)
            path.lineTo (point (i));
        return;
    }
    path.startNewSubPath (point (columns.start));
    for (int i = columns.start + 1; i < columns.end; ++i)
        path.lineTo (point (i));
}
} // namespace

juce::Path makeCurvePath (const juce::Rectangle<int>& bounds, Span span, const Curve& curve)
{
    juce::Path path;
    const auto [valid, columns] = getColumns (bounds, span);
    if (valid && ! columns.isEmpty())
        walkCurve (path, columns, curve, false);
    return path;
}

namespace
{
void strokeCurve (juce::Graphics& g, const juce::Rectangle<int>& bounds, const juce::Colour& colour, Span span, float thickness, const Curve& curve)
{
    if (! getColumns (bounds, span).first)
        return;
    const auto path = makeCurvePath (bounds, span, curve);
    g.setColour (colour);
    g.strokePath (path, juce::PathStrokeType (thickness, juce::PathStrokeType::beveled, juce::PathStrokeType::butt));
}
} // namespace

void strokeDriveCurve (juce::Graphics& g,
                       const juce::Rectangle<int>& bounds,
                       const juce::Colour& colour,
                       Span span,
                       float thickness,
                       int style,
                       float drive,
                       float grip,
                       float push,
                       float accent)
{
    strokeCurve (g, bounds, colour, span, thickness, Curve (style, drive, grip, push, accent));
}

void strokeGripCurve (juce::Graphics& g,
                      const juce::Rectangle<int>& bounds,
                      const juce::Colour& colour,
                      Span span,
                      float thickness,
                      float grip)
{
    strokeCurve (g, bounds, colour, span, thickness, Curve::gripOnly (grip));
}

void fillBetweenDriveCurves (juce::Graphics& g,
                             const juce::Rectangle<int>& bounds,
                             const juce::Colour& colour,
                             Span span,
                             int style,
                             float driveA,
                             float driveB,
                             float grip,
                             float push,
                             float accent)
{
    const auto [valid, columns] = getColumns (bounds, span);
    if (! valid)
        return;
    g.setColour (colour);
    if (columns.isEmpty())
        return;
    juce::Path path;
    walkCurve (path, columns, Curve (style, driveA, grip, push, accent), false);
    walkCurve (path, columns, Curve (style, driveB, grip, push, accent), true);
    path.closeSubPath();
    g.fillPath (path);
}
} // namespace DriveCurves
