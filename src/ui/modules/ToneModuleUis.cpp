#include "ui/modules/ModuleFlexerUis.h"

#include "engine/KestrelonContext.h"
#include "engine/SharedObjects.h"
#include "modules/drive/DriveFlexerProcessor.h"
#include "engine/ThreadedImpulseResponseLoader.h"
#include "engine/NoiseFlexerNoiseDefinition.h"
#include "model/PluginState.h"
#include "state/ValueTexts.h"
#include "ui/kit/Box.h"
#include "ui/kit/MoveControl.h"
#include "ui/kit/RangeSliderControl.h"
#include "ui/kit/UiKeys.h"
#include "ui/kit/elements/LabelElement.h"
#include "ui/kit/menus/FlipControl.h"
#include "ui/kit/menus/MenuBuilder.h"
#include "ui/kit/menus/SelectControl.h"
#include "ui/lookandfeel/UiResources.h"
#include "ui/displays/DriveTransferCurveDisplay.h"
#include "ui/displays/FilterTransferFunctionDisplay.h"
#include "ui/displays/ImpulseResponseView.h"
#include "ui/modules/EnvelopeFollowerFlexerWaveUi.h"
#include "ui/modules/ModuleControlRow.h"
#include "ui/styles/ProductStyles.h"
#include "ui/wave/WaveAxisLabels.h"
#include "ui/wave/WaveControl.h"
#include "ui/styles/StyleWrapper.h"
#include "ui/texts/TextManager.h"
#include "ui/texts/Texts.h"

namespace ToneModuleUisDetail
{
/** The same icon in every state of a menu entry. */
MenuBuilder::ItemOptions headerIcon (const char* name)
{
    MenuBuilder::ItemOptions options;
    const auto* icon = &UiResources::find (name);
    options.icons = std::array<const BinaryObject*, 8>{ icon, icon, icon, icon, icon, icon, icon, icon };
    return options;
}

/** A plain flip button's looks: its label in the active or the inactive band style. */
void styleButton (FlexerControlFactory& factory, FlipControl& button, bool active)
{
    factory.styleLabelPart (button, active);
    button.setAlpha (active ? 1.0f : 0.6f);
}

/** The Filter's wave panel: on the resonance lane, the strip shows while the type oscillates by itself and "Safe
    Res" is off. */
class FilterFlexerWaveUi final : public EnvelopeFollowerFlexerWaveUi
{
public:
    using EnvelopeFollowerFlexerWaveUi::EnvelopeFollowerFlexerWaveUi;

    void createUi() override
    {
        EnvelopeFollowerFlexerWaveUi::createUi();
        if (m_row.sectionId.localSectionIndex != 1 || m_waveControl == nullptr)
            return;
        // The top of the lane where a warm filter rings by itself, as a faint band behind the wave.
        m_strip = std::make_unique<BackgroundElement> (getServiceProvider(),
                                                       StyleWrapper (&ProductStyles::createFilterWaveHighlight));
        m_strip->setComponentID ("selfOscillationStrip");
        m_strip->setInterceptsMouseClicks (false, false);
        const auto inner = m_waveControl->getLocalBounds().withTrimmedTop (insetTop).withTrimmedLeft (insetLeft).withTrimmedRight (insetRight).withTrimmedBottom (insetBottom);
        m_strip->setBounds (inner.withHeight ((int) (0.05f * (float) inner.getHeight())));
        m_waveControl->addAndMakeVisible (*m_strip);
        m_strip->toBack();
    }

    void registerStateListeners() override
    {
        EnvelopeFollowerFlexerWaveUi::registerStateListeners();
        auto* band = m_pluginState->filter.getBand (m_band);
        if (m_strip == nullptr || band == nullptr)
            return;
        auto* strip = m_strip.get();
        m_listeners.push_back (ModuleStateListener::callNow (
            [strip, band]
            {
                const auto engineType = band->typeWithoutBypass.getValueIndex() + 1;
                strip->setVisible (FilterFlexerUi::isSelfOscillatingType (engineType) && ! band->safeResonance.getValue());
            },
            { &band->typeWithoutBypass, &band->safeResonance }));
    }

