#include "ModuleEditorFixture.h"

#include "core/Notifications.h"
#include "engine/DawParameterHandler.h"
#include "model/LfoLengthLabels.h"
#include "ui/kit/MoveControl.h"
#include "ui/kit/UiKeys.h"
#include "ui/kit/menus/FlipControl.h"
#include "ui/kit/menus/SelectControl.h"
#include "ui/kit/TipClient.h"
#include "ui/modules/FlexerTriggerLfoUi.h"
#include "ui/texts/Texts.h"

namespace
{
/** The menu's entries as (column, id, text), section headers with id 0, layout rows left out. */
struct MenuEntry
{
    int column;
    int id;
    juce::String text;
};

std::vector<MenuEntry> entriesOf (const juce::PopupMenu& menu)
{
    std::vector<MenuEntry> entries;
    int column = 0;
    for (juce::PopupMenu::MenuItemIterator it (menu); it.next();)
    {
        const auto& item = it.getItem();
        const auto text = SelectControl::getPlainText (item.text).trim();
        const auto layoutRow = text.startsWith ("##");
        if ((item.isSectionHeader && ! layoutRow) || item.itemID > 0)
            entries.push_back ({ column, item.isSectionHeader ? 0 : item.itemID, text });
        if (item.shouldBreakAfter)
            ++column;
    }
    return entries;
}

juce::MouseEvent eventAt (juce::Component& component, juce::Point<int> position, juce::ModifierKeys mods)
{
    auto source = juce::Desktop::getInstance().getMainMouseSource();
    return juce::MouseEvent (source,
                             position.toFloat(),
                             mods,
                             0.0f,
                             0.0f,
                             0.0f,
                             0.0f,
                             0.0f,
                             &component,
                             &component,
                             juce::Time::getCurrentTime(),
                             position.toFloat(),
                             juce::Time::getCurrentTime(),
                             1,
                             false);
}

juce::MouseWheelDetails wheel (float deltaY, bool reversed = false)
{
    juce::MouseWheelDetails details{};
    details.deltaY = deltaY;
    details.isReversed = reversed;
    return details;
}
} // namespace

struct FlexerLfoUiTest : ModuleEditorFixture
{
    std::unique_ptr<FlexerTriggerLfoUi> makePanel (FlexerId id = VolumeFlexerId, int sectionIndex = 0, bool inWaveEditor = true)
    {
        const auto& row = getFlexerConfig (id).sections[(size_t) sectionIndex];
        return std::make_unique<FlexerTriggerLfoUi> (services(), row, Defs::Band::mid, inWaveEditor);
    }

    FlexerLfoState& lfo (FlexerId id = VolumeFlexerId, int sectionIndex = 0) { return section (id, sectionIndex).lfo; }
};

TEST_F (FlexerLfoUiTest, RateMenuHasTheColumnsInOrderWithTheirTexts)
{
    const auto entries = entriesOf (FlexerLfoUi::createLengthMenu (services(), nullptr, nullptr));
    std::vector<std::vector<juce::String>> columns (4);
    for (const auto& entry : entries)
    {
        ASSERT_LT (entry.column, 4);
        columns[(size_t) entry.column].push_back (entry.id == 0 ? "[" + entry.text + "]" : entry.text + "=" + juce::String (entry.id));
    }
    const std::vector<std::vector<juce::String>> expected{
        { "[TRIPLET]", "1/16T=4", "1/8T=7", "1/4T=10", "1/2T=13" },
        { "[STRAIGHT]", "1/128=1", "1/64=2", "1/32=3", "1/16=5", "1/8=8", "1/4=11", "1/2=14", "1 Bar=16", "2 Bars=18",
          "4 Bars=20", "8 Bars=21", "16 Bars=22", "32 Bars=23" },
        { "[DOTTED]", "1/16d=6", "1/8d=9", "1/4d=12", "3/4=15", "1.5 Bars=17", "3 Bars=19" },
        { "[FREE]", "Hertz / ms=24", "Pitch=25" }
    };
    EXPECT_EQ (columns, expected);

    // The two aligning rows under the triplet and dotted headers are disabled and choose nothing.
    int blanks = 0;
    const auto menu = FlexerLfoUi::createLengthMenu (services(), nullptr, nullptr);
    for (juce::PopupMenu::MenuItemIterator it (menu); it.next();)
        if (it.getItem().itemID == -1)
        {
            ++blanks;
            EXPECT_FALSE (it.getItem().isEnabled);
        }
    EXPECT_EQ (blanks, 6);
}

