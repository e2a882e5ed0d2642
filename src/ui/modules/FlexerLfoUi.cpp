#include "ui/modules/FlexerLfoUi.h"

#include "engine/DawParameterHandler.h"
#include "model/FlexerLookups.h"
#include "model/LfoLengthLabels.h"
#include "model/PluginState.h"
#include "state/IntBasedState.h"
#include "state/MultiStateListener.h"
#include "state/ValueTexts.h"
#include "ui/factory/ProductUiFactory.h"
#include "ui/kit/EditorServices.h"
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
#include "ui/styles/StyleWrapper.h"
#include "ui/texts/TextManager.h"
#include "ui/texts/Texts.h"

namespace FlexerLfoUiDetail
{
using S = ProductStyles;

/** The marker of "no length seen yet" while the menu's order is recorded. */
constexpr int noLength = 23;

/** Writes a state through its current modifier with its own change kind, only when the value differs. */
template <typename State, typename Value>
void writeOwnKind (State& state, const Value& value)
{
    if (state.getValue() != value)
        state.set (value, StateUpdateContext::make (state.getDefaultChangeKind()));
}

/** The chord that retargets host parameters: Ctrl, Alt and Command together. */
bool isChord (const juce::ModifierKeys& mods)
{
    return mods.isCtrlDown() && mods.isAltDown() && mods.isCommandDown();
}
} // namespace FlexerLfoUiDetail

void FlexerLfoUi::MouseWheelListener::mouseWheelMove (const juce::MouseEvent&, const juce::MouseWheelDetails& wheel)
{
    const auto dy = wheel.isReversed ? -wheel.deltaY : wheel.deltaY;
    if (dy > 0.0f)
        m_panel.stepLength (-1);
    else if (dy < 0.0f)
        m_panel.stepLength (1);
}

void FlexerLfoUi::MouseWheelListener::mouseDown (const juce::MouseEvent& event)
{
    if (FlexerLfoUiDetail::isChord (event.mods) && m_panel.m_rateSelect != nullptr)
        m_panel.retargetParameter (event.getEventRelativeTo (m_panel.m_rateSelect).getPosition());
}

//==============================================================================
FlexerLfoUi::FlexerLfoUi (const ServiceProvider& serviceProvider,
                          const FlexerSectionConfig& section,
                          Defs::Band band,
                          bool inWaveEditor)
    : Box (serviceProvider, StyleWrapper (&FlexerLfoUiDetail::S::createLfoPanelBox, { true, true }))
    , m_flexerId (static_cast<FlexerId> (section.sectionId.flexerId))
    , m_band (band)
    , m_section (section)
    , m_inWaveEditor (inWaveEditor)
    , m_periodDisplay (0.5f, StringConverterFactory::createForFloat (&periodOfRateToText))
    , m_pitchOffsetDisplay (0.5f, StringConverterFactory::createForFloat (&octavesToText))
{
    m_dawParameterHandler = serviceProvider.findService<DawParameterHandler> (ServiceDomain::audio);
    m_stateControls = serviceProvider.findService<StateControls> (ServiceDomain::editor);
    m_pluginState = dynamic_cast<PluginState*> (serviceProvider.findService<PluginStateBase> (ServiceDomain::editor));
    jassert (m_pluginState != nullptr);

    auto* module = m_pluginState->getFlexerState (m_flexerId);
    jassert (module != nullptr);
    if (auto* bandState = module->getBandState (m_band))
        if (auto* sectionState = bandState->getSection (section.sectionId.localSectionIndex))
            m_lfoState = &sectionState->lfo;
    jassert (m_lfoState != nullptr);
    m_linkState = module->getLinkLfosInSection (section.sectionId);

    const auto& config = getFlexerConfig (m_flexerId);
    m_linkTip = TextManager::format (texts().lfoLinkSettingsKestrelon,
                                     { { "sectionSpace", config.sections.size() >= 2 ? section.name + " " : juce::String() } });
}

FlexerLfoUi::~FlexerLfoUi()
{
    if (m_beatButtons != nullptr)
        m_beatButtons->removeMouseListener (&m_wheelListener);
    if (m_rateSelect != nullptr)
        m_rateSelect->removeMouseListener (&m_wheelListener);
    m_listeners.clear();
    m_rateSelectionListener.reset();
    deleteOwnedChildren();
}

int FlexerLfoUi::getPreviousLength (int length) const
{
    const auto found = m_previousLength.find (length);
    return found != m_previousLength.end() ? found->second : length;
}

