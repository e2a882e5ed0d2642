#include "ModuleEditorFixture.h"
#include "support/ui/KitTestEditor.h"

#include "core/Preferences.h"
#include "engine/DawParameterHandler.h"
#include "model/FlexerBandStateBase.h"
#include "model/FlexerSectionState.h"
#include "model/LfoEnums.h"
#include "tables/PreferenceKeys.h"
#include "ui/editor/MainScreen.h"
#include "ui/kit/EditorServices.h"
#include "ui/kit/elements/LabelElement.h"
#include "ui/modules/FlexerUi.h"
#include "ui/modules/FlexerWaveUi.h"
#include "ui/styles/ProductStyles.h"
#include "ui/styles/StyleAttributeCatalogue.h"
#include "ui/styles/colours/Colours.h"
#include "ui/wave/WaveAxisLabels.h"
#include "ui/wave/WaveButtons.h"
#include "ui/wave/WaveControl.h"
#include "ui/wave/WaveCurve.h"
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
    EXPECT_EQ (panel->getXLabels()->getLabels(), juce::StringArray ({ "0", "1/4", "2/4", "3/4", "4/4" }));
    // The tip names the musical position, then the time it takes at the host's tempo (120 bpm here).
    ASSERT_TRUE (control->getPointsController().xFormatter != nullptr);
    EXPECT_EQ (control->getPointsController().xFormatter (0.75f), "3.00/4 ^[1.50s^]");
    EXPECT_FALSE (slider->isVisible()) << "free running";

    lfo.length.set (Defs::LfoLength (19)); // four bars
    EXPECT_EQ (panel->getXLabels()->getLabels(), juce::StringArray ({ "0", "1 Bar", "2 Bars", "3 Bars", "4 Bars" }));
    EXPECT_EQ (control->getPointsController().xFormatter (0.5f), "2.00 Bars ^[4.00s^]");
    lfo.length.set (Defs::LfoLength (15));

    lfo.triggerMode.set (LfoTriggerMode::OneShot);
    EXPECT_TRUE (slider->isVisible()) << "one-shot in bars";

    lfo.speed.set (0.0f); // a cycle of 50 s
    lfo.timingMode.set (LfoTimingMode::Hz);
    EXPECT_FALSE (control->getGrid().synced);
    EXPECT_TRUE (slider->isVisible()) << "one-shot in hertz";
    ASSERT_TRUE (control->getPointsController().xFormatter != nullptr);
    EXPECT_EQ (control->getPointsController().xFormatter (0.5f), "25.0s");
    EXPECT_EQ (panel->getXLabels()->getLabels(), juce::StringArray ({ "0", "12.5s", "25.0s", "37.5s", "50.0s" }));

    lfo.timingMode.set (LfoTimingMode::Note);
    EXPECT_FALSE (slider->isVisible()) << "note timing hides the end even in one-shot";
    EXPECT_TRUE (control->getPointsController().xFormatter == nullptr);
    EXPECT_TRUE (panel->getXLabels()->getLabels().isEmpty());

    lfo.timingMode.set (LfoTimingMode::Beat);
    EXPECT_TRUE (slider->isVisible());
}

namespace FlexerWaveUiTestDetail
{
/** The colour a curve of the stack draws with (no running light): the style's mark of its kinship to the lane. */
juce::Colour curveColour (const AttributeList& style)
{
    const auto* colour = style.get (WaveCurveAttributes::get().WAVE_NO_PHASE);
    return colour != nullptr ? *colour : juce::Colour();
}

/** The number of pixels with any opacity. */
int inkedPixels (const juce::Image& image)
{
    int count = 0;
    const juce::Image::BitmapData pixels (image, juce::Image::BitmapData::readOnly);
    for (int y = 0; y < pixels.height; ++y)
        for (int x = 0; x < pixels.width; ++x)
            count += pixels.getPixelColour (x, y).getAlpha() > 0 ? 1 : 0;
    return count;
}

void setPoints (WaveStateModel& wave, const std::vector<WavePoint>& points)
{
    WaveStateModel source;
    for (const auto& p : points)
        source.getWaveModifier().addPoint (p, {});
    StateUpdateContext context;
    wave.getWaveModifier().assign (source, context);
}
} // namespace FlexerWaveUiTestDetail

