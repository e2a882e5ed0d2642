#include "ui/modules/FlexerWaveUi.h"

#include "core/EventFactory.h"
#include "dsp/LfoLength.h"
#include "engine/AudioMath.h"
#include "engine/KestrelonContext.h"
#include "engine/NoteLengthText.h"
#include "model/PluginState.h"
#include "state/MultiStateListener.h"
#include "state/ValueTexts.h"
#include "ui/displays/OscilloscopeView.h"
#include "ui/kit/Box.h"
#include "ui/kit/MoveControl.h"
#include "ui/kit/Padding.h"
#include "ui/kit/UiKeys.h"
#include "ui/kit/elements/BackgroundElements.h"
#include "ui/kit/elements/LabelElement.h"
#include "ui/kit/elements/SmoothingCurveElement.h"
#include "ui/kit/elements/SvgElement.h"
#include "ui/kit/menus/FlipControl.h"
#include "ui/lookandfeel/UiResources.h"
#include "ui/modules/FlexerControlFactory.h"
#include "ui/modules/FlexerTriggerLfoUi.h"
#include "ui/modules/FlexerWaveOscilloscope.h"
#include "ui/styles/ProductStyles.h"
#include "ui/styles/StyleAttributeCatalogue.h"
#include "ui/styles/StyleWrapper.h"
#include "ui/styles/WaveGridPainters.h"
#include "ui/texts/Texts.h"
#include "ui/wave/WaveAxisLabels.h"
#include "ui/wave/WaveButtons.h"
#include "ui/wave/WaveControl.h"
#include "ui/wave/WaveCurve.h"
#include "ui/wave/WavePhaseSlider.h"
#include "ui/wave/WaveToolButtons.h"
#include "wave/WaveStateModel.h"

namespace FlexerWaveUiDetail
{
using S = ProductStyles;
} // namespace FlexerWaveUiDetail

//==============================================================================
FlexerWaveUi::FlexerWaveUi (const FlexerUiContext& context,
                            Defs::Band band,
                            const FlexerSectionConfig& row,
                            bool bigWave,
                            const std::function<void()>& onToggleBigWave)
    : BxComponent (*context.serviceProvider)
    , m_context (context)
    , m_flexerId (static_cast<FlexerId> (row.sectionId.flexerId))
    , m_band (band)
    , m_row (row)
    , m_bigWave (bigWave)
    , m_onToggleBigWave (onToggleBigWave)
{
    m_pluginState = dynamic_cast<PluginState*> (getServiceProvider().findService<PluginStateBase> (ServiceDomain::editor));
    m_pens = getServiceProvider().findService<PenProvider> (ServiceDomain::editor);
    m_audioMath = getServiceProvider().findService<AudioMath> (ServiceDomain::shared);
    if (m_pluginState != nullptr)
        if (auto* module = m_pluginState->getFlexerState (m_flexerId))
            if (auto* bandState = module->getBandState (m_band))
                if (auto* section = bandState->getSection (row.sectionId.localSectionIndex))
                    m_lfo = &section->lfo;
    jassert (m_lfo != nullptr);
    setInterceptsMouseClicks (false, true);
}

FlexerWaveUi::~FlexerWaveUi()
{
    for (auto i = m_listeners.size(); i > 0; --i)
        m_listeners[i - 1].reset();
    m_listeners.clear();
    m_onToggleBigWave = nullptr;
    deleteOwnedChildren();
}

void FlexerWaveUi::place (juce::Component& parent, const Placement& placement)
{
    BxComponent::place (parent, placement);
    createUi();
    for (const auto module : getStandardFlexerIds())
        updateBackgroundWaves (module);
    registerStateListeners();
}

