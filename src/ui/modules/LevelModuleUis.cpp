#include "ui/modules/ModuleFlexerUis.h"

#include "engine/SharedObjects.h"
#include "model/PluginState.h"
#include "state/ValueTexts.h"
#include "ui/kit/Box.h"
#include "ui/kit/MoveControl.h"
#include "ui/kit/UiKeys.h"
#include "ui/kit/elements/LabelElement.h"
#include "ui/kit/menus/FlipControl.h"
#include "ui/kit/menus/MenuBuilder.h"
#include "ui/kit/menus/SelectControl.h"
#include "ui/displays/OscilloscopeView.h"
#include "ui/displays/EnvelopeFollowerKestrelonControls.h"
#include "ui/modules/EnvelopeFollowerFlexerWaveUi.h"
#include "ui/modules/FlexerWaveUi.h"
#include "ui/wave/WaveAxisLabels.h"
#include "ui/wave/WaveControl.h"
#include "ui/wave/WaveCurve.h"
#include "ui/modules/ModuleControlRow.h"
#include "ui/modules/VectorScopeView.h"
#include "ui/styles/ProductStyles.h"
#include "ui/styles/StyleWrapper.h"
#include "ui/texts/Texts.h"

namespace LevelModuleUisDetail
{
/** The compressor's wave panel: no drawn wave, wave buttons or LFO panel; the scope in dynamics mode reaches down
    over the strip those would take, beside the follower's controls, which stay expanded. */
class DynamicsFlexerWaveUi final : public EnvelopeFollowerFlexerWaveUi
{
public:
    using EnvelopeFollowerFlexerWaveUi::EnvelopeFollowerFlexerWaveUi;

    void createWaveButtons() override {}
    void createLfoPanel() override {}

    void createUi() override
    {
        EnvelopeFollowerFlexerWaveUi::createUi();
        if (m_waveArea != nullptr)
            layoutLevelDisplay (m_waveArea->getWidth());
    }

    void layoutEnvelopeFollowerControls (bool) override
    {
        auto* controls = getControls();
        if (controls == nullptr)
            return;
        // Built again whenever the follower is switched: each new set is expanded once and kept so.
        if (! controls->m_layoutLocked)
        {
            if (auto* header = controls->getExpandButton())
            {
                if (auto* icon = header->findPart (PartKeys::FRONT))
                    icon->setVisible (false);
                header->setInterceptsMouseClicks (false, false);
            }
            controls->layout (true);
            controls->m_layoutLocked = true;
        }
        if (auto* adapter = getAdapter())
            adapter->keepHighlight = true;
    }
};

/** The vector scope of Pan or Width on the editor's hit grid, placed at `bounds`. */
VectorScopeView* addVectorScope (Box& parent, const FlexerUiContext& context, FlexerId id, Defs::Band band, juce::Rectangle<int> bounds)
{
    auto* view = new VectorScopeView (parent.getServiceProvider(),
                                      reinterpret_cast<float*> (context.vectorScope),
                                      StyleWrapper (&ProductStyles::createVectorScopeView, { id, band }));
    view->setBounds (bounds);
    parent.addAndMakeVisible (view);
    view->repaint();
    return view;
}

/** The Volume wave panel: its scope's sidechain layer follows the module's "showSidechain". */
class VolumeFlexerWaveUi final : public FlexerWaveUi
{
public:
    using FlexerWaveUi::FlexerWaveUi;

    void registerStateListeners() override
    {
        FlexerWaveUi::registerStateListeners();
        auto& show = m_pluginState->volume.showSidechain;
        if (auto* view = m_oscilloscope; view != nullptr && view->getNumLayers() > 2)
            m_listeners.push_back (ModuleStateListener::callNow (
                [view, &show]
                {
                    view->getLayer (2).m_visible = show.getValue();
                    view->repaint();
                },
                { &show }));
    }
};
} // namespace LevelModuleUisDetail

//==============================================================================
void VolumeFlexerUi::createControls (Box&, FlexerControlFactory& factory, AttachLayout& layout, StateListenerList&)
{
    auto* band = m_pluginState->volume.getBand (factory.getBand());
    if (band == nullptr)
        return;
    ModuleControlRow row (layout);
    addLaneWithKnob (*this, factory, row, 0, sectionValueText (&percentToText), texts().kestrelonVolumeSectionVolume.value, band->gain, true, "Trim",
                     texts().kestrelonVolumeGain.value);
    factory.createFlipButton (row.besideGap (74, 46),
                              rowCorners (true, true, true, true),
                              0,
                              m_pluginState->volume.showSidechain,
                              false,
                              "Show Ext.\nSidechain",
                              texts().kestrelonVolumeShowSidechain.value);
}