TEST_F (FlexerWaveUiTest, OtherLanesWavesAppearBehindWithTheirKinshipAndRateRatio)
{
    using FlexerWaveUiTestDetail::curveColour;
    auto& filter = *state().getFlexerState (FilterFlexerId);
    filter.split.lowFrequencyParameter.set (0.3f);
    filter.split.highFrequencyParameter.set (0.7f);
    filter.split.selectedBand.set (Defs::Band::mid);
    auto* panel = show (FilterFlexerId, 0);
    ASSERT_NE (panel, nullptr);
    ASSERT_EQ (panel->getBand(), Defs::Band::mid);
    auto* stack = panel->getWaveStack();
    ASSERT_NE (stack, nullptr);
    EXPECT_EQ (stack->getParentComponent(), panel->getWaveArea());
    EXPECT_EQ (stack->getBounds(), panel->getWaveArea()->getLocalBounds().withTrimmedLeft (12).withTrimmedTop (16).withTrimmedRight (13).withTrimmedBottom (11));
    EXPECT_LT (panel->getWaveArea()->getIndexOfChildComponent (stack),
               panel->getWaveArea()->getIndexOfChildComponent (panel->getWaveControl()))
        << "behind the edited wave";

    // Every lane of every module kind is registered, each under its own wave's id.
    int lanes = 0;
    for (int m = 0; m < numFlexerIds; ++m)
        lanes += 3 * (int) getFlexerConfig (static_cast<FlexerId> (m)).sections.size();
    EXPECT_EQ (stack->getNumWaves(), lanes);

    const auto curveOf = [&] (FlexerId id, int index, Defs::Band band)
    { return stack->getWaveCurve (section (id, index, band).lfo.wave.getId()); };
    const auto* styles = dynamic_cast<const ProductStyles*> (services().findService<StylesBase> (ServiceDomain::editor));
    ASSERT_NE (styles, nullptr);

    // Shown: the module's other lanes, in the style of their kinship; never the edited lane itself; nothing of a
    // hidden module.
    EXPECT_EQ (curveOf (FilterFlexerId, 0, Defs::Band::mid), nullptr);
    ASSERT_NE (curveOf (FilterFlexerId, 0, Defs::Band::low), nullptr);
    EXPECT_EQ (curveColour (curveOf (FilterFlexerId, 0, Defs::Band::low)->getStyle()),
               curveColour (styles->createSiblingBandWaveCurve (FilterFlexerId, Defs::Band::low)));
    ASSERT_NE (curveOf (FilterFlexerId, 1, Defs::Band::high), nullptr);
    EXPECT_EQ (curveColour (curveOf (FilterFlexerId, 1, Defs::Band::high)->getStyle()),
               curveColour (styles->createSiblingLaneWaveCurve (FilterFlexerId, Defs::Band::high)));
    EXPECT_EQ (curveOf (CrushFlexerId, 0, Defs::Band::mid), nullptr);

    // Another module comes with its lanes in the foreign style, goes when switched off and comes back on.
    ProductTestInstance::show (state(), CrushFlexerId, true, true);
    ASSERT_NE (curveOf (CrushFlexerId, 1, Defs::Band::mid), nullptr);
    EXPECT_EQ (curveColour (curveOf (CrushFlexerId, 1, Defs::Band::mid)->getStyle()),
               curveColour (styles->createForeignWaveCurve (CrushFlexerId, Defs::Band::mid)));
    state().getFlexerState (CrushFlexerId)->on.set (false);
    EXPECT_EQ (curveOf (CrushFlexerId, 1, Defs::Band::mid), nullptr);
    state().getFlexerState (CrushFlexerId)->on.set (true);
    EXPECT_NE (curveOf (CrushFlexerId, 1, Defs::Band::mid), nullptr);

    // A band exists while its crossover is off the end of the scale.
    filter.split.lowFrequencyParameter.set (0.0f);
    EXPECT_EQ (curveOf (FilterFlexerId, 1, Defs::Band::low), nullptr);
    EXPECT_NE (curveOf (FilterFlexerId, 1, Defs::Band::mid), nullptr);
    filter.split.lowFrequencyParameter.set (0.1f);
    EXPECT_NE (curveOf (FilterFlexerId, 1, Defs::Band::low), nullptr);
    filter.split.highFrequencyParameter.set (1.0f);
    EXPECT_EQ (curveOf (FilterFlexerId, 0, Defs::Band::high), nullptr);

    // The ratio is the other lane's period over the edited lane's; the curve draws it within 0.02 .. 50.
    auto& own = section (FilterFlexerId, 0).lfo;
    auto& other = section (FilterFlexerId, 1).lfo;
    own.timingMode.set (LfoTimingMode::Hz);
    own.speed.set (0.5f);
    other.timingMode.set (LfoTimingMode::Hz);
    other.speed.set (0.5f - 1.0f / 18.0f); // half the frequency
    const auto otherId = other.wave.getId();
    EXPECT_NEAR (stack->getWaveStretch (otherId), 2.0f, 1.0e-4f);
    EXPECT_NEAR (curveOf (FilterFlexerId, 1, Defs::Band::mid)->stretch, 2.0f, 1.0e-4f);
    own.speed.set (0.5f + 1.0f / 18.0f); // the edited lane twice as fast: the other lane's period is four of its own
    EXPECT_NEAR (stack->getWaveStretch (otherId), 4.0f, 1.0e-3f);
    own.speed.set (1.0f);
    other.speed.set (0.0f);
    EXPECT_NEAR (stack->getWaveStretch (otherId), std::exp2 (18.0f), 1.0f) << "the stored ratio keeps the exact value";
    EXPECT_FLOAT_EQ (curveOf (FilterFlexerId, 1, Defs::Band::mid)->stretch, 50.0f);
    other.timingMode.set (LfoTimingMode::Beat);
    other.length.set (Defs::LfoLength (15)); // one bar at the tempo: 0.5 Hz at 120 bpm
    EXPECT_NEAR (stack->getWaveStretch (otherId), FlexerWaveUi::laneFrequency (own, 120.0) / 0.5, 1.0f);

    // What is shown is drawn: the stack renders the visible curves into its image.
    own.speed.set (0.5f);
    other.timingMode.set (LfoTimingMode::Hz);
    other.speed.set (0.5f);
    FlexerWaveUiTestDetail::setPoints (other.wave, { { 0, 1.0f, 1 }, { 4096, -1.0f, 1 } });
    stack->budgetMillis = 1.0e9;
    curveOf (FilterFlexerId, 1, Defs::Band::mid)->tick(); // a curve takes a wave change on the editor's tick
    EXPECT_TRUE (stack->needsRender());
    renderComponent (*stack);
    ASSERT_TRUE (stack->getFinishedImage().isValid());
    EXPECT_GT (FlexerWaveUiTestDetail::inkedPixels (stack->getFinishedImage()), stack->getWidth())
        << "at least one curve across the width";
}