TEST_F (FlexerLfoUiTest, StepButtonsAndWheelFollowTheMenuOrder)
{
    auto panel = makePanel();
    auto& length = lfo().length;
    struct Case
    {
        int from, previous, next;
    };
    // The menu order 3 6 9 12 | 0 1 2 4 7 10 13 15 17 19 20 21 22 | 5 8 11 14 16 18, the ends staying put.
    for (const auto& c : { Case{ 3, 3, 6 }, Case{ 12, 9, 0 }, Case{ 0, 12, 1 }, Case{ 15, 13, 17 }, Case{ 22, 21, 5 },
                           Case{ 5, 22, 8 }, Case{ 18, 16, 18 } })
    {
        SCOPED_TRACE (c.from);
        length.set (static_cast<Defs::LfoLength> (c.from));
        panel->getPreviousButton()->click ({});
        EXPECT_EQ ((int) length.getValue(), c.previous);

        length.set (static_cast<Defs::LfoLength> (c.from));
        panel->getNextButton()->click ({});
        EXPECT_EQ ((int) length.getValue(), c.next);

        // The wheel: up is the previous entry, down the next, one entry per event whatever its size; a reversed
        // wheel turns the direction round; no delta does nothing.
        auto& listener = panel->getWheelListener();
        const auto event = eventAt (*panel->getRateSelect(), { 10, 10 }, {});
        length.set (static_cast<Defs::LfoLength> (c.from));
        listener.mouseWheelMove (event, wheel (5.0f));
        EXPECT_EQ ((int) length.getValue(), c.previous);
        length.set (static_cast<Defs::LfoLength> (c.from));
        listener.mouseWheelMove (event, wheel (-0.01f));
        EXPECT_EQ ((int) length.getValue(), c.next);
        length.set (static_cast<Defs::LfoLength> (c.from));
        listener.mouseWheelMove (event, wheel (0.3f, true));
        EXPECT_EQ ((int) length.getValue(), c.next);
        listener.mouseWheelMove (event, wheel (0.0f));
        EXPECT_EQ ((int) length.getValue(), c.next);
    }

    // In hertz mode the wheel changes the stored length only.
    lfo().timingMode.set (LfoTimingMode::Hz);
    length.set (static_cast<Defs::LfoLength> (15));
    panel->getWheelListener().mouseWheelMove (eventAt (*panel->getRateSelect(), { 10, 10 }, {}), wheel (-1.0f));
    EXPECT_EQ ((int) length.getValue(), 17);
    EXPECT_EQ (lfo().timingMode.getValue(), LfoTimingMode::Hz);
    EXPECT_EQ (panel->getRateSelection()->getValueIndex(), FlexerLfoUi::hertzSelection);
}

TEST_F (FlexerLfoUiTest, RateSelectionWritesTimingModeBeforeLengthAndShowsItsSlider)
{
    auto panel = makePanel();
    auto& state = lfo();
    std::vector<juce::String> writes;
    auto modeListener = state.timingMode.createSimpleListener ([&] { writes.push_back ("mode " + juce::String ((int) state.timingMode.getValue())); });
    auto lengthListener = state.length.createSimpleListener ([&] { writes.push_back ("length " + juce::String ((int) state.length.getValue())); });

    state.length.set (static_cast<Defs::LfoLength> (15));
    auto* selection = panel->getRateSelection();
    selection->setValueIndex (FlexerLfoUi::hertzSelection, {});
    EXPECT_EQ (state.timingMode.getValue(), LfoTimingMode::Hz);
    EXPECT_EQ ((int) state.length.getValue(), 15); // "Hertz / ms" keeps the length
    EXPECT_TRUE (panel->getSpeedSlider()->isVisible());
    EXPECT_FALSE (panel->getPitchOffsetSlider()->isVisible());
    EXPECT_FALSE (panel->getStepButtons()->isVisible());

    writes.clear();
    selection->setValueIndex (7, {});
    EXPECT_EQ (writes, (std::vector<juce::String>{ "mode 0", "length 7" }));
    EXPECT_FALSE (panel->getSpeedSlider()->isVisible());
    EXPECT_TRUE (panel->getStepButtons()->isVisible());

    selection->setValueIndex (FlexerLfoUi::pitchSelection, {});
    EXPECT_EQ (state.timingMode.getValue(), LfoTimingMode::Note);
    EXPECT_TRUE (panel->getPitchOffsetSlider()->isVisible());
    EXPECT_FALSE (panel->getSpeedSlider()->isVisible());
    EXPECT_FALSE (panel->getPeriodSlider()->isVisible());
}

