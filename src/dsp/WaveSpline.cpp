#include "dsp/WaveSpline.h"

#include "dsp/NextWaveYProvider.h"

#include <algorithm>
#include <cmath>

namespace
{
/** Cubic B-spline coefficients of one segment, times six: value(t) = ((c3 t + c2) t + c1) t + c0. */
struct Coefficients
{
    double c3 = 0.0;
    double c2 = 0.0;
    double c1 = 0.0;
    double c0 = 0.0;

    double evaluate (double t) const noexcept { return ((c3 * t + c2) * t + c1) * t + c0; }
};

Coefficients coefficientsOf (double p0, double p1, double p2, double p3) noexcept
{
    return { -p0 + 3.0 * p1 - 3.0 * p2 + p3, 3.0 * p0 - 6.0 * p1 + 3.0 * p2, 3.0 * p2 - 3.0 * p0, p0 + 4.0 * p1 + p2 };
}

/** The largest integer strictly below (x1 + 4 x2 + x3) / 6: the last position a segment covers. */
int lastCoveredPosition (int x1, int x2, int x3) noexcept
{
    const long long sum = static_cast<long long> (x1) + 4LL * x2 + x3 - 1;
    const long long quotient = sum / 6;
    return static_cast<int> ((sum % 6 != 0 && sum < 0) ? quotient - 1 : quotient);
}

bool isInUnitInterval (double t) noexcept
{
    return t >= 0.0 && t < 1.0;
}

/** Solves X(t) = position for t in closed form (Cardano for a cubic, the quadratic
    formula or a linear solve when the leading coefficients vanish). */
double solveClosedForm (const Coefficients& x, int position) noexcept
{
    const double k = x.c0 - 6.0 * position;

    if (x.c3 != 0.0)
    {
        const double d = x.c2 / x.c3;
        const double a = x.c1 / x.c3;
        const double v = k / x.c3;
        if (v == 0.0)
            return 0.0;

        const double f = (3.0 * a - d * d) / 9.0;
        const double g = (4.5 * a - d * d) * d / 27.0 - v / 2.0;
        const double h = f * f * f;
        const double delta = g * g + h;

        if (delta > 0.0)
        {
            const double root = std::sqrt (delta);
            return std::cbrt (g + root) + std::cbrt (g - root) - d / 3.0;
        }

        if (delta < 0.0)
        {
            const double phi = std::acos (std::clamp (g / std::sqrt (-h), -1.0, 1.0));
            const double r = 2.0 * std::sqrt (-f);
            double t = r * std::cos (phi / 3.0) - d / 3.0;
            if (!isInUnitInterval (t))
                t = r * std::cos (phi / 3.0 + 2.0943951023931953) - d / 3.0;
            if (!isInUnitInterval (t))
                t = r * std::cos (phi / 3.0 + 4.1887902047863905) - d / 3.0;
            return t;
        }

        const double cubeRoot = std::cbrt (g);
        const double t = 2.0 * cubeRoot - d / 3.0;
        return isInUnitInterval (t) ? t : -d / 3.0 - cubeRoot;
    }

    if (x.c2 != 0.0)
    {
        const double w = x.c1 / x.c2;
        const double v = k / x.c2;
        const double root = std::sqrt (std::max (0.0, w * w / 4.0 - v));
        const double t = -w / 2.0 + root;
        return isInUnitInterval (t) ? t : -w / 2.0 - root;
    }

    return -k / x.c1;
}

float valueOf (const Coefficients& y, double t) noexcept
{
    return static_cast<float> (y.evaluate (t) / 6.0);
}
} // namespace

void WaveSpline::append (int x, float y) noexcept
{
    if (m_count >= capacity)
        return;
    m_x[static_cast<std::size_t> (m_count)] = x;
    m_y[static_cast<std::size_t> (m_count)] = y;
    ++m_count;
}