TEST_F (FlexerWaveUiTest, TheZeroBreakpointStripRunsUnderTheWaveOfLanesThatFoldThere)
{
    state().reverb.getBand (Defs::Band::mid)->clearTailAtZeroOutput.set (true); // the Reverb shows it only then
    auto* panel = show (ReverbFlexerId, 1);
    ASSERT_NE (panel, nullptr);
    ASSERT_TRUE (panel->getRow().wrapLane);
    auto* strip = panel->getZeroBreakpointMarker();
    ASSERT_NE (strip, nullptr);
    const auto area = panel->getWaveArea()->getLocalBounds();
    EXPECT_EQ (strip->getParentComponent(), panel->getWaveArea());
    EXPECT_EQ (strip->getBounds(), juce::Rectangle<int> (0, area.getHeight() - 11, area.getWidth(), 11));
    EXPECT_TRUE (strip->isVisible());
    bool clicks = true, childClicks = true;
    strip->getInterceptsMouseClicks (clicks, childClicks);
    EXPECT_FALSE (clicks);

    // It follows the lane's wave: one dot per run of bottom hard corners.
    FlexerWaveUiTestDetail::setPoints (section (ReverbFlexerId, 1, panel->getBand()).lfo.wave,
                                       { { 0, 1.0f, 3 }, { 2000, -1.0f, 3 }, { 4000, 1.0f, 1 }, { 6000, -1.0f, 3 } });
    EXPECT_EQ (strip->getPositions(), (std::vector<int>{ 2000, 6000 }));
    EXPECT_GT (FlexerWaveUiTestDetail::inkedPixels (renderComponent (*strip)), 0);

    auto* plain = show (ReverbFlexerId, 0);
    ASSERT_NE (plain, nullptr);
    EXPECT_EQ (plain->getZeroBreakpointMarker(), nullptr) << "a lane that does not fold has no strip";
}