TEST_F (FlexerLfoUiTest, OctaveAndPeriodMirrorsFollowBothWays)
{
    auto panel = makePanel();
    auto& state = lfo();
    auto& octaves = panel->getPitchOffsetDisplay();
    auto& period = panel->getPeriodDisplay();
    struct Case
    {
        float pitchOffset, octaveDisplay;
        const char* text;
    };
    for (const auto& c : { Case{ -36.0f, 0.0f, "-3 Octaves" }, Case{ -12.0f, 1.0f / 3.0f, "-1 Octave" }, Case{ 0.0f, 0.5f, "+0 Octaves" },
                           Case{ 12.0f, 2.0f / 3.0f, "+1 Octave" }, Case{ 36.0f, 1.0f, "+3 Octaves" } })
    {
        state.pitchOffset.set (c.pitchOffset);
        EXPECT_NEAR (octaves.getValue(), c.octaveDisplay, 1.0e-6f);
        EXPECT_EQ (octaves.getValueText(), c.text);
        state.pitchOffset.set (5.0f);
        octaves.setValueNormalised ({}, c.octaveDisplay);
        EXPECT_NEAR (state.pitchOffset.getValue(), c.pitchOffset, 1.0e-4f);
    }
    for (const float speed : { 0.0f, 0.25f, 0.5f, 1.0f })
    {
        state.speed.set (speed);
        EXPECT_NEAR (period.getValue(), 1.0f - speed, 1.0e-6f);
        state.speed.set (0.9f);
        period.setValueNormalised ({}, 1.0f - speed);
        EXPECT_NEAR (state.speed.getValue(), speed, 1.0e-6f);
    }
    // The pitch-offset slider stops at whole octaves only.
    auto* slider = panel->getPitchOffsetSlider();
    EXPECT_FLOAT_EQ (slider->findSnapPoint (0, 0.58f), 0.5f);
    EXPECT_FLOAT_EQ (slider->findSnapPoint (1, 0.5f), 2.0f / 3.0f);
}

TEST_F (FlexerLfoUiTest, ChordPressRetargetsTheRateMenuHostParameter)
{
    auto panel = makePanel();
    auto* select = panel->getRateSelect();
    auto* handler = services().findService<DawParameterHandler> (ServiceDomain::audio);
    const auto timing = handler->findParameterForModel (lfo().timingMode);
    const auto length = handler->findParameterForModel (lfo().length);
    ASSERT_TRUE (timing.has_value());
    ASSERT_TRUE (length.has_value());
    EXPECT_EQ (select->getParameterIndex(), timing);

    const auto chord = juce::ModifierKeys (juce::ModifierKeys::ctrlModifier | juce::ModifierKeys::altModifier
                                           | juce::ModifierKeys::commandModifier);
    const auto onLabel = select->findPart (PartKeys::LABEL)->getBounds().getCentre();
    auto& listener = panel->getWheelListener();
    listener.mouseDown (eventAt (*select, onLabel, chord));
    EXPECT_EQ (select->getParameterIndex(), length);
    listener.mouseDown (eventAt (*select, { 5, 5 }, chord)); // on the arrow
    EXPECT_EQ (select->getParameterIndex(), timing);
    listener.mouseDown (eventAt (*select, onLabel, juce::ModifierKeys (juce::ModifierKeys::ctrlModifier)));
    EXPECT_EQ (select->getParameterIndex(), timing);
}

