#include "ui/displays/AudioTriggerPanel.h"

#include "model/AudioTriggerState.h"
#include "model/InputMonitoringStateModel.h"
#include "state/MultiStateListener.h"
#include "tables/NameTables.h"
#include "ui/displays/AudioTriggerGraphs.h"
#include "ui/kit/MoveControl.h"
#include "ui/kit/UiKeys.h"
#include "ui/kit/elements/BackgroundElements.h"
#include "ui/kit/elements/BarElement.h"
#include "ui/kit/elements/LabelElement.h"
#include "ui/kit/elements/SvgElement.h"
#include "ui/kit/menus/FlipControl.h"
#include "ui/kit/menus/MenuBuilder.h"
#include "ui/kit/menus/SelectControl.h"
#include "ui/lookandfeel/UiResources.h"
#include "ui/modules/FlexerControlFactory.h"
#include "ui/styles/ProductStyles.h"
#include "ui/styles/StyleAttributeCatalogue.h"
#include "ui/styles/StyleWrapper.h"
#include "ui/texts/Texts.h"

namespace AudioTriggerPanelDetail
{
using S = ProductStyles;

AttributeListSet single (AttributeList list)
{
    return AttributeListSet{ std::move (list) };
}
} // namespace AudioTriggerPanelDetail

AudioTriggerPanel::AudioTriggerPanel (const ServiceProvider& serviceProvider,
                                      AudioTriggerState& state,
                                      InputMonitoringStateModel& inputMonitoring)
    : Box (serviceProvider, StyleWrapper (&ProductStyles::triggerPanelBoxStyle))
    , m_state (state)
    , m_inputMonitoring (inputMonitoring)
{
    setInterceptsMouseClicks (false, true);
}

AudioTriggerPanel::~AudioTriggerPanel()
{
    switchMonitoringOff();
    while (! m_listeners.empty())
        m_listeners.pop_back();
    // The children first: the solo switch owns the state its adapter listens to.
    deleteOwnedChildren();
}

const ConfigurableClass& AudioTriggerPanel::getConfigurableClass() const
{
    return AudioTriggerPanelAttributes::getEffectiveClass();
}

juce::String AudioTriggerPanel::noteName (int note)
{
    return NameTables::getNoteNames()[note % 12] + juce::String (note / 12 - 2);
}

juce::PopupMenu AudioTriggerPanel::createNoteMenu (const ServiceProvider& serviceProvider)
{
    juce::PopupMenu menu;
    MenuBuilder builder (serviceProvider, StyleWrapper(), menu);
    builder.addSectionHeader ("MIDI Out");
    builder.addItem ("Off", 1);
    const auto closeColumn = [&builder, &menu]
    {
        builder.addBottomMarker();
        menu.addColumnBreak();
    };
    for (int note = 0; note < 128; ++note)
    {
        if (note % 12 == 0)
        {
            closeColumn();
            builder.addSectionHeader ("Octave " + juce::String (note / 12 - 2));
        }
        builder.addItem (noteName (note), note + 2);
    }
    builder.addBottomMarker();
    return menu;
}