TEST_F (FlexerWaveUiTest, WaveStripTabsAreSelectorsAndUserButtonsStandForTheWaveParameter)
{
    auto* panel = show (FilterFlexerId, 0);
    ASSERT_NE (panel, nullptr);
    auto* strip = panel->getWaveButtons();
    ASSERT_NE (strip, nullptr);

    // The tabs: selectors side by side from (7, 3), the favourites last; a click chooses the module's group.
    ASSERT_GE (strip->tabs.size(), 2u);
    EXPECT_EQ (strip->tabs.front()->getPosition(), juce::Point<int> (7, 3));
    for (size_t i = 1; i < strip->tabs.size(); ++i)
    {
        EXPECT_EQ (strip->tabs[i]->getX(), strip->tabs[i - 1]->getRight()) << i;
        EXPECT_EQ (strip->tabs[i]->getY(), 3);
    }
    auto* favourites = dynamic_cast<SetControl*> (strip->tabs.back());
    ASSERT_NE (favourites, nullptr);
    auto* caption = dynamic_cast<LabelElement*> (favourites->findPart (PartKeys::FRONT));
    ASSERT_NE (caption, nullptr);
    EXPECT_EQ (caption->getCurrentText(), "Favorites");
    favourites->click ({});
    EXPECT_EQ (state().getFlexerState (FilterFlexerId)->selectedWaveGroup.getValue(), WaveButtons::favouritesTab);
    EXPECT_TRUE (favourites->isOn());
    EXPECT_TRUE (strip->favouritesContainer->isVisible());

    // Each user button is linked to the section's wave parameter, which the host's menus reach through it, and
    // carries the marker that Ctrl, Alt and Cmd show.
    auto& lfo = section (FilterFlexerId, 0, panel->getBand()).lfo;
    const auto* handler = services().findService<DawParameterHandler> (ServiceDomain::audio);
    ASSERT_NE (handler, nullptr);
    const auto parameter = handler->findParameterForModelId (lfo.automatedWaveButton.getId());
    ASSERT_TRUE (parameter.has_value());
    auto& modifiers = *services().findService<UiModifierState> (ServiceDomain::editor);
    for (auto* button : strip->userButtons)
    {
        EXPECT_EQ (button->getParameterIndex(), parameter);
        EXPECT_EQ (shell->getControlParameterIndex (*button), *parameter);
        const auto markers = parameterMarkersOf (*button);
        ASSERT_EQ (markers.size(), 1u);
        EXPECT_EQ (markers[0]->getPosition(), juce::Point<int> (2, 2));
        EXPECT_FALSE (markers[0]->isVisible());
        modifiers.chord.set (true);
        EXPECT_TRUE (markers[0]->isVisible());
        modifiers.chord.set (false);
    }
    // The MIDI switch is the factory's flip button on the plug-in's switch.
    ASSERT_NE (strip->midiSwitchButton, nullptr);
    EXPECT_EQ (strip->midiSwitchButton->getBounds(), juce::Rectangle<int> (strip->midiSetupButton->getX() - 77, 3, 75, 16));
    const auto before = state().fireWavesViaMidi.getValue();
    strip->midiSwitchButton->click ({});
    EXPECT_NE (state().fireWavesViaMidi.getValue(), before);
}

