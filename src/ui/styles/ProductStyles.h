#pragma once

#include "core/ServiceProvider.h"
#include "model/FlexerId.h"
#include "model/ModuleDefs.h"
#include "ui/styles/LibraryBaseStyles.h"
#include "ui/styles/OscilloscopeFader.h"
#include "ui/styles/StylesBase.h"
#include "ui/styles/colours/Colours.h"

class Preferences;

/** The product's style sheet ("StylesBase", editor domain): every style function of the editor, reading one
    palette chosen from the "ColourMode" preference when the sheet is built, the module catalogue's colours and
    constants. Style functions are const, have no side effects and are run once per argument tuple by the styles
    cache. Immutable once built; message thread.
*/
class ProductStyles : public BaseStyles, public LibraryBaseStyles, public StylesBase
{
public:
    /** Reads "ColourMode" from the shared domain's "Preferences" (absent service or value: the default palette). */
    explicit ProductStyles (const ServiceProvider& provider);

    /** Builds the sheet on a given palette. */
    explicit ProductStyles (std::unique_ptr<Colours> colours);

    ~ProductStyles() override;

    int getVersion() const override { return 0; }

    const Colours& getColours() const noexcept { return m_colours; }

    // Colours of the module catalogue. FlexerId 16 (none), or any id outside the catalogue, takes the fallbacks.
    /** Catalogue slot 2; the accent colour for no module. */
    juce::Colour getModuleColour (FlexerId id) const;
    /** Catalogue slot 0; the palette's `deepBack` for no module. */
    juce::Colour getDarkModuleColour (FlexerId id) const;
    /** Catalogue slot 1 + band; for no module (or a slot outside the record) `text` for band 0, else the accent. */
    juce::Colour getModuleBandColour (FlexerId id, Defs::Band band) const;

    // BaseStyles
    juce::Colour getAccentColour() const override;
    juce::Colour getBrightColour() const override;
    juce::Colour getSoftAccentColour() const override;
    juce::Colour getStrongAccentColour() const override;
    juce::Colour getControlBackColour() const override;
    AttributeList createButtonIcon() const override;
    AttributeList createRoundedButtonBackground() const override;
    AttributeList createUpdateMarker() const override;
    AttributeList createAccentIcon() const override;
    AttributeList createPlainIcon() const override;
    AttributeList createMenuBuilder() const override;
    AttributeList createScreenText() const override;
    AttributeListSet createScreenTextKinds() const override;
    AttributeListSet createScreenTextAccentKinds() const override;
    AttributeList createFadeGradient() const override;
    AttributeList createTipView() const override;
    AttributeList createTransparentBackground() const override;
    AttributeList createDialogText() const override;
    AttributeListSet createDialogTextBoldKind() const override;
    AttributeListSet createDialogTextKinds() const override;
    AttributeList createDialogInfoText() const override;
    AttributeListSet createDialogInfoTextBoldKind() const override;
    AttributeListSet createDialogInfoTextKinds() const override;
    AttributeList createDialogErrorText() const override;
    AttributeListSet createDialogErrorTextBoldKind() const override;
    AttributeListSet createDialogErrorTextKinds() const override;
    AttributeList createDialogButtonLabel() const override;
    AttributeList createDialogButtonIcon() const override;
    AttributeList createDialogButtonBackground() const override;
    AttributeList createDialogTitle() const override;
    AttributeList createDialogOverlay() const override;
    AttributeList createDialogPanel() const override;

    // Text fields, notifications, lists and labels.
    AttributeList createDialogTextField() const override;
    AttributeList createDialogTextFieldBackground() const override;
    AttributeList createDialogTextFieldHint() const override;
    AttributeList createSearchField() const override;
    AttributeList createSearchFieldHint() const override;
    AttributeList createCentredGreyLabel() const override;
    AttributeList createNotificationButtonBackground() const override;
    AttributeList createNotificationButtonLabel() const override;
    AttributeList createNotificationButtonIcon() const override;
    AttributeList createRoundedPanel() const override;
    AttributeList createSmallCaption() const override;
    AttributeList createCornerIcon() const override;
    AttributeList createListItemLabel() const override;
    AttributeList createListItemBackground() const override;
    AttributeList createLinkLabel() const override;
    AttributeList createGreyButtonBackground() const override;
    AttributeList createLightGreyLabel() const override;
    AttributeList createToggleLabel() const override;

