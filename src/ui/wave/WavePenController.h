#pragma once

#include "core/PenShape.h"
#include "core/Service.h"
#include "ui/wave/WaveCurveSampler.h"
#include "ui/wave/WaveEdits.h"

#include <array>

class WaveGuiUtil;
class WaveGridUtil;
class WavePointsController;
class WaveSettingsState;

/** One pen of the wave editor: a shape stamped into a rectangle, with 256 preview samples of its curve. */
class WavePen
{
public:
    explicit WavePen (const PenShape& shape);

    bool allowsZeroWidth() const noexcept { return m_zeroWidth; }
    const std::vector<PenShape::Point>& getShape() const noexcept { return m_shape; }
    /** The shape's curve at 256 evenly spaced positions across the rectangle (0..1 down the rectangle). */
    const std::array<float, 256>& getPreviewSamples() const;

private:
    bool m_zeroWidth;
    std::vector<PenShape::Point> m_shape;
    mutable std::array<float, 256> m_preview{};
    mutable bool m_dirty = true;
};

/** The pens every wave control draws with, one per pen mode (line, triangle, ducking), built once per editor. The editor
    keeps it in its domain, so it outlives every wave control. */
class PenProvider : public Service
{
public:
    KESTRELON_SERVICE_IDENTIFIER (PenProvider)

    PenProvider();
    const WavePen& getPen (int index) const
    {
        return m_pens[(size_t) juce::jlimit (0, (int) m_pens.size() - 1, index)];
    }
    int size() const noexcept { return (int) m_pens.size(); }

private:
    std::vector<WavePen> m_pens;
};

/** The pen state of a wave control: the rectangle the next stroke goes into (fractions of the wave area: start x0, y0
    from the top left, signed width and height) and the size of the last stroke; applyPen merges a stroke into the
    wave as one replacement. Message thread. */
class WavePenController
{
public:
    WavePenController (const PenProvider& pens,
                       WaveCurveSampler& renderer,
                       CurrentWaveReference& reference,
                       WaveGuiUtil& geometry,
                       WaveGridUtil& grid,
                       WavePointsController& points,
                       WaveSettingsState& settings);

    /** Moves (hovering) or sizes (dragging) the rectangle from a pixel position in the wave control. */
    void update (int x, int y, bool dragging);
    /** Writes the stroke of the current rectangle into the wave; refused beyond the point limit. */
    void applyPen();
    /** The stroke points of the current rectangle, in ascending x. */
    std::vector<WavePoint> makeStroke() const;
    /** The wave's new point list with the stroke merged in. */
    std::vector<WavePoint> mergeStroke (const std::vector<WavePoint>& stroke) const;

    int getCurrentPenIndex() const;
    const WavePen& getCurrentPen() const;

    bool hovering = false;
    float x0 = 0.0f, y0 = 0.0f, w = 0.0f, h = 0.0f;
    int lastPen = -1;
    float lastWidth = 0.0f, lastHeight = 0.0f;

    /** A width brought onto the time grid, at most the whole wave. */
    float gridWidth (float width) const;

    WaveGuiUtil& getGeometry() const noexcept { return m_geometry; }
    WavePointsController& getPoints() const noexcept { return m_points; }

private:
    const PenProvider& m_pens;
    WaveCurveSampler& m_renderer;
    CurrentWaveReference& m_reference;
    WaveGuiUtil& m_geometry;
    WaveGridUtil& m_grid;
    WavePointsController& m_points;
    WaveSettingsState& m_settings;
};
