#pragma once

#include "dsp/Port.h"
#include "model/FlexerId.h"

class PluginState;
class ServiceProvider;

/** Plots stereo samples into a vector-scope hit grid of 100 rows of 200 floats (row-major) that an editor fades as
    it paints: mono lands on the vertical centre line, left-only at 45 degrees to the upper left, right-only to the
    upper right, out-of-phase on the bottom row; louder samples land further from the bottom centre, and points of
    the lower half-plane are mirrored through the centre. Audio thread: only stores 1.0 into cells. */
class VectorScopeProcessor
{
public:
    static constexpr int numRows = 100;
    static constexpr int numColumns = 200;

    /** Which grid of the shared display data a module writes. */
    enum class Grid
    {
        pan = 0,
        width = 1
    };

    /** Writes into a grid directly (null: plots nothing). */
    explicit VectorScopeProcessor (float* grid) noexcept
        : m_grid (grid)
    {
    }

    /** Writes into a module's grid of the shared "SharedObjects", while the audio-side plug-in state shows the
        module in an open editor. Message thread. */
    VectorScopeProcessor (const ServiceProvider& services, Grid grid, FlexerId moduleId);

    /** The cell (row * numColumns + column) a sample (left, right) hits. */
    static int cellOf (float left, float right) noexcept;

    /** Plots the first numSamples samples of two channels. */
    void plot (const float* left, const float* right, int numSamples) noexcept;

    /** Plots a module's range output while the editor is open and shows a section of the module; a constant block
        is one sample. */
    void feed (const StereoPort& output, int numSamples) noexcept;

    float* getGrid() const noexcept { return m_grid; }

private:
    float* m_grid;
    PluginState* m_pluginState = nullptr;
    FlexerId m_moduleId = NoFlexerId;
};