    // LibraryBaseStyles
    AttributeList createSyncButtonIcon() const override;
    AttributeList createSyncButtonBackground() const override;
    AttributeList createPresetChooser() const override;
    AttributeList createPresetChooserButtonBackground() const override;
    AttributeList createPresetChooserButtonLabel() const override;
    AttributeList createPresetChooserLikeIcon() const override;
    AttributeList createPresetChooserArrowBackground() const override;
    AttributeList createSearchResetButtonBackground() const override;
    AttributeList createPresetChooserArrowIcon() const override;
    AttributeList createSearchResetButtonIcon() const override;

    // Shared base lists: each builds the seven state entries of one element class.
    /** `SvgElement` palettes in the text colours; ON states copy NORMAL, OVER and DOWN. */
    AttributeList createIcon() const;
    /** `SvgElement` palettes in the text colours with ON states from `colour`. */
    AttributeList createOnColouredIcon (const juce::Colour& colour) const;
    /** `LabelElement` colours in the text colours with ON states from `colour`. */
    AttributeList createOnColouredLabel (const juce::Colour& colour) const;
    /** `BackgroundElement` in the button backs; ON states and DISABLED copy their plain states. */
    AttributeList createButtonBackground() const;
    /** `BackgroundElement` in the dark button backs. */
    AttributeList createDarkButtonBackground() const;
    /** `BackgroundElement` in the plain backgrounds. */
    AttributeList createPlainButtonBackground() const;

    /** `LabelElement` colours of a control in its dimmed look. */
    AttributeList createDimLabelColours() const;
    /** `LabelElement` colours of secondary (grey) labels; DOWN states from `pressed`. */
    AttributeList createSecondaryLabelColours (juce::Colour pressed) const;
    /** `SvgElement` palettes of an icon in its dimmed look. */
    AttributeList createDimIconColours() const;

    // The product's preset browser additions.
    AttributeList createPresetChooserBox() const;
    /** Radius-3 corners on one side only (background and box): the preset chooser's rounded ends. */
    AttributeList createChooserEndCorners (Corners::Target side) const;
    AttributeList createModuleFilterLabel() const;
    AttributeList createPresetLineFlexerTags() const;
    AttributeList createFlexerTagFilter() const;

    // Module wave editor, wave tool buttons and LFO panel.
    AttributeList createWaveGrid() const;
    AttributeList createPitchWaveGrid() const;
    AttributeList createWaveCurve (FlexerId id, Defs::Band band) const;
    AttributeList createSiblingBandWaveCurve (FlexerId id, Defs::Band band) const;
    AttributeList createSiblingLaneWaveCurve (FlexerId id, Defs::Band band) const;
    AttributeList createForeignWaveCurve (FlexerId id, Defs::Band band) const;
    AttributeList createWaveSelection (FlexerId id, Defs::Band band) const;
    AttributeList createWaveControl (FlexerId id, Defs::Band band) const;
    AttributeList createWaveXLabels() const;
    AttributeList createDisplayWaveXLabels() const;
    AttributeList createWaveYLabels() const;
    AttributeList createDisplayWaveYLabels() const;
    AttributeList createWavePhaseSlider() const;
    AttributeList createWaveEditorButtonBackground() const;
    AttributeList createWaveButtonLabel() const;
    AttributeList createToolButtonIcon (FlexerId id, Defs::Band band) const;
    AttributeList createToolButtonBackground (FlexerId id, Defs::Band band) const;
    AttributeListSet createToolButtonIconPair (FlexerId id, Defs::Band band) const;
    AttributeListSet createToolButtonBackgroundPair (FlexerId id, Defs::Band band) const;
    AttributeList createLfoButtonBackground() const;
    AttributeList createLfoLeftButtonBackground() const;
    AttributeList createLfoPanelBox (bool roundLeft, bool roundRight) const;
    AttributeList createLfoModuleIcon (FlexerId id, Defs::Band band) const;
    AttributeList createLfoIcon (FlexerId id, Defs::Band band) const;
    AttributeList createLfoPlainIcon() const;
    AttributeList createLfoButtonLabel() const;