TEST (FlexerWaveUiTimeLabels, NoteLengthsSecondsOrNoneByTimingAndTheLevelModulesTwoBars)
{
    struct Case
    {
        FlexerId module;
        LfoTimingMode mode;
        int length;
        int divisions;
        juce::StringArray texts;
    };
    const juce::StringArray twoBars{ "0", "1/4", "2/4", "3/4", "1 Bar", "5/4", "6/4", "7/4", "2 Bars" };
    for (const auto& c :
         { Case{ FilterFlexerId, LfoTimingMode::Beat, 15, 4, { "0", "1/4", "2/4", "3/4", "4/4" } },
           Case{ FilterFlexerId, LfoTimingMode::Beat, 19, 4, { "0", "1 Bar", "2 Bars", "3 Bars", "4 Bars" } },
           Case{ FilterFlexerId,
                 LfoTimingMode::Beat,
                 17,
                 8,
                 { "0", "1/4", "2/4", "3/4", "4/4", "5/4", "6/4", "7/4", "8/4" } },
           Case{ FilterFlexerId, LfoTimingMode::Hz, 15, 2, { "0", "25.0s", "50.0s" } },
           Case{ FilterFlexerId, LfoTimingMode::Note, 15, 4, {} },
           Case{ DynamicsFlexerId, LfoTimingMode::Beat, 15, 4, twoBars },
           Case{ LimiterFlexerId, LfoTimingMode::Note, 19, 3, twoBars } })
        EXPECT_EQ (FlexerWaveUi::createTimeLabels (c.module, c.mode, c.length, 0.0f, c.divisions), c.texts)
            << getFlexerConfig (c.module).name << " " << (int) c.mode << " " << c.length;
}

namespace FlexerWaveUiTestDetail
{
/** A mouse event on `target` at a point of the wave control, pressed at another, `millis` after the press. */
juce::MouseEvent eventOn (WaveControl& control,
                          juce::Component& target,
                          juce::Point<int> at,
                          juce::Point<int> pressedAt,
                          juce::int64 pressTime,
                          int millis,
                          juce::ModifierKeys mods = juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier))
{
    return makeMouseEvent (target,
                           target.getLocalPoint (&control, at),
                           mods,
                           1,
                           pressTime + millis,
                           target.getLocalPoint (&control, pressedAt),
                           pressTime);
}

/** Draws a rubber band on the wave control from one corner to the other, as the mouse does, and waits until the
    selection it makes is shown. */
WaveSelection* rubberBand (WaveControl& control, juce::Point<int> from, juce::Point<int> to)
{
    const auto t = juce::Time::currentTimeMillis();
    control.mouseMove (eventOn (control, control, from, from, t, 0, {}));
    control.mouseDown (eventOn (control, control, from, from, t, 0));
    control.mouseDrag (eventOn (control, control, to, from, t, 300));
    control.mouseUp (eventOn (control, control, to, from, t, 310));
    auto& controller = control.getSelectionController();
    if (! TestSupport::runMessageLoopUntil ([&controller] { return controller.shown.getValue(); }))
        return nullptr;
    return controller.getSelection();
}

/** The wave control's corner of a wave position, in pixels. */
juce::Point<int> pixelOf (WaveControl& control, float x, float y)
{
    return control.getGeometry().toPixel (x, y);
}
} // namespace FlexerWaveUiTestDetail

/** The Filter lane shown with three points on its wave, all framed by a rubber band drawn with the mouse. */
struct FlexerWaveSelectionTest : FlexerWaveUiTest
{
    WaveSelection* selectThreePoints()
    {
        using namespace FlexerWaveUiTestDetail;
        panel = show (FilterFlexerId, 0);
        if (panel == nullptr || panel->getWaveControl() == nullptr)
            return nullptr;
        editedWave = &section (FilterFlexerId, 0, panel->getBand()).lfo.wave;
        setPoints (
            *editedWave,
            { { 2000, -0.5f, WavePoint::hard }, { 3000, 0.5f, WavePoint::hard }, { 4000, 0.0f, WavePoint::hard } });
        control = panel->getWaveControl();
        return rubberBand (*control, pixelOf (*control, 1500.0f, 0.9f), pixelOf (*control, 4500.0f, -0.9f));
    }