void FlexerWaveUi::createUi()
{
    using namespace FlexerWaveUiDetail;
    const auto& sp = getServiceProvider();
    const auto w = getWidth();
    const auto h = getHeight();

    m_waveArea = new Box (sp, {});
    m_waveArea->place (*this, BoundsPlacement ({ 42, 0, w - 42, h - bottomStrip }));

    if (m_lfo != nullptr && m_pluginState != nullptr && m_pens != nullptr)
    {
        createWaveStack();

        m_waveControl = new WaveControl (sp, m_lfo->wave, m_pluginState->waveSettings, *m_pens);
        m_waveControl->popupSetup.withOscilloscopeSection = true;
        m_waveControl->popupSetup.isPitch = m_flexerId == PitchFlexerId;
        m_waveControl->applyModuleStyles (m_flexerId, m_band);
        // Handles large enough to take with the mouse, kept clear of the points they frame.
        const auto& selection = WaveSelectionAttributes::get();
        m_waveControl->setSelectionStyleOverrides (
            { { selection.HANDLE_SIZE, 7 }, { selection.HANDLE_HOVER_SIZE, 9 }, { selection.PADDING, 8 } });
        m_waveControl->setBounds (m_waveArea->getLocalBounds());
        m_waveControl->setBorders (StyleConstants::waveAreaInsets(), StyleConstants::waveControlInnerInsets());
        m_waveControl->crosshairBorder = StyleConstants::waveControlMarginInsets();
        auto& curve = m_waveControl->getCurve();
        curve.showBorderContinuation = 0;
        curve.phaseSource = m_context.playbackPosition;
        curve.rateSource = m_context.playbackRate;
        m_waveControl->setYFormatter (m_row.display.caption, m_row.display.formatter);
        m_waveArea->addAndMakeVisible (m_waveControl);

        m_xLabels = new WaveXLabels (sp);
        m_xLabels->setStyle (StyleWrapper (&S::createWaveXLabels));
        m_xLabels->setInterceptsMouseClicks (false, false);
        m_xLabels->setBounds (0, 4, m_waveArea->getWidth(), 10);
        m_waveArea->addAndMakeVisible (m_xLabels);

        m_yLabels = new WaveYLabels (sp);
        m_yLabels->setStyle (StyleWrapper (&S::createWaveYLabels));
        m_yLabels->setInterceptsMouseClicks (false, false);
        m_yLabels->setLabels (m_row.display.labels);
        layoutYLabels();
        addAndMakeVisible (m_yLabels);
        m_yLabels->toBehind (m_waveArea);

        m_oscilloscope = FlexerWaveOscilloscope::create (sp, m_flexerId, m_band, *m_waveControl);

        if (m_row.wrapLane)
            createZeroBreakpointMarker();
        createOneShotSlider();
        createWaveButtons();
    }

    createLfoPanel();
    if (m_row.smoothing)
        createSmoothingControl();
    createZoomButton();
}

void FlexerWaveUi::layoutLevelDisplay (int areaWidth)
{
    using namespace FlexerWaveUiDetail;
    if (m_waveArea == nullptr)
        return;
    const auto area = m_waveArea->getBounds();
    m_waveArea->setBounds (area.getX() - 12,
                           area.getY(),
                           std::max (0, areaWidth),
                           std::max (0, area.getHeight() + bottomStrip - 6));
    if (m_waveControl != nullptr)
    {
        m_waveControl->setBounds (m_waveArea->getLocalBounds());
        m_waveControl->getCurve().setVisible (false);
        m_waveControl->setEnabled (false);
        m_waveControl->setInterceptsMouseClicks (false, false);
        m_waveControl->getGridComponent().setPaintFunction (WaveGridPainters::tenDivisions<WaveGrid>());
    }
    if (m_waveStack != nullptr)
        m_waveStack->setVisible (false);
    if (m_oscilloscope != nullptr)
        m_oscilloscope->setDynamicsMode();
    if (m_zoomButton != nullptr)
        m_zoomButton->setVisible (false);
    if (m_yLabels != nullptr)
    {
        // As high as the wave area, so that each label meets its grid line.
        m_yLabels->setSize (std::max (0, m_yLabels->getWidth() - 9), m_waveArea->getHeight());
        m_yLabels->setStyle (StyleWrapper (&S::createDisplayWaveYLabels));
    }
    if (m_xLabels != nullptr)
    {
        m_xLabels->setSize (m_waveArea->getWidth(), m_xLabels->getHeight());
        m_xLabels->setStyle (StyleWrapper (&S::createDisplayWaveXLabels));
    }
    layoutZeroBreakpointMarker();
}