int FlexerLfoUi::getNextLength (int length) const
{
    const auto found = m_nextLength.find (length);
    return found != m_nextLength.end() ? found->second : length;
}

juce::PopupMenu FlexerLfoUi::createLengthMenu (const ServiceProvider& serviceProvider,
                                               std::unordered_map<int, int>* previous,
                                               std::unordered_map<int, int>* next)
{
    juce::PopupMenu menu;
    MenuBuilder builder (serviceProvider, StyleWrapper (&FlexerLfoUiDetail::S::createMenuBuilder), menu);
    auto last = FlexerLfoUiDetail::noLength;
    const auto addLength = [&] (int i)
    {
        if (last == FlexerLfoUiDetail::noLength)
            last = i;
        if (previous != nullptr)
            (*previous)[i] = last;
        if (next != nullptr)
        {
            (*next)[last] = i;
            (*next)[i] = i;
        }
        last = i;
        builder.addItem (LfoLengthLabels::getLabel (i), i + 1);
    };
    const auto blanks = [&builder]
    {
        for (int i = 0; i < 3; ++i)
            builder.addItem (" ", -1, {}, false);
    };

    builder.addSectionHeader ("TRIPLET");
    blanks();
    for (const auto i : { 3, 6, 9, 12 })
        addLength (i);
    menu.addColumnBreak();
    builder.addSectionHeader ("STRAIGHT");
    for (const auto i : { 0, 1, 2, 4, 7, 10, 13, 15, 17, 19, 20, 21, 22 })
        addLength (i);
    menu.addColumnBreak();
    builder.addSectionHeader ("DOTTED");
    blanks();
    for (const auto i : { 5, 8, 11, 14, 16, 18 })
        addLength (i);
    menu.addColumnBreak();
    builder.addSectionHeader ("FREE");
    builder.addItem ("Hertz / ms", hertzSelection + 1);
    builder.addItem ("Pitch", pitchSelection + 1);
    return builder.takeMenu();
}

MoveControl* FlexerLfoUi::createSlider (int x, FloatState& state, bool centred, const juce::String& tip)
{
    using namespace FlexerLfoUiDetail;
    const auto& sp = getServiceProvider();
    auto* slider = new MoveControl (sp,
                                    ValueAdapterCarrier (state),
                                    std::make_unique<LambdaControlLayout> (
                                        [] (LambdaControlLayout& layout)
                                        {
                                            layout.setPartBounds (PartKeys::BACK, { 0, 0, 100, 31 });
                                            layout.setPartBounds (PartKeys::SLOT, { 94, 3, 3, 25 });
                                            layout.setPartBounds (PartKeys::BAR, { 94, 3, 3, 25 });
                                            layout.setPartBounds (PartKeys::LABEL, { 8, 0, 83, 31 });
                                        }));
    slider->addPart (PartKeys::BACK, new BackgroundElement (sp, StyleWrapper (&S::createLfoButtonBackground)));
    slider->addPart (PartKeys::SLOT, new BackgroundElement (sp, StyleWrapper (&S::createLfoBarSlot)));
    slider->addPart (PartKeys::BAR,
                     new BarElement (sp, BarElement::vertical (centred), StyleWrapper (&S::createLfoBar, { m_flexerId, m_band })));
    slider->addPart (PartKeys::LABEL,
                     new LabelElement (sp, LabelText (std::function<juce::String (float)>{}), StyleWrapper (&S::createLfoButtonLabel)));
    slider->m_relayoutOnValueChange = true;
    slider->setTip (tip);
    slider->setBounds (x, 0, 100, 31);
    addAndMakeVisible (slider);
    return slider;
}

ClickControl* FlexerLfoUi::addIconButton (ClickControl* control,
                                          const BinaryObject& icon,
                                          const Placement& placement,
                                          juce::Component* parent)
{
    using namespace FlexerLfoUiDetail;
    const auto& sp = getServiceProvider();
    control->addPart (PartKeys::BACK, new BackgroundElement (sp, StyleWrapper (&S::createLfoButtonBackground)));
    control->addPart (PartKeys::FRONT, new SvgElement (sp, icon, StyleWrapper (&S::createLfoIcon, { m_flexerId, m_band })));
    // Without art of its own the button keeps the strip's height and a square width.
    if (auto size = control->getPreferredSize(); size.has_value() && size->width > 0 && size->height > 0)
        control->setSize (size->width, size->height);
    else
        control->setSize (31, 31);
    placement.apply (*control);
    (parent != nullptr ? *parent : static_cast<juce::Component&> (*this)).addAndMakeVisible (control);
    return control;
}

