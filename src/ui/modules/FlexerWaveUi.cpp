#include "ui/modules/FlexerWaveUi.h"

#include "core/EventFactory.h"
#include "dsp/LfoLength.h"
#include "engine/KestrelonContext.h"
#include "model/PluginState.h"
#include "state/MultiStateListener.h"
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
#include "ui/texts/Texts.h"
#include "ui/wave/WaveAxisLabels.h"
#include "ui/wave/WaveButtons.h"
#include "ui/wave/WaveControl.h"
#include "ui/wave/WavePhaseSlider.h"
#include "ui/wave/WaveToolButtons.h"
#include "wave/WaveStateModel.h"

namespace FlexerWaveUiDetail
{
using S = ProductStyles;

/** Insets of the one-shot end slider inside the wave editor (top, left, bottom, right). */
constexpr int oneShotTop = 3, oneShotLeft = 12, oneShotBottom = 3, oneShotRight = 5;

/** "a", "a/b" or "a b/c" for the non-negative fraction num/den. */
juce::String fractionText (juce::int64 num, juce::int64 den)
{
    if (den <= 0)
        return "0";
    const auto g = std::gcd (num, den);
    num /= g;
    den /= g;
    const auto whole = num / den;
    const auto rest = num % den;
    if (rest == 0)
        return juce::String (whole);
    const auto part = juce::String (rest) + "/" + juce::String (den);
    return whole == 0 ? part : juce::String (whole) + " " + part;
}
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
        m_waveControl = new WaveControl (sp, m_lfo->wave, m_pluginState->waveSettings, *m_pens);
        m_waveControl->popupSetup.withOscilloscopeSection = true;
        m_waveControl->popupSetup.isPitch = m_flexerId == PitchFlexerId;
        m_waveControl->applyModuleStyles (m_flexerId, m_band);
        m_waveControl->setBounds (m_waveArea->getLocalBounds());
        m_waveControl->setBorders ({ insetTop, insetLeft, insetBottom, insetRight }, juce::BorderSize<int> (0));
        m_waveControl->crosshairBorder = juce::BorderSize<int> (8);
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

        createOneShotSlider();
        createWaveButtons();
    }

    createLfoPanel();
    if (m_row.smoothing)
        createSmoothingControl();
    createZoomButton();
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
    const auto b = m_waveControl->getBounds();
    m_oneShot->setBounds (b.getX() + oneShotLeft,
                          b.getY() + oneShotTop,
                          std::max (b.getWidth() - oneShotLeft - oneShotRight, 0),
                          std::max (b.getHeight() - oneShotTop - oneShotBottom, 0));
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

juce::String FlexerWaveUi::timeText (float position, LfoTimingMode mode, int lengthValue, float speed)
{
    const auto p = juce::jlimit (0.0f, 1.0f, position);
    if (mode == LfoTimingMode::Beat)
    {
        // Bars, on a 1/64-bar raster: exact for every grid division.
        const auto length = getLfoLength (lengthValue);
        const auto steps = (juce::int64) std::llround ((double) p * 64.0 * length.num / length.den * 3.0);
        return FlexerWaveUiDetail::fractionText (steps, 64 * 3);
    }
    if (mode == LfoTimingMode::Hz)
    {
        const auto period = 1.0 / (0.02 * std::pow (2.0, 18.0 * (double) speed));
        const auto seconds = (double) p * period;
        if (seconds < 1.0)
            return juce::String (juce::roundToInt (seconds * 1000.0)) + " ms";
        return juce::String (seconds, 2) + " s";
    }
    return juce::String (juce::roundToInt (p * 100.0f)) + "%";
}

void FlexerWaveUi::registerStateListeners()
{
    if (m_lfo == nullptr || m_waveControl == nullptr || m_pluginState == nullptr)
        return;
    auto& lfo = *m_lfo;
    if (m_oscilloscope != nullptr)
        FlexerWaveOscilloscope::registerListeners (*m_oscilloscope, *m_pluginState, m_flexerId, m_listeners);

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
        juce::StringArray labels;
        const auto n = std::max (grid.c1, 1);
        for (int i = 0; i <= n; ++i)
            labels.add (timeText ((float) i / (float) n, mode, lengthValue, speed));
        if (m_xLabels != nullptr)
        {
            m_xLabels->setLabels (labels);
            m_xLabels->repaint();
        }

        auto& points = m_waveControl->getPointsController();
        if (mode == LfoTimingMode::Note)
            points.xFormatter = nullptr;
        else
            points.xFormatter = [mode, lengthValue, speed] (float x) { return timeText (x, mode, lengthValue, speed); };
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
    m_smoothing->addPart (PartKeys::BACK, new BackgroundElement (sp, StyleWrapper (&S::createLfoButtonBackground)));
    m_smoothing->addPart (PartKeys::VALUE,
                          new LabelElement (sp, LabelText (std::function<juce::String (float)> (&smoothingText)), StyleWrapper (&S::createLfoButtonLabel)));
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
