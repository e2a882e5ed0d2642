#include "ui/modules/FlexerTriggerLfoUi.h"

#include "core/EventFactory.h"
#include "model/PluginState.h"
#include "ui/kit/TriggerIndicator.h"
#include "ui/kit/UiKeys.h"
#include "ui/kit/elements/BackgroundElements.h"
#include "ui/kit/elements/LabelElement.h"
#include "ui/kit/menus/FlipControl.h"
#include "ui/kit/menus/SelectControl.h"
#include "ui/lookandfeel/UiResources.h"
#include "ui/styles/ProductStyles.h"
#include "ui/styles/StyleWrapper.h"
#include "ui/texts/Texts.h"

namespace FlexerTriggerLfoUiDetail
{
using S = ProductStyles;

template <typename State, typename Value>
void writeOwnKind (State& state, const Value& value)
{
    if (state.getValue() != value)
        state.set (value, StateUpdateContext::make (state.getDefaultChangeKind()));
}
} // namespace FlexerTriggerLfoUiDetail

FlexerTriggerLfoUi::FlexerTriggerLfoUi (const ServiceProvider& serviceProvider,
                                        const FlexerSectionConfig& section,
                                        Defs::Band band,
                                        bool inWaveEditor)
    : FlexerLfoUi (serviceProvider, section, band, inWaveEditor)
{
    createUi();
    registerStateListeners();
}

FlexerTriggerLfoUi::~FlexerTriggerLfoUi()
{
    m_triggerIndicator.reset();
    m_wholeStateListener.reset();
    m_modeRowListener.reset();
    m_listeners.clear();
    // The loop button is bound to a member of this class: the children go before the members do.
    if (m_beatButtons != nullptr)
        m_beatButtons->removeMouseListener (&m_wheelListener);
    if (m_rateSelect != nullptr)
        m_rateSelect->removeMouseListener (&m_wheelListener);
    m_beatButtons = nullptr;
    m_rateSelect = nullptr;
    deleteOwnedChildren();
}

