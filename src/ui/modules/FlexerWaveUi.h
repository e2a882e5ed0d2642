#pragma once

#include "model/FlexerCatalogue.h"
#include "model/LfoEnums.h"
#include "model/ModuleDefs.h"
#include "state/StateListener.h"
#include "state/StateModel.h"
#include "ui/kit/BxComponent.h"
#include "ui/modules/FlexerUiContext.h"

class Box;
class FlexerLfoState;
class FlexerTriggerLfoUi;
class FlipControl;
class MoveControl;
class OscilloscopeView;
class PenProvider;
class PluginState;
class WaveButtons;
class WaveControl;
class WavePhaseSlider;
class WaveToolButtonsKestrelon;
class WaveXLabels;
class WaveYLabels;

/** The lower area of every module editor for one lane (one section of the module in one band): the wave editor with
    its time and value labels, tool bar, action bar and one-shot end slider, the strip of wave buttons, the lane's
    trigger and LFO strip, the smoothing control of smoothed lanes and the zoom button that switches the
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

    virtual void createOneShotSlider();
    virtual void createWaveButtons();
    virtual void createLfoPanel();
    virtual void createZoomButton();
    virtual void layoutOneShotSlider();
    virtual void createUi();
    /** Keeps the grid, the time labels and the hover tip in step with the lane's timing (applied once here), and
        the one-shot end slider's visibility with the trigger and timing modes. Writes nothing to the state. */
    virtual void registerStateListeners();
    virtual void layoutYLabels();

    Defs::Band getBand() const noexcept { return m_band; }
    const FlexerSectionConfig& getRow() const noexcept { return m_row; }
    bool isBigWave() const noexcept { return m_bigWave; }
    FlexerLfoState* getLfoState() const noexcept { return m_lfo; }
    Box* getWaveArea() const noexcept { return m_waveArea; }
    /** The wave editor on the lane's wave; null only when the lane's state is missing. */
    WaveControl* getWaveControl() const noexcept { return m_waveControl; }
    WaveXLabels* getXLabels() const noexcept { return m_xLabels; }
    WaveYLabels* getYLabels() const noexcept { return m_yLabels; }
    WavePhaseSlider* getOneShotSlider() const noexcept { return m_oneShot; }
    WaveToolButtonsKestrelon* getToolBar() const noexcept { return m_toolBar; }
    WaveToolButtonsKestrelon* getActionBar() const noexcept { return m_actionBar; }
    WaveButtons* getWaveButtons() const noexcept { return m_waveButtons; }
    FlexerTriggerLfoUi* getLfoPanel() const noexcept { return m_lfoPanel; }
    MoveControl* getSmoothingControl() const noexcept { return m_smoothing; }
    FlipControl* getZoomButton() const noexcept { return m_zoomButton; }
    /** The oscilloscope under the drawn wave; null without the shared traces. */
    OscilloscopeView* getOscilloscope() const noexcept { return m_oscilloscope; }

    /** The smoothing value's text: "Off" at exactly 0, else the whole percent ("0%" for 0.004). */
    static juce::String smoothingText (float value);
    /** The time at a position 0..1 of the wave for a timing: bars as a reduced fraction ("3/4", "1 1/2"), hertz
        timing as the time within the cycle of the speed ("250 ms", "1.50 s"), note timing as the percentage. */
    static juce::String timeText (float position, LfoTimingMode mode, int lengthValue, float speed);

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
    const PenProvider* m_pens = nullptr;
    WaveControl* m_waveControl = nullptr;
    WaveXLabels* m_xLabels = nullptr;
    WaveYLabels* m_yLabels = nullptr;
    WavePhaseSlider* m_oneShot = nullptr;
    WaveToolButtonsKestrelon* m_toolBar = nullptr;
    WaveToolButtonsKestrelon* m_actionBar = nullptr;
    WaveButtons* m_waveButtons = nullptr;
    FlexerTriggerLfoUi* m_lfoPanel = nullptr;
    MoveControl* m_smoothing = nullptr;
    FlipControl* m_zoomButton = nullptr;
    OscilloscopeView* m_oscilloscope = nullptr;
    std::vector<std::unique_ptr<StateListener>> m_listeners;
};