    FlexerWaveUi* panel = nullptr;
    WaveStateModel* editedWave = nullptr;
    WaveControl* control = nullptr;
};

TEST_F (FlexerWaveSelectionTest, TheSelectionsHandlesAreLargeEnoughToTakeAndStandClearOfThePoints)
{
    using namespace FlexerWaveUiTestDetail;
    auto* selection = selectThreePoints();
    ASSERT_NE (selection, nullptr);

    EXPECT_EQ (selection->getHandleSize(), 7);
    EXPECT_EQ (selection->getHandleHoverSize(), 9);
    EXPECT_EQ (selection->getPadding(), 8);
    // A handle takes the mouse over 9 x 9 pixels and shows a 7 x 7 square.
    auto& handle = selection->getCornerHandle (WaveSelection::topLeft);
    EXPECT_EQ (handle.getWidth(), 9);
    EXPECT_EQ (handle.getHeight(), 9);
    juce::Image image (juce::Image::ARGB, 9, 9, true, juce::SoftwareImageType());
    {
        juce::Graphics g (image);
        handle.paintEntireComponent (g, true);
    }
    int inked = 0;
    for (int y = 0; y < 9; ++y)
        for (int x = 0; x < 9; ++x)
            inked += image.getPixelAt (x, y).getAlpha() > 0 ? 1 : 0;
    EXPECT_EQ (inked, 49);
    // The outline stands the padding away from the points it frames: the top-left point lies inside, 8 pixels in.
    const auto corner = control->getLocalPoint (selection, selection->getLocalBounds().getTopLeft());
    const auto point = pixelOf (*control, 2000.0f, 0.5f);
    EXPECT_NEAR (point.x - (corner.x + 4), 8, 1);
}

TEST_F (FlexerWaveSelectionTest, AnUndoDuringASelectionDragEndsTheDragAndKeepsTheRedo)
{
    using namespace FlexerWaveUiTestDetail;
    state().waveSettings.isSnapped.set (false);
    juce::Component::SafePointer<WaveSelection> selection (selectThreePoints());
    ASSERT_NE (selection.getComponent(), nullptr);
    auto& wave = *editedWave;
    auto* log = control->getWaveReference().findLog();
    ASSERT_NE (log, nullptr);
    const auto selected = wave.getPointValues();

    // One drag of the body: one step.
    const auto from = control->getLocalPoint (selection.getComponent(), selection->getLocalBounds().getCentre());
    auto t = juce::Time::currentTimeMillis();
    const auto drag = [&] (juce::Point<int> to, int millis)
    {
        if (selection != nullptr)
            selection->mouseDrag (eventOn (*control, *selection, to, from, t, millis));
    };
    selection->mouseDown (eventOn (*control, *selection, from, from, t, 0));
    drag (from, 10);
    drag (from + juce::Point<int> (40, 0), 20);
    selection->mouseUp (eventOn (*control, *selection, from + juce::Point<int> (40, 0), from, t, 30));
    const auto moved = wave.getPointValues();
    ASSERT_NE (moved, selected);
    const auto steps = log->getNumSteps();

    // A second drag, undone half way: the first drag is undone, the rest of the second does nothing.
    t = juce::Time::currentTimeMillis();
    selection->mouseDown (eventOn (*control, *selection, from, from, t, 0));
    drag (from, 10);
    drag (from + juce::Point<int> (20, 0), 20);
    control->getEditUtil().undo();
    EXPECT_EQ (wave.getPointValues(), selected);
    EXPECT_TRUE (log->canRedo());
    for (int i = 1; i <= 3; ++i)
        drag (from + juce::Point<int> (20 + 15 * i, 0), 20 + 10 * i);
    if (selection != nullptr)
        selection->mouseUp (eventOn (*control, *selection, from + juce::Point<int> (65, 0), from, t, 70));
    EXPECT_EQ (wave.getPointValues(), selected) << "the rest of the drag left the wave alone";
    EXPECT_EQ (log->getNumSteps(), steps);
    EXPECT_TRUE (log->canRedo()) << "the redo is kept";
    control->getEditUtil().redo();
    EXPECT_EQ (wave.getPointValues(), moved);
}