    // Wave buttons.
    AttributeList createWaveButtonsPanel() const;
    /** The caption of a group in the wave buttons panel ("Wave Palette"). */
    AttributeList createWavePanelLabel() const;
    AttributeListSet createWaveButtonBackground() const;
    AttributeListSet createWaveButtonPreview (FlexerId id, Defs::Band band) const;
    AttributeList createMidiTagShade (FlexerId id, Defs::Band band) const;
    AttributeList createMidiTagBack (FlexerId id, Defs::Band band) const;
    AttributeList createMidiTagText (FlexerId id, Defs::Band band) const;
    AttributeList createMidiTagTextDark (FlexerId id, Defs::Band band) const;
    AttributeList createUserWaveSaveIcon() const;
    AttributeList createWaveDropDownDeleteBackground() const;
    AttributeList createWaveDropDownDeleteIcon() const;
    AttributeList createWaveDropDownSaveBackground() const;
    AttributeList createWaveDropDownSaveIcon() const;
    AttributeList createMidiSwitchBackground() const;
    AttributeListSet createMidiSwitchIcon() const;

    // Parts of module controls.
    AttributeList createSelectorButtonBackground() const;
    AttributeList createIconSelectorLabel (FlexerId id, Defs::Band band, bool active) const;
    AttributeList createSelectorButtonLabel (FlexerId id, Defs::Band band, bool active) const;
    AttributeList createControlBackground (bool lighter) const;
    AttributeList createControlCaption (FlexerId id, Defs::Band band, bool active) const;
    AttributeList createSliderSlot (bool darker, bool black) const;
    AttributeList createSliderBar (FlexerId id, Defs::Band band, bool active) const;
    AttributeList createControlValue (FlexerId id, Defs::Band band, bool active) const;
    AttributeList createControlIcon (FlexerId id, Defs::Band band, bool active) const;
    AttributeList createSliderHandle (bool active) const;
    AttributeList createSliderValueLabel (bool active) const;
    AttributeList createSliderHandleIcon (FlexerId id, Defs::Band band, bool active) const;
    AttributeList createLiquidControlIcon (FlexerId id, Defs::Band band, bool active) const;
    AttributeList createBandLabel (FlexerId id, Defs::Band band, bool active) const;

    // LFO and trigger panels, smoothing control, section markers.
    AttributeList createLfoBarSlot() const;
    AttributeList createLfoBar (FlexerId id, Defs::Band band) const;
    AttributeList createTriggerModeLabel (FlexerId id, Defs::Band band) const;
    AttributeList createTriggerIndicatorBack() const;
    AttributeList createTriggerIndicatorLight (FlexerId id, Defs::Band band) const;
    AttributeList createSmoothingCaption (FlexerId id, Defs::Band band) const;
    AttributeList createSmoothingGraph (FlexerId id, Defs::Band band) const;
    AttributeListSet createModulatedMarker (FlexerId id, Defs::Band band) const;
    AttributeListSet createActiveMarker (FlexerId id, Defs::Band band) const;
    AttributeList createCrushSpectrumPanel() const;
    AttributeList createPanGradient (FlexerId id, Defs::Band band) const;

    // Menus, styled boxes and band range sliders.
    AttributeListSet createMenuValue (bool active) const;
    AttributeList createMenuArrow (bool active) const;
    AttributeList createFilterTypeMenu() const;
    AttributeList createStyledBox (bool lighter) const;
    AttributeList createBandRangeSlider() const;
    AttributeList createBandRangeSliderBack (bool lighter) const;
    AttributeList createBandRangeSliderTrack (bool lighter) const;
    AttributeList createBandRangeSliderRange (FlexerId id, Defs::Band band) const;
    AttributeList createBandRangeSliderHandle() const;
    AttributeList createBandRangeSliderValue (bool leftAligned, FlexerId id, Defs::Band band) const;