void AudioTriggerPanel::createUi (const AudioTriggerGraphData& floatingData, const AudioTriggerGraphData& snapshotData)
{
    using namespace AudioTriggerPanelDetail;
    const auto& sp = getServiceProvider();
    FlexerControlFactory factory (sp, NoFlexerId, (Defs::Band) 3, this);
    const Corners corners{ 3.0f, true, true, true, true };
    const auto& text = texts();

    auto* title =
        new LabelElement (sp, LabelText ("GLOBAL AUDIO TRIGGER"), StyleWrapper (&S::createAudioTriggerPanelTitle));
    title->place (*this, BoundsPlacement ({ 10, 8, 195, 25 }));

    // The threshold: a bar from the bottom whose one-pixel top edge marks the level.
    auto* threshold = new MoveControl (sp,
                                       ValueAdapterCarrier (m_state.threshold),
                                       FlexerControlFactory::createVerticalTriggerSliderLayout());
    factory.addBackgroundWithCorners (*threshold, corners, 0);
    factory.addBackground (*threshold);
    auto* bar = new BarElement (sp, BarElement::vertical (false), {});
    AttributeList barOverrides;
    barOverrides.set (BarElement::handleHeightAttribute(), 1);
    barOverrides.set (BarElement::handleWidthAttribute(), 0);
    bar->applyStyleWithOverrides (single (std::move (barOverrides)));
    threshold->addPart (PartKeys::BAR, bar);
    factory.addValueText (*threshold, true);
    factory.addLabelPart (*threshold, "Thresh", true);
    threshold->addPart (PartKeys::HANDLE,
                        new SvgElement (sp, UiResources::find ("slider_handle_7_trigger.8a.svg"), {}));
    threshold->m_relayoutOnValueChange = true;
    threshold->setTip (text.audioTriggeringThreshold.value);
    threshold->place (*this, BoundsPlacement ({ 10, 31, 61, 131 }));
    factory.attachParameter (*threshold, nullptr, TopLeft (2, 2));
    factory.styleSlider (*threshold, 0, true);
    m_threshold = threshold;

    auto* sidechain = factory.createFlipIcon (ValueAdapterCarrier (m_state.useSidechain),
                                              UiResources::find ("icon_lfo_audio_sidechain.1a.svg"),
                                              text.audioTriggeringUseSidechain.value);
    sidechain->place (*this, BoundsPlacement ({ 81, 31, 46, 25 }));

    m_solo = new BoolState (false);
    m_soloControl = factory.createFlipIcon (ValueAdapterCarrier (m_solo, true),
                                            UiResources::find ("icon_envelope_solo.1a.svg"),
                                            text.audioTriggeringSolo.value);
    m_soloControl->place (*this, BoundsPlacement ({ 137, 31, 46, 25 }));
    m_soloControl->setOnClick (
        [this]
        {
            if (m_solo->getValue())
            {
                InputMonitoringStateModel monitoring;
                monitoring.mode.set (InputMonitoringMode::analysedSignal, StateUpdateContext::make (1));
                monitoring.source.set (Defs::InputMonitoringSource::mainInput);
                monitoring.instanceId.set (0);
                auto context = StateUpdateContext::make (0);
                m_inputMonitoring.getCurrentModifier()->assign (monitoring, context);
            }
            else
            {
                switchMonitoringOff();
            }
        });

    factory.addHorizontalBandSlider ({ 193, 10, 142, 46 },
                                     corners,
                                     "Input Filter",
                                     m_state.hpCutoff,
                                     {},
                                     m_state.lpCutoff,
                                     {},
                                     text.audioTriggeringFilter.value);
    factory.addHorizontalValuesSlider ({ 345, 10, 196, 46 },
                                       corners,
                                       0,
                                       m_state.algorithm,
                                       { "Drums", "General", "Complex" },
                                       "Algorithm",
                                       text.audioTriggeringAlgorithm.value);
    factory.addHorizontalSlider ({ 551, 10, 225, 46 },
                                 corners,
                                 0,
                                 m_state.detail,
                                 false,
                                 "Detail",
                                 text.audioTriggeringDetail.value);
    factory.addHorizontalSlider ({ 786, 10, 130, 46 },
                                 corners,
                                 0,
                                 m_state.delay,
                                 true,
                                 "Trigger Shift",
                                 text.audioTriggeringDelay.value);

    factory.withStepButtons = false;
    m_midiOut = factory.addMenu ({ 926, 10, 62, 46 },
                                 corners,
                                 m_state.midiOutNote,
                                 "MIDI Out",
                                 text.audioTriggeringMidiOut.value);
    m_midiOut->setMenu (createNoteMenu (sp));

    m_close = new ClickControl (sp);
    m_close->addPart (PartKeys::BACK, new BackgroundElement (sp, StyleWrapper (&S::createFlexerScreenCloseBackground)));
    m_close->addPart (
        PartKeys::FRONT,
        new SvgElement (sp, UiResources::find ("close_screen.1a.svg"), StyleWrapper (&S::createFlexerScreenCloseIcon)));
    m_close->place (*this, BoundsPlacement ({ 998, 10, 30, 30 }));
    m_close->setOnClick (
        [this]
        {
            auto& visible = m_state.setupIsVisible;
            visible.set (false, StateUpdateContext::make (visible.getDefaultChangeKind()));
        });

    auto* floatingBox = new Box (sp, StyleWrapper (&S::createAudioTriggerGraphBox));
    floatingBox->place (*this, BoundsPlacement ({ 81, 66, 726, 96 }));
    m_floating = new AudioTriggerFloatingGraph (sp, floatingData);
    m_floating->setStyle (StyleWrapper (&S::createAudioTriggerFloatingGraph));
    m_floating->place (*floatingBox, BoundsPlacement ({ 0, 5, 726, 86 }));

    auto* snapshotBox = new Box (sp, StyleWrapper (&S::createAudioTriggerGraphBox));
    snapshotBox->place (*this, BoundsPlacement ({ floatingBox->getRight() + 10, 66, 216, 96 }));
    m_snapshot = new AudioTriggerSnapshotGraph (sp, snapshotData);
    m_snapshot->setStyle (StyleWrapper (&S::createAudioTriggerSnapshotGraph));
    m_snapshot->place (*snapshotBox, BoundsPlacement (snapshotBox->getLocalBounds()));

    const auto thresholdChanged = [this]
    {
        const auto value = m_state.threshold.getValue();
        m_floating->threshold = value;
        m_snapshot->threshold = value;
        m_floating->repaint();
        m_snapshot->repaint();
    };
    m_listeners.push_back (makeMultiStateListener (thresholdChanged, m_state.threshold));
    thresholdChanged();
}

void AudioTriggerPanel::switchMonitoringOff()
{
    // Only the trigger's own monitoring: an envelope follower's solo started meanwhile stays on.
    auto& mode = m_inputMonitoring.mode;
    const auto triggers = mode.getValue() != InputMonitoringMode::off
                          && m_inputMonitoring.source.getValue() == Defs::InputMonitoringSource::mainInput
                          && m_inputMonitoring.instanceId.getValue() == 0;
    if (triggers)
        mode.set (InputMonitoringMode::off, StateUpdateContext::make (mode.getDefaultChangeKind()));
}

void AudioTriggerPanel::visibilityChanged()
{
    Box::visibilityChanged();
    if (isVisible() || m_solo == nullptr)
        return;
    if (m_solo->getValue())
        m_solo->set (false);
    switchMonitoringOff();
}

void AudioTriggerPanel::setBypassOverlay (bool on)
{
    m_overlay = on;
    repaint();
}

void AudioTriggerPanel::paintOverChildren (juce::Graphics& g)
{
    if (! m_overlay)
        return;
    g.setColour (getStyle().getOrFallback (AudioTriggerPanelAttributes::get().BYPASS_OVERLAY));
    g.fillRect (getLocalBounds());
}