    ~FilterFlexerWaveUi() override
    {
        for (auto i = m_listeners.size(); i > 0; --i)
            m_listeners[i - 1].reset();
        m_strip.reset();
    }

private:
    std::unique_ptr<BackgroundElement> m_strip;
};
} // namespace ToneModuleUisDetail

//==============================================================================
FileMenuFlexerUi::FileMenuFlexerUi (const FlexerUiContext& context)
    : FlexerUiBandSplitted (context)
    , m_kestrelonContext (getServiceProvider().findService<KestrelonContext> (ServiceDomain::shared))
{
}

FileMenuFlexerUi::~FileMenuFlexerUi()
{
    m_fileNameListener.reset();
    m_updater.reset();
}

void FileMenuFlexerUi::removeControlsUi()
{
    m_fileNameListener.reset();
    m_updater.reset();
    FlexerUiBandSplitted::removeControlsUi();
}

void FileMenuFlexerUi::makeFileMenuUpdater (SelectControl& menu,
                                            FileStateModel& file,
                                            KestrelonFilePathProvider& provider,
                                            int userLimit,
                                            const Text& available,
                                            const Text& missing,
                                            const Text& customAvailable,
                                            const Text& customMissing,
                                            const Text& missingInfo,
                                            AttributeList (ProductStyles::*hintStyle)() const,
                                            const ColourAttribute& hint,
                                            std::function<NotPlaying()> notPlaying,
                                            StateModel& playedSound)
{
    m_fileNameListener.reset();
    m_updater.reset();
    KestrelonFileMenuAutoUpdater::Settings settings;
    settings.control = &menu;
    settings.fileState = &file;
    settings.pathProvider = &provider;
    settings.userTitle = "User";
    settings.moreTitle = "More...";
    settings.userLimit = userLimit;
    settings.spacer = 11;
    settings.missingInfoText = missingInfo.value;
    if (auto* styles = dynamic_cast<ProductStyles*> (getServiceProvider().findService<StylesBase> (ServiceDomain::editor)))
    {
        // The list is made for this call: the colour is read while it lives.
        const auto hintAttributes = (styles->*hintStyle)();
        if (const auto* colour = hintAttributes.get (hint))
            settings.missingInfoColour = *colour;
    }
    // A file of the user folder is named in its tip (its path inside the folder).
    auto tip = [&file, &provider] (const Text& fixed, const Text& custom)
    {
        const auto path = file.getValue();
        if (! provider.isPathOfSource (path, provider.getSettings().sourceName))
            return fixed.value;
        return TextManager::format (
            custom,
            { { "file", KestrelonFileMenuAutoUpdater::currentFileDisplayName (provider, path) } });
    };
    settings.availableTip = [tip, &available, &customAvailable] { return tip (available, customAvailable); };
    settings.missingTip = [tip, &missing, &customMissing] { return tip (missing, customMissing); };
    settings.cannotPlayTip = [notPlaying = std::move (notPlaying), &file, &provider, &missing, &customMissing]
    {
        const auto why = notPlaying();
        return why.reason.isEmpty() ? juce::String()
                                    : cannotPlayText (provider, file.getValue(), why, missing, customMissing);
    };
    settings.playedSound = &playedSound;
    m_updater = std::make_unique<KestrelonFileMenuAutoUpdater> (getServiceProvider(), std::move (settings));

    // The chosen file's name in the menu, from the content folders (the file state's own list may be unbound).
    auto* menuPointer = &menu;
    m_fileNameListener = ModuleStateListener::callNow (
        [menuPointer, &file, &provider]
        {
            const auto value = file.getValue();
            if (! KestrelonFileMenuAutoUpdater::isFileAvailable (provider, value))
                return;
            if (auto* label = dynamic_cast<LabelElement*> (menuPointer->findPart (PartKeys::VALUE)))
                label->setText (LabelText (KestrelonFileMenuAutoUpdater::fileEntryDisplayName (provider, value)));
            menuPointer->repaint();
        },
        { &file });
}