TEST_F (FlexerLfoUiTest, LinkButtonTipAndEnablementFollowSectionsAndSplit)
{
    auto single = makePanel (VolumeFlexerId);
    ASSERT_EQ (getFlexerConfig (VolumeFlexerId).sections.size(), 1u);
    auto several = makePanel (CrushFlexerId, 1);
    const auto& crushRow = getFlexerConfig (CrushFlexerId).sections[1];
    EXPECT_TRUE (several->getLinkTip().contains ("these " + crushRow.name + " LFO settings"));
    EXPECT_TRUE (single->getLinkTip().contains ("these LFO settings"));

    auto& split = state().getFlexerState (VolumeFlexerId)->split;
    split.lowFrequencyParameter.set (0.0f);
    split.highFrequencyParameter.set (1.0f);
    EXPECT_FALSE (single->getLinkButton()->isEnabled());
    split.lowFrequencyParameter.set (0.2f);
    EXPECT_TRUE (single->getLinkButton()->isEnabled());

    auto outside = makePanel (VolumeFlexerId, 0, false);
    EXPECT_EQ (outside->getLinkButton(), nullptr);
    EXPECT_EQ (outside->getRateSelect()->getX(), 6);
    EXPECT_EQ (outside->getWidth(), 360);
    EXPECT_EQ (single->getWidth(), 381);
}

//==============================================================================
TEST_F (FlexerLfoUiTest, ModeAndLoopMapOntoTriggerModeAndSource)
{
    auto panel = makePanel();
    auto& state = lfo();
    using Choice = FlexerTriggerLfoUi::TriggerModeOptions;
    struct Case
    {
        Choice choice;
        bool loop;
        LfoTriggerMode mode;
        LfoTriggerSource source;
    };
    // Sync leaves the source as it was (audio from the case before).
    for (const auto& c : { Case{ Choice::midi, false, LfoTriggerMode::OneShot, LfoTriggerSource::Midi },
                           Case{ Choice::midi, true, LfoTriggerMode::Loop, LfoTriggerSource::Midi },
                           Case{ Choice::audio, true, LfoTriggerMode::Loop, LfoTriggerSource::Audio },
                           Case{ Choice::audio, false, LfoTriggerMode::OneShot, LfoTriggerSource::Audio },
                           Case{ Choice::sync, true, LfoTriggerMode::Free, LfoTriggerSource::Audio },
                           Case{ Choice::sync, false, LfoTriggerMode::Free, LfoTriggerSource::Audio } })
    {
        panel->getLoop().set (c.loop);
        panel->getModeRowState()->setValueIndex ((int) c.choice, {});
        EXPECT_EQ (state.triggerMode.getValue(), c.mode) << (int) c.choice << c.loop;
        EXPECT_EQ (state.triggerSource.getValue(), c.source) << (int) c.choice << c.loop;
    }

    // And back: the LFO's states set the row and the loop.
    struct Back
    {
        LfoTriggerMode mode;
        LfoTriggerSource source;
        Choice choice;
        bool loop;
    };
    panel->getLoop().set (true);
    for (const auto& b : { Back{ LfoTriggerMode::OneShot, LfoTriggerSource::Audio, Choice::audio, false },
                           Back{ LfoTriggerMode::Loop, LfoTriggerSource::Midi, Choice::midi, true },
                           Back{ LfoTriggerMode::Free, LfoTriggerSource::Audio, Choice::sync, true } })
    {
        state.triggerSource.set (b.source);
        state.triggerMode.set (b.mode);
        EXPECT_EQ (panel->getTriggerMode().getValue(), b.choice);
        EXPECT_EQ (panel->getModeRowState()->getValue(), b.choice);
        EXPECT_EQ (panel->getLoop().getValue(), b.loop);
    }
}

