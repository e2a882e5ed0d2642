#pragma once

#include "model/FlexerCatalogue.h"
#include "model/ModuleDefs.h"
#include "state/FloatState.h"
#include "ui/kit/Box.h"

#include <unordered_map>

class BoolState;
class ClickControl;
class DawParameterHandler;
class FlexerLfoState;
class FlipControl;
class MoveControl;
class PluginState;
class SelectControl;
class StateControls;
class ValueAdapter;
struct BinaryObject;

/** The LFO strip of one section of one band of a module: the link button (module wave editors only), the rate menu
    (23 bar lengths in three columns, "Hertz / ms" and "Pitch"), the step buttons that move the length along the
    menu's order, and the frequency, period and octave sliders that stand in for the rate text outside bar mode. It
    keeps them in step with the section's `FlexerLfoState`. Only built through `FlexerTriggerLfoUi`, whose
    constructor calls `createUi` and `registerStateListeners`. Message thread. */
class FlexerLfoUi : public Box
{
public:
    /** The rate selection's values beyond the lengths. */
    static constexpr int hertzSelection = 23;
    static constexpr int pitchSelection = 24;
    static constexpr int numSelections = 25;

    FlexerLfoUi (const ServiceProvider& serviceProvider, const FlexerSectionConfig& section, Defs::Band band, bool inWaveEditor);
    ~FlexerLfoUi() override;

    virtual void createUi();
    virtual void registerStateListeners();
    /** Writes the rate selection from the LFO's timing mode (and length), then updates the sliders. */
    virtual void updateRateSelection();
    /** Shows the slider that the timing mode asks for. */
    virtual void updateSpeedSliders();
    /** Shows the length controls and step buttons only in bar mode, then updates the sliders. */
    virtual void updateFromLfoState();

    /** The menu entry before and after each length, in the menu's order (the ends map to themselves). */
    int getPreviousLength (int length) const;
    int getNextLength (int length) const;
    /** The length menu in its four columns. */
    static juce::PopupMenu createLengthMenu (const ServiceProvider& serviceProvider,
                                             std::unordered_map<int, int>* previous,
                                             std::unordered_map<int, int>* next);

    FlexerLfoState& getLfoState() const noexcept { return *m_lfoState; }
    FlipControl* getLinkButton() const noexcept { return m_linkButton; }
    SelectControl* getRateSelect() const noexcept { return m_rateSelect; }
    ValueAdapter* getRateSelection() const noexcept { return m_rateSelection; }
    juce::Component* getStepButtons() const noexcept { return m_beatButtons; }
    ClickControl* getPreviousButton() const noexcept { return m_previousButton; }
    ClickControl* getNextButton() const noexcept { return m_nextButton; }
    MoveControl* getSpeedSlider() const noexcept { return m_speedSlider; }
    MoveControl* getPeriodSlider() const noexcept { return m_periodSlider; }
    MoveControl* getPitchOffsetSlider() const noexcept { return m_pitchOffsetSlider; }
    FloatState& getPeriodDisplay() noexcept { return m_periodDisplay; }
    FloatState& getPitchOffsetDisplay() noexcept { return m_pitchOffsetDisplay; }
    const juce::String& getLinkTip() const noexcept { return m_linkTip; }
    /** The mouse listener of the rate menu and the step buttons (wheel steps, chord press). */
    juce::MouseListener& getWheelListener() noexcept { return m_wheelListener; }

protected:
    /** The mouse wheel on the rate menu and the step buttons, and the chord press that retargets the menu's host
        parameter. */
    class MouseWheelListener : public juce::MouseListener
    {
    public:
        explicit MouseWheelListener (FlexerLfoUi& panel)
            : m_panel (panel)
        {
        }

        void mouseWheelMove (const juce::MouseEvent& event, const juce::MouseWheelDetails& wheel) override;
        void mouseDown (const juce::MouseEvent& event) override;

    private:
        FlexerLfoUi& m_panel;
    };

    MoveControl* createSlider (int x, FloatState& state, bool centred, const juce::String& tip);
    ClickControl* addIconButton (ClickControl* control, const BinaryObject& icon, const Placement& placement, juce::Component* parent);
    /** Sets the LFO's length through its own change kind, when it differs. */
    void writeLength (int length);
    /** Moves the length one menu entry back (direction < 0) or on. */
    void stepLength (int direction);
    /** The chord press: the menu's host parameter becomes the length's (press on the label) or the timing mode's. */
    void retargetParameter (juce::Point<int> positionInSelect);

    DawParameterHandler* m_dawParameterHandler = nullptr;
    StateControls* m_stateControls = nullptr;
    PluginState* m_pluginState = nullptr;
    FlexerId m_flexerId;
    Defs::Band m_band;
    const FlexerSectionConfig& m_section;
    FlexerLfoState* m_lfoState = nullptr;
    BoolState* m_linkState = nullptr;
    juce::String m_linkTip;
    bool m_inWaveEditor;
    MouseWheelListener m_wheelListener{ *this };
    FlipControl* m_linkButton = nullptr;
    SelectControl* m_rateSelect = nullptr;
    ValueAdapter* m_rateSelection = nullptr;
    std::unique_ptr<StateListener> m_rateSelectionListener;
    std::unordered_map<int, int> m_previousLength;
    std::unordered_map<int, int> m_nextLength;
    MoveControl* m_speedSlider = nullptr;
    MoveControl* m_periodSlider = nullptr;
    MoveControl* m_pitchOffsetSlider = nullptr;
    FloatState m_periodDisplay;
    FloatState m_pitchOffsetDisplay;
    Box* m_linkSpacer = nullptr;
    BxComponent* m_beatButtons = nullptr;
    ClickControl* m_previousButton = nullptr;
    ClickControl* m_nextButton = nullptr;
    Box* m_endSpacer = nullptr;
    bool m_showPeriod = false;
    std::vector<std::unique_ptr<StateListener>> m_listeners;
};