TEST_F (FlexerWaveUiTest, APitchPointShowsItsSemitonesBesideItWhileDragged)
{
    using namespace FlexerWaveUiTestDetail;
    auto* panel = show (PitchFlexerId, 0);
    ASSERT_NE (panel, nullptr);
    auto& wave = section (PitchFlexerId, 0, panel->getBand()).lfo.wave;
    setPoints (wave, { { 2048, 0.5f, WavePoint::hard }, { 6144, -0.25f, WavePoint::hard } });
    auto* control = panel->getWaveControl();
    ASSERT_NE (control, nullptr);
    ASSERT_TRUE (control->hoverLabel != nullptr);
    EXPECT_EQ (control->hoverLabel ({ 2048.0f, 0.5f }), "+12.00st");
    EXPECT_EQ (control->hoverLabel ({ 6144.0f, -0.25f }), "-6.00st");

    // Drag the first point: its label is drawn beside it, above and to its right.
    const auto at = pixelOf (*control, 2048.0f, 0.5f);
    const auto t = juce::Time::currentTimeMillis();
    control->mouseMove (eventOn (*control, *control, at, at, t, 0, {}));
    control->mouseDown (eventOn (*control, *control, at, at, t, 0));
    control->mouseDrag (eventOn (*control, *control, at + juce::Point<int> (0, -3), at, t, 20));
    const auto picture = [control]
    {
        control->repaint(); // drops a cached picture
        juce::Image image (juce::Image::ARGB,
                           control->getWidth(),
                           control->getHeight(),
                           true,
                           juce::SoftwareImageType());
        juce::Graphics g (image);
        control->paintEntireComponent (g, true);
        return image;
    };
    const auto withLabel = picture();
    const auto label = control->hoverLabel;
    control->hoverLabel = nullptr;
    const auto without = picture();
    control->hoverLabel = label;
    control->mouseUp (eventOn (*control, *control, at + juce::Point<int> (0, -3), at, t, 30));

    const auto point = pixelOf (*control, 2048.0f, wave.getPointValues().front().y);
    int differing = 0;
    for (int y = point.y - 20; y < point.y; ++y)
        for (int x = point.x + 4; x < point.x + 50; ++x)
            differing += withLabel.getPixelAt (x, y) != without.getPixelAt (x, y) ? 1 : 0;
    EXPECT_GT (differing, 100);
}

TEST_F (FlexerWaveUiTest, WavePaletteIsALabelInThePanelLabelLookOfEachPalette)
{
    const auto labelColour = [this]() -> std::optional<juce::Colour>
    {
        auto* panel = show (FilterFlexerId, 0);
        if (panel == nullptr || panel->getWaveButtons() == nullptr)
            return {};
        auto* label = panel->getWaveButtons()->paletteLabel;
        if (label == nullptr)
            return {};
        EXPECT_EQ (label->getCurrentText(), "Wave Palette");
        EXPECT_EQ (label->getBounds().getTopLeft(), juce::Point<int> (554, 6));
        EXPECT_EQ (label->getHeight(), 12);
        auto* styles = dynamic_cast<ProductStyles*> (services().findService<StylesBase> (ServiceDomain::editor));
        if (styles == nullptr)
            return {};
        const auto* colour = label->getStyle().get (LabelElementAttributes::get().NORMAL);
        if (colour == nullptr)
            return {};
        EXPECT_EQ (*colour, styles->getColours().waveLabelText);
        return *colour;
    };
    const auto normal = labelColour();
    ASSERT_TRUE (normal.has_value());
    reopen ({ { "ColourMode", "highContrast" } });
    const auto highContrast = labelColour();
    ASSERT_TRUE (highContrast.has_value());
    EXPECT_NE (*normal, *highContrast);
}