TEST_F (FlexerLfoUiTest, TriggerControlsVisibilityTable)
{
    auto& setup = instance.message().audioTriggering.setupIsVisible;
    auto panel = makePanel();
    auto& state = lfo();
    struct Case
    {
        LfoTimingMode c;
        LfoTriggerMode d;
        LfoTriggerSource e;
        bool midiSetup, audioSetup, lamp, loop, sidechain;
        FlexerTriggerLfoUi::TriggerModeOptions row;
    };
    using T = LfoTriggerMode;
    using S = LfoTriggerSource;
    using C = FlexerTriggerLfoUi::TriggerModeOptions;
    for (const auto& k : { Case{ LfoTimingMode::Beat, T::Free, S::Midi, false, false, false, false, false, C::sync },
                           Case{ LfoTimingMode::Beat, T::Loop, S::Midi, true, false, true, true, false, C::midi },
                           Case{ LfoTimingMode::Hz, T::OneShot, S::Audio, false, true, true, true, true, C::audio },
                           Case{ LfoTimingMode::Note, T::Free, S::Audio, true, false, true, false, false, C::midi },
                           Case{ LfoTimingMode::Note, T::Loop, S::Audio, true, false, true, false, false, C::midi } })
    {
        SCOPED_TRACE ((int) k.c * 100 + (int) k.d * 10 + (int) k.e);
        state.timingMode.set (k.c);
        state.triggerSource.set (k.e);
        state.triggerMode.set (k.d);
        EXPECT_EQ (panel->getMidiSetupButton()->isVisible(), k.midiSetup);
        EXPECT_EQ (panel->getAudioSetupButton()->isVisible(), k.audioSetup);
        EXPECT_EQ (panel->getIndicatorLamp()->isVisible(), k.lamp);
        EXPECT_EQ (panel->getLoopButton()->isVisible(), k.loop);
        EXPECT_EQ (panel->getSidechainButton()->isVisible(), k.sidechain);
        EXPECT_EQ (panel->getModeRowState()->getValue(), k.row);
        // In note mode only "MIDI" is enabled and no mode button takes clicks.
        const auto& buttons = panel->getModeRow()->getIndexedParts();
        const auto note = k.c == LfoTimingMode::Note;
        EXPECT_EQ (buttons[0]->isEnabled(), ! note);
        EXPECT_TRUE (buttons[1]->isEnabled());
        EXPECT_EQ (buttons[2]->isEnabled(), ! note);
        bool clicks = false, childClicks = false;
        buttons[1]->getInterceptsMouseClicks (clicks, childClicks);
        EXPECT_EQ (clicks, ! note);
    }

    // In note mode a change of the row is ignored.
    const auto before = state.triggerMode.getValue();
    panel->getModeRowState()->setValueIndex (2, {});
    EXPECT_EQ (state.triggerMode.getValue(), before);

    // Leaving audio triggering closes the audio-trigger set-up view.
    state.timingMode.set (LfoTimingMode::Beat);
    state.triggerSource.set (S::Audio);
    state.triggerMode.set (T::Loop);
    setup.set (true);
    state.triggerSource.set (S::Midi);
    EXPECT_FALSE (setup.getValue());
}

TEST_F (FlexerLfoUiTest, OneShotTriggeredHertzLaneShowsThePeriod)
{
    auto panel = makePanel();
    auto& state = lfo();
    state.timingMode.set (LfoTimingMode::Hz);
    struct Case
    {
        LfoTriggerMode mode;
        bool period;
    };
    for (const auto& c : { Case{ LfoTriggerMode::OneShot, true }, Case{ LfoTriggerMode::Loop, false }, Case{ LfoTriggerMode::Free, false } })
    {
        state.triggerMode.set (c.mode);
        EXPECT_EQ (panel->getPeriodSlider()->isVisible(), c.period);
        EXPECT_EQ (panel->getSpeedSlider()->isVisible(), ! c.period);
    }
}

TEST_F (FlexerLfoUiTest, DocumentLoadUpdatesThePanelWithoutWritingTheLfo)
{
    // A document whose Volume lane is audio-triggered once, in hertz.
    juce::MemoryBlock document;
    {
        ProductTestInstance other;
        auto& otherLfo = other.message().volume.getBandState (Defs::Band::mid)->getSection (0)->lfo;
        otherLfo.triggerSource.set (LfoTriggerSource::Audio);
        otherLfo.triggerMode.set (LfoTriggerMode::OneShot);
        otherLfo.timingMode.set (LfoTimingMode::Hz);
        otherLfo.speed.set (0.1f);
        other.processor->getStateInformation (document);
    }

    auto panel = makePanel();
    auto& state = lfo();
    std::vector<std::unique_ptr<BroadcastCounter>> counters;
    for (StateModel* leaf : std::initializer_list<StateModel*>{ &state.triggerMode, &state.triggerSource, &state.timingMode, &state.speed, &state.length, &state.pitchOffset })
        counters.push_back (std::make_unique<BroadcastCounter> (*leaf));

    instance.processor->setStateInformation (document.getData(), (int) document.getSize());
    ASSERT_TRUE (TestSupport::runMessageLoopUntil ([&state] { return state.triggerMode.getValue() == LfoTriggerMode::OneShot; }));
    runPostedCalls();

    EXPECT_EQ (panel->getTriggerMode().getValue(), FlexerTriggerLfoUi::TriggerModeOptions::audio);
    EXPECT_FALSE (panel->getLoop().getValue());
    EXPECT_TRUE (panel->getSidechainButton()->isVisible());
    EXPECT_TRUE (panel->getPeriodSlider()->isVisible());
    // Only the load itself wrote: every broadcast is the whole-state kind.
    for (const auto& counter : counters)
        for (const auto kind : counter->kinds)
            EXPECT_EQ (kind, StateUpdateContext::forced);
}

