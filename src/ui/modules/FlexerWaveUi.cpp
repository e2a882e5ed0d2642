#include "ui/modules/FlexerWaveUi.h"

#include "dsp/WaveSpline.h"
#include "model/PluginState.h"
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
#include "ui/styles/ProductStyles.h"
#include "ui/styles/StyleAttributeCatalogue.h"
#include "ui/styles/StyleWrapper.h"
#include "ui/texts/Texts.h"
#include "wave/WaveStateModel.h"

namespace FlexerWaveUiDetail
{
using S = ProductStyles;
} // namespace FlexerWaveUiDetail

//==============================================================================
LaneWavePreview::LaneWavePreview (const ServiceProvider& serviceProvider, WaveStateModel& wave, FlexerId id, Defs::Band band)
    : WaveElement (serviceProvider, StyleWrapper (&FlexerWaveUiDetail::S::createWaveButtonPreview, { id, band }))
    , m_wave (wave)
    , m_samples ((size_t) WavePoint::waveSize, 0.0f)
{
    setInterceptsMouseClicks (false, false);
    AttributeList overrides;
    overrides.set (thicknesses()[ControlState::NORMAL], 2.0f);
    overrides.set (WaveElementAttributes::get().BORDERS, juce::BorderSize<float> (0.0f));
    applyStyleWithOverrides ({ overrides, overrides });
    m_waveListener = m_wave.createFunctionListener ([this] { refresh(); });
}

LaneWavePreview::~LaneWavePreview()
{
    m_waveListener.reset();
}

void LaneWavePreview::resized()
{
    refresh();
}

void LaneWavePreview::refresh()
{
    std::vector<WavePoint> points;
    points.reserve (m_wave.getPoints().size());
    for (const auto& point : m_wave.getPoints())
        if (point != nullptr)
            points.push_back (*point);
    if (points.empty())
    {
        setSamples (nullptr, 0);
        return;
    }
    WaveSpline spline;
    spline.setPoints (points, 1, nullptr);
    std::fill (m_samples.begin(), m_samples.end(), points.front().y);
    spline.render (m_samples.data(), (int) m_samples.size());
    setSamples (m_samples.data(), (int) m_samples.size());
}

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
}

void FlexerWaveUi::createUi()
{
    const auto& sp = getServiceProvider();
    const auto w = getWidth();
    const auto h = getHeight();

    m_waveArea = new Box (sp, {});
    m_waveArea->place (*this, BoundsPlacement ({ 42, 0, w - 42, h - bottomStrip }));

    if (m_lfo != nullptr)
    {
        m_wavePreview = new LaneWavePreview (sp, m_lfo->wave, m_flexerId, m_band);
        m_wavePreview->setBounds (m_waveArea->getLocalBounds().withTrimmedLeft (insetLeft).withTrimmedTop (insetTop).withTrimmedRight (insetRight).withTrimmedBottom (insetBottom));
        m_waveArea->addAndMakeVisible (m_wavePreview);
    }

    createLfoPanel();
    if (m_row.smoothing)
        createSmoothingControl();
    createZoomButton();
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
    const auto& zoomIn = UiResources::find ("icon_wave_zoom_in.1a.svg");
    const auto& zoomOut = UiResources::find ("icon_wave_zoom_out.1a.svg");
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
