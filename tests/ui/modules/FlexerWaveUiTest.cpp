#include "ModuleEditorFixture.h"
#include "support/ui/KitTestEditor.h"

#include "model/LfoEnums.h"
#include "ui/modules/FlexerUi.h"
#include "ui/modules/FlexerWaveUi.h"
#include "ui/wave/WaveAxisLabels.h"
#include "ui/wave/WaveButtons.h"
#include "ui/wave/WaveControl.h"
#include "ui/wave/WavePhaseSlider.h"
#include "ui/wave/WaveToolButtons.h"

/** The product editor with one module shown and one of its lanes selected, its editor built by the shell. */
struct FlexerWaveUiTest : ModuleEditorFixture
{
    FlexerWaveUi* show (FlexerId id, int localIndex)
    {
        ProductTestInstance::showOnly (state(), id);
        state().selectedSection.set (SectionId{ id, localIndex });
        shell->timerCallback();
        auto* ui = dynamic_cast<FlexerUiBandSplitted*> (shell->getFlexerUi());
        if (ui == nullptr)
            return nullptr;
        ui->updateIfNeeded();
        return ui->getWaveUi();
    }

    /** A click as the mouse delivers it: move, press and release at one place. */
    static void click (WaveControl& control, juce::Point<int> p)
    {
        const auto now = juce::Time::currentTimeMillis();
        const auto left = juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier);
        control.mouseMove (makeMouseEvent (control, p, {}, 1, now, p, now));
        control.mouseDown (makeMouseEvent (control, p, left, 1, now, p, now));
        control.mouseUp (makeMouseEvent (control, p, left, 1, now + 5, p, now));
    }
};

TEST_F (FlexerWaveUiTest, SelectedLaneGetsAWaveEditorOnItsWaveWithBarsAndStripPlaced)
{
    struct Case
    {
        FlexerId id;
        int localIndex;
    };
    for (const auto c : { Case{ FilterFlexerId, 0 }, Case{ ReverbFlexerId, 1 }, Case{ CrushFlexerId, 1 } })
    {
        SCOPED_TRACE (getFlexerConfig (c.id).name + " lane " + juce::String (c.localIndex));
        auto* panel = show (c.id, c.localIndex);
        ASSERT_NE (panel, nullptr);
        auto* control = panel->getWaveControl();
        ASSERT_NE (control, nullptr);
        EXPECT_EQ (control->getWaveReference().wave, &section (c.id, c.localIndex, panel->getBand()).lfo.wave);
        EXPECT_EQ (control->getParentComponent(), panel->getWaveArea());
        EXPECT_EQ (control->getBounds(), panel->getWaveArea()->getLocalBounds());
        EXPECT_TRUE (control->popupSetup.withOscilloscopeSection);

        const auto h = panel->getHeight();
        ASSERT_NE (panel->getToolBar(), nullptr);
        EXPECT_EQ (panel->getToolBar()->getPosition(), juce::Point<int> (11, (h - panel->getToolBar()->getHeight()) / 2 - 43));
        ASSERT_NE (panel->getActionBar(), nullptr);
        EXPECT_EQ (panel->getActionBar()->getPosition(), juce::Point<int> (455, h - 88));
        ASSERT_NE (panel->getWaveButtons(), nullptr);
        EXPECT_EQ (panel->getWaveButtons()->getBounds(), juce::Rectangle<int> (0, h - 52, panel->getWidth(), 52));
        EXPECT_EQ (panel->getWaveButtons()->getSection(), getFlexerConfig (c.id).sections[(size_t) c.localIndex].sectionId);
        ASSERT_NE (panel->getYLabels(), nullptr);
        EXPECT_EQ (panel->getYLabels()->getBounds(), juce::Rectangle<int> (0, 0, 47, h - 90));
        EXPECT_LT (panel->getIndexOfChildComponent (panel->getYLabels()), panel->getIndexOfChildComponent (panel->getWaveArea()));
        ASSERT_NE (panel->getXLabels(), nullptr);
        EXPECT_EQ (panel->getXLabels()->getBounds(), juce::Rectangle<int> (0, 4, panel->getWaveArea()->getWidth(), 10));
    }
}