FlexerWaveUi* VolumeFlexerUi::createWaveUi (StateListenerList&, const std::function<void()>& toggleBigWave)
{
    return new LevelModuleUisDetail::VolumeFlexerWaveUi (m_context, m_controlBand, *m_selectedSectionConfig, m_bigWave, toggleBigWave);
}

//==============================================================================
void WidthFlexerUi::createControls (Box& parent, FlexerControlFactory& factory, AttachLayout& layout, StateListenerList&)
{
    m_scope = nullptr;
    auto* band = m_pluginState->width.getBand (factory.getBand());
    if (band == nullptr)
        return;
    ModuleControlRow row (layout);
    addLaneWithKnob (*this, factory, row, 0, sectionValueText (&widthPercentToText), texts().kestrelonWidthSectionWidth.value, band->gain, true, "Gain",
                     texts().kestrelonWidthLevel.value);
    m_scope = LevelModuleUisDetail::addVectorScope (parent, m_context, m_flexerId, factory.getBand(), row.column (2 * row.height() - 24));
}

//==============================================================================
juce::String PanFlexerUi::haasShareText (float m)
{
    return juce::String ((int) (100.0f * std::min (1.0f, 2.0f * m))) + "%";
}

juce::String PanFlexerUi::panShareText (float m)
{
    return juce::String ((int) (100.0f * std::min (1.0f, 2.0f - 2.0f * m))) + "%";
}

void PanFlexerUi::removeControlsUi()
{
    m_scope = nullptr;
    FlexerUiBandSplitted::removeControlsUi();
}

void PanFlexerUi::createControls (Box& parent, FlexerControlFactory& factory, AttachLayout& layout, StateListenerList& listeners)
{
    m_scope = nullptr;
    auto* band = m_pluginState->pan.getBand (factory.getBand());
    if (band == nullptr)
        return;
    ModuleControlRow row (layout);
    addSectionSlider (row.column (77).getPosition(),
                      { 77, row.height() },
                      rowCorners (true, true, true, true),
                      0,
                      0,
                      true,
                      sectionValueText (&panToText),
                      texts().kestrelonPanSectionPan.value,
                      false);

    auto* law = factory.addMenu (row.besideGap (150, 46), rowCorners (true, true, true, true), band->panMode, "Law", texts().kestrelonPanMode.value);
    {
        MenuBuilder builder (getServiceProvider(), {});
        builder.addSectionHeader ("STEREO BALANCE");
        for (int value = 0; value < 4; ++value)
            builder.addItem (band->panMode.getTextForIndex (value), value + 1);
        builder.addSectionHeader ("STEREO COMBINED");
        builder.addItem (band->panMode.getTextForIndex (4), 5);
        law->setMenu (builder.takeMenu());
    }
    // The Pan/Haas mix: the Haas share at the bottom right, the panning share at the bottom left, "Haas" over it.
    auto* mix = factory.addHorizontalGradientSlider (row.below (150, 46),
                                                     rowCorners (true, true, true, true),
                                                     band->haasMix,
                                                     "Pan",
                                                     texts().kestrelonPanHaasMix.value);
    if (auto* value = dynamic_cast<LabelElement*> (mix->findPart (PartKeys::VALUE)))
        value->setText (LabelText (std::function<juce::String (float)> (&PanFlexerUi::haasShareText)));
    auto addLabel = [&] (const juce::String& text, juce::Rectangle<int> bounds, juce::Justification justification, bool caption)
    {
        auto* label = new LabelElement (getServiceProvider(), LabelText (text),
                                        caption ? StyleWrapper (&ProductStyles::createControlCaption, { m_flexerId, factory.getBand(), true })
                                                : StyleWrapper (&ProductStyles::createControlValue, { m_flexerId, factory.getBand(), true }));
        AttributeList overrides;
        overrides.set (LabelElement::justificationAttribute(), justification);
        label->applyStyleWithOverrides ({ overrides });
        label->setInterceptsMouseClicks (false, false);
        label->setBounds (bounds);
        mix->addAndMakeVisible (label);
        return label;
    };
    addLabel ("Haas", { 0, 5, mix->getWidth() - 7, 13 }, juce::Justification::topRight, true);
    auto* panShare = addLabel ({}, { 7, mix->getHeight() - 20, mix->getWidth() / 2, 16 }, juce::Justification::bottomLeft, false);
    listeners.push_back (ModuleStateListener::callNow (
        [panShare, band]
        {
            panShare->setText (LabelText (panShareText (band->haasMix.getValue())));
            panShare->repaint();
        },
        { &band->haasMix }));
    auto* range = factory.addVerticalSlider (row.column (74), rowCorners (true, true, true, true), 1, band->haasTime, false, "Haas Range", texts().kestrelonPanHaasTime.value);

    // At Haas Mix 1 no level panning remains, at 0 no Haas delay: the law and the range look inactive then.
    auto looks = [&factory, law, range, band]
    {
        const auto m = band->haasMix.getValue();
        factory.styleMenu (*law, m < 1.0f);
        factory.styleSlider (*range, 1, m > 0.0f);
        law->repaint();
        range->repaint();
    };
    listeners.push_back (band->haasMix.createSimpleListener (looks));
    looks();

    m_scope = LevelModuleUisDetail::addVectorScope (parent, m_context, m_flexerId, factory.getBand(), row.column (2 * row.height() - 24));
}