void FlexerLfoUi::createUi()
{
    using namespace FlexerLfoUiDetail;
    const auto& sp = getServiceProvider();
    FlexerControlFactory factory (sp, m_flexerId, m_band, this);

    int left = 0;
    if (m_inWaveEditor)
    {
        m_linkButton = new FlipControl (sp, m_linkState != nullptr ? ValueAdapterCarrier (*m_linkState) : ValueAdapterCarrier());
        m_linkButton->addPart (PartKeys::BACK, new BackgroundElement (sp, StyleWrapper (&S::createLfoLeftButtonBackground)));
        m_linkButton->addPart (PartKeys::FRONT,
                               new SvgElement (sp,
                                               UiResources::find ("icon_lfo_link.1a.svg"),
                                               StyleWrapper (&S::createLfoModuleIcon, { m_flexerId, m_band })));
        m_linkButton->setTip (m_linkTip);
        m_linkButton->setBounds (0, 0, 25, 31);
        addAndMakeVisible (m_linkButton);
        left = m_linkButton->getRight();
    }
    else
    {
        m_linkSpacer = new Box (sp, {});
        m_linkSpacer->setBounds (0, 0, 4, 31);
        addAndMakeVisible (m_linkSpacer);
        left = m_linkSpacer->getRight();
    }

    m_previousLength.clear();
    m_nextLength.clear();
    auto menu = createLengthMenu (sp, &m_previousLength, &m_nextLength);

    auto* selection = new AdjustableLimitedIntState (0, numSelections);
    m_rateSelect = new SelectControl (sp,
                                      ValueAdapterCarrier (selection, true),
                                      std::make_unique<LambdaControlLayout> (
                                          [] (LambdaControlLayout& layout)
                                          {
                                              const auto area = layout.getControlArea();
                                              layout.setPartBounds (PartKeys::BACK, area);
                                              layout.setPartBounds (PartKeys::FRONT, area.withWidth (24));
                                              layout.setPartBounds (PartKeys::LABEL,
                                                                    { 29, 0, std::max (area.getWidth() - 29, 0), area.getHeight() });
                                          }));
    m_rateSelection = selection;
    m_rateSelect->setMenu (std::move (menu));
    m_rateSelect->addPart (PartKeys::BACK, new BackgroundElement (sp, StyleWrapper (&S::createLfoButtonBackground)));
    const auto& down = UiResources::find ("icon_lfo_settings_drop_arrow_down.1a.svg");
    const auto& up = UiResources::find ("icon_lfo_settings_drop_arrow_up.1a.svg");
    m_rateSelect->addPart (PartKeys::FRONT,
                           new SvgElement (sp, { &down, &down, &down, &up, &up, &up, &down }, StyleWrapper (&S::createLfoPlainIcon)));
    m_rateSelect->addPart (
        PartKeys::LABEL,
        new LabelElement (sp, LabelText (m_rateSelect->createStringConverterFromItemValues()), StyleWrapper (&S::createLfoButtonLabel)));
    m_rateSelect->setTip (m_section.lengthText != nullptr ? m_section.lengthText->value : juce::String());
    m_rateSelect->setBounds (left + 2, 0, 124, 31);
    addAndMakeVisible (m_rateSelect);
    if (auto* factoryService = dynamic_cast<ProductUiFactory*> (sp.findService<UiFactory> (ServiceDomain::editor)))
        m_rateSelect->setLookAndFeel (&factoryService->getFirstLookAndFeel());
    m_rateSelect->addMouseListener (&m_wheelListener, true);
    if (m_dawParameterHandler != nullptr)
        if (auto index = m_dawParameterHandler->findParameterForModel (m_lfoState->timingMode))
            m_rateSelect->setParameterIndex (index);
    factory.attachParameter (*m_rateSelect, nullptr, TopLeft (2, 2));
    factory.attachParameter (*m_rateSelect, nullptr, TopLeft (26, 2));
    const auto select = m_rateSelect->getBounds();

    m_beatButtons = new BxComponent (sp);
    m_beatButtons->setBounds (select.getRight() - 34, 0, 100, 20);
    addAndMakeVisible (m_beatButtons);
    m_previousButton = addIconButton (new ClickControl (sp),
                                      UiResources::find ("icon_lfo_beat_before.1a.svg"),
                                      TopLeft (0, 0),
                                      m_beatButtons);
    m_nextButton = addIconButton (new ClickControl (sp),
                                  UiResources::find ("icon_lfo_beat_next.1a.svg"),
                                  TopLeft (m_previousButton->getRight(), 0),
                                  m_beatButtons);
    for (auto* button : { m_previousButton, m_nextButton })
    {
        button->setSize (17, 20);
        button->setTip (texts().lfoLength.value);
    }
    m_nextButton->setTopLeftPosition (m_previousButton->getRight(), 0);
    m_previousButton->setOnClick ([this] { stepLength (-1); });
    m_nextButton->setOnClick ([this] { stepLength (1); });
    m_beatButtons->setSize (m_nextButton->getRight(), std::max (m_previousButton->getBottom(), m_nextButton->getBottom()));
    m_beatButtons->addMouseListener (&m_wheelListener, true);

    const auto sliderX = select.getX() + 24;
    m_speedSlider = createSlider (sliderX,
                                  m_lfoState->speed,
                                  false,
                                  m_section.speedFrequencyText != nullptr ? m_section.speedFrequencyText->value : juce::String());
    factory.attachParameter (*m_speedSlider, nullptr, TopLeft (2, 2));

    m_periodSlider = createSlider (sliderX,
                                   m_periodDisplay,
                                   false,
                                   m_section.speedPeriodText != nullptr ? m_section.speedPeriodText->value : juce::String());
    if (m_dawParameterHandler != nullptr)
        if (auto index = m_dawParameterHandler->findParameterForModel (m_lfoState->speed))
            m_periodSlider->setParameterIndex (index);
    factory.attachParameter (*m_periodSlider, nullptr, TopLeft (2, 2));

    m_pitchOffsetSlider = createSlider (sliderX,
                                        m_pitchOffsetDisplay,
                                        true,
                                        m_section.pitchOffsetText != nullptr ? m_section.pitchOffsetText->value : juce::String());
    m_pitchOffsetSlider->setSnapPoints ({ 0.0f, 1.0f / 6.0f, 1.0f / 3.0f, 0.5f, 2.0f / 3.0f, 5.0f / 6.0f, 1.0f });
    m_pitchOffsetSlider->setSnapEnabled (true);
    updateRateSelection();

    m_endSpacer = new Box (sp, {});
    m_endSpacer->setBounds (select.getRight(), 0, 4, 31);
    addAndMakeVisible (m_endSpacer);

    juce::Rectangle<int> all;
    for (auto* child : getChildren())
        all = all.getUnion (child->getBounds());
    setSize (all.getRight(), all.getBottom());
}