    // Envelope-follower controls.
    AttributeList createEnvRangeSlider() const;
    AttributeList createEnvRangeSliderTrack() const;
    AttributeList createEnvRangeSliderSlot() const;
    AttributeList createEnvRangeSliderRange (FlexerId id, Defs::Band band) const;
    AttributeList createEnvRangeSliderValue (bool leftAligned, FlexerId id, Defs::Band band) const;
    AttributeList createEnvRangeSliderHandle() const;
    AttributeList createEnvPanelBack() const;
    AttributeList createEnvPanelBox() const;
    AttributeList createEnvFollowButtonBack() const;
    AttributeList createEnvSliderBar (FlexerId id, Defs::Band band, bool active) const;
    AttributeList createEnvSliderSlot (bool active) const;
    AttributeList createEnvSliderValue (FlexerId id, Defs::Band band, bool active) const;
    AttributeList createLargeEnvSliderValue (FlexerId id, Defs::Band band, bool active) const;
    AttributeList createLargeEnvSliderIcon (bool active) const;
    AttributeList createLargeEnvSliderSlot() const;
    AttributeList createLargeEnvSliderBack() const;
    AttributeList createLargeEnvSliderCenter() const;
    AttributeList createFlipIconButtonBack (FlexerId id, Defs::Band band, bool moduleColoured) const;
    AttributeList createFlipIconButtonIcon (FlexerId id, Defs::Band band, bool moduleColoured) const;
    AttributeList createEnvFollowerIcon (FlexerId id, Defs::Band band) const;
    AttributeList createEnvFollowerMeter (FlexerId id, Defs::Band band, bool moduleColoured, bool leftSide) const;
    AttributeList createEnvFollowerBipolarMeter (FlexerId id, Defs::Band band, bool moduleColoured) const;

    // Module screen add buttons.
    AttributeList createFlexerAddButtonBack() const;
    AttributeList createFlexerAddButtonLabel (FlexerId id, bool tool) const;
    AttributeList createFlexerAddButtonCaption() const;
    AttributeList createFlexerAddButtonIcon() const;
    AttributeList createQuickPresetButtonBack() const;
    AttributeList createQuickPresetButtonLabel() const;

    // Module screen, module line and module buttons.
    AttributeList createFlexerScreen() const;
    AttributeList createFlexerScreenTitle() const;
    AttributeList createFlexerScreenCloseBackground() const;
    AttributeList createFlexerScreenCloseIcon() const;
    AttributeList createFlexerScreenModuleIcon (FlexerId id) const;
    AttributeList createFlexerScreenDivider() const;
    AttributeList createFlexerLineAddBackground() const;
    AttributeList createFlexerLineAddIcon() const;
    AttributeListSet createFlexerButton() const;
    AttributeListSet createFlexerButtonIcon (FlexerId id) const;
    AttributeListSet createFlexerButtonMoveIcon (FlexerId id) const;
    AttributeListSet createFlexerButtonName (FlexerId id) const;
    AttributeList createFlexerButtonToolBackground (FlexerId id) const;
    AttributeList createFlexerButtonToolIcon (FlexerId id) const;

    // Module editor panels and displays.
    AttributeList createFlexerUi() const;
    AttributeList createFlexerPanelBox() const;
    AttributeList createNoiseFlexerUi() const;
    AttributeList createReverbFlexerUi() const;
    AttributeList createDriveTransferCurveDisplay (FlexerId id, Defs::Band band) const;
    AttributeList createVectorScopeView (FlexerId id, Defs::Band band) const;
    AttributeList createWaveTimeOffset() const;
    AttributeList createWaveTimeBackground() const;
    AttributeList createTimeWaveLabel (FlexerId id, Defs::Band band) const;
    AttributeList createImpulseResponseView() const;
    AttributeList createFilterTransferFunctionDisplay (FlexerId id, Defs::Band band) const;
    AttributeList createFilterWaveHighlight() const;
    AttributeList createZeroBreakpointMarkerLine (FlexerId id, Defs::Band band) const;
    AttributeList createScopeSelectorLabel (FlexerId id, Defs::Band band) const;
    AttributeList createScopeSelectorBack (Corners::Target target) const;
    AttributeList createParameterDot (FlexerId id, Defs::Band band) const;

