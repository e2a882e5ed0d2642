#pragma once

#include "state/ValueAdapter.h"
#include "ui/modules/FlexerUi.h"

/** The Pitch module's editor frame. A change of the engine mode rebuilds the controls on the next tick (never inside
    the callback of the menu that changed it), and in the modes without a second lane (0 and 3) a selected second
    section falls back to the first. Message thread. */
class PitchFlexerUi : public FlexerUiBandSplitted
{
public:
    explicit PitchFlexerUi (const FlexerUiContext& context);
    ~PitchFlexerUi() override;

    /** The mode menu, "Formant\nLink" and "Density" (PSOLA modes), the grain size (WSOLA: three steps; cyclic:
        continuous), the pitch lane and, in the PSOLA modes, the formant lane. */
    void createControls (Box& parent, FlexerControlFactory& factory, AttachLayout& layout, StateListenerList& listeners) override;
    /** The wave panel keeps a snap setting of the Pitch module's own ("waveIsSnapped") while it is shown: the global
        "isSnapped" takes it on creation and gets its own value back when the panel goes. */
    FlexerWaveUi* createWaveUi (StateListenerList& listeners, const std::function<void()>& toggleBigWave) override;

    /** The pitch lane's drag step: one semitone (the wave's -1..1 spans -24..24 semitones). */
    static constexpr float pitchDragStep = 1.0f / 24.0f;

    /** A value label of the pitch and formant panels: the semitones 48 v - 24 with one decimal, a trailing ".0"
        dropped ("12" at 0.75, "0.5" at 0.5104). */
    static juce::String semitoneLabel (float v);

    /** The pitch lane's read-out: whole semitones while every point of the wave sits on one, else two decimals. */
    static juce::String pitchText (const WaveStateModel& wave);
    /** The mode menu: four entries with hint texts (ids value + 1) and the closing hint. */
    static juce::PopupMenu createModeMenu (const ServiceProvider& provider, const ValueAdapter& modes);
};