void FlexerWaveUi::createWaveStack()
{
    m_waveStack = new WaveStack (getServiceProvider());
    for (int m = 0; m < numFlexerIds; ++m)
    {
        const auto module = static_cast<FlexerId> (m);
        for (const auto& row : getFlexerConfig (module).sections)
            for (int band = 0; band < 3; ++band)
                if (auto* lfo = lfoOf (module, row.sectionId.localSectionIndex, band))
                    m_waveStack->addWave (lfo->wave.getId(), lfo->wave);
    }
    new Padding (*m_waveStack, insetLeft, insetTop, insetRight, insetBottom);
    m_waveArea->addAndMakeVisible (m_waveStack);
}

void FlexerWaveUi::createZeroBreakpointMarker()
{
    using namespace FlexerWaveUiDetail;
    m_zeroMarker = new ZeroBreakpointMarkerLine (getServiceProvider(), *m_waveControl, m_lfo->wave);
    m_zeroMarker->setStyle (StyleWrapper (&S::createZeroBreakpointMarkerLine, { m_flexerId, m_band }));
    layoutZeroBreakpointMarker();
    m_waveArea->addAndMakeVisible (m_zeroMarker);
}

void FlexerWaveUi::layoutZeroBreakpointMarker()
{
    using namespace FlexerWaveUiDetail;
    if (m_zeroMarker == nullptr || m_waveArea == nullptr)
        return;
    // A strip along the bottom edge of the wave area, over its full width (which a follower panel narrows).
    const auto W = m_waveArea->getWidth();
    const auto H = m_waveArea->getHeight();
    const auto m = std::min (H, insetBottom);
    m_zeroMarker->setBounds (0, H - m, W, m);
}

FlexerLfoState* FlexerWaveUi::lfoOf (FlexerId module, int localIndex, int band) const
{
    if (m_pluginState == nullptr)
        return nullptr;
    if (auto* state = m_pluginState->getFlexerState (module))
        if (auto* bandState = state->getBandState (static_cast<Defs::Band> (band)))
            if (auto* section = bandState->getSection (localIndex))
                return &section->lfo;
    return nullptr;
}

double FlexerWaveUi::laneFrequency (const FlexerLfoState& lfo, double tempo)
{
    switch (lfo.timingMode.getValue())
    {
        case LfoTimingMode::Beat:
            return tempo / (getLfoLength ((int) lfo.length.getValue()).quarterNotes() * 60.0);
        case LfoTimingMode::Hz:
            return 0.02 * std::exp2 (18.0 * (double) lfo.speed.getValue());
        case LfoTimingMode::Note:
            return 440.0 * std::exp2 ((60.0 - 69.0 + (double) lfo.pitchOffset.getValue()) / 12.0);
    }
    return 1.0;
}

double FlexerWaveUi::ownFrequency() const
{
    const auto tempo = m_audioMath != nullptr ? m_audioMath->getTempo() : AudioMath::defaultTempo;
    return m_lfo != nullptr ? laneFrequency (*m_lfo, tempo) : 1.0;
}

