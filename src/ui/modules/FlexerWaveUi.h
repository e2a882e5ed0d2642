#pragma once

#include "model/FlexerCatalogue.h"
#include "model/ModuleDefs.h"
#include "state/StateListener.h"
#include "state/StateModel.h"
#include "ui/kit/BxComponent.h"
#include "ui/kit/elements/WaveElement.h"
#include "ui/modules/FlexerUiContext.h"

class Box;
class FlexerLfoState;
class FlexerTriggerLfoUi;
class FlipControl;
class MoveControl;
class PluginState;
class WaveStateModel;

/** The lane's wave drawn read-only in the module's band colour, redrawn whenever the wave changes: what the wave
    area shows until the wave editor takes its place. Message thread. */
class LaneWavePreview : public WaveElement
{
public:
    LaneWavePreview (const ServiceProvider& serviceProvider, WaveStateModel& wave, FlexerId id, Defs::Band band);
    ~LaneWavePreview() override;

    /** Drawn in the module's colours: the preview shows the lane as selected. */
    ControlState getControlState() const override { return ControlState::ON; }
    void resized() override;

    /** Renders the wave's curve into the outline. */
    void refresh();

private:
    WaveStateModel& m_wave;
    std::unique_ptr<StateModel::Broadcaster::Listener> m_waveListener;
    std::vector<float> m_samples;
};

/** The lower area of every module editor for one lane (one section of the module in one band): the wave area, the
    lane's trigger and LFO strip, the smoothing control of smoothed lanes and the zoom button that switches the
    module editor between the normal and the big-wave layout. Built when placed; never
    changes its lane (the module editor builds a new panel instead). Message thread. */
class FlexerWaveUi : public BxComponent
{
public:
    /** Wave insets (top, left, bottom, right): the margin between the wave area's edge and the drawn wave. */
    static constexpr int insetTop = 16;
    static constexpr int insetLeft = 12;
    static constexpr int insetBottom = 11;
    static constexpr int insetRight = 13;
    /** The height of the strip under the wave area (LFO strip, tool bar and preset buttons). */
    static constexpr int bottomStrip = 90;

    FlexerWaveUi (const FlexerUiContext& context,
                  Defs::Band band,
                  const FlexerSectionConfig& row,
                  bool bigWave,
                  const std::function<void()>& onToggleBigWave);
    ~FlexerWaveUi() override;

    /** Places the panel, then builds it. */
    void place (juce::Component& parent, const Placement& placement) override;

    virtual void createLfoPanel();
    virtual void createZoomButton();
    virtual void createUi();

    Defs::Band getBand() const noexcept { return m_band; }
    const FlexerSectionConfig& getRow() const noexcept { return m_row; }
    bool isBigWave() const noexcept { return m_bigWave; }
    FlexerLfoState* getLfoState() const noexcept { return m_lfo; }
    Box* getWaveArea() const noexcept { return m_waveArea; }
    /** The stand-in of the wave editor inside the wave area. */
    LaneWavePreview* getWavePreview() const noexcept { return m_wavePreview; }
    FlexerTriggerLfoUi* getLfoPanel() const noexcept { return m_lfoPanel; }
    MoveControl* getSmoothingControl() const noexcept { return m_smoothing; }
    FlipControl* getZoomButton() const noexcept { return m_zoomButton; }

    /** The smoothing value's text: "Off" at exactly 0, else the whole percent ("0%" for 0.004). */
    static juce::String smoothingText (float value);

protected:
    void createSmoothingControl();

    FlexerUiContext m_context;
    PluginState* m_pluginState = nullptr;
    FlexerId m_flexerId;
    Defs::Band m_band;
    const FlexerSectionConfig& m_row;
    bool m_bigWave;
    std::function<void()> m_onToggleBigWave;
    FlexerLfoState* m_lfo = nullptr;
    Box* m_waveArea = nullptr;
    LaneWavePreview* m_wavePreview = nullptr;
    FlexerTriggerLfoUi* m_lfoPanel = nullptr;
    MoveControl* m_smoothing = nullptr;
    FlipControl* m_zoomButton = nullptr;
    std::vector<std::unique_ptr<StateListener>> m_listeners;
};