void FlexerLfoUi::registerStateListeners()
{
    using namespace FlexerLfoUiDetail;
    auto& lfo = *m_lfoState;

    // The two mirrors. A write in reply to the LFO carries the echo mark and is not written back; a write back
    // happens only for a real difference, so the registration runs and float round trips write nothing.
    auto speedMirror = [this] (StateUpdateContext context)
    {
        const auto value = juce::jlimit (0.0f, 1.0f, 1.0f - m_lfoState->speed.getValue());
        m_periodDisplay.set (value,
                             context.substituted (m_periodDisplay.getDefaultChangeKind()).withFlags (StateUpdateContext::replyBit));
    };
    m_listeners.push_back (lfo.speed.createSimpleListener (speedMirror));
    speedMirror (StateUpdateContext{});

    auto periodWriteBack = [this] (StateUpdateContext context)
    {
        if (context.isReply())
            return;
        const auto speed = juce::jlimit (0.0f, 1.0f, 1.0f - m_periodDisplay.getValue());
        if (std::abs (speed - m_lfoState->speed.getValue()) > 1.0e-6f)
            m_lfoState->speed.set (speed, StateUpdateContext::make (m_lfoState->speed.getDefaultChangeKind()));
    };
    m_listeners.push_back (m_periodDisplay.createSimpleListener (periodWriteBack));
    periodWriteBack (StateUpdateContext{});

    auto pitchMirror = [this] (StateUpdateContext context)
    {
        const auto value = (m_lfoState->pitchOffset.getValue() / 36.0f + 1.0f) * 0.5f;
        m_pitchOffsetDisplay.set (
            value,
            context.substituted (m_pitchOffsetDisplay.getDefaultChangeKind()).withFlags (StateUpdateContext::replyBit));
    };
    m_listeners.push_back (lfo.pitchOffset.createSimpleListener (pitchMirror));
    pitchMirror (StateUpdateContext{});

    auto pitchWriteBack = [this] (StateUpdateContext context)
    {
        if (context.isReply())
            return;
        const auto offset = (m_pitchOffsetDisplay.getValue() * 2.0f - 1.0f) * 36.0f;
        if (std::abs (offset - m_lfoState->pitchOffset.getValue()) > 1.0e-6f * 36.0f)
            m_lfoState->pitchOffset.set (offset, StateUpdateContext::make (m_lfoState->pitchOffset.getDefaultChangeKind()));
    };
    m_listeners.push_back (m_pitchOffsetDisplay.createSimpleListener (pitchWriteBack));
    pitchWriteBack (StateUpdateContext{});

    auto timing = [this]
    {
        updateFromLfoState();
        updateRateSelection();
    };
    m_listeners.push_back (lfo.timingMode.createSimpleListener (timing));
    timing();

    m_listeners.push_back (lfo.length.createSimpleListener ([this] { updateRateSelection(); }));

    if (auto* module = m_pluginState->getFlexerState (m_flexerId))
    {
        auto& split = module->split;
        auto linkEnablement = [this, &split]
        {
            if (m_linkButton == nullptr)
                return;
            const auto active = split.lowFrequencyParameter.getValue() > 0.0f || split.highFrequencyParameter.getValue() < 1.0f;
            m_linkButton->setEnabled (active);
            m_linkButton->setInterceptsMouseClicks (active, active);
        };
        m_listeners.push_back (makeMultiStateListener (linkEnablement, split.lowFrequencyParameter, split.highFrequencyParameter));
        linkEnablement();
    }

    m_rateSelectionListener = m_rateSelection->createValueAdapterListener (
        false,
        [this] (ValueAdapter& adapter, StateUpdateContext)
        {
            auto& state = *m_lfoState;
            const auto v = adapter.getValueIndex();
            if (v >= 0 && v < Defs::numLfoLengths)
            {
                writeOwnKind (state.timingMode, LfoTimingMode::Beat);
                writeOwnKind (state.length, static_cast<Defs::LfoLength> (v));
            }
            else if (v == hertzSelection)
                writeOwnKind (state.timingMode, LfoTimingMode::Hz);
            else if (v == pitchSelection)
                writeOwnKind (state.timingMode, LfoTimingMode::Note);
        });
}