void FlexerWaveUi::updateBackgroundWaves (FlexerId module)
{
    using namespace FlexerWaveUiDetail;
    auto* state = m_pluginState != nullptr ? m_pluginState->getFlexerState (module) : nullptr;
    if (m_waveStack == nullptr || state == nullptr)
        return;
    const auto shown = state->visible.getValue() && state->on.getValue();
    const auto low = state->split.lowFrequencyParameter.getValue() > 0.0f;
    const auto high = state->split.highFrequencyParameter.getValue() < 1.0f;
    const auto own = m_row.sectionId.localSectionIndex;
    const auto tempo = m_audioMath != nullptr ? m_audioMath->getTempo() : AudioMath::defaultTempo;
    const auto b = ownFrequency();

    for (const auto& row : getFlexerConfig (module).sections)
    {
        const auto index = row.sectionId.localSectionIndex;
        for (int band = 0; band < 3; ++band)
        {
            if (module == m_flexerId && index == own && band == (int) m_band)
                continue;
            auto* lfo = lfoOf (module, index, band);
            if (lfo == nullptr)
                continue;
            const auto id = lfo->wave.getId();
            const auto bandExists = band == 1 || (band == 0 && low) || (band == 2 && high);
            if (! (shown && bandExists))
            {
                m_waveStack->removeWaveCurve (id);
                continue;
            }
            if (const auto a = laneFrequency (*lfo, tempo); a > 0.0)
                m_waveStack->setWaveStretch (id, (float) (b / a));
            auto curve = m_waveStack->createOrGetWaveCurve (id);
            const std::tuple<FlexerId, Defs::Band> args{ module, static_cast<Defs::Band> (band) };
            if (module == m_flexerId && index == own)
                curve->setStyle (StyleWrapper (&S::createSiblingBandWaveCurve, args));
            else if (module == m_flexerId)
                curve->setStyle (StyleWrapper (&S::createSiblingLaneWaveCurve, args));
            else
                curve->setStyle (StyleWrapper (&S::createForeignWaveCurve, args));
        }
    }
}

void FlexerWaveUi::updateBackgroundWaveScale (FlexerId module, int localIndex, int band)
{
    auto* lfo = lfoOf (module, localIndex, band);
    if (m_waveStack == nullptr || lfo == nullptr)
        return;
    const auto tempo = m_audioMath != nullptr ? m_audioMath->getTempo() : AudioMath::defaultTempo;
    const auto a = laneFrequency (*lfo, tempo);
    if (a > 0.0)
        m_waveStack->setWaveStretch (lfo->wave.getId(), (float) (ownFrequency() / a));
}

void FlexerWaveUi::layoutYLabels()
{
    if (m_yLabels == nullptr || m_waveArea == nullptr)
        return;
    m_yLabels->setBounds (0, 0, insetLeft + m_waveArea->getX() - 7, std::max (getHeight() - bottomStrip, 0));
    m_yLabels->repaint();
}

void FlexerWaveUi::createOneShotSlider()
{
    using namespace FlexerWaveUiDetail;
    m_oneShot = new WavePhaseSlider (getServiceProvider(), ValueAdapterCarrier (m_lfo->oneShotEndPhase));
    m_oneShot->setStyle (StyleWrapper (&S::createWavePhaseSlider));
    m_oneShot->handleWidth = 19;
    m_oneShot->handleHeight = 16;
    m_oneShot->setTip (texts().oneShotEndSlider.value);
    m_waveArea->addChildComponent (m_oneShot);
    if (m_xLabels != nullptr)
        m_oneShot->toBehind (m_xLabels);
    layoutOneShotSlider();
}

void FlexerWaveUi::layoutOneShotSlider()
{
    using namespace FlexerWaveUiDetail;
    if (m_oneShot == nullptr || m_waveControl == nullptr)
        return;
    // The slider's own insets inside the wave editor.
    const auto insets = StyleConstants::wavePanelExtraElementInsets();
    const auto b = m_waveControl->getBounds();
    m_oneShot->setBounds (b.getX() + insets.getLeft(),
                          b.getY() + insets.getTop(),
                          std::max (b.getWidth() - insets.getLeftAndRight(), 0),
                          std::max (b.getHeight() - insets.getTopAndBottom(), 0));
}