juce::String FileMenuFlexerUi::cannotPlayText (KestrelonFilePathProvider& provider,
                                              const juce::String& value,
                                              const NotPlaying& notPlaying,
                                              const Text& missing,
                                              const Text& customMissing)
{
    const auto& reason = notPlaying.reason;
    const bool user = provider.isPathOfSource (value, provider.getSettings().sourceName);
    const bool notHere = reason == ThreadedImpulseResponseLoader::missingFileStandIn
                         || reason == KestrelonContext::missingNoiseFileError;
    const bool tooLong = reason == ThreadedImpulseResponseLoader::tooLongFileStandIn
                         || reason == ThreadedImpulseResponseLoader::tooLongFileError;
    const auto plays = TextManager::format (texts().kestrelonSoundPlaysInItsPlace, { { "sound", notPlaying.instead } });
    const auto sentence = plays.substring (0, 1).toUpperCase() + plays.substring (1);
    const auto name = KestrelonFileMenuAutoUpdater::currentFileDisplayName (provider, value);
    // A file that is not here says so in the catalogue's words, then what plays.
    if (notHere && user)
        return TextManager::format (customMissing, { { "file", name } }) + " " + sentence;
    if (notHere && provider.isLibraryFile (value))
        return missing.value + " " + sentence;
    const auto& why = notHere   ? texts().kestrelonSoundNotInLibrary
                      : tooLong ? texts().kestrelonSoundTooLong
                                : texts().kestrelonSoundUnreadable;
    return TextManager::format (why, { { "file", name }, { "plays", plays } });
}

//==============================================================================
bool NoiseFlexerUi::isPitchable (const NoiseFlexerBandState& band)
{
    const auto& definition = band.noiseDefinition.getValue();
    return definition != nullptr && definition->getSamples() != nullptr && ! definition->basic;
}

void NoiseFlexerUi::createControls (Box&, FlexerControlFactory& factory, AttachLayout& layout, StateListenerList& listeners)
{
    auto* band = m_pluginState->noise.getBand (factory.getBand());
    if (band == nullptr)
        return;
    ModuleControlRow row (layout);
    const auto all = rowCorners (true, true, true, true);

    auto* menu = factory.addMenu (row.beside (150, 46), all, band->file, "Type", {});
    if (m_kestrelonContext != nullptr)
        makeFileMenuUpdater (
            *menu,
            band->file,
            m_kestrelonContext->getNoiseFiles(),
            40,
            texts().kestrelonNoiseAvailable,
            texts().kestrelonNoiseUnavailable,
            texts().kestrelonNoiseCustomAvailable,
            texts().kestrelonNoiseCustomUnavailable,
            texts().kestrelonNoiseMissingMenuInfo,
            &ProductStyles::createNoiseFlexerUi,
            NoiseFlexerUiAttributes::get().MISSING_NOISE_HINT,
            [context = m_kestrelonContext, index = (int) factory.getBand()] {
                return NotPlaying{ context->getNoiseError (index), texts().kestrelonNoiseNothingPlays.value };
            },
            band->noiseDefinition);

    auto* filter = factory.addHorizontalBandSlider (row.below (150, 46), all, {}, band->hpCutoff, "HP", band->lpCutoff, "LP", texts().kestrelonNoiseFilterSlider.value);
    factory.attachParameter (*filter, &band->hpCutoff, TopLeft (2, 2));
    filter->setLowTip (texts().kestrelonNoiseFilterHP.value);
    filter->setHighTip (texts().kestrelonNoiseFilterLP.value);

    addLaneWithKnob (*this, factory, row, 0, sectionValueText (&linearGainToDecibelText), texts().kestrelonNoiseVolumeTile.value, band->gain, false,
                     "Trim", texts().kestrelonNoiseGainSlider.value);
    // The pitch lane in the knob sliders' look, bipolar around no transposition.
    auto [pitch, pitchSelector] = addSectionSlider (row.column (77).getPosition(),
                                                    { 77, row.height() },
                                                    all,
                                                    1,
                                                    1,
                                                    true,
                                                    sectionValueText (&semitonesToText),
                                                    texts().kestrelonNoisePitchTile.value,
                                                    false);
    juce::ignoreUnused (pitchSelector);
    factory.createFlipButton (row.besideGap (64, 46), all, 0, band->isMono, false, "Mono\nNoise", texts().kestrelonNoiseMonoButton.value);
    factory.createFlipButton (row.below (64, 46), all, 0, band->solo, false, "Noise\nOnly", texts().kestrelonNoiseNoiseOnlyButton.value);

    // The pitch lane looks active only for a noise that follows it: a sample that is not one of the fixed ones.
    auto* slider = pitch;
    listeners.push_back (ModuleStateListener::callNow (
        [&factory, slider, band]
        {
            factory.styleSlider (*slider, 1, isPitchable (*band));
            slider->repaint();
        },
        { &band->noiseDefinition }));
}