void FlexerLfoUi::updateRateSelection()
{
    if (m_rateSelect != nullptr && m_rateSelection != nullptr)
    {
        std::optional<int> value;
        switch (m_lfoState->timingMode.getValue())
        {
            case LfoTimingMode::Beat:
                value = static_cast<int> (m_lfoState->length.getValue());
                break;
            case LfoTimingMode::Hz:
                value = hertzSelection;
                break;
            case LfoTimingMode::Note:
                value = pitchSelection;
                break;
        }
        if (value.has_value() && *value != m_rateSelection->getValueIndex())
            m_rateSelection->setValueIndex (*value, {});
    }
    updateSpeedSliders();
}

void FlexerLfoUi::updateSpeedSliders()
{
    const auto mode = m_lfoState->timingMode.getValue();
    if (m_speedSlider != nullptr && m_periodSlider != nullptr)
    {
        m_speedSlider->setVisible (mode == LfoTimingMode::Hz && ! m_showPeriod);
        m_periodSlider->setVisible (mode == LfoTimingMode::Hz && m_showPeriod);
    }
    if (m_pitchOffsetSlider != nullptr)
        m_pitchOffsetSlider->setVisible (mode == LfoTimingMode::Note);
}

void FlexerLfoUi::updateFromLfoState()
{
    const auto beat = m_lfoState->timingMode.getValue() == LfoTimingMode::Beat;
    if (m_stateControls != nullptr)
        m_stateControls->setVisible (m_lfoState->length, beat);
    if (m_beatButtons != nullptr)
        m_beatButtons->setVisible (beat);
    updateSpeedSliders();
}

void FlexerLfoUi::writeLength (int length)
{
    FlexerLfoUiDetail::writeOwnKind (m_lfoState->length, static_cast<Defs::LfoLength> (length));
}

void FlexerLfoUi::stepLength (int direction)
{
    const auto current = static_cast<int> (m_lfoState->length.getValue());
    writeLength (direction < 0 ? getPreviousLength (current) : getNextLength (current));
}

void FlexerLfoUi::retargetParameter (juce::Point<int> positionInSelect)
{
    if (m_dawParameterHandler == nullptr || m_rateSelect == nullptr)
        return;
    const auto* label = m_rateSelect->findPart (PartKeys::LABEL);
    const auto onLabel = label != nullptr && label->getBounds().contains (positionInSelect);
    auto index = onLabel ? m_dawParameterHandler->findParameterForModel (m_lfoState->length)
                         : m_dawParameterHandler->findParameterForModel (m_lfoState->timingMode);
    if (index.has_value())
        m_rateSelect->setParameterIndex (index);
}
