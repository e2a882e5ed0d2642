#include "DisplaysFixture.h"

#include "library/browser/LibraryView.h"
#include "model/AudioTriggerState.h"
#include "model/InputMonitoringStateModel.h"
#include "ui/displays/AudioTriggerGraphs.h"
#include "ui/displays/AudioTriggerPanel.h"
#include "ui/editor/FlexerLine.h"
#include "ui/editor/MainScreen.h"
#include "ui/kit/MoveControl.h"
#include "ui/kit/menus/FlipControl.h"
#include "ui/kit/menus/SelectControl.h"
#include "ui/modules/FlexerTriggerLfoUi.h"
#include "ui/modules/FlexerUi.h"
#include "ui/styles/StyleAttributeCatalogue.h"

namespace
{

/** A stream with the given elements waiting. */
struct FedStream
{
    explicit FedStream (const std::vector<AudioTriggerGraphData::Element>& elements)
    {
        stream.write (elements.data(), (int) elements.size());
    }
    AudioTriggerGraphData stream;
};
} // namespace

struct AudioTriggerPanelTest : DisplaysFixture
{
    AudioTriggerPanel& panel() { return *shell->getAudioTriggerPanel(); }
    AudioTriggerState& trigger() { return state().audioTriggering; }

    /** The Pan module's mid lane triggered by the audio trigger, which then runs. */
    void useAudioTrigger()
    {
        auto& lfo = section (PanFlexerId, 0).lfo;
        lfo.triggerMode.set (LfoTriggerMode::Loop);
        lfo.triggerSource.set (LfoTriggerSource::Audio);
    }

    /** Kicks every half second: a 60 Hz thump with a short bright click at its start, decaying over 30 ms. */
    static float kick (int i)
    {
        const auto t = i % 24000;
        if (t < 4000 || t > 4000 + 4800)
            return 0.0f;
        const auto s = (float) (t - 4000) / 48000.0f;
        const auto envelope = std::exp (-s / 0.03f);
        const auto pi2 = 2.0f * juce::MathConstants<float>::pi;
        return 0.9f * envelope
               * (0.7f * std::sin (pi2 * 60.0f * s) + 0.3f * std::sin (pi2 * 2500.0f * s) * std::exp (-s / 0.003f));
    }
};

TEST_F (AudioTriggerPanelTest, TheEditorShowsThePanelWhileItsSetUpIsOpenAndTheCloseButtonClosesIt)
{
    ASSERT_NE (shell->getAudioTriggerPanel(), nullptr);
    EXPECT_EQ (panel().getBounds(), juce::Rectangle<int> (0, 44, 1040, 170));
    EXPECT_EQ (panel().getParentComponent(), shell);
    EXPECT_FALSE (panel().isVisible());

    trigger().setupIsVisible.set (true);
    EXPECT_TRUE (panel().isVisible());
    const auto dirtyBefore = state().getMetaData().pluginStateDirty.getValue();
    const auto thresholdBefore = trigger().threshold.getValue();
    click (*panel().getCloseButton());
    EXPECT_FALSE (trigger().setupIsVisible.getValue());
    EXPECT_FALSE (panel().isVisible());
    EXPECT_EQ (trigger().threshold.getValue(), thresholdBefore);
    EXPECT_EQ (state().getMetaData().pluginStateDirty.getValue(), dirtyBefore);

    // The panel's controls sit where the set-up screen puts them.
    EXPECT_EQ (panel().getThresholdSlider()->getBounds(), juce::Rectangle<int> (10, 31, 61, 131));
    EXPECT_EQ (panel().getSoloSwitch()->getBounds(), juce::Rectangle<int> (137, 31, 46, 25));
    EXPECT_EQ (panel().getMidiOutMenu()->getBounds(), juce::Rectangle<int> (926, 10, 62, 46));
    EXPECT_EQ (panel().getCloseButton()->getBounds(), juce::Rectangle<int> (998, 10, 30, 30));
    EXPECT_EQ (panel().getFloatingGraph()->getParentComponent()->getBounds(), juce::Rectangle<int> (81, 66, 726, 96));
    EXPECT_EQ (panel().getSnapshotGraph()->getParentComponent()->getBounds(), juce::Rectangle<int> (817, 66, 216, 96));
}