//==============================================================================
juce::String CrushFlexerUi::bitsText (const WaveStateModel& wave, const BoolState* clipped)
{
    const auto value = (SliderWaveConnector::levelOf (wave) + 1.0f) * 0.5f;
    const auto& points = wave.getPoints();
    auto spread = 0.0f;
    if (! points.empty())
    {
        const auto reference = points.front()->y;
        for (const auto& point : points)
            spread = std::max (spread, std::abs (point->y - reference));
    }
    if (spread > 0.0f || (clipped != nullptr && clipped->getValue()))
        return bitDepthToTextWithoutMax (value);
    return bitDepthToText (value);
}

StyleWrapper CrushFlexerUi::createSpectrumPanelStyle() const
{
    return StyleWrapper (&ProductStyles::createCrushSpectrumPanel);
}

void CrushFlexerUi::createControls (Box&, FlexerControlFactory& factory, AttachLayout& layout, StateListenerList&)
{
    auto* band = m_pluginState->crush.getBand (factory.getBand());
    if (band == nullptr)
        return;
    ModuleControlRow row (layout);
    auto group = [&] (int section, SliderWaveConnector::DisplayFunction text, const juce::String& tip, NormalisedFloatState& slider,
                      const juce::String& caption, const juce::String& sliderTip, BoolState& button, const juce::String& label, const juce::String& buttonTip)
    {
        addSectionSlider (row.column (77).getPosition(), { 77, row.height() }, rowCorners (true, false, false, true), 0, section, false, std::move (text), tip, false);
        factory.addHorizontalSlider (row.beside (74, 46), rowCorners (false, true, false, false), 1, slider, false, caption, sliderTip);
        factory.addStyledBox (row.under (74, row.height() - 92), rowCorners (false, false, false, false));
        factory.createFlipButton (row.under (74, 46), rowCorners (false, false, true, false), 0, button, false, label, buttonTip);
    };
    group (0, &CrushFlexerUi::bitsText, texts().kestrelonCrushSectionBits.value, band->bitsDcOffset, "Push",
           texts().kestrelonCrushBitsDcOffset.value, band->dither, "Dither", texts().kestrelonCrushDither.value);
    group (1, sectionValueText (&normalisedFrequencyToText), texts().kestrelonCrushSectionDecimate.value, band->jitter, "Jitter",
           texts().kestrelonCrushJitter.value, band->damp, "Pre\nFilter", texts().kestrelonCrushDamp.value);
    auto anchor = row.last();
    factory.addHorizontalSlider ({ anchor.getRight() + row.gapX(), 0, 74, 46 }, rowCorners (true, true, true, true), 0, band->treble, false, "Treble", texts().kestrelonCrushTreble.value);
}

//==============================================================================
FlexerWaveUi* DynamicsFlexerUi::createWaveUi (StateListenerList&, const std::function<void()>& toggleBigWave)
{
    return new LevelModuleUisDetail::DynamicsFlexerWaveUi (m_context, m_controlBand, *m_selectedSectionConfig, m_bigWave, toggleBigWave);
}