//==============================================================================
const ThreadedImpulseResponseLoader* ReverbFlexerUi::loaderOf (int band) const
{
    if (m_kestrelonContext == nullptr)
        return nullptr;
    const auto& loaders = m_kestrelonContext->getImpulseResponseLoaders();
    return juce::isPositiveAndBelow (band, loaders.size()) ? loaders[band] : nullptr;
}

FileMenuFlexerUi::NotPlaying ReverbFlexerUi::notPlaying (int band) const
{
    const auto* loader = loaderOf (band);
    if (loader == nullptr)
        return {};
    const auto& reason = loader->getLastError();
    return { reason,
             ThreadedImpulseResponseLoader::isStandIn (reason) ? texts().kestrelonReverbStandIn.value
                                                               : texts().kestrelonReverbNothingPlays.value };
}

void ReverbFlexerUi::createControls (Box& parent, FlexerControlFactory& factory, AttachLayout& layout, StateListenerList& listeners)
{
    auto* band = m_pluginState->reverb.getBand (factory.getBand());
    if (band == nullptr)
        return;
    ModuleControlRow row (layout);
    const auto all = rowCorners (true, true, true, true);

    addSectionSlider (row.column (77).getPosition(), { 77, row.height() }, all, 0, 0, false, sectionValueText (&percentToText),
                      texts().kestrelonReverbSectionIn.value, false);
    auto* menu = factory.addMenu (row.besideGap (150, 46),
                                  rowCorners (true, true, false, false),
                                  band->impulseResponseFile,
                                  "Reverb",
                                  {});
    if (m_kestrelonContext != nullptr)
        makeFileMenuUpdater (*menu,
                             band->impulseResponseFile,
                             m_kestrelonContext->getReverbFiles(),
                             32,
                             texts().kestrelonReverbAvailable,
                             texts().kestrelonReverbUnavailable,
                             texts().kestrelonReverbCustomAvailable,
                             texts().kestrelonReverbCustomUnavailable,
                             texts().kestrelonReverbMissingMenuInfo,
                             &ProductStyles::createReverbFlexerUi,
                             ReverbFlexerUiAttributes::get().MISSING_REVERB_HINT,
                             [this, index = (int) factory.getBand()] { return notPlaying (index); },
                             band->impulseResponse);
    // The band's impulse response with its live tail, joined under the menu down to the row's bottom.
    const auto viewBounds = row.under (menu->getWidth(), 56);
    if (m_sharedObjects != nullptr)
    {
        auto* view = new ImpulseResponseView (getServiceProvider(), band->impulseResponse, m_sharedObjects->traces[SharedObjects::reverbDisplayTrace],
                                              m_sharedObjects->reverbPeakHold);
        view->setBounds (viewBounds);
        parent.addAndMakeVisible (view);
        // While the built-in hall plays in the place of the band's file, the view says so.
        auto noteColour = juce::Colour (0xffeb6762);
        if (auto* styles =
                dynamic_cast<ProductStyles*> (getServiceProvider().findService<StylesBase> (ServiceDomain::editor)))
            if (const auto* colour =
                    styles->createReverbFlexerUi().get (ReverbFlexerUiAttributes::get().MISSING_REVERB_HINT))
                noteColour = *colour;
        listeners.push_back (ModuleStateListener::callNow (
            [this, view, noteColour, index = (int) factory.getBand()]
            {
                const auto* loader = loaderOf (index);
                const bool standIn =
                    loader != nullptr && ThreadedImpulseResponseLoader::isStandIn (loader->getLastError());
                view->setNote (standIn ? texts().kestrelonReverbStandInNote.value : juce::String(), noteColour);
            },
            { &band->impulseResponse, &band->impulseResponseFile }));
    }
    else
        factory.addStyledBox (viewBounds, rowCorners (false, false, true, true));

    addSectionSlider (row.column (77).getPosition(), { 77, row.height() }, all, 0, 1, false, sectionValueText (&percentToText),
                      texts().kestrelonReverbSectionOut.value, false);
    // Decay over Gate; Decay is as wide as the Clear Tails icon plus 29.
    auto* tails = factory.createFlipIcon (ValueAdapterCarrier (band->clearTailAtZeroOutput),
                                          UiResources::find ("button_clear_tails.1a.svg"),
                                          texts().kestrelonReverbClearAtZeroOutput.value);
    const auto tailsSize = tails->getPreferredSize().value_or (ElementSize{ 20, 16 });
    auto* decay = factory.addHorizontalSlider (row.besideGap (tailsSize.width + 29, 46),
                                               all,
                                               0,
                                               band->decayTime,
                                               false,
                                               "Decay",
                                               texts().kestrelonReverbDecayTime.value);
    factory.createFlipButton (row.below (45, 46),
                              all,
                              0,
                              band->gatedMode,
                              false,
                              "Gate",
                              texts().kestrelonReverbGatedMode.value);
    listeners.push_back (ModuleStateListener::callNow ([decay] { decay->repaint(); }, { &band->gatedMode }));
    auto* size = factory.addHorizontalSlider ({ decay->getRight() + row.gapX(), 0, 74, 46 },
                                              all,
                                              0,
                                              band->stretchFactor,
                                              false,
                                              "Size",
                                              texts().kestrelonReverbSize.value);
    auto* width = factory.addHorizontalSlider (row.below (size->getWidth(), 46),
                                               all,
                                               0,
                                               band->width,
                                               false,
                                               "Width",
                                               texts().kestrelonReverbWidth.value);

    // Clear Tails: the icon button, in the next column with its bottom on the bottom row's; Pre-Delay over it.
    tails->setTitle ("Clear Tails");
    tails->place (parent,
                  BoundsPlacement ({ width->getRight() + row.gapX(),
                                     width->getBottom() - tailsSize.height,
                                     tailsSize.width,
                                     tailsSize.height }));
    factory.addHorizontalSlider ({ tails->getX(), 0, 74, 46 },
                                 all,
                                 0,
                                 band->delayTime,
                                 false,
                                 "Pre-Delay",
                                 texts().kestrelonReverbDelayTime.value);

    // The icon's name just over it, in the captions' look, so the bare icon reads as a switch.
    auto* caption =
        new LabelElement (getServiceProvider(),
                          LabelText (juce::String ("Clear Tails")),
                          StyleWrapper (&ProductStyles::createControlCaption, { m_flexerId, factory.getBand(), true }));
    AttributeList overrides;
    overrides.set (LabelElement::justificationAttribute(), juce::Justification (juce::Justification::bottomLeft));
    caption->applyStyleWithOverrides ({ overrides });
    caption->setInterceptsMouseClicks (false, false);
    caption->setBounds (tails->getX(), tails->getY() - 14, 74, 12);
    parent.addAndMakeVisible (caption);
}