void WaveSpline::setPoints (std::span<const WavePoint> points, int scale, const NextWaveYProvider* provider) noexcept
{
    m_count = 0;
    const int period = WavePoint::waveSize * scale;

    const auto used = points.first (std::min (points.size(), static_cast<std::size_t> (maxPoints)));
    for (const auto& point : used)
    {
        const int repetitions = std::clamp (point.factor, WavePoint::soft, WavePoint::hard);
        for (int r = 0; r < repetitions; ++r)
            append (point.x * scale, point.y);
    }

    if (provider != nullptr)
    {
        // The wave ends on the given value instead of wrapping round to its start.
        const float end = provider->getNextY (used);
        for (int r = 0; r < 3; ++r)
            append (period, end);
        return;
    }

    if (m_count == 1)
    {
        const float y0 = m_y[0];
        m_count = 0;
        for (int x : { 0, 0, 0, period, period, period })
            append (x, y0);
    }
    else if (m_count == 2)
    {
        const int x0 = m_x[0], x1 = m_x[1];
        const float y0 = m_y[0], y1 = m_y[1];
        m_count = 0;
        append (x1 - 2 * period, y1);
        append (x0 - period, y0);
        append (x1 - period, y1);
        append (x0, y0);
        append (x1, y1);
        append (x0 + period, y0);
        append (x1 + period, y1);
        append (x0 + 2 * period, y0);
    }
    else if (m_count >= 3)
    {
        // Wrap round: the last three control points one period earlier in front, the
        // first three one period later behind.
        const int n = m_count;
        std::copy_backward (m_x.begin(), m_x.begin() + n, m_x.begin() + n + 3);
        std::copy_backward (m_y.begin(), m_y.begin() + n, m_y.begin() + n + 3);
        for (int i = 0; i < 3; ++i)
        {
            m_x[static_cast<std::size_t> (i)] = m_x[static_cast<std::size_t> (n + i)] - period;
            m_y[static_cast<std::size_t> (i)] = m_y[static_cast<std::size_t> (n + i)];
        }
        for (int i = 0; i < 3; ++i)
        {
            m_x[static_cast<std::size_t> (n + 3 + i)] = m_x[static_cast<std::size_t> (3 + i)] + period;
            m_y[static_cast<std::size_t> (n + 3 + i)] = m_y[static_cast<std::size_t> (3 + i)];
        }
        m_count = n + 6;
    }
}

void WaveSpline::render (float* values, int n) const noexcept
{
    if (m_count < 4)
        return;

    int next = 0;
    for (int k = 0; k + 3 < m_count; ++k)
    {
        const auto i = static_cast<std::size_t> (k);
        const int x0 = m_x[i], x1 = m_x[i + 1], x2 = m_x[i + 2], x3 = m_x[i + 3];
        if (x0 == x3 || x3 == 0)
            continue;

        const int last = std::min (lastCoveredPosition (x1, x2, x3), n - 1);
        if (last < next)
            continue;

        const auto xc = coefficientsOf (x0, x1, x2, x3);
        const auto yc = coefficientsOf (m_y[i], m_y[i + 1], m_y[i + 2], m_y[i + 3]);

        double t = solveClosedForm (xc, next);
        values[next] = valueOf (yc, t);

        if (xc.c3 != 0.0)
        {
            // Newton's method from the previous solution plus the previous step.
            const double d = xc.c2 / xc.c3;
            const double a = xc.c1 / xc.c3;
            double step = 0.01;
            for (int position = next + 1; position <= last; ++position)
            {
                const double v = (xc.c0 - 6.0 * position) / xc.c3;
                double solution = 0.0;
                if (v != 0.0)
                {
                    double estimate = t + step;
                    for (int iteration = 0; iteration < 32; ++iteration)
                    {
                        const double f = ((estimate + d) * estimate + a) * estimate + v;
                        const double slope = (3.0 * estimate + 2.0 * d) * estimate + a;
                        const double improved = std::abs (slope) < 1e-5 ? estimate + 0.001 : estimate - f / slope;
                        const double moved = std::abs (improved - estimate);
                        estimate = improved;
                        if (moved < 1e-4)
                            break;
                    }
                    solution = estimate;
                }
                step = solution - t;
                t = solution;
                values[position] = valueOf (yc, t);
            }
        }
        else
        {
            for (int position = next + 1; position <= last; ++position)
                values[position] = valueOf (yc, solveClosedForm (xc, position));
        }

        next = last + 1;
    }
}

float WaveSpline::valueAt (int x) const noexcept
{
    if (m_count < 4)
        return 0.0f;

    const auto begin = m_x.begin();
    const auto end = m_x.begin() + m_count;
    int j = static_cast<int> (std::lower_bound (begin, end, x) - begin);
    j = std::clamp (j, 3, m_count - 1);
    while (j > 3
           && (m_x[static_cast<std::size_t> (j)] >= x
               || m_x[static_cast<std::size_t> (j)] == m_x[static_cast<std::size_t> (j - 1)]))
        --j;

    for (int k = j - 3; k + 3 < m_count; ++k)
    {
        const auto i = static_cast<std::size_t> (k);
        const int x0 = m_x[i], x1 = m_x[i + 1], x2 = m_x[i + 2], x3 = m_x[i + 3];
        if (x0 == x3 || x3 == 0)
            continue;
        if (lastCoveredPosition (x1, x2, x3) < x)
            continue;

        const auto xc = coefficientsOf (x0, x1, x2, x3);
        const auto yc = coefficientsOf (m_y[i], m_y[i + 1], m_y[i + 2], m_y[i + 3]);
        return valueOf (yc, solveClosedForm (xc, x));
    }
    return 0.0f;
}