void FlexerWaveUi::createWaveButtons()
{
    const auto& sp = getServiceProvider();
    const auto h = getHeight();

    m_toolBar = new WaveToolButtonsKestrelon (sp, m_band, m_row, *m_waveControl, false);
    m_toolBar->setTopLeftPosition (11, (h - m_toolBar->getHeight()) / 2 - 43);
    addAndMakeVisible (m_toolBar);

    m_actionBar = new WaveToolButtonsKestrelon (sp, m_band, m_row, *m_waveControl, true);
    m_actionBar->setTopLeftPosition (455, h - 88);
    addAndMakeVisible (m_actionBar);

    auto* context = sp.findService<KestrelonContext> (ServiceDomain::shared);
    if (context == nullptr)
        return;
    m_waveButtons = new WaveButtons (sp,
                                     m_lfo->wave,
                                     *m_pluginState,
                                     context->getFavoriteWaves(),
                                     context->getFactoryWaveProvider(),
                                     m_band,
                                     m_row.sectionId);
    auto* events = sp.findService<EventFactory> (ServiceDomain::editor);
    m_waveButtons->onMidiSetup = [events]
    {
        // The editor answers the action by opening the MIDI set-up dialog.
        if (events != nullptr)
            events->post (ActionEvent (EventIds::triggerAction), nullptr);
    };
    m_waveButtons->place (*this, BoundsPlacement ({ 0, h - WaveButtons::height, getWidth(), WaveButtons::height }));
}

juce::StringArray
FlexerWaveUi::createTimeLabels (FlexerId module, LfoTimingMode mode, int lengthValue, float speed, int divisions)
{
    if (module == DynamicsFlexerId || module == LimiterFlexerId)
        return { "0", "1/4", "2/4", "3/4", "1 Bar", "5/4", "6/4", "7/4", "2 Bars" };
    if (mode != LfoTimingMode::Beat && mode != LfoTimingMode::Hz)
        return {};
    const auto n = std::max (divisions, 1);
    const auto length = getLfoLength (lengthValue);
    const auto cycle = 1.0f / (0.02f * std::pow (2.0f, 18.0f * speed));
    juce::StringArray labels ("0");
    for (int i = 1; i <= n; ++i)
        labels.add (mode == LfoTimingMode::Beat ? formatNoteLengthText (length, n, 0, (float) i / (float) n)
                                                : timeToText ((float) i * cycle / (float) n));
    return labels;
}

juce::String FlexerWaveUi::gridText (LfoLengthFraction length, double tempo, float x)
{
    const auto seconds = (double) x * length.quarterNotes() * 60.0 / std::max (1.0, tempo);
    return formatNoteLengthText (length, 4, 2, x) + " ^[" + timeToText ((float) seconds) + "^]";
}

std::function<juce::String (float)>
FlexerWaveUi::createTimeConverter (LfoTimingMode mode, int lengthValue, float speed) const
{
    if (mode == LfoTimingMode::Beat)
    {
        // The tempo is read at each conversion: the tip follows the host.
        const auto length = getLfoLength (lengthValue);
        auto* audioMath = m_audioMath;
        return [length, audioMath] (float x)
        { return gridText (length, audioMath != nullptr ? audioMath->getTempo() : AudioMath::defaultTempo, x); };
    }
    if (mode == LfoTimingMode::Hz)
    {
        const auto cycle = 1.0 / (0.02 * std::pow (2.0, 18.0 * (double) speed));
        return [cycle] (float x) { return timeToText ((float) (cycle * (double) x)); };
    }
    return {};
}