void ReverbFlexerUi::placeWaveUi (StateListenerList& listeners)
{
    FlexerUiBandSplitted::placeWaveUi (listeners);
    auto* band = m_pluginState->reverb.getBand (m_controlBand);
    if (m_waveUi == nullptr || band == nullptr || m_waveUi->getZeroBreakpointMarker() == nullptr)
        return;
    // The strip marks where the output lane reaches zero: only meaningful while the tails are cleared there.
    auto marker = juce::Component::SafePointer<juce::Component> (m_waveUi->getZeroBreakpointMarker());
    listeners.push_back (ModuleStateListener::callNow (
        [marker, band]
        {
            if (marker != nullptr)
                marker->setVisible (band->clearTailAtZeroOutput.getValue());
        },
        { &band->clearTailAtZeroOutput }));
}

//==============================================================================
bool FilterFlexerUi::isWarmType (int engineType) noexcept
{
    switch (engineType)
    {
        case 3: case 5: case 8: case 10: case 12: case 14: case 16: case 18: return true;
        default: return false;
    }
}

bool FilterFlexerUi::isSelfOscillatingType (int engineType) noexcept
{
    return isWarmType (engineType) && engineType <= 14;
}

juce::PopupMenu FilterFlexerUi::createTypeMenu (const ServiceProvider& provider, const ValueAdapter& types)
{
    using ToneModuleUisDetail::headerIcon;
    struct Group
    {
        const char* header;
        const char* icon;
        int first;
        int end;
    };
    static constexpr Group groups[] = { { "LOW-PASS", "menu_icon_lp.1a.svg", 0, 5 },
                                        { "HIGH-PASS", "menu_icon_hp.1a.svg", 5, 10 },
                                        { "BAND-PASS", "menu_icon_bp.1a.svg", 10, 14 },
                                        { "NOTCH", "menu_icon_notch.1a.svg", 14, 18 },
                                        { "PEAK", "menu_icon_peak.1a.svg", 18, 20 } };
    // The header icons in the text colour, black under the pointer, with room to their right.
    MenuBuilder builder (provider, StyleWrapper (&ProductStyles::createFilterTypeMenu));
    for (const auto& group : groups)
    {
        builder.addSectionHeader (group.header, headerIcon (group.icon));
        // Item id = type + 1, so that the first type ("Clean LP 6dB") has a valid id too.
        for (int value = group.first; value < group.end; ++value)
            builder.addItem (types.getTextForIndex (value), value + 1);
    }
    return builder.takeMenu();
}