TEST_F (AudioTriggerPanelTest, OpeningTheSetUpBringsBackTheMainScreenWithTheModuleEditorUnderThePanel)
{
    auto* library = shell->getLibraryView();
    ASSERT_NE (library, nullptr);
    auto& screen = *shell->getModuleScreen();
    auto& mainScreen = *shell->getMainScreen();

    // From the preset browser, with the module screen open (the module line's add button), for a lane that the
    // audio trigger fires.
    useAudioTrigger();
    openModule (PanFlexerId);
    auto* line = dynamic_cast<FlexerLine*> (shell->getModuleLine());
    ASSERT_NE (line, nullptr);
    ASSERT_TRUE (line->getAddButton()->isVisible());
    click (*line->getAddButton());
    ASSERT_TRUE (screen.isVisible());
    library->setLibraryVisible (true);
    ASSERT_FALSE (mainScreen.isVisible());

    trigger().setupIsVisible.set (true);
    EXPECT_TRUE (panel().isVisible());
    EXPECT_FALSE (library->isVisible());
    EXPECT_TRUE (mainScreen.isVisible());
    EXPECT_FALSE (screen.isVisible());
    auto* flexerUi = dynamic_cast<FlexerUiBandSplitted*> (shell->getFlexerUi());
    ASSERT_NE (flexerUi, nullptr);
    EXPECT_TRUE (flexerUi->isVisible()) << "the module editor shows under the panel";

    // While the panel is open the browser may be opened over it; that leaves the panel alone.
    library->setLibraryVisible (true);
    EXPECT_TRUE (panel().isVisible());
    library->setLibraryVisible (false);

    // From a big wave view: opening the set-up collapses it.
    trigger().setupIsVisible.set (false);
    flexerUi->toggleBigWave();
    flexerUi->updateIfNeeded();
    ASSERT_TRUE (flexerUi->isBigWave());
    trigger().setupIsVisible.set (true);
    flexerUi->updateIfNeeded();
    EXPECT_FALSE (flexerUi->isBigWave());
    EXPECT_TRUE (trigger().setupIsVisible.getValue());
    EXPECT_TRUE (panel().isVisible());
}

TEST_F (AudioTriggerPanelTest, NotesAreNamedFromCMinusTwoAndTheMenuHasAColumnPerOctave)
{
    struct Case
    {
        int note;
        const char* name;
    };
    for (const auto& c : { Case{ 0, "C-2" },
                           Case{ 11, "B-2" },
                           Case{ 12, "C-1" },
                           Case{ 24, "C0" },
                           Case{ 60, "C3" },
                           Case{ 69, "A3" },
                           Case{ 127, "G8" } })
        EXPECT_EQ (AudioTriggerPanel::noteName (c.note), c.name);

    const auto menu = AudioTriggerPanel::createNoteMenu (services());
    std::vector<int> ids;
    juce::StringArray headers;
    int breaks = 0;
    for (juce::PopupMenu::MenuItemIterator it (menu); it.next();)
    {
        const auto& item = it.getItem();
        if (item.isSectionHeader && ! item.text.startsWith ("##"))
            headers.add (item.text);
        else if (item.itemID > 0)
            ids.push_back (item.itemID);
        if (item.shouldBreakAfter)
            ++breaks;
    }
    ASSERT_EQ (ids.size(), 129u);
    for (int i = 0; i < 129; ++i)
        EXPECT_EQ (ids[(size_t) i], i + 1);
    EXPECT_EQ (headers.size(), 12);
    EXPECT_EQ (headers[0], "MIDI Out");
    EXPECT_EQ (headers[1], "Octave -2");
    EXPECT_EQ (headers[11], "Octave 8");
    EXPECT_EQ (breaks, 11) << "Off and every octave in a column of its own";

    // The menu shows the value's note: "midiOutNote" n is MIDI note n - 1.
    trigger().midiOutNote.set (61);
    EXPECT_EQ (panel().getMidiOutMenu()->createStringConverterFromItemValues() (61), "C3");
}

