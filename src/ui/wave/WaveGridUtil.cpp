#include "ui/wave/WaveGridUtil.h"

#include "wave/WaveSettingsState.h"

#include <cmath>

int pickNearestGridValue (int value, int lower, int upper) noexcept
{
    return std::abs (upper - value) < std::abs (lower - value) ? upper : lower;
}

float pickNearestGridValue (float value, float lower, float upper) noexcept
{
    return std::abs (upper - value) < std::abs (lower - value) ? upper : lower;
}

WaveGridUtil::WaveGridUtil (WaveSettingsState& waveSettings, bool alternative)
    : settings (waveSettings)
    , isAlternative (alternative)
{
    m_tripletListener = settings.showTripletGrid.createFunctionListener ([this] { updateDivisions(); });
    m_noteListener = settings.showNoteGrid.createFunctionListener (
        [this]
        {
            if (gridComponent != nullptr)
                gridComponent->repaint();
        });
    updateDivisions();
}

WaveGridUtil::~WaveGridUtil() = default;

std::array<int, 3> WaveGridUtil::divisionsFor (bool synced, int n, int d, bool t) noexcept
{
    if (synced && d % 3 != 0)
    {
        if (n % 3 == 0)
        {
            if (! t)
                return { 3, 4, 4 };
            if (n == 3 && d == 2)
                return { 6, 3, 2 };
            if (n == 3 && d == 1)
                return { 3, 4, 3 };
            return { 3, 3, 4 };
        }
        if (! t)
            return { 4, 4, 4 };
        if (2 * n < d)
            return { 3, 4, 4 };
        if (n == 1 && d == 2)
            return { 6, 2, 4 };
        if (n == 1 && d == 1)
            return { 4, 3, 4 };
        if (n == 2 && d == 1)
            return { 8, 3, 2 };
        return { 4, 4, 3 };
    }
    return t ? std::array<int, 3>{ 3, 4, 4 } : std::array<int, 3>{ 4, 4, 4 };
}

void WaveGridUtil::updateDivisions()
{
    const auto c = divisionsFor (synced, numerator, denominator, settings.showTripletGrid.getValue());
    if (c[0] == c1 && c[1] == c2 && c[2] == c3)
        return;
    c1 = c[0];
    c2 = c[1];
    c3 = c[2];
    if (gridComponent != nullptr)
        gridComponent->repaint();
}

bool WaveGridUtil::isNoteGrid() const noexcept
{
    return settings.showNoteGrid.getValue() && ! isAlternative;
}

int WaveGridUtil::getValueStepsPerUnit() const noexcept
{
    return isNoteGrid() ? 12 : m1 * m2 * m3 / 2;
}

int WaveGridUtil::snapX (int x, const WavePoint* left, const WavePoint* right) const noexcept
{
    const auto c = getTimeSteps();
    if (c <= 0)
        return x;
    const auto k = (int) std::floor ((double) c * x / WavePoint::waveSize);
    const auto lo = (k * WavePoint::waveSize) / c;
    const auto hi = std::max ((k * WavePoint::waveSize + WavePoint::waveSize) / c, lo);
    int candidates[4];
    int count = 0;
    if (left != nullptr && lo <= left->x && left->x < hi)
        candidates[count++] = left->x;
    if (right != nullptr && lo <= right->x && right->x < hi)
        candidates[count++] = right->x;
    candidates[count++] = lo;
    candidates[count++] = hi;
    auto best = candidates[0];
    for (int i = 1; i < count; ++i)
        best = pickNearestGridValue (x, best, candidates[i]);
    return best;
}

float WaveGridUtil::snapY (float y) const noexcept
{
    const auto s = (float) getValueStepsPerUnit();
    if (s <= 0.0f)
        return y;
    const auto k = std::floor (y * s);
    return pickNearestGridValue (y, k / s, (k + 1.0f) / s);
}