void FilterFlexerUi::createControls (Box& parent, FlexerControlFactory& factory, AttachLayout& layout, StateListenerList& listeners)
{
    using ToneModuleUisDetail::styleButton;
    auto* band = m_pluginState->filter.getBand (factory.getBand());
    if (band == nullptr)
        return;
    ModuleControlRow row (layout);
    const auto all = rowCorners (true, true, true, true);

    auto* type = factory.addMenu (row.beside (150, 46), all, band->typeWithoutBypass, "Filter Type", texts().kestrelonFilterType.value);
    type->setMenu (createTypeMenu (getServiceProvider(), band->typeWithoutBypass));
    // The band's transfer function under the menu, following what the lanes sweep.
    if (m_sharedObjects != nullptr)
    {
        auto* display = new FilterTransferFunctionDisplay (getServiceProvider(), *band, m_flexerId, factory.getBand(), m_sharedObjects->filterPeakHold);
        display->setTip (texts().kestrelonFilterType.value);
        display->setBounds (row.below (150, 46));
        parent.addAndMakeVisible (display);
    }
    else
        factory.addStyledBox (row.below (150, 46), all);

    addLaneWithKnob (*this, factory, row, 0, sectionValueText (&frequencyWithUnitToText), texts().kestrelonFilterSectionCutoff.value,
                     band->stereoOffset, true, "Stereo", texts().kestrelonFilterStereoOffset.value);
    auto* dist = addLaneWithKnob (*this, factory, row, 1, sectionValueText (&percentToText), texts().kestrelonFilterSectionResonance.value, band->drive,
                                  false, "Dist", texts().kestrelonFilterResDrive.value);
    auto* safe = factory.createFlipButton (row.besideGap (64, 46), rowCorners (true, true, false, false), 0, band->safeResonance, false, "Safe\nRes",
                                           texts().kestrelonFilterSafeResonance.value);
    factory.addStyledBox (row.under (64, row.height() - 92), rowCorners (false, false, false, false));
    auto* hard = factory.createFlipButton (row.under (64, 46), rowCorners (false, false, true, true), 0, band->clippingCurve, false, "Hard\nDist",
                                           texts().kestrelonFilterClippingCurve.value);

    // The warm-only controls look active only for the warm types; they stay usable.
    listeners.push_back (ModuleStateListener::callNow (
        [&factory, band, dist, safe, hard]
        {
            const auto engineType = band->typeWithoutBypass.getValueIndex() + 1;
            factory.styleSlider (*dist, 1, isWarmType (engineType));
            styleButton (factory, *safe, isSelfOscillatingType (engineType));
            styleButton (factory, *hard, isWarmType (engineType));
            dist->repaint();
        },
        { &band->typeWithoutBypass }));
}