TEST_F (AudioTriggerPanelTest, TheControlsShowTheirValuesInDecibelsHertzPercentAndMilliseconds)
{
    struct Case
    {
        ValueAdapter& value;
        float normalised;
        const char* text;
    };
    auto& t = trigger();
    for (const auto& c : { Case{ t.threshold, 0.0f, "-Inf" },
                           Case{ t.threshold, 0.5f, "-6.00dB" },
                           Case{ t.threshold, 0.25f, "-12.0dB" },
                           Case{ t.hpCutoff, 0.0f, "Off" },
                           Case{ t.lpCutoff, 1.0f, "Off" },
                           Case{ t.detail, 0.5f, "50%" } })
        EXPECT_EQ (c.value.getTextForNormalised (c.normalised), c.text) << c.normalised;

    // 20.6 Hz x 1024 at the top of the filter's range; the shift spans -4 ms to +4 ms.
    EXPECT_TRUE (t.hpCutoff.getTextForNormalised (1.0f).startsWith ("21.1")) << t.hpCutoff.getTextForNormalised (1.0f);
    EXPECT_TRUE (t.delay.getTextForNormalised (0.0f).startsWith ("-4")) << t.delay.getTextForNormalised (0.0f);
    EXPECT_TRUE (t.delay.getTextForNormalised (1.0f).startsWith ("4")) << t.delay.getTextForNormalised (1.0f);
}

TEST_F (AudioTriggerPanelTest, SoloMonitorsTheTriggerInOneChangeAndEndsWhenThePanelHides)
{
    auto& monitoring = state().inputMonitoring;
    trigger().setupIsVisible.set (true);
    BroadcastCounter changes (monitoring);

    click (*panel().getSoloSwitch());
    EXPECT_EQ (monitoring.getMode(), 2);
    EXPECT_EQ (monitoring.getSource(), 0);
    EXPECT_EQ (monitoring.instanceId.getValue(), 0);
    EXPECT_EQ (changes.kinds.size(), 1u) << "one change of the whole monitoring state";

    click (*panel().getSoloSwitch());
    EXPECT_EQ (monitoring.getMode(), 0);

    click (*panel().getSoloSwitch());
    EXPECT_EQ (monitoring.getMode(), 2);
    trigger().setupIsVisible.set (false);
    EXPECT_EQ (monitoring.getMode(), 0);
    trigger().setupIsVisible.set (true);
    EXPECT_FALSE (panel().isSoloOn()) << "the switch went off with the panel";

    click (*panel().getSoloSwitch());
    EXPECT_EQ (monitoring.getMode(), 2);
    editor.reset();
    EXPECT_EQ (monitoring.getMode(), 0) << "closing the editor ends the solo";

    // A follower's solo started after the trigger's is not the panel's to end.
    auto reopened = std::unique_ptr<juce::AudioProcessorEditor> (instance.processor->createEditorIfNeeded());
    ASSERT_TRUE (TestSupport::runMessageLoopUntil (
        [&reopened] { return dynamic_cast<AudioEditor&> (*reopened).getContent() != nullptr; }));
    auto& again = *dynamic_cast<AudioEditor&> (*reopened).getAudioTriggerPanel();
    trigger().setupIsVisible.set (true);
    click (*again.getSoloSwitch());
    monitoring.source.set (Defs::InputMonitoringSource::envelopeFollowers);
    monitoring.instanceId.set (0x090100);
    click (*again.getSoloSwitch());
    trigger().setupIsVisible.set (false);
    EXPECT_EQ (monitoring.getMode(), 2);
    reopened.reset();
    EXPECT_EQ (monitoring.getMode(), 2);
}

TEST_F (AudioTriggerPanelTest, BothGraphsDrawTheThresholdWhereverItIsSet)
{
    EXPECT_FLOAT_EQ (panel().getFloatingGraph()->threshold, trigger().threshold.getValue());
    trigger().threshold.set (0.5f);
    EXPECT_FLOAT_EQ (panel().getFloatingGraph()->threshold, 0.5f);
    EXPECT_FLOAT_EQ (panel().getSnapshotGraph()->threshold, 0.5f);

    // A threshold of 1 draws the line in the top pixel row; 0.5 half way down the 86-pixel graph.
    EXPECT_FLOAT_EQ (AudioTriggerGraphPainter::thresholdY (0.0f, 86.0f, 1.0f, 1.0f), 0.5f);
    EXPECT_FLOAT_EQ (AudioTriggerGraphPainter::thresholdY (5.0f, 86.0f, 1.0f, 0.5f), 5.0f + 42.5f);
}