    // Crossover editor and its spectrum panel.
    AttributeList createBandsplitBand (FlexerId id, Defs::Band band) const;
    AttributeList createBandsplitHandle() const;
    AttributeList createBandsplitHandleFront() const;
    AttributeList createBandsplitSlope (FlexerId id, Defs::Band band) const;
    AttributeList createBandsplitSpectrum() const;
    AttributeList createBandsplitFrequencyBack() const;
    AttributeList createBandsplitFrequencyValue() const;
    AttributeList createBandsplitSelectorBack() const;
    AttributeList createBandsplitSelectorValue() const;
    AttributeList createBandsplitSelectorArrow() const;

    // Audio-trigger panel and master slider.
    AttributeList createAudioTriggerPanelTitle() const;
    AttributeList createAudioTriggerGraphBox() const;
    AttributeList createAudioTriggerFloatingGraph() const;
    AttributeList createAudioTriggerSnapshotGraph() const;
    AttributeList createMasterSliderBack() const;
    AttributeList createMasterSliderSlot (bool normal) const;
    AttributeList createMasterSliderValue (FlexerId id, Defs::Band band, bool normal) const;
    AttributeList createMasterSliderCaption (FlexerId id, Defs::Band band, bool normal) const;

    // Boxes and pictures of the editor's top bar and layers.
    /** The audio-trigger panel's box and bypass overlay. */
    AttributeList triggerPanelBoxStyle() const;
    /** The module line's box and bypass overlay (the same overlay colour as the trigger panel's). */
    AttributeList flexerLineBoxStyle() const;
    /** The top bar's box. */
    AttributeList plainBoxStyle() const;
    /** A grey icon in all seven control states (the power switch's shape). */
    AttributeList greyIconStyle() const;
    /** An accent-coloured icon whose ON states are light grey (the power switch's symbol). */
    AttributeList accentIconStyle() const;
    /** The product logo: list 0 in the accent colours, list 1 in light grey (bypassed). */
    AttributeListSet twoStateLogoStyle() const;

    /** Catalogue slot 4 + band; for no module (or a band outside 0..2) the module band colour's fallback. */
    juce::Colour getSecondModuleBandColour (FlexerId id, Defs::Band band) const;

    /** The module band colour, except that no module gives `text` for every band. */
    juce::Colour getModuleBandColourOrText (FlexerId id, Defs::Band band) const;

    /** The fader of the oscilloscope view of a module band's envelope follower (not a list style). */
    OscilloscopeFader createOscFader (FlexerId id, Defs::Band band) const;

    /** A caption label: Verdana 11 in `secondaryText` with the given justification. */
    AttributeList createCaptionLabel (juce::Justification::Flags justification) const;
    /** The icon of the module-coloured toggle buttons. */
    AttributeList createModuleToggleIcon() const;
    /** The background of the module-coloured toggle buttons: ON states in the module's band colour. */
    AttributeList createModuleToggleBackground (FlexerId id, Defs::Band band) const;

private:
    /** The nine wave-curve colours of a wave drawn in `colour`. */
    AttributeList makeWaveCurve (juce::Colour colour) const;
    /** The label colours of a selector's choice: module-coloured ON when active, dimmed when not; no ON_OVER or
        ON_DOWN. */
    AttributeList makeSelectorLabel (int sizeIndex, FlexerId id, Defs::Band band, bool active) const;

    const Preferences* m_preferences = nullptr;
    std::unique_ptr<Colours> m_ownedColours;
    const Colours& m_colours;
};