void FlexerTriggerLfoUi::createUi()
{
    using namespace FlexerTriggerLfoUiDetail;
    const auto& sp = getServiceProvider();
    m_eventFactory = sp.findService<EventFactory> (ServiceDomain::editor);

    FlexerLfoUi::createUi();

    m_gapBox = new Box (sp, {});
    m_gapBox->setBounds (m_beatButtons->getRight() + 2, 0, 5, 31);
    addAndMakeVisible (m_gapBox);

    auto rowLayout = std::make_unique<IndexRowControlLayout>();
    rowLayout->m_minimumPartWidth = 46;
    rowLayout->m_minimumPartHeight = 31;
    rowLayout->m_gap = 0;
    rowLayout->m_justification = juce::Justification::verticallyCentred;
    m_modeRowState = new EnumState<TriggerModeOptions> (m_triggerMode.getValue());
    m_modeRow = new CompositeControl (sp, ValueAdapterCarrier (m_modeRowState, true));
    m_modeRow->setLayout (std::move (rowLayout));
    const auto oscilloscope = m_flexerId == OscilloscopeFlexerId;
    const std::array<const char*, 3> labels{ "Sync", "MIDI", "Audio" };
    const std::array<const Text*, 3> tips{ oscilloscope ? &texts().lfoSyncButtonOscilloscope : &texts().lfoSyncButton,
                                           oscilloscope ? &texts().lfoMidiButtonOscilloscope : &texts().lfoMidiButton,
                                           oscilloscope ? &texts().lfoAudioButtonOscilloscope : &texts().lfoAudioButton };
    for (int i = 0; i < 3; ++i)
    {
        auto* button = new SetControl (sp, {}, {}, i);
        button->addPart (PartKeys::BACK, new BackgroundElement (sp, StyleWrapper (&S::createLfoButtonBackground)));
        auto* label = new LabelElement (sp, LabelText (labels[(size_t) i]), StyleWrapper (&S::createTriggerModeLabel, { m_flexerId, m_band }));
        button->addPart (PartKeys::FRONT, label);
        button->setTip (tips[(size_t) i]->value);
        m_modeRow->addPart (i, button);
    }
    m_modeRow->setSize (m_modeRow->getPreferredSize().value_or (ElementSize{ 138, 31 }).width, 31);
    m_modeRow->setTopLeftPosition (m_gapBox->getRight(), 0);
    addAndMakeVisible (m_modeRow);

    m_indicatorLamp = new CompositeControl (sp, {});
    m_indicatorLamp->setBounds (0, 0, 14, 5);
    // The lamp takes the mouse for its tip only (its boxes take none); it lies on the selected mode button, whose
    // click would choose what is already chosen.
    m_indicatorLamp->setInterceptsMouseClicks (true, false);
    m_indicatorLamp->setTip (texts().lfoTriggerIndicator.value);
    auto* lampBack = new Box (sp, StyleWrapper (&S::createTriggerIndicatorBack));
    lampBack->setBounds (0, 0, 14, 5);
    auto* lampLight = new Box (sp, StyleWrapper (&S::createTriggerIndicatorLight, { m_flexerId, m_band }));
    lampLight->setBounds (0, 0, 14, 5);
    lampBack->addChildComponent (lampLight);
    m_indicatorLamp->addAndMakeVisible (lampBack);
    m_modeRow->addAndMakeVisible (m_indicatorLamp);
    m_triggerIndicator = std::make_unique<TriggerIndicator> (sp);
    m_triggerIndicator->setTarget (lampLight, 0.75f);
    m_triggerIndicator->listenTo (m_pluginState->triggerIndicator);

    m_buttonSpacer = new Box (sp, {});
    m_buttonSpacer->setBounds (m_modeRow->getRight(), 0, 5, 31);
    addAndMakeVisible (m_buttonSpacer);

    const auto& settingsIcon = UiResources::find ("icon_lfo_trigger_settings.1a.svg");
    m_midiSetupButton = addIconButton (new ClickControl (sp), settingsIcon, TopLeft (m_buttonSpacer->getRight() + 1, 0), nullptr);
    m_midiSetupButton->setTip (texts().lfoMidiSetupButtonKestrelon.value);
    m_midiSetupButton->setOnClick ([this] { midiSetupClicked(); });

    auto& triggering = m_pluginState->audioTriggering;
    m_audioSetupButton = static_cast<FlipControl*> (addIconButton (new FlipControl (sp, ValueAdapterCarrier (triggering.setupIsVisible)),
                                                                   settingsIcon,
                                                                   TopLeft (m_buttonSpacer->getRight() + 1, 0),
                                                                   nullptr));
    m_audioSetupButton->setTip (texts().audioTriggeringConfigure.value);

    m_loopButton = static_cast<FlipControl*> (addIconButton (new FlipControl (sp, ValueAdapterCarrier (m_loop)),
                                                             UiResources::find ("icon_lfo_oneshot.1a.svg"),
                                                             TopLeft (m_midiSetupButton->getRight() + 1, 0),
                                                             nullptr));
    m_loopButton->setTip (oscilloscope ? texts().lfoLoopButtonKestrelonOscilloscope.value : texts().lfoLoopButtonKestrelon.value);

    m_sidechainButton = static_cast<FlipControl*> (addIconButton (new FlipControl (sp, ValueAdapterCarrier (triggering.useSidechain)),
                                                                  UiResources::find ("icon_lfo_audio_sidechain.1a.svg"),
                                                                  TopLeft (m_loopButton->getRight() + 1, 0),
                                                                  nullptr));
    m_sidechainButton->setTip (texts().audioTriggeringUseSidechain.value);
    m_sidechainButton->setOnClick ([this] { sidechainClicked(); });

    setSize (m_inWaveEditor ? 381 : 360, 31);
}

void FlexerTriggerLfoUi::registerStateListeners()
{
    FlexerLfoUi::registerStateListeners();
    auto& lfo = *m_lfoState;

    auto apply = [this]
    {
        if (! m_syncingFromState)
            applyTriggerMode();
    };
    m_listeners.push_back (m_triggerMode.createSimpleListener (apply));
    m_listeners.push_back (m_loop.createSimpleListener (apply));

    auto follow = [this] (StateUpdateContext context)
    {
        if (context.getKind() != StateUpdateContext::forced)
            updateFromLfoState();
    };
    m_listeners.push_back (lfo.triggerMode.createSimpleListener (follow));
    m_listeners.push_back (lfo.triggerSource.createSimpleListener (follow));

    m_wholeStateListener = lfo.createFunctionListener (
        [this] (StateUpdateContext context)
        {
            if (context.getKind() != StateUpdateContext::forced)
                return;
            m_syncingFromState = true;
            updateFromLfoState();
            m_syncingFromState = false;
        });

    m_modeRowListener = m_modeRowState->createValueAdapterListener (
        false,
        [this] (ValueAdapter& adapter, StateUpdateContext)
        {
            if (m_lfoState->timingMode.getValue() == LfoTimingMode::Note)
                return;
            FlexerTriggerLfoUiDetail::writeOwnKind (m_triggerMode, static_cast<TriggerModeOptions> (adapter.getValueIndex()));
        });

    applyTriggerMode();
}

