#pragma once

#include "ui/kit/ConfigurableElement.h"
#include "ui/kit/TimerSlaves.h"
#include "ui/styles/OscilloscopeFader.h"

#include <memory>
#include <vector>

struct OscilloscopeTrace;
class StyleWrapper;

/** Draws oscilloscope traces under a module's drawn wave: every layer shows one trace of the "SharedObjects" column
    buffers, either as filled minimum-maximum areas (signals, in two lanes, one lane or as an envelope) or as a
    fading line with a threshold bar (the modulation). The look comes from the view's attribute list ("VIEW_MODE",
    "DYNAMICS_MODE", "DRAW_LEFTCHANNEL", "DRAW_RIGHTCHANNEL", "LOOPED") and each layer's list; the editor's 50 ms
    tick repaints it while a layer is shown.

    Resizing asks every trace for one column per pixel plus one, at most the trace's 1,019 columns; a wider view
    spreads the columns it has over its width, so neither side ever indexes past the column arrays. Message thread;
    the traces are read and their intensities faded without locks while the audio thread writes them. */
class OscilloscopeView : public ConfigurableElement, public TimerSlave, public OscilloscopeLayers
{
public:
    /** One drawn trace with its own style list ("COLOUR", "FROZEN_COLOUR", "CLIPPING_COLOUR",
        "DRAW_LINE_WHEN_CLEAR", "DRAW_CLIPPING", "THRESHOLD_COLOUR"). Owners write the public fields directly. */
    class Layer : public Configurable
    {
    public:
        Layer (const ServiceProvider& serviceProvider, OscilloscopeTrace& trace, const StyleWrapper& style);

        const ConfigurableClass& getConfigurableClass() const override;
        /** The selected list, made when the layer has none. */
        AttributeList& getSelectedList();

        OscilloscopeTrace& m_trace;
        bool m_visible = true;
        /** Drawn as a fading line with a threshold bar instead of areas. */
        bool m_lineMode = false;
        /** The threshold bar's level, 0..1 (a level in dB terms when the view is in dynamics mode). */
        float m_threshold = 0.0f;
        bool m_showThreshold = true;
    };

    explicit OscilloscopeView (const ServiceProvider& serviceProvider);
    ~OscilloscopeView() override;

    /** Appends a layer on the trace and returns it (owned by the view). */
    Layer& addLayer (OscilloscopeTrace& trace, const StyleWrapper& style);
    Layer& getLayer (int index) { return *m_layers[(size_t) index]; }

    void setDrawLeftChannel (bool draw);
    void setDrawRightChannel (bool draw);
    /** Envelope drawing with levels in dB (0 dB at the top, -60 dB at the bottom). */
    void setDynamicsMode();
    /** 0 two lanes, 1 both channels in one lane, 2 envelope; shows at the next paint. */
    void setViewMode (int mode);
    /** The current "VIEW_MODE" (0 when absent). */
    int getViewMode() const;
    void setLooped (bool looped);

    const ConfigurableClass& getConfigurableClass() const override;
    void paint (juce::Graphics& g) override;
    void resized() override;
    void tick() override;
    /** The same as a tick. */
    void refresh() { tick(); }
    bool isDrawing() const noexcept { return m_drawing; }

    // OscilloscopeLayers
    int getNumLayers() const override { return (int) m_layers.size(); }
    AttributeList& getLayerStyle (int layer) override { return getLayer (layer).getSelectedList(); }
    void layerAttributesChanged (int) override { repaint(); }

    /** The vertical position 0..1 of a level in dynamics mode: 0 dB at 1, -60 dB at 0 (fast logarithm). */
    static float decibelPosition (float level) noexcept;
    /** The trace column shown at display column x: columns run from the write head when not looped. */
    static int traceColumnFor (int x, int columns, int writeHead, bool looped) noexcept;

    float m_gain = 1.0f;
    bool m_frozen = false;
    float m_leftCentre = 0.0f;
    float m_rightCentre = 0.0f;
    float m_laneScale = 0.0f;

private:
    /** The selected list, made when the view has none. */
    AttributeList& selectedList();
    juce::Colour layerColour (const Layer& layer) const;
    void paintLine (juce::Graphics& g, Layer& layer, bool dynamics, bool looped);
    void paintEnvelope (juce::Graphics& g, Layer& layer, bool left, bool right, bool dynamics, bool looped);
    void paintLane (juce::Graphics& g,
                    Layer& layer,
                    bool secondChannel,
                    float centre,
                    float scale,
                    juce::Colour colour,
                    bool looped);
    /** Copies the channel's columns in display order into `columns`; returns how many there are. */
    int copyColumns (const OscilloscopeTrace& trace,
                     bool secondChannel,
                     bool looped,
                     std::vector<juce::Point<float>>& columns);

    bool m_drawing = false;
    std::vector<juce::Point<float>> m_leftColumns;
    std::vector<juce::Point<float>> m_rightColumns;
    std::vector<std::unique_ptr<Layer>> m_layers;
};