FlexerWaveUi* FilterFlexerUi::createWaveUi (StateListenerList&, const std::function<void()>& toggleBigWave)
{
    return new ToneModuleUisDetail::FilterFlexerWaveUi (m_context, m_controlBand, *m_selectedSectionConfig, m_bigWave, toggleBigWave);
}

//==============================================================================
void LiquidFlexerUi::createControls (Box&, FlexerControlFactory& factory, AttachLayout& layout, StateListenerList& listeners)
{
    auto* band = m_pluginState->liquid.getBand (factory.getBand());
    if (band == nullptr)
        return;
    ModuleControlRow row (layout);

    auto* type = factory.addMenu (row.beside (107, 46), rowCorners (true, false, false, true), band->typeWithBypass, "Type", texts().kestrelonLiquidType.value);
    {
        MenuBuilder builder (getServiceProvider(), {});
        builder.addValueItems (band->typeWithBypass);
        type->setMenu (builder.takeMenu());
    }
    auto* mode = factory.addIconBoolOption (row.beside (40), rowCorners (false, true, true, false), band->mode, "Mode", UiResources::find ("icon_plus.1a.svg"),
                                            UiResources::find ("icon_minus.1a.svg"), texts().kestrelonLiquidPolarity.value);
    auto* stages = factory.addHorizontalValuesSlider ({ 0, row.last().getBottom() + row.gapY(), 147, 46 }, rowCorners (true, true, true, true), 1,
                                                      band->phaserStages, { "4", "8", "12", "16" }, "Stages", texts().kestrelonLiquidStages.value);
    addLaneWithKnob (*this, factory, row, 0, sectionValueText (&frequencyWithUnitToText), texts().kestrelonLiquidSectionCenter.value,
                     band->stereoOffset, true, "Stereo", texts().kestrelonLiquidStereoOffset.value, 50);
    addSectionSlider (row.column (77).getPosition(), { 77, row.height() }, rowCorners (true, true, true, true), 0, 1, false,
                      sectionValueText (&percentToText), texts().kestrelonLiquidSectionFeedback.value, false);

    // "Mode" looks active unless the effect is off, "Stages" only for the phaser; both stay usable.
    listeners.push_back (ModuleStateListener::callNow (
        [&factory, band, mode, stages]
        {
            const auto effect = band->typeWithBypass.getValueIndex();
            factory.styleSliderParts (*stages, true, effect == 2);
            factory.styleIconBoolOption (*mode, effect != 0);
            stages->repaint();
        },
        { &band->typeWithBypass }));
}

//==============================================================================
bool DriveFlexerUi::isBusy (const DriveFlexerBandState& band)
{
    const auto style = band.style.getValueIndex();
    return band.inputGain.getValue() != 0.5f || band.grip.getValue() > 0.0f || (style >= 5 && style <= 11 && band.push.getValue() > 0.0f);
}

juce::PopupMenu DriveFlexerUi::createStyleMenu (const ServiceProvider& provider, const ValueAdapter& styles)
{
    struct Group
    {
        const char* header;
        int first;
        int end;
    };
    static constexpr Group groups[] = { { "CLIP", 0, 3 }, { "SQUARE", 3, 5 }, { "RECTIFY", 5, 7 }, { "WAVEFOLDING", 7, 12 } };
    MenuBuilder builder (provider, {});
    for (const auto& group : groups)
    {
        builder.addSectionHeader (group.header);
        for (int value = group.first; value < group.end; ++value)
            builder.addItem (styles.getTextForIndex (value), value + 1);
    }
    return builder.takeMenu();
}