void FlexerWaveUi::registerStateListeners()
{
    if (m_lfo == nullptr || m_waveControl == nullptr || m_pluginState == nullptr)
        return;
    auto& lfo = *m_lfo;
    if (m_oscilloscope != nullptr)
        FlexerWaveOscilloscope::registerListeners (*m_oscilloscope, *m_pluginState, m_flexerId, m_listeners);

    // The background waves: each module's lanes appear and vanish with the module and its bands; each other lane's
    // time ratio follows both lanes' timing. None of these runs now: placing the panel showed the waves.
    struct Lane
    {
        FlexerId module;
        int index;
        int band;
    };
    std::vector<Lane> others;
    for (const auto module : getStandardFlexerIds())
    {
        auto* state = m_pluginState->getFlexerState (module);
        if (state == nullptr)
            continue;
        m_listeners.push_back (makeMultiStateListener ([this, module] { updateBackgroundWaves (module); },
                                                       state->visible,
                                                       state->on,
                                                       state->split.selectedBand));
        // A crossover matters only when its band begins or ceases to exist.
        const auto crossover = [this, module] (FloatState& frequency, float edge)
        {
            auto last = std::make_shared<float> (frequency.getValue());
            return makeMultiStateListener (
                [this, module, &frequency, edge, last]
                {
                    const auto value = frequency.getValue();
                    if (value != *last && (value == edge || *last == edge))
                        updateBackgroundWaves (module);
                    *last = value;
                },
                frequency);
        };
        m_listeners.push_back (crossover (state->split.lowFrequencyParameter, 0.0f));
        m_listeners.push_back (crossover (state->split.highFrequencyParameter, 1.0f));

        for (const auto& row : getFlexerConfig (module).sections)
            for (int band = 0; band < 3; ++band)
            {
                const auto index = row.sectionId.localSectionIndex;
                if (module == m_flexerId && index == m_row.sectionId.localSectionIndex && band == (int) m_band)
                    continue;
                auto* other = lfoOf (module, index, band);
                if (other == nullptr)
                    continue;
                others.push_back ({ module, index, band });
                m_listeners.push_back (makeMultiStateListener ([this, module, index, band]
                                                               { updateBackgroundWaveScale (module, index, band); },
                                                               other->timingMode,
                                                               other->length,
                                                               other->speed,
                                                               other->pitchOffset));
            }
    }
    m_listeners.push_back (makeMultiStateListener (
        [this, others]
        {
            for (const auto& other : others)
                updateBackgroundWaveScale (other.module, other.index, other.band);
        },
        lfo.timingMode,
        lfo.length,
        lfo.speed,
        lfo.pitchOffset));

    const auto timing = [this, &lfo]
    {
        auto& grid = m_waveControl->getGrid();
        const auto mode = lfo.timingMode.getValue();
        const auto lengthValue = (int) lfo.length.getValue();
        grid.setSynced (mode == LfoTimingMode::Beat);
        grid.updateDivisions();
        const auto length = getLfoLength (lengthValue);
        grid.setLength (length.num, length.den);
        grid.updateDivisions();

        const auto speed = lfo.speed.getValue();
        if (m_xLabels != nullptr)
        {
            m_xLabels->setLabels (createTimeLabels (m_flexerId, mode, lengthValue, speed, grid.c1));
            m_xLabels->repaint();
        }

        auto& points = m_waveControl->getPointsController();
        points.xFormatter = createTimeConverter (mode, lengthValue, speed);
        points.updateTip (false);
    };
    m_listeners.push_back (makeMultiStateListener (timing,
                                                   lfo.timingMode,
                                                   lfo.length,
                                                   lfo.speed,
                                                   lfo.pitchOffset,
                                                   m_pluginState->waveSettings.showTripletGrid));
    timing();

    if (m_oneShot != nullptr)
    {
        const auto oneShot = [this, &lfo]
        {
            m_oneShot->setVisible (lfo.triggerMode.getValue() == LfoTriggerMode::OneShot
                                   && lfo.timingMode.getValue() != LfoTimingMode::Note);
        };
        m_listeners.push_back (makeMultiStateListener (oneShot, lfo.triggerMode));
        m_listeners.push_back (makeMultiStateListener (oneShot, lfo.timingMode));
        oneShot();
    }
}

void FlexerWaveUi::createLfoPanel()
{
    m_lfoPanel = new FlexerTriggerLfoUi (getServiceProvider(), m_row, m_band, true);
    m_lfoPanel->place (*this, TopLeft (52, getHeight() - bottomStrip));
}