TEST (FlexerWaveUiScaled, TheUserSlotsDropDownOpensOnTheMainScreenUnderItsButtonAtEveryScale)
{
    for (const auto scale : { 100, 150, 200 })
    {
        SCOPED_TRACE (scale);
        ProductTestInstance instance;
        auto& preferences = *instance.processor->getProductFactory().getService<Preferences> (ServiceDomain::shared);
        preferences.setValue (PreferenceKeys::scaling(), juce::String (scale));
        AudioEditor editor (*instance.processor,
                            [] (juce::Point<int>) {
                                return std::optional<juce::Rectangle<int>> ({ 0, 0, 4000, 4000 });
                            });
        ASSERT_TRUE (TestSupport::runMessageLoopUntil ([&] { return editor.getMainScreen() != nullptr; }));
        ASSERT_EQ (editor.getWidth(), 1040 * scale / 100);
        ProductTestInstance::showOnly (instance.message(), FilterFlexerId);
        instance.message().selectedSection.set (SectionId{ FilterFlexerId, 0 });
        editor.timerCallback();
        auto* ui = dynamic_cast<FlexerUiBandSplitted*> (editor.getFlexerUi());
        ASSERT_NE (ui, nullptr);
        ui->updateIfNeeded();
        ASSERT_NE (ui->getWaveUi(), nullptr);
        auto* strip = ui->getWaveUi()->getWaveButtons();
        ASSERT_NE (strip, nullptr);
        auto* button = strip->userButtons[2];
        button->saveAction(); // the slot holds a wave, so it offers save and delete
        button->openDropDown();
        auto* box = button->getDropDown();
        ASSERT_NE (box, nullptr);
        EXPECT_EQ (box->getParentComponent(), editor.getMainScreen()) << "inside the scaled layer";
        // On the screen, the box lies just under the button's face, as wide as the button, with save at the left
        // and delete at the right, all scaled as the button is.
        ASSERT_EQ (box->getNumChildComponents(), 2);
        const auto near = [&editor, button] (juce::Component& part, juce::Rectangle<int> underTheFace)
        {
            const auto expected = editor.getLocalArea (button, underTheFace);
            const auto actual = editor.getLocalArea (&part, part.getLocalBounds());
            EXPECT_NEAR (actual.getX(), expected.getX(), 1);
            EXPECT_NEAR (actual.getY(), expected.getY(), 1);
            EXPECT_NEAR (actual.getRight(), expected.getRight(), 1);
            EXPECT_NEAR (actual.getBottom(), expected.getBottom(), 1);
        };
        near (*box, { 0, 23, button->getWidth(), 16 });
        near (*box->getChildComponent (0), { 35, 23, 16, 16 });
        near (*box->getChildComponent (1), { 0, 23, 35, 16 });
        button->closeDropDown();
    }
}

// A slot's save/delete drop-down lies on the main screen, outside the module editor: when the wave panel goes while it
// is open, its two buttons go with it.
TEST_F (FlexerWaveUiTest, AnOpenSlotDropDownsButtonsGoWithTheWavePanel)
{
    using Buttons = std::vector<juce::Component::SafePointer<juce::Component>>;
    const auto openDropDown = [this]
    {
        Buttons buttons;
        auto* panel = show (FilterFlexerId, 0);
        if (panel == nullptr || panel->getWaveButtons() == nullptr)
            return buttons;
        auto* slot = panel->getWaveButtons()->userButtons[2];
        slot->saveAction();
        slot->openDropDown();
        if (auto* box = slot->getDropDown())
            for (auto* child : box->getChildren())
                buttons.emplace_back (child);
        return buttons;
    };
    const auto gone = [] (const Buttons& buttons)
    { return std::all_of (buttons.begin(), buttons.end(), [] (const auto& b) { return b == nullptr; }); };

    // Another module selected: the editor builds the other module's editor and drops the Filter's.
    auto buttons = openDropDown();
    ASSERT_EQ (buttons.size(), 2u);
    ProductTestInstance::showOnly (state(), DriveFlexerId);
    state().selectedSection.set (SectionId{ DriveFlexerId, 0 });
    shell->timerCallback();
    runPostedCalls();
    EXPECT_TRUE (gone (buttons)) << "another module selected";

    // The editor closed.
    buttons = openDropDown();
    ASSERT_EQ (buttons.size(), 2u);
    editor.reset();
    shell = nullptr;
    runPostedCalls();
    EXPECT_TRUE (gone (buttons)) << "editor closed";
}