TEST_F (FlexerLfoUiTest, SidechainNotificationIsClearedEvenWhenThePanelIsGone)
{
    auto& notifications = *services().findService<Notifications> (ServiceDomain::editor);
    const auto shown = [&notifications]
    {
        for (auto* notification : notifications.getNotifications())
            if (notification->getId() == FlexerTriggerLfoUi::sidechainNotificationId)
                return true;
        return false;
    };

    auto panel = makePanel();
    panel->getSidechainButton()->click ({});
    ASSERT_TRUE (TestSupport::runMessageLoopUntil (shown));
    EXPECT_TRUE (state().audioTriggering.useSidechain.getValue());

    // Another lane is shown (the panel goes) before the 7 s are up: the clear still comes.
    panel.reset();
    auto& timer = SidechainNotificationTimer::get (services());
    ASSERT_TRUE (timer.isPending());
    timer.fireNow();
    ASSERT_TRUE (TestSupport::runMessageLoopUntil ([&shown] { return ! shown(); }));
    EXPECT_FALSE (timer.isPending());
}

TEST_F (FlexerLfoUiTest, MidiSetupButtonOpensTheDialogOnlyWhenMidiApplies)
{
    struct Responder : EventResponder
    {
        explicit Responder (AbstractEventDispatcher& dispatcher)
            : EventResponder (&dispatcher)
        {
            dispatcher.addResponder (this, EventIds::triggerAction);
        }
        void respond (const Event&) override { ++count; }
        int count = 0;
    };
    Responder responder (*services().findService<AbstractEventDispatcher> (ServiceDomain::editor));

    auto panel = makePanel();
    auto& state = lfo();
    struct Case
    {
        LfoTimingMode timing;
        LfoTriggerMode mode;
        LfoTriggerSource source;
        bool opens;
    };
    // Events arrive through the editor's queue: each opening case waits for its event, and a closed case would
    // show up as one event too many in the count of the next.
    int expected = 0;
    for (const auto& c : { Case{ LfoTimingMode::Beat, LfoTriggerMode::Free, LfoTriggerSource::Midi, false },
                           Case{ LfoTimingMode::Note, LfoTriggerMode::Free, LfoTriggerSource::Audio, true },
                           Case{ LfoTimingMode::Beat, LfoTriggerMode::Loop, LfoTriggerSource::Audio, false },
                           Case{ LfoTimingMode::Beat, LfoTriggerMode::Loop, LfoTriggerSource::Midi, true } })
    {
        state.timingMode.set (c.timing);
        state.triggerSource.set (c.source);
        state.triggerMode.set (c.mode);
        panel->midiSetupClicked();
        if (c.opens)
        {
            ++expected;
            ASSERT_TRUE (TestSupport::runMessageLoopUntil ([&] { return responder.count >= expected; }));
            EXPECT_EQ (responder.count, expected);
        }
    }
    TestSupport::runMessageLoopUntil ([] { return false; }, 200);
    EXPECT_EQ (responder.count, 2);
}

TEST_F (FlexerLfoUiTest, TriggerLampTellsWhatItShowsOnHover)
{
    auto panel = makePanel();
    auto* lamp = panel->getIndicatorLamp();
    ASSERT_NE (lamp, nullptr);
    ASSERT_NE (lamp->getTipClient(), nullptr);
    EXPECT_EQ (lamp->getTipClient()->getTip(), texts().lfoTriggerIndicator.value);
    EXPECT_TRUE (lamp->getTipClient()->getTip().isNotEmpty());
    bool clicks = false, childClicks = true;
    lamp->getInterceptsMouseClicks (clicks, childClicks);
    EXPECT_TRUE (clicks) << "the pointer reaches the lamp, so its tip shows";
    EXPECT_FALSE (childClicks);
}