juce::String FlexerWaveUi::smoothingText (float value)
{
    if (value == 0.0f)
        return "Off";
    return juce::String ((int) (value * 100.0f)) + "%";
}

void FlexerWaveUi::createSmoothingControl()
{
    using namespace FlexerWaveUiDetail;
    const auto& sp = getServiceProvider();
    m_smoothing = new MoveControl (sp,
                                   ValueAdapterCarrier (m_lfo->smoothing),
                                   std::make_unique<LambdaControlLayout> (
                                       [] (LambdaControlLayout& layout)
                                       {
                                           const auto b = layout.getControlArea();
                                           layout.setPartBounds (PartKeys::BACK, b);
                                           layout.setPartBounds (PartKeys::VALUE,
                                                                 { 5, 14, std::max (b.getRight() - 5, 0), std::max (b.getBottom() - 14, 0) });
                                           layout.setPartBounds (PartKeys::CAPTION, { 5, 4, 42, 11 });
                                           layout.setPartBounds (PartKeys::FRONT, { 47, 2, 26, 26 });
                                       }));
    const std::tuple<FlexerId, Defs::Band> args{ m_flexerId, m_band };
    // One of the wave editor's buttons: its background and its value in their looks.
    m_smoothing->addPart (PartKeys::BACK,
                          new BackgroundElement (sp, StyleWrapper (&S::createWaveEditorButtonBackground)));
    m_smoothing->addPart (PartKeys::VALUE,
                          new LabelElement (sp,
                                            LabelText (std::function<juce::String (float)> (&smoothingText)),
                                            StyleWrapper (&S::createWaveButtonLabel)));
    m_smoothing->addPart (PartKeys::CAPTION, new LabelElement (sp, LabelText ("Smooth"), StyleWrapper (&S::createSmoothingCaption, args)));
    m_smoothing->addPart (PartKeys::FRONT, new SmoothingCurveElement (sp, StyleWrapper (&S::createSmoothingGraph, args)));
    m_smoothing->m_relayoutOnValueChange = true;
    FlexerControlFactory factory (sp, m_flexerId, m_band, this);
    factory.attachParameter (*m_smoothing, nullptr, TopLeft (2, 2));
    m_smoothing->setTip (texts().lfoSmoothing.value);
    m_smoothing->place (*this, BoundsPlacement ({ 740, getHeight() - bottomStrip, 78, 31 }));
}

void FlexerWaveUi::createZoomButton()
{
    using namespace FlexerWaveUiDetail;
    const auto& sp = getServiceProvider();
    auto* zoomState = new BoolState (m_bigWave);
    m_zoomButton = new FlipControl (sp, ValueAdapterCarrier (zoomState, true));
    const std::tuple<FlexerId, Defs::Band> args{ m_flexerId, m_band };
    m_zoomButton->addPart (PartKeys::BACK, new BackgroundElement (sp, StyleWrapper (&S::createToolButtonBackground, args)));
    const auto& zoomIn = UiResources::find ("icon_expand.1a.svg");
    const auto& zoomOut = UiResources::find ("icon_shrink.1a.svg");
    m_zoomButton->addPart (PartKeys::FRONT,
                           new SvgElement (sp,
                                           { &zoomIn, &zoomIn, &zoomIn, &zoomOut, &zoomOut, &zoomOut, &zoomIn },
                                           StyleWrapper (&S::createToolButtonIcon, args)));
    m_zoomButton->setOnClick (
        [safe = juce::Component::SafePointer<FlexerWaveUi> (this)]
        {
            // The toggle rebuilds the panel on the next tick; the callback is copied so it survives that.
            if (safe != nullptr && safe->m_onToggleBigWave)
            {
                auto toggle = safe->m_onToggleBigWave;
                toggle();
            }
        });
    m_zoomButton->setTip (texts().waveZoomEditor.value);
    m_zoomButton->setSize (24, 24);
    m_zoomButton->place (*this, TopLeft (18, getHeight() - 83));
}
