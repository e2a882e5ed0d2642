#pragma once

#include "dsp/LfoLength.h"
#include "model/FlexerCatalogue.h"
#include "model/LfoEnums.h"
#include "model/ModuleDefs.h"
#include "state/StateListener.h"
#include "state/StateModel.h"
#include "ui/kit/BxComponent.h"
#include "ui/modules/FlexerUiContext.h"
#include "ui/styles/StyleConstants.h"

class AudioMath;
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
class WaveStack;
class WaveXLabels;
class WaveYLabels;
class ZeroBreakpointMarkerLine;

/** The lower area of every module editor for one lane (one section of the module in one band): the wave editor with
    the other lanes' waves behind it (each drawn at its LFO rate relative to this lane's), its time and value labels,
    the zero-breakpoint strip of lanes that fold at the wave's bottom, tool bar, action bar and one-shot end slider,
    the strip of wave buttons, the lane's
    trigger and LFO strip, the smoothing control of smoothed lanes and the zoom button that switches the
    module editor between the normal and the big-wave layout. Built when placed; never
    changes its lane (the module editor builds a new panel instead). Message thread. */
class FlexerWaveUi : public BxComponent
{
public:
    /** Wave insets (top, left, bottom, right): the margin between the wave area's edge and the drawn wave. */
    static inline const int insetTop = StyleConstants::waveAreaInsets().getTop();
    static inline const int insetLeft = StyleConstants::waveAreaInsets().getLeft();
    static inline const int insetBottom = StyleConstants::waveAreaInsets().getBottom();
    static inline const int insetRight = StyleConstants::waveAreaInsets().getRight();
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

    virtual void createWaveStack();
    virtual void createZeroBreakpointMarker();
    /** Places the zero-breakpoint strip along the bottom of the wave area as it now stands. */
    void layoutZeroBreakpointMarker();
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

    /** Shows the curves of every other lane of the module while the module is shown and switched on and the lane's
        band exists, each at its time ratio to this lane and in the style of its kinship to this lane; hides them
        otherwise. */
    void updateBackgroundWaves (FlexerId module);
    /** Recomputes one other lane's time ratio (this lane's LFO frequency over that lane's); nothing while that
        lane's frequency is not above 0. Never makes a curve. */
    void updateBackgroundWaveScale (FlexerId module, int localIndex, int band);
    /** A lane's LFO frequency in hertz by the audio side's laws: bars from the tempo and the length, free rate
        0.02 x 2^(18 x speed), note timing from middle C transposed by the pitch offset (the message side knows no
        triggering note; between two note lanes only their offsets count). */
    static double laneFrequency (const FlexerLfoState& lfo, double tempo);
    Defs::Band getBand() const noexcept { return m_band; }
    const FlexerSectionConfig& getRow() const noexcept { return m_row; }
    bool isBigWave() const noexcept { return m_bigWave; }
    FlexerLfoState* getLfoState() const noexcept { return m_lfo; }
    Box* getWaveArea() const noexcept { return m_waveArea; }
    /** The wave editor on the lane's wave; null only when the lane's state is missing. */
    WaveControl* getWaveControl() const noexcept { return m_waveControl; }
    WaveXLabels* getXLabels() const noexcept { return m_xLabels; }
    WaveYLabels* getYLabels() const noexcept { return m_yLabels; }
    WaveStack* getWaveStack() const noexcept { return m_waveStack; }
    /** The zero-breakpoint strip; null for lanes without it. Module editors may show or hide it. */
    ZeroBreakpointMarkerLine* getZeroBreakpointMarker() const noexcept { return m_zeroMarker; }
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
    /** The time axis texts of a lane's wave panel for n grid divisions: "0", then one text per division: the note
        length of i/n of the LFO length in bars timing ("1/4" .. "4/4" for one bar, "1 Bar" .. "4 Bars" for four),
        the time of i/n of the cycle in hertz timing; none in note timing. The Dynamics and Limiter panels always
        show the same two bars. */
    static juce::StringArray
    createTimeLabels (FlexerId module, LfoTimingMode mode, int lengthValue, float speed, int divisions);
    /** The musical position of a fraction x of a length in bars, then the time it takes at the tempo in a marked
        part: "3.00/4 ^[1.50s^]". */
    static juce::String gridText (LfoLengthFraction length, double tempo, float x);
    /** The hover tip's time of a position 0..1 for a timing: `gridText` over the LFO length at the current tempo in
        bars timing, the time within the cycle in hertz timing; none (empty) in note timing. */
    std::function<juce::String (float)> createTimeConverter (LfoTimingMode mode, int lengthValue, float speed) const;

protected:
    /** The level modules' display in place of the drawn wave (Limiter, Dynamics): the wave area moves 12 pixels left,
        takes `areaWidth` and reaches down over the strip under it to 6 pixels above the panel's bottom; the scope
        shows levels over the ten-division grid, whose lines meet the value labels; no curve, stack, zoom or edits;
        the labels take the displays' looks. Call after the base `createUi`. */
    void layoutLevelDisplay (int areaWidth);
    void createSmoothingControl();
    FlexerLfoState* lfoOf (FlexerId module, int localIndex, int band) const;
    double ownFrequency() const;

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
    AudioMath* m_audioMath = nullptr;
    WaveStack* m_waveStack = nullptr;
    ZeroBreakpointMarkerLine* m_zeroMarker = nullptr;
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
