#pragma once

#include "core/JuceHeaders.h"

#include <utility>

/** The transfer curves of the Drive module's shaping styles as the editor draws them: the grip stage, the style's
    shaping and its level compensation, evaluated column by column in single precision. A curve's constants are
    prepared once from its parameters; the drawing routines lay input -1..1 across the bounds' width less 10 pixels
    and output -1..1 across the height less 10 pixels around the centre. Pure; message thread (inside a paint). */
namespace DriveCurves
{
/** The number of styles (`Defs::DriveStyle` 0 to 11). */
constexpr int numStyles = 12;

/** An input span (lo, hi); -1 and 1 lie at the plot's left and right edges. */
using Span = std::pair<float, float>;

/** One curve of a style at fixed drive, grip, push and accent. Styles 0 to 4 ignore push. */
class Curve
{
public:
    Curve (int style, float drive, float grip, float push, float accent) noexcept;

    /** The output drawn for input x. */
    float operator() (float x) const noexcept;

    /** The level compensation N of the curve. */
    float getCompensation() const noexcept { return m_n; }

    /** The grip stage alone (drive 0, no shaping, no level compensation). */
    static Curve gripOnly (float grip) noexcept;

private:
    Curve() = default;
    float grip (float x) const noexcept;
    float shape (float s) const noexcept;

    int m_style = -1;
    float m_drive = 0.0f, m_push = 0.0f;
    float m_d = 0.0f;
    float m_n = 1.0f;
    // Per-style constants: a gain, a bias or offset and the output of the reference input.
    float m_gain = 1.0f, m_bias = 0.0f, m_reference = 0.0f, m_extra = 0.0f;
};

/** The columns a span covers on bounds: [start, end). Empty (start >= end) when nothing is drawn. */
struct Columns
{
    int start = 0;
    int end = 0;
    float centre = 0.0f;
    float step = 0.0f;
    float yCentre = 0.0f;
    float yScale = 0.0f;

    bool isEmpty() const noexcept { return start >= end; }
    float inputAt (int column) const noexcept { return ((float) column - centre) * step; }
    float yAt (float out) const noexcept { return yCentre - yScale * out; }
};

/** The geometry of a span on bounds; `valid` is false when the span covers less than one pixel column. */
std::pair<bool, Columns> getColumns (const juce::Rectangle<int>& bounds, Span span) noexcept;

/** Strokes the style's curve at one drive value (bevelled joints, butt ends). */
void strokeDriveCurve (juce::Graphics& g,
                       const juce::Rectangle<int>& bounds,
                       const juce::Colour& colour,
                       Span span,
                       float thickness,
                       int style,
                       float drive,
                       float grip,
                       float push,
                       float accent);

/** Fills the region between the style's curves at driveA and driveB. */
void fillBetweenDriveCurves (juce::Graphics& g,
                             const juce::Rectangle<int>& bounds,
                             const juce::Colour& colour,
                             Span span,
                             int style,
                             float driveA,
                             float driveB,
                             float grip,
                             float push,
                             float accent);

/** Strokes the grip stage alone. */
void strokeGripCurve (juce::Graphics& g,
                      const juce::Rectangle<int>& bounds,
                      const juce::Colour& colour,
                      Span span,
                      float thickness,
                      float grip);

/** The path of one curve over a span's columns (empty when nothing would be drawn). */
juce::Path makeCurvePath (const juce::Rectangle<int>& bounds, Span span, const Curve& curve);
} // namespace DriveCurves
