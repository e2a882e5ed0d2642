#pragma once

/** Plots stereo samples into a vector-scope hit grid of 100 rows of 200 floats (row-major) that an editor fades as
    it paints: mono lands on the vertical centre line, left-only at 45 degrees to the upper left, right-only to the
    upper right, out-of-phase on the bottom row; louder samples land further from the bottom centre, and points of
    the lower half-plane are mirrored through the centre. Audio thread: only stores 1.0 into cells. */
class VectorScopeProcessor
{
public:
    static constexpr int numRows = 100;
    static constexpr int numColumns = 200;

    explicit VectorScopeProcessor (float* grid) noexcept
        : m_grid (grid)
    {
    }

    /** The cell (row * numColumns + column) a sample (left, right) hits. */
    static int cellOf (float left, float right) noexcept;

    /** Plots the first numSamples samples of two channels. */
    void plot (const float* left, const float* right, int numSamples) noexcept;

    float* getGrid() const noexcept { return m_grid; }

private:
    float* m_grid;
};