TEST_F (AudioTriggerPanelTest, TheSnapshotFreezesFiftyColumnsBeforeEachTrigger)
{
    // A trigger in the third element: the missing history before it reads as empty columns.
    {
        FedStream fed ({ { 0.1f, 0.0f }, { 0.2f, -0.1f }, { 0.9f, 0.6f }, { 0.5f, 0.0f } });
        AudioTriggerSnapshotGraph graph (services(), fed.stream);
        graph.setBounds (0, 0, 216, 96);
        graph.readStream();
        const auto& snapshot = graph.getSnapshot();
        ASSERT_EQ (snapshot.size(), 52);
        EXPECT_EQ (snapshot.oldest (0).level, 0.0f);
        EXPECT_EQ (snapshot.oldest (47).level, 0.0f);
        EXPECT_FLOAT_EQ (snapshot.oldest (48).level, 0.1f);
        EXPECT_FLOAT_EQ (snapshot.oldest (49).value, -0.1f);
        EXPECT_FLOAT_EQ (snapshot.oldest (50).value, 0.6f) << "the trigger's own element is column 50";
        EXPECT_EQ (graph.getFlashLevel(), 1.0f);
    }

    // Two triggers 25 elements apart: the second restarts the picture, showing the first at column 25.
    std::vector<AudioTriggerGraphData::Element> elements (400, { 0.05f, 0.0f });
    elements[100] = { 0.8f, 0.7f };
    elements[125] = { 0.6f, 0.4f };
    FedStream fed (elements);
    AudioTriggerSnapshotGraph graph (services(), fed.stream);
    graph.setBounds (0, 0, 216, 96);
    auto image = render (graph);
    const auto& snapshot = graph.getSnapshot();
    EXPECT_EQ (snapshot.size(), 216) << "full, then frozen";
    EXPECT_FLOAT_EQ (snapshot.oldest (25).value, 0.7f);
    EXPECT_FLOAT_EQ (snapshot.oldest (50).value, 0.4f);
    EXPECT_FLOAT_EQ (graph.getFlashLevel(), 0.5f) << "the frame fades by half at each paint";
    render (graph);
    EXPECT_FLOAT_EQ (graph.getFlashLevel(), 0.25f);
}

TEST_F (AudioTriggerPanelTest, AKickDrawsItsOnsetInTheGraphsAndLightsTheLamp)
{
    useAudioTrigger();
    auto* wave = openModule (PanFlexerId);
    ASSERT_NE (wave, nullptr);
    instance.processor->timerCallback();
    ASSERT_TRUE (instance.audio().audioTriggering.active.getValue());
    ASSERT_NE (wave->getLfoPanel(), nullptr);
    trigger().setupIsVisible.set (true);
    tickEditor();
    auto& floating = *panel().getFloatingGraph();
    const auto countFired = [] (const AudioTriggerGraphRing& ring)
    {
        int fired = 0;
        for (int i = 0; i < ring.size(); ++i)
            fired += ring.newest (i).value > 0.0f ? 1 : 0;
        return fired;
    };
    EXPECT_EQ (countFired (floating.getHistory()), 0);

    play ([] (int i) { return kick (i); }, 48000);
    instance.processor->timerCallback();
    tickEditor();

    EXPECT_GE (countFired (floating.getHistory()), 2) << "one onset per kick";
    float loudest = 0.0f;
    for (int i = 0; i < floating.getHistory().size(); ++i)
        loudest = std::max (loudest, floating.getHistory().newest (i).level);
    EXPECT_GT (loudest, 0.1f) << "the kicks' level shows";
    EXPECT_LE (loudest, 0.9f);

    auto& snapshot = *panel().getSnapshotGraph();
    render (snapshot);
    ASSERT_GT (snapshot.getSnapshot().size(), 50);
    EXPECT_GT (snapshot.getSnapshot().oldest (50).value, 0.0f) << "the trigger at column 50";

    // The floating graph draws the onset's marker in its colour.
    const auto markColour =
        floating.getStyle().getOrFallback (AudioTriggerFloatingGraphAttributes::get().ABOVE_TRIGGER);
    const auto image = render (floating);
    int marked = 0;
    for (int y = 0; y < image.getHeight(); ++y)
        for (int x = 0; x < image.getWidth(); ++x)
            marked += image.getPixelAt (x, y) == markColour ? 1 : 0;
    EXPECT_GT (marked, 0);

    auto* lamp = wave->getLfoPanel()->getIndicatorLamp();
    ASSERT_NE (lamp, nullptr);
    auto* light = lamp->getChildComponent (0)->getChildComponent (0);
    EXPECT_TRUE (light->isVisible()) << "the trigger lamp lights";
}
