    /** Background of plain panels and boxes (NORMAL and ON). */
    juce::Colour background;
    /** `BackgroundElement#OVER` of plain backgrounds. */
    juce::Colour backgroundLight;
    /** `BackgroundElement#DOWN` of plain backgrounds. */
    juce::Colour backgroundLighter;
    /** BackgroundElement DISABLED. */
    juce::Colour backgroundDisabled;
    /** Darker `BackgroundElement#OVER` of plain backgrounds. */
    juce::Colour backgroundOver;
    /** Darker `BackgroundElement#DOWN` of plain backgrounds. */
    juce::Colour backgroundDown;
    /** OVER of reset and delete buttons (red). */
    juce::Colour dangerOver;
    /** DOWN of reset and delete buttons. */
    juce::Colour dangerDown;
    /** PULSE of the audio-trigger graphs; NORMAL of the preset chooser's like icon. */
    juce::Colour greyButton;
    /** OVER of the preset chooser's like icon. */
    juce::Colour greyButtonOver;
    /** DOWN of the preset chooser's like icon. */
    juce::Colour greyButtonDown;
    /** ON of the preset chooser's like icon. */
    juce::Colour redButton;
    /** ON_OVER of the preset chooser's like icon. */
    juce::Colour redButtonOver;
    /** ON_DOWN of the preset chooser's like icon. */
    juce::Colour redButtonDown;
    /** DISABLED of the preset chooser's like icon. */
    juce::Colour redButtonDisabled;
    /** Orange label text NORMAL. */
    juce::Colour accentText;
    /** Orange label text OVER. */
    juce::Colour accentTextOver;
    /** Orange label text DOWN. */
    juce::Colour accentTextDown;
    /** Button background NORMAL and ON. */
    juce::Colour buttonBack;
    /** Button background OVER. */
    juce::Colour buttonBackOver;
    /** Button background DOWN. */
    juce::Colour buttonBackDown;
    /** Button background DISABLED. */
    juce::Colour buttonBackDisabled;
    /** Dark button background NORMAL and ON. */
    juce::Colour darkButtonBack;
    /** Dark button OVER and ON_OVER. */
    juce::Colour darkButtonBackOver;
    /** Dark button DOWN and ON_DOWN. */
    juce::Colour darkButtonBackDown;
    /** Dark button DISABLED. */
    juce::Colour darkButtonBackDisabled;
    /** Preset chooser buttons and library view back. */
    juce::Colour chooserButtonBack;
    /** Preset chooser buttons OVER. */
    juce::Colour chooserButtonBackOver;
    /** Preset chooser buttons DOWN. */
    juce::Colour chooserButtonBackDown;
    /** Preset chooser buttons DISABLED. */
    juce::Colour chooserButtonBackDisabled;
    /** Preset browser label text. */
    juce::Colour brightText;
    /** Display backgrounds (transfer curves, impulse response) and dark backgrounds. */
    juce::Colour displayBack;
    /** Range slider back OVER. */
    juce::Colour displayBackOver;
    /** Range slider back DOWN. */
    juce::Colour displayBackDown;
    /** DISABLED of the display group. */
    juce::Colour displayBackDisabled;
    /** View backgrounds (vector scope, wave time offset). */
    juce::Colour viewBack;
    /** OVER of the view group. */
    juce::Colour viewBackOver;
    /** DOWN of the view group. */
    juce::Colour viewBackDown;
    /** DISABLED of the view group. */
    juce::Colour viewBackDisabled;
    /** `FlexerButton#BACK`. */
    juce::Colour flexerButtonBack;
    /** `FlexerButton#BACK_OVER` and `BACK_ON_OVER`. */
    juce::Colour flexerButtonBackOver;
    /** `FlexerButton#BACK_DRAG` and `BACK_ON_DRAG`. */
    juce::Colour flexerButtonBackDrag;
    /** `FlexerButton#BACK_ON`. */
    juce::Colour flexerButtonBackOn;
    juce::Colour flexerButtonBackDisabled;
    /** White hover veil (audio-trigger panel OVER). */
    juce::Colour hoverOverlay;
    /** White press veil (audio-trigger panel DOWN). */
    juce::Colour pressOverlay;
    /** Wave phase marker back; ON background. */
    juce::Colour controlBack;
    /** Marker back OVER; ON_OVER background. */
    juce::Colour controlBackOver;
    /** Marker back DOWN; ON_DOWN background. */
    juce::Colour controlBackDown;
    juce::Colour controlBackOn;
    juce::Colour controlBackDisabled;
    /** Main text and icon colour NORMAL; outlines, handles, thresholds. */
    juce::Colour text;
    /** Main text and icon colour OVER. */
    juce::Colour textOver;
    /** Main text and icon colour DOWN and ON. */
    juce::Colour textDown;
    /** ON state from a base colour. */
    ColourFunction makeOn;
    /** ON_OVER state from a base colour. */
    ColourFunction makeOnOver;
    /** ON_DOWN state from a base colour. */
    ColourFunction makeOnDown;
    /** Text and wave DISABLED. */
    juce::Colour textDisabled;
    /** Red hint text (missing noise or impulse-response file). */
    juce::Colour errorText;
    juce::Colour lightText;
    /** `Box#BACK` of the audio-trigger layout; icon colour on coloured ON states. */
    juce::Colour deepBack;
    /** Icon colour on coloured ON_OVER states. */
    juce::Colour pureBlack;
    /** Icon colour on coloured ON_DOWN states. */
    juce::Colour pureBlackAlt;
    /** Dim label text NORMAL; DISABLED of icons and range sliders. */
    juce::Colour dimText;
    /** Dim label text OVER. */
    juce::Colour dimTextOver;
    /** Dim label text DOWN. */
    juce::Colour dimTextDown;
    /** Dim label text ON; gradient end B. */
    juce::Colour dimTextOn;
    /** Dim label text DISABLED. */
    juce::Colour dimTextDisabled;
    juce::Colour mutedTextBright;
    /** Muted label text NORMAL. */
    juce::Colour mutedText;
    /** Muted label text OVER. */
    juce::Colour mutedTextOver;
    /** Muted label text DOWN. */
    juce::Colour mutedTextDown;
    /** Panel `Box#BACK`. */
    juce::Colour panelBack;
    /** `FlexerUi#INACTIVE_OVERLAY`. */
    juce::Colour inactiveOverlay;
    /** LFO panel `Box#BACK`. */
    juce::Colour lfoPanelBack;
    /** Section backgrounds; drive curve `AXIS`. */
    juce::Colour sectionBack;
    /** Tab background NORMAL. */
    juce::Colour tabBack;
    /** Tab background OVER. */
    juce::Colour tabBackOver;
    /** Tab background DOWN. */
    juce::Colour tabBackDown;
    /** Tab background ON. */
    juce::Colour tabBackOn;
    /** ON state of label text and icons from a base colour. */
    ColourFunction makeTranslucentOn;
    /** Label text on coloured buttons. */
    juce::Colour pureWhite;
    /** Faint highlight background. */
    juce::Colour softHighlight;
    /** White label text OVER. */
    juce::Colour highlightText;
    juce::Colour whiteTranslucent;
    /** Faint white label text. */
    juce::Colour faintText;
    /** Inset `Box#BACK`. */
    juce::Colour insetBack;
    /** Value label text. */
    juce::Colour valueText;
    /** Header `Box#BACK`. */
    juce::Colour headerBack;
    /** `BYPASS_OVERLAY` of module editor, line, screen and trigger panel. */
    juce::Colour bypassOverlay;
    /** Black backgrounds; crossover band `UNDERLINE`. */
    juce::Colour blackBack;
    /** Alternative of `blackBack` chosen by a bool argument. */
    juce::Colour darkBack;
    /** Secondary label text; crossover band `TEXT`; drive `CURVE_BACKGROUND`. */
    juce::Colour secondaryText;
    /** Secondary label text OVER. */
    juce::Colour secondaryTextOver;
    /** DOWN and ON_DOWN of secondary label text from `secondaryTextOver`. */
    ColourFunction makeSecondaryDown;
    juce::Colour itemTextDim;
    /** Crossover band `TEXT_ACTIVE`. */
    juce::Colour bandTextActive;
    /** Item label text NORMAL and ON. */
    juce::Colour itemText;
    /** Item label text OVER and ON_OVER. */
    juce::Colour itemTextOver;
    /** Item label text DISABLED. */
    juce::Colour itemTextDisabled;
    /** Wave editor axis label `TEXT`. */
    juce::Colour axisLabelText;
    juce::Colour axisShade;
    ColourFunction makeOverlay;
    /** Wave phase slider `OVERLAY`. */
    juce::Colour markerOverlay;
    /** `WaveControl#HOVER_LABEL_BACK`. */
    juce::Colour hoverLabelBack;
    /** `WaveControl#HOVER_LABEL_TEXT`. */
    juce::Colour hoverLabelText;
    /** Colour index 0 of the active-marker icon in every state. */
    juce::Colour iconDark;
    /** Colour index 1 of the active-marker icon when NORMAL. */
    juce::Colour clear;
    /** OVER of the active-marker icon from a module colour. */
    ColourFunction makeMarkerOver;
    /** DOWN of the active-marker icon from a module colour. */
    ColourFunction makeMarkerDown;
    /** ON of the active-marker icon from a module colour. */
    ColourFunction makeMarkerOn;
    /** Crossover band `HOVER`. */
    juce::Colour bandHover;
    /** `ReactiveControl#FILL_OVER`. */
    juce::Colour fillOver;
    /** Crossover `BandsplitSlope#SLOPE` from the band colour. */
    ColourFunction makeSlope;
    juce::Colour whiteSoft;
    /** Second colour of two-colour icon palettes. */
    juce::Colour iconShade;
    /** First colour of two-colour module icon palettes. */
    juce::Colour iconGrey;
    /** Oscilloscope layer 1 `COLOUR`. */
    juce::Colour layerColour;
    /** Oscilloscope layer 1 `FROZEN_COLOUR`. */
    juce::Colour layerFrozenColour;
    /** Oscilloscope layer 2 `COLOUR`. */
    juce::Colour secondLayerColour;
    /** Oscilloscope layer 2 `FROZEN_COLOUR`. */
    juce::Colour secondLayerFrozenColour;
    /** Wave axis label `TEXT` (dynamics, limiter, oscilloscope). */
    juce::Colour waveLabelText;
    /** Oscilloscope `Layer#CLIPPING_COLOUR`. */
    juce::Colour clippingColour;
    juce::Colour dimOverlay;