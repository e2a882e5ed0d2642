#pragma once

#include "core/JuceHeaders.h"

/** The palette of named UI colours that the style functions read: 114 ARGB colours and ten colour functions, in
    a default variant (dark greys, white text, orange and red accents) and a high-contrast variant with the same
    members, most greys pushed brighter by hc(c) = c.withBrightness (tanh (4 b^1.8)). Immutable once built; message
    thread.
*/
class Colours
{
public:
    /** Maps a base colour (a module, band or palette colour) to the colour of one control state. */
    using ColourFunction = std::function<juce::Colour (juce::Colour)>;

    struct Default
    {
    };
    struct HighContrast
    {
    };

    explicit Colours (Default);
    explicit Colours (HighContrast);

    /** Whether a "ColourMode" preference value selects the high-contrast palette: exactly "highContrast". */
    static bool isHighContrastMode (const juce::String& colourMode) noexcept;

    /** The palette that a "ColourMode" preference value selects. */
    static std::unique_ptr<Colours> createForColourMode (const juce::String& colourMode);

    /** True for the high-contrast variant. */
    const bool highContrast;

    /** Background of plain panels and boxes (NORMAL and ON). */
    const juce::Colour background;
    /** `BackgroundElement#OVER` of plain backgrounds. */
    const juce::Colour backgroundLight;
    /** `BackgroundElement#DOWN` of plain backgrounds. */
    const juce::Colour backgroundLighter;
    /** BackgroundElement DISABLED. */
    const juce::Colour backgroundDisabled;
    /** Darker `BackgroundElement#OVER` of plain backgrounds. */
    const juce::Colour backgroundOver;
    /** Darker `BackgroundElement#DOWN` of plain backgrounds. */
    const juce::Colour backgroundDown;
    /** OVER of reset and delete buttons (red). */
    const juce::Colour dangerOver;
    /** DOWN of reset and delete buttons. */
    const juce::Colour dangerDown;
    /** PULSE of the audio-trigger graphs; NORMAL of the preset chooser's like icon. */
    const juce::Colour greyButton;
    /** OVER of the preset chooser's like icon. */
    const juce::Colour greyButtonOver;
    /** DOWN of the preset chooser's like icon. */
    const juce::Colour greyButtonDown;
    /** ON of the preset chooser's like icon. */
    const juce::Colour redButton;
    /** ON_OVER of the preset chooser's like icon. */
    const juce::Colour redButtonOver;
    /** ON_DOWN of the preset chooser's like icon. */
    const juce::Colour redButtonDown;
    /** DISABLED of the preset chooser's like icon. */
    const juce::Colour redButtonDisabled;
    /** Orange label text NORMAL. */
    const juce::Colour accentText;
    /** Orange label text OVER. */
    const juce::Colour accentTextOver;
    /** Orange label text DOWN. */
    const juce::Colour accentTextDown;
    /** Button background NORMAL and ON. */
    const juce::Colour buttonBack;
    /** Button background OVER. */
    const juce::Colour buttonBackOver;
    /** Button background DOWN. */
    const juce::Colour buttonBackDown;
    /** Button background DISABLED. */
    const juce::Colour buttonBackDisabled;
    /** Dark button background NORMAL and ON. */
    const juce::Colour darkButtonBack;
    /** Dark button OVER and ON_OVER. */
    const juce::Colour darkButtonBackOver;
    /** Dark button DOWN and ON_DOWN. */
    const juce::Colour darkButtonBackDown;
    /** Dark button DISABLED. */
    const juce::Colour darkButtonBackDisabled;
    /** Preset chooser buttons and library view back. */
    const juce::Colour chooserButtonBack;
    /** Preset chooser buttons OVER. */
    const juce::Colour chooserButtonBackOver;
    /** Preset chooser buttons DOWN. */
    const juce::Colour chooserButtonBackDown;
    /** Preset chooser buttons DISABLED. */
    const juce::Colour chooserButtonBackDisabled;
    /** Preset browser label text. */
    const juce::Colour brightText;
    /** Display backgrounds (transfer curves, impulse response) and dark backgrounds. */
    const juce::Colour displayBack;
    /** Range slider back OVER. */
    const juce::Colour displayBackOver;
    /** Range slider back DOWN. */
    const juce::Colour displayBackDown;
    /** DISABLED of the display group. */
    const juce::Colour displayBackDisabled;
    /** View backgrounds (vector scope, wave time offset). */
    const juce::Colour viewBack;
    /** OVER of the view group. */
    const juce::Colour viewBackOver;
    /** DOWN of the view group. */
    const juce::Colour viewBackDown;
    /** DISABLED of the view group. */
    const juce::Colour viewBackDisabled;
    /** `FlexerButton#BACK`. */
    const juce::Colour flexerButtonBack;
    /** `FlexerButton#BACK_OVER` and `BACK_ON_OVER`. */
    const juce::Colour flexerButtonBackOver;
    /** `FlexerButton#BACK_DRAG` and `BACK_ON_DRAG`. */
    const juce::Colour flexerButtonBackDrag;
    /** `FlexerButton#BACK_ON`. */
    const juce::Colour flexerButtonBackOn;
    const juce::Colour flexerButtonBackDisabled;
    /** White hover veil (audio-trigger panel OVER). */
    const juce::Colour hoverOverlay;
    /** White press veil (audio-trigger panel DOWN). */
    const juce::Colour pressOverlay;
    /** Wave phase marker back; ON background. */
    const juce::Colour controlBack;
    /** Marker back OVER; ON_OVER background. */
    const juce::Colour controlBackOver;
    /** Marker back DOWN; ON_DOWN background. */
    const juce::Colour controlBackDown;
    const juce::Colour controlBackOn;
    const juce::Colour controlBackDisabled;
    /** Main text and icon colour NORMAL; outlines, handles, thresholds. */
    const juce::Colour text;
    /** Main text and icon colour OVER. */
    const juce::Colour textOver;
    /** Main text and icon colour DOWN and ON. */
    const juce::Colour textDown;
    /** ON state from a base colour. */
    const ColourFunction makeOn;
    /** ON_OVER state from a base colour. */
    const ColourFunction makeOnOver;
    /** ON_DOWN state from a base colour. */
    const ColourFunction makeOnDown;
    /** Text and wave DISABLED. */
    const juce::Colour textDisabled;
    /** Red hint text (missing noise or impulse-response file). */
    const juce::Colour errorText;
    const juce::Colour lightText;
    /** `Box#BACK` of the audio-trigger layout; icon colour on coloured ON states. */
    const juce::Colour deepBack;
    /** Icon colour on coloured ON_OVER states. */
    const juce::Colour pureBlack;
    /** Icon colour on coloured ON_DOWN states. */
    const juce::Colour pureBlackAlt;
    /** Dim label text NORMAL; DISABLED of icons and range sliders. */
    const juce::Colour dimText;
    /** Dim label text OVER. */
    const juce::Colour dimTextOver;
    /** Dim label text DOWN. */
    const juce::Colour dimTextDown;
    /** Dim label text ON; gradient end B. */
    const juce::Colour dimTextOn;
    /** Dim label text DISABLED. */
    const juce::Colour dimTextDisabled;
    const juce::Colour mutedTextBright;
    /** Muted label text NORMAL. */
    const juce::Colour mutedText;
    /** Muted label text OVER. */
    const juce::Colour mutedTextOver;
    /** Muted label text DOWN. */
    const juce::Colour mutedTextDown;
    /** Panel `Box#BACK`. */
    const juce::Colour panelBack;
    /** `FlexerUi#INACTIVE_OVERLAY`. */
    const juce::Colour inactiveOverlay;
    /** LFO panel `Box#BACK`. */
    const juce::Colour lfoPanelBack;
    /** Section backgrounds; drive curve `AXIS`. */
    const juce::Colour sectionBack;
    /** Tab background NORMAL. */
    const juce::Colour tabBack;
    /** Tab background OVER. */
    const juce::Colour tabBackOver;
    /** Tab background DOWN. */
    const juce::Colour tabBackDown;
    /** Tab background ON. */
    const juce::Colour tabBackOn;
    /** ON state of label text and icons from a base colour. */
    const ColourFunction makeTranslucentOn;
    /** Label text on coloured buttons. */
    const juce::Colour pureWhite;
    /** Faint highlight background. */
    const juce::Colour softHighlight;
    /** White label text OVER. */
    const juce::Colour highlightText;
    const juce::Colour whiteTranslucent;
    /** Faint white label text. */
    const juce::Colour faintText;
    /** Inset `Box#BACK`. */
    const juce::Colour insetBack;
    /** Value label text. */
    const juce::Colour valueText;
    /** Header `Box#BACK`. */
    const juce::Colour headerBack;
    /** `BYPASS_OVERLAY` of module editor, line, screen and trigger panel. */
    const juce::Colour bypassOverlay;
    /** Black backgrounds; crossover band `UNDERLINE`. */
    const juce::Colour blackBack;
    /** Alternative of `blackBack` chosen by a bool argument. */
    const juce::Colour darkBack;
    /** Secondary label text; crossover band `TEXT`; drive `CURVE_BACKGROUND`. */
    const juce::Colour secondaryText;
    /** Secondary label text OVER. */
    const juce::Colour secondaryTextOver;
    /** DOWN and ON_DOWN of secondary label text from `secondaryTextOver`. */
    const ColourFunction makeSecondaryDown;
    const juce::Colour itemTextDim;
    /** Crossover band `TEXT_ACTIVE`. */
    const juce::Colour bandTextActive;
    /** Item label text NORMAL and ON. */
    const juce::Colour itemText;
    /** Item label text OVER and ON_OVER. */
    const juce::Colour itemTextOver;
    /** Item label text DISABLED. */
    const juce::Colour itemTextDisabled;
    /** Wave editor axis label `TEXT`. */
    const juce::Colour axisLabelText;
    const juce::Colour axisShade;
    const ColourFunction makeOverlay;
    /** Wave phase slider `OVERLAY`. */
    const juce::Colour markerOverlay;
    /** `WaveControl#HOVER_LABEL_BACK`. */
    const juce::Colour hoverLabelBack;
    /** `WaveControl#HOVER_LABEL_TEXT`. */
    const juce::Colour hoverLabelText;
    /** Colour index 0 of the active-marker icon in every state. */
    const juce::Colour iconDark;
    /** Colour index 1 of the active-marker icon when NORMAL. */
    const juce::Colour clear;
    /** OVER of the active-marker icon from a module colour. */
    const ColourFunction makeMarkerOver;
    /** DOWN of the active-marker icon from a module colour. */
    const ColourFunction makeMarkerDown;
    /** ON of the active-marker icon from a module colour. */
    const ColourFunction makeMarkerOn;
    /** Crossover band `HOVER`. */
    const juce::Colour bandHover;
    /** `ReactiveControl#FILL_OVER`. */
    const juce::Colour fillOver;
    /** Crossover `BandsplitSlope#SLOPE` from the band colour. */
    const ColourFunction makeSlope;
    const juce::Colour whiteSoft;
    /** Second colour of two-colour icon palettes. */
    const juce::Colour iconShade;
    /** First colour of two-colour module icon palettes. */
    const juce::Colour iconGrey;
    /** Oscilloscope layer 1 `COLOUR`. */
    const juce::Colour layerColour;
    /** Oscilloscope layer 1 `FROZEN_COLOUR`. */
    const juce::Colour layerFrozenColour;
    /** Oscilloscope layer 2 `COLOUR`. */
    const juce::Colour secondLayerColour;
    /** Oscilloscope layer 2 `FROZEN_COLOUR`. */
    const juce::Colour secondLayerFrozenColour;
    /** Wave axis label `TEXT` (dynamics, limiter, oscilloscope). */
    const juce::Colour waveLabelText;
    /** Oscilloscope `Layer#CLIPPING_COLOUR`. */
    const juce::Colour clippingColour;
    const juce::Colour dimOverlay;
};