void FlexerTriggerLfoUi::applyTriggerMode()
{
    using FlexerTriggerLfoUiDetail::writeOwnKind;
    auto& lfo = *m_lfoState;
    const auto choice = m_triggerMode.getValue();
    if (choice == TriggerModeOptions::sync)
        writeOwnKind (lfo.triggerMode, LfoTriggerMode::Free);
    else
    {
        writeOwnKind (lfo.triggerMode, m_loop.getValue() ? LfoTriggerMode::Loop : LfoTriggerMode::OneShot);
        writeOwnKind (lfo.triggerSource, choice == TriggerModeOptions::midi ? LfoTriggerSource::Midi : LfoTriggerSource::Audio);
    }
    updateSpeedSliders();
}

void FlexerTriggerLfoUi::updateSpeedSliders()
{
    m_showPeriod = m_triggerMode.getValue() != TriggerModeOptions::sync && ! m_loop.getValue();
    FlexerLfoUi::updateSpeedSliders();
}

void FlexerTriggerLfoUi::updateFromLfoState()
{
    using FlexerTriggerLfoUiDetail::writeOwnKind;
    FlexerLfoUi::updateFromLfoState();
    if (m_modeRow == nullptr)
        return;

    auto& lfo = *m_lfoState;
    const auto note = lfo.timingMode.getValue() == LfoTimingMode::Note;
    const auto triggered = lfo.triggerMode.getValue() != LfoTriggerMode::Free;
    const auto source = lfo.triggerSource.getValue();

    m_midiSetupButton->setVisible (note || (triggered && source == LfoTriggerSource::Midi));
    m_audioSetupButton->setVisible (! note && triggered && source == LfoTriggerSource::Audio);
    m_indicatorLamp->setVisible (triggered || note);
    m_loopButton->setVisible (! note && triggered);
    m_sidechainButton->setVisible (! note && triggered && source == LfoTriggerSource::Audio);

    if (triggered)
        writeOwnKind (m_loop, lfo.triggerMode.getValue() != LfoTriggerMode::OneShot);
    if (! triggered)
        writeOwnKind (m_triggerMode, TriggerModeOptions::sync);
    else if (source == LfoTriggerSource::Midi)
        writeOwnKind (m_triggerMode, TriggerModeOptions::midi);
    else if (source == LfoTriggerSource::Audio)
        writeOwnKind (m_triggerMode, TriggerModeOptions::audio);

    const auto& buttons = m_modeRow->getIndexedParts();
    for (size_t i = 0; i < buttons.size(); ++i)
    {
        auto* button = buttons[i];
        button->setInterceptsMouseClicks (! note, ! note);
        button->setEnabled (! note || i == 1);
        button->repaint();
    }

    const auto selected = note ? TriggerModeOptions::midi : m_triggerMode.getValue();
    if (m_modeRowState->getValue() != selected)
        m_modeRowState->set (selected, StateUpdateContext::make (m_modeRowState->getDefaultChangeKind()));

    if (auto* selectedButton = buttons[(size_t) selected])
        m_indicatorLamp->setCentrePosition (selectedButton->getBounds().getCentreX(), m_indicatorLamp->getBounds().getCentreY());

    juce::Component* anchor = m_audioSetupButton->isVisible() ? static_cast<juce::Component*> (m_audioSetupButton)
                              : m_midiSetupButton->isVisible() ? static_cast<juce::Component*> (m_midiSetupButton)
                                                               : static_cast<juce::Component*> (m_buttonSpacer);
    if (m_loopButton->isVisible())
        anchor = m_loopButton;
    if (m_sidechainButton->isVisible())
        anchor = m_sidechainButton;
    m_endSpacer->setTopLeftPosition (anchor->getRight() + 2, 0);

    // The copy above may have changed the loop or the choice without a write back (a whole-state load): the sliders
    // follow the new values.
    updateSpeedSliders();

    auto& setupIsVisible = m_pluginState->audioTriggering.setupIsVisible;
    if (setupIsVisible.getValue() && ! m_audioSetupButton->isVisible())
        setupIsVisible.set (false, StateUpdateContext::make (setupIsVisible.getDefaultChangeKind()));
}

void FlexerTriggerLfoUi::midiSetupClicked()
{
    auto& lfo = *m_lfoState;
    const auto note = lfo.timingMode.getValue() == LfoTimingMode::Note;
    const auto midiTriggered = lfo.triggerSource.getValue() == LfoTriggerSource::Midi && lfo.triggerMode.getValue() != LfoTriggerMode::Free;
    if ((note || midiTriggered) && m_eventFactory != nullptr)
        m_eventFactory->post (ActionEvent (EventIds::triggerAction), nullptr);
}

void FlexerTriggerLfoUi::sidechainClicked()
{
    SidechainNotificationTimer::get (getServiceProvider()).raise (sidechainNotificationMs);
}