TEST_F (FlexerWaveUiTest, ClickOnTheWaveAddsAPointToTheLaneAndTheAudioSideFollows)
{
    auto* panel = show (FilterFlexerId, 0);
    ASSERT_NE (panel, nullptr);
    auto& wave = section (FilterFlexerId, 0, panel->getBand()).lfo.wave;
    const auto before = wave.getPointValues();
    state().getMetaData().pluginStateDirty.set (false);

    auto* control = panel->getWaveControl();
    ASSERT_NE (control, nullptr);
    const auto area = control->getLocalBounds();
    click (*control, { area.getWidth() / 2 + 7, area.getHeight() / 2 + 5 });

    const auto after = wave.getPointValues();
    ASSERT_EQ (after.size(), before.size() + 1);
    EXPECT_TRUE (state().getMetaData().pluginStateDirty.getValue()) << "a drawn point is an edit of the document";

    auto& audioWave = instance.audio().getFlexerState (FilterFlexerId)->getBandState (panel->getBand())->getSection (0)->lfo.wave;
    ASSERT_TRUE (TestSupport::runMessageLoopUntil (
        [&]
        {
            instance.run (256);
            return audioWave.getPointValues() == after;
        }))
        << "the audio side plays the drawn wave";
}

TEST_F (FlexerWaveUiTest, TimingDrivesGridLabelsHoverTipAndOneShotSlider)
{
    auto* panel = show (FilterFlexerId, 0);
    ASSERT_NE (panel, nullptr);
    auto& lfo = section (FilterFlexerId, 0, panel->getBand()).lfo;
    auto* control = panel->getWaveControl();
    auto* slider = panel->getOneShotSlider();
    ASSERT_NE (control, nullptr);
    ASSERT_NE (slider, nullptr);

    lfo.triggerMode.set (LfoTriggerMode::Free);
    lfo.timingMode.set (LfoTimingMode::Beat);
    lfo.length.set (Defs::LfoLength (15)); // one bar
    EXPECT_TRUE (control->getGrid().synced);
    EXPECT_EQ (control->getGrid().numerator, 1);
    EXPECT_EQ (control->getGrid().denominator, 1);
    const auto& labels = panel->getXLabels()->getLabels();
    ASSERT_EQ (labels.size(), control->getGrid().c1 + 1);
    EXPECT_EQ (labels[0], "0");
    EXPECT_EQ (labels[labels.size() - 1], "1");
    ASSERT_TRUE (control->getPointsController().xFormatter != nullptr);
    EXPECT_EQ (control->getPointsController().xFormatter (0.75f), "3/4");
    EXPECT_FALSE (slider->isVisible()) << "free running";

    lfo.triggerMode.set (LfoTriggerMode::OneShot);
    EXPECT_TRUE (slider->isVisible()) << "one-shot in bars";

    lfo.speed.set (0.0f); // a cycle of 50 s
    lfo.timingMode.set (LfoTimingMode::Hz);
    EXPECT_FALSE (control->getGrid().synced);
    EXPECT_TRUE (slider->isVisible()) << "one-shot in hertz";
    ASSERT_TRUE (control->getPointsController().xFormatter != nullptr);
    EXPECT_EQ (control->getPointsController().xFormatter (0.5f), "25.00 s");
    EXPECT_EQ (panel->getXLabels()->getLabels()[0], "0 ms");

    lfo.timingMode.set (LfoTimingMode::Note);
    EXPECT_FALSE (slider->isVisible()) << "note timing hides the end even in one-shot";
    EXPECT_TRUE (control->getPointsController().xFormatter == nullptr);

    lfo.timingMode.set (LfoTimingMode::Beat);
    EXPECT_TRUE (slider->isVisible());
}

TEST (FlexerWaveUiTimeText, FormatsEachTiming)
{
    struct Case
    {
        float position;
        LfoTimingMode mode;
        int length;
        float speed;
        const char* text;
    };
    for (const auto& c : { Case{ 0.0f, LfoTimingMode::Beat, 15, 0, "0" },
                           Case{ 0.5f, LfoTimingMode::Beat, 15, 0, "1/2" },
                           Case{ 0.75f, LfoTimingMode::Beat, 17, 0, "1 1/2" },
                           Case{ 1.0f, LfoTimingMode::Beat, 17, 0, "2" },
                           Case{ 2.0f, LfoTimingMode::Beat, 15, 0, "1" },
                           Case{ 0.01f, LfoTimingMode::Hz, 15, 0, "500 ms" },
                           Case{ 1.0f, LfoTimingMode::Hz, 15, 1.0f / 18.0f, "25.00 s" },
                           Case{ 0.25f, LfoTimingMode::Note, 15, 0, "25%" } })
        EXPECT_EQ (FlexerWaveUi::timeText (c.position, c.mode, c.length, c.speed), c.text)
            << c.position << " " << (int) c.mode << " " << c.length;
}