void DriveFlexerUi::updateActivity (DriveFlexerBandState& band)
{
    const auto busy = isBusy (band);
    const auto& points = band.drive.lfo.wave.getPoints();
    auto moving = false;
    for (const auto& point : points)
        moving = moving || point->y != points.front()->y;
    // A lane that stands above its bottom drives the signal even when it does not move.
    const auto raised = points.empty() || points.front()->y > -1.0f;
    const auto envelope = band.drive.envelopeFollower.active.getValue();
    m_atRest = ! (busy || moving || envelope);
    if (m_display != nullptr)
    {
        m_display->m_driveActive = busy || moving || raised || envelope;
        m_display->repaint();
    }
    if (m_sectionControl != nullptr)
    {
        const auto value = (SliderWaveConnector::levelOf (band.drive.lfo.wave) + 1.0f) * 0.5f;
        if (auto* label = dynamic_cast<LabelElement*> (m_sectionControl->findPart (PartKeys::VALUE)))
            label->setText (LabelText (m_atRest ? percentOrOffToText (value) : percentToText (value)));
        m_sectionControl->repaint();
    }
}

void DriveFlexerUi::createControls (Box& parent, FlexerControlFactory& factory, AttachLayout& layout, StateListenerList& listeners)
{
    m_sectionControl = nullptr;
    auto* band = m_pluginState->drive.getBand (factory.getBand());
    if (band == nullptr)
        return;
    ModuleControlRow row (layout);
    const auto all = rowCorners (true, true, true, true);

    auto text = [this] (const WaveStateModel& wave, const BoolState*)
    {
        const auto value = (SliderWaveConnector::levelOf (wave) + 1.0f) * 0.5f;
        return m_atRest ? percentOrOffToText (value) : percentToText (value);
    };
    m_sectionControl = addSectionSlider (row.beside (77).getPosition(), { 77, row.height() }, rowCorners (true, false, false, true), 0, 0, false, text,
                                         texts().kestrelonDriveSectionDrive.value, false)
                           .first;
    factory.addVerticalSlider (row.beside (50), rowCorners (false, false, false, false), 1, band->grip, false, "Grip", texts().kestrelonDriveGrip.value);
    auto* push = factory.addVerticalSlider (row.beside (50), rowCorners (false, true, true, false), 1, band->push, false, "Push", texts().kestrelonDrivePush.value);
    listeners.push_back (ModuleStateListener::callNow (
        [&factory, band, push]
        {
            const auto style = band->style.getValueIndex();
            factory.styleSlider (*push, 1, style >= 5 && style <= 11);
            push->repaint();
        },
        { &band->style }));

    auto* style = factory.addMenu (row.besideGap (138, 46), all, band->style, "Style", texts().kestrelonDriveStyle.value);
    style->setMenu (createStyleMenu (getServiceProvider(), band->style));
    factory.addHorizontalSlider (row.below (64, 46), all, 0, band->accent, false, "Accent", texts().kestrelonDriveAccent.value);
    factory.addHorizontalSlider (row.besideGap (64, 46), all, 0, band->tone, true, "Tone", texts().kestrelonDriveTone.value);
    factory.addVerticalSlider (row.column (50), rowCorners (true, false, false, true), 1, band->inputGain, false, "Input", texts().kestrelonDriveInputGain.value);
    // The transfer curves of the band, with the swept lane and the input's peaks.
    m_display = nullptr;
    if (auto* processor = dynamic_cast<DriveFlexerProcessor*> (m_context.processor))
    {
        m_display = new DriveTransferCurveDisplay (getServiceProvider(), *band, factory.getBand(), processor->getMeters ((int) factory.getBand()));
        m_display->setBounds (row.beside (102));
        parent.addAndMakeVisible (m_display);
    }
    else
        factory.addStyledBox (row.beside (102), rowCorners (false, false, false, false));
    factory.addVerticalSlider (row.beside (50), rowCorners (false, true, true, false), 1, band->outputGain, false, "Output", texts().kestrelonDriveOutputGain.value);

    // The drive lane's read-out says "Off" at 0 only while the band is entirely at rest.
    listeners.push_back (ModuleStateListener::callNow ([this, band] { updateActivity (*band); },
                                                       { &band->style, &band->inputGain, &band->grip, &band->push, &band->drive.envelopeFollower.active,
                                                         &band->drive.lfo.wave }));
}
