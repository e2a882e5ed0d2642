#include "WaveControlRig.h"

#include "support/ScratchFolder.h"

#include "model/FlexerCatalogue.h"
#include "tables/PreferenceKeys.h"
#include "ui/kit/ClickControl.h"
#include "ui/kit/EditorServices.h"
#include "ui/kit/menus/CallbackPopupMenu.h"
#include "ui/wave/WaveToolButtons.h"

using namespace WaveControlRig;
using TestSupport::ScratchFolder;

namespace
{
std::vector<WavePoint> evenPoints (int count)
{
    std::vector<WavePoint> points;
    for (int i = 0; i < count; ++i)
        points.push_back ({ i * 16, (float) (i % 3) / 3.0f, WavePoint::hard });
    return points;
}

/** The rig with its edit operations and the shared clipboard file of the private home. */
struct EditRig : Rig
{
    using Rig::Rig;
    WaveEditUtil& edits() { return control->getEditUtil(); }

    void selectAll()
    {
        edits().selectAll();
        ASSERT_TRUE (control->hasSelection());
    }

    /** The entries of the context menu: text, enabled, ticked; actions run by text. */
    struct MenuEntry
    {
        juce::String text;
        bool enabled = false, ticked = false;
        int index = 0;
    };

    std::vector<MenuEntry> menu (CallbackPopupMenu& popup)
    {
        edits().buildPopup (popup);
        std::vector<MenuEntry> entries;
        for (juce::PopupMenu::MenuItemIterator it (popup); it.next();)
        {
            const auto& item = it.getItem();
            if (item.itemID > 0)
                entries.push_back ({ item.text, item.isEnabled, item.isTicked, item.itemID - 1 });
        }
        return entries;
    }

    MenuEntry entry (const juce::String& text)
    {
        CallbackPopupMenu popup (services.provider);
        for (auto& e : menu (popup))
            if (e.text == text)
                return e;
        ADD_FAILURE() << "no entry " << text;
        return {};
    }

    void choose (const juce::String& text)
    {
        CallbackPopupMenu popup (services.provider);
        for (auto& e : menu (popup))
            if (e.text == text)
                (*popup.getActions())[(size_t) e.index]();
    }
};

juce::String patternRefusal (const char* action)
{
    return TextManager::format (texts().wavePatternTooManyPoints, { { "action", action } });
}
} // namespace

TEST (WaveEditUtil, MoveRotatesThePatternAndWrapsAtTheEnds)
{
    struct Case
    {
        const char* name;
        WaveModifier modifier;
        std::vector<WavePoint> before, after;
    };
    const std::vector<Case> cases{
        { "right past the end wraps to 0",
          WaveModifier::MoveRight,
          { { 1000, 0.5f, 1 }, { 7680, -1.0f, 3 } },
          { { 0, -1.0f, 3 }, { 1512, 0.5f, 1 } } },
        { "left past the start re-enters at the end",
          WaveModifier::MoveLeft,
          { { 256, 0.25f, 2 }, { 4096, 1.0f, 3 } },
          { { 3584, 1.0f, 3 }, { 7936, 0.25f, 2 } } },
        { "fine steps move by 32", WaveModifier::MoveRightSlow, { { 100, 0.0f, 1 } }, { { 132, 0.0f, 1 } } },
        { "fine left", WaveModifier::MoveLeftSlow, { { 100, 0.0f, 1 } }, { { 68, 0.0f, 1 } } },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        EditRig rig;
        rig.setPoints (c.before);
        rig.edits().applyModifier (c.modifier);
        EXPECT_EQ (rig.points(), c.after);
        EXPECT_EQ (rig.undoSteps(), 1);
    }

    EditRig empty;
    empty.edits().waveMove (1, false);
    EXPECT_TRUE (empty.points().empty());
    EXPECT_EQ (empty.undoSteps(), 0);
}

TEST (WaveEditUtil, PatternMultiplicationStopsBelowFiveHundredPoints)
{
    struct Case
    {
        int points, factor;
        bool refused;
    };
    for (const auto& c : std::vector<Case>{ { 249, 2, false }, { 250, 2, true }, { 166, 3, false }, { 167, 3, true } })
    {
        SCOPED_TRACE (juce::String (c.points) + " x " + juce::String (c.factor));
        EditRig rig;
        rig.setPoints (evenPoints (c.points));
        rig.edits().waveMultiplyPattern (c.factor);
        if (c.refused)
        {
            EXPECT_EQ ((int) rig.points().size(), c.points);
            EXPECT_EQ (rig.undoSteps(), 0);
            EXPECT_EQ (rig.services.tips().back(), patternRefusal (c.factor == 2 ? "double" : "triple"));
        }
        else
        {
            EXPECT_EQ ((int) rig.points().size(), c.points * c.factor);
            EXPECT_EQ (rig.undoSteps(), 1);
        }
    }
}

TEST (WaveEditUtil, PatternCompressesAndRepeatsTheWaveOrTheSelection)
{
    EditRig rig;
    rig.setPoints ({ { 0, -1.0f, 3 }, { 4096, 1.0f, 1 } });
    rig.edits().applyModifier (WaveModifier::TriplePattern);
    EXPECT_EQ (rig.points(),
               (std::vector<WavePoint>{ { 0, -1.0f, 3 },
                                        { 1365, 1.0f, 1 },
                                        { 2730, -1.0f, 3 },
                                        { 4095, 1.0f, 1 },
                                        { 5461, -1.0f, 3 },
                                        { 6826, 1.0f, 1 } }));

    // A selection spanning 1000..3000 doubles inside its own span; the new points are the selection.
    rig.setPoints ({ { 0, 0.0f, 1 }, { 1000, 1.0f, 3 }, { 3000, -1.0f, 3 }, { 8000, 0.0f, 1 } });
    const auto from = rig.pixelOf ({ 1000, 0.0f, 1 }).x - 10, to = rig.pixelOf ({ 3000, 0.0f, 1 }).x + 10;
    rig.control->getSelectionController().replaceSelection ({ from, 0, to - from, 200 }).activateForModel (
        rig.control->getSelectionController().shown, true, false, std::nullopt);
    ASSERT_EQ (rig.wave().getData()->selection->points.size(), 2u);
    rig.edits().waveMultiplyPattern (2);
    EXPECT_EQ (rig.points(),
               (std::vector<WavePoint>{ { 0, 0.0f, 1 },
                                        { 1000, 1.0f, 3 },
                                        { 2000, -1.0f, 3 },
                                        { 2000, 1.0f, 3 },
                                        { 3000, -1.0f, 3 },
                                        { 8000, 0.0f, 1 } }));
    EXPECT_EQ (rig.wave().getData()->selection->points.size(), 4u);

    // One selected point, or points of one x: nothing, and no notice.
    const auto tips = rig.services.tips().size();
    rig.setPoints ({ { 2000, 1.0f, 3 }, { 2000, -1.0f, 3 }, { 6000, 0.0f, 1 } });
    rig.selectAll();
    rig.control->getSelectionController().replaceSelection ({ 0, 0, 430, 200 }).activateForModel (
        rig.control->getSelectionController().shown, true, false, std::nullopt);
    const auto steps = rig.undoSteps();
    rig.edits().waveMultiplyPattern (2);
    EXPECT_EQ (rig.undoSteps(), steps);
    EXPECT_EQ (rig.services.tips().size(), tips);
}

TEST (WaveEditUtil, SnappingTakesTheLowerLineOnATie)
{
    // 64 columns of 128 steps; 4 rows per unit of y.
    EXPECT_EQ (WaveEditUtil::snapToColumns (64, 64), 0);
    EXPECT_EQ (WaveEditUtil::snapToColumns (65, 64), 128);
    EXPECT_EQ (WaveEditUtil::snapToColumns (8191, 64), 8192);
    EXPECT_FLOAT_EQ (WaveEditUtil::snapToRows (0.125f, 4), 0.0f);
    EXPECT_FLOAT_EQ (WaveEditUtil::snapToRows (0.13f, 4), 0.25f);
    EXPECT_FLOAT_EQ (WaveEditUtil::snapToRows (-0.125f, 4), -0.25f);

    EditRig rig;
    rig.setPoints ({ { 64, 0.125f, 3 }, { 4000, 0.9f, 1 } });
    rig.choose ("Move points to grid");
    const auto rows = rig.control->getGrid().getValueStepsPerUnit();
    const auto points = rig.points();
    ASSERT_EQ (points.size(), 2u);
    EXPECT_EQ (points[0].x, 0);
    EXPECT_FLOAT_EQ (points[0].y, WaveEditUtil::snapToRows (0.125f, rows));
    EXPECT_EQ (points[1].x, 3968);
}

TEST (WaveEditUtil, FlipsResetsDeleteAndRandomKeepTheirPromises)
{
    EditRig rig;
    rig.setPoints ({ { 0, -1.0f, 3 }, { 2000, 0.5f, 1 }, { 6000, 1.0f, 2 } });
    rig.edits().flipHorizontal();
    EXPECT_EQ (rig.points(),
               (std::vector<WavePoint>{ { 2192, 1.0f, 2 }, { 6192, 0.5f, 1 }, { 8192, -1.0f, 3 } }));
    rig.edits().flipVertical();
    EXPECT_EQ (rig.points(),
               (std::vector<WavePoint>{ { 2192, -1.0f, 2 }, { 6192, -0.5f, 1 }, { 8192, 1.0f, 3 } }));

    // Random with a selection keeps the leftmost and rightmost x.
    rig.setPoints ({ { 1000, 0.0f, 1 }, { 2000, 0.0f, 1 }, { 3000, 0.0f, 1 }, { 7000, 0.0f, 1 } });
    rig.control->getSelectionController().replaceSelection ({ 50, 0, 400, 200 }).activateForModel (
        rig.control->getSelectionController().shown, true, false, std::nullopt);
    ASSERT_EQ (rig.wave().getData()->selection->points.size(), 3u);
    for (int i = 0; i < 20; ++i)
    {
        rig.edits().waveRandom (false, false);
        std::vector<int> xs;
        for (const auto* p : rig.wave().getData()->selection->points)
            xs.push_back (p->x);
        EXPECT_EQ (*std::min_element (xs.begin(), xs.end()), 1000);
        EXPECT_EQ (*std::max_element (xs.begin(), xs.end()), 3000);
        EXPECT_EQ (rig.points().back().x, 7000);
    }

    // Delete with a selection takes exactly the selected points and the selection.
    rig.edits().deletePoints();
    EXPECT_EQ (rig.points(), (std::vector<WavePoint>{ { 7000, 0.0f, 1 } }));
    EXPECT_EQ (rig.wave().getData()->selection, nullptr);

    for (auto [modifier, point] : std::vector<std::pair<WaveModifier, WavePoint>>{
             { WaveModifier::ResetTop, { 0, 1.0f, 3 } },
             { WaveModifier::ResetMiddle, { 0, 0.0f, 1 } },
             { WaveModifier::ResetBottom, { 0, -1.0f, 3 } } })
    {
        rig.edits().applyModifier (modifier);
        EXPECT_EQ (rig.points(), std::vector<WavePoint>{ point });
    }
    const auto steps = rig.undoSteps();
    rig.edits().applyModifier (WaveModifier::ResetBottom);
    EXPECT_EQ (rig.undoSteps(), steps) << "an unchanged wave records nothing";
    rig.edits().deletePoints();
    EXPECT_TRUE (rig.points().empty());
}

TEST (WaveEditUtil, MenuEntriesFollowTheWaveTheSelectionAndThePreferences)
{
    EditRig rig;
    rig.control->popupSetup.withOscilloscopeSection = true;
    EXPECT_FALSE (rig.entry ("Select all points").enabled);
    EXPECT_FALSE (rig.entry ("Move points to grid").enabled);
    EXPECT_FALSE (rig.entry ("Flip horizontal").enabled);
    EXPECT_FALSE (rig.entry ("Paste wave").enabled) << "nothing copied yet";
    EXPECT_FALSE (rig.entry ("Snap on by default").ticked);
    EXPECT_TRUE (rig.entry ("Auto").ticked);

    rig.setPoints ({ { 0, 0.0f, 1 } });
    EXPECT_FALSE (rig.entry ("Select all points").enabled);
    EXPECT_TRUE (rig.entry ("Flip vertical").enabled);
    rig.setPoints ({ { 0, 0.0f, 1 }, { 4000, 1.0f, 3 } });
    rig.choose ("Select all points");
    EXPECT_TRUE (rig.control->hasSelection());
    EXPECT_FALSE (rig.entry ("Copy wave").enabled);
    EXPECT_FALSE (rig.entry ("Paste wave").enabled);
    rig.control->getSelectionController().clearSelection();

    rig.choose ("Snap on by default");
    EXPECT_EQ (rig.services.preferences().getValue (PreferenceKeys::snapToGridByDefault()), "Yes");
    EXPECT_TRUE (rig.settings.isSnapped.getValue());
    EXPECT_TRUE (rig.entry ("Snap on by default").ticked);
    rig.choose ("Triplet");
    EXPECT_TRUE (rig.settings.showTripletGrid.getValue());
    rig.choose ("Magnitude");
    EXPECT_EQ (rig.settings.oscilloscopeViewMode.getValue(), OscilloscopeViewMode::mode2);

    rig.control->popupSetup.isPitch = true;
    EXPECT_TRUE (rig.entry ("Snap Pitch by default").ticked) << "absent means on for pitch";
    rig.choose ("Snap Pitch by default");
    EXPECT_EQ (rig.services.preferences().getValue (PreferenceKeys::snapPitchToGridByDefault()), "No");
    EXPECT_FALSE (rig.settings.isSnapped.getValue());
}

TEST (WaveEditUtil, CopyAndPasteGoThroughTheSharedClipboardFile)
{
    ScratchFolder scratch;
    const auto file = scratch.folder.getChildFile ("Brellinox/WaveClipboard.json");
    EditRig first (false, file);
    EditRig second (false, file);
    const std::vector<WavePoint> shape{ { 0, -1.0f, 3 }, { 4096, 1.0f, 1 } };
    first.setPoints (shape);
    first.choose ("Copy wave");
    EXPECT_EQ (first.services.tips().back(), texts().waveCopyConfirm.value);
    EXPECT_TRUE (file.existsAsFile());

    // A flat wave takes the clipboard unscaled, also with Shift.
    second.setPoints ({ { 0, 0.5f, 1 } });
    EXPECT_TRUE (second.entry ("Paste wave").enabled);
    second.edits().paste (true);
    EXPECT_EQ (second.points(), shape);
    EXPECT_EQ (second.services.tips().back(), texts().wavePasteConfirm.value);

    // With Shift onto a ranged wave the paste is fitted into its range.
    second.setPoints ({ { 0, 0.0f, 1 }, { 100, 0.5f, 1 } });
    second.edits().paste (true);
    ASSERT_EQ (second.points().size(), 2u);
    EXPECT_FLOAT_EQ (second.points()[0].y, 0.0f);
    EXPECT_FLOAT_EQ (second.points()[1].y, 0.5f);
    second.edits().paste (false);
    EXPECT_EQ (second.points(), shape);
}

TEST (WaveEditUtil, ACopyWhoseFileCannotBeWrittenSaysSoAndStaysPasteableHere)
{
    ScratchFolder scratch;
    const auto blocker = scratch.folder.getChildFile ("Brellinox");
    ASSERT_TRUE (blocker.replaceWithText ("a file where the folder should be"));
    EditRig rig (false, blocker.getChildFile ("WaveClipboard.json"));
    const std::vector<WavePoint> shape{ { 0, -1.0f, 3 }, { 4096, 1.0f, 1 } };
    rig.setPoints (shape);
    EXPECT_FALSE (rig.edits().copy());
    EXPECT_EQ (rig.services.tips().back(), texts().waveCopyFailed.value);
    EXPECT_NE (rig.services.tips().back(), texts().waveCopyConfirm.value);

    rig.setPoints ({ { 0, 0.0f, 1 } });
    EXPECT_TRUE (rig.entry ("Paste wave").enabled);
    rig.edits().paste (false);
    EXPECT_EQ (rig.points(), shape);
}

// Runs only as the child of the test below: pastes what the parent copied, then copies its own wave.
TEST (WaveClipboardChild, PastesTheParentsCopyAndCopiesBack)
{
    const auto path = juce::SystemStats::getEnvironmentVariable ("KESTRELON_TEST_WAVE_CLIPBOARD", {});
    if (path.isEmpty())
        GTEST_SKIP() << "runs only when started by WaveEditUtil.CopyInOneProcessPastesInAnother";
    EditRig rig (false, juce::File (path));
    rig.setPoints ({ { 0, 0.0f, 1 } });
    rig.choose ("Paste wave");
    ASSERT_EQ (rig.points(), (std::vector<WavePoint>{ { 0, -1.0f, 3 }, { 2048, 0.75f, 2 }, { 6000, 1.0f, 1 } }));
    rig.setPoints ({ { 100, 0.25f, 3 } });
    rig.choose ("Copy wave");
}

TEST (WaveEditUtil, CopyInOneProcessPastesInAnother)
{
    ScratchFolder scratch;
    const auto file = scratch.folder.getChildFile ("Brellinox/WaveClipboard.json");
    EditRig rig (false, file);
    rig.setPoints ({ { 0, -1.0f, 3 }, { 2048, 0.75f, 2 }, { 6000, 1.0f, 1 } });
    rig.choose ("Copy wave");
    // The child's write must read as newer than ours.
    juce::Thread::sleep (20);

    ::setenv ("KESTRELON_TEST_WAVE_CLIPBOARD", file.getFullPathName().toRawUTF8(), 1);
    juce::ChildProcess child;
    const auto executable = juce::File::getSpecialLocation (juce::File::currentExecutableFile);
    ASSERT_TRUE (child.start (juce::StringArray{ executable.getFullPathName(),
                                                 "--gtest_filter=WaveClipboardChild.PastesTheParentsCopyAndCopiesBack" }));
    const auto output = child.readAllProcessOutput();
    ::unsetenv ("KESTRELON_TEST_WAVE_CLIPBOARD");
    ASSERT_EQ (child.getExitCode(), 0u) << output;
    ASSERT_TRUE (output.contains ("[       OK ]")) << output;

    rig.choose ("Paste wave");
    EXPECT_EQ (rig.points(), (std::vector<WavePoint>{ { 100, 0.25f, 3 } }));
}

TEST (WaveEditUtil, UndoAndRedoWalkTheWavesLog)
{
    EditRig rig;
    rig.setPoints ({ { 0, 0.0f, 1 } });
    rig.edits().applyModifier (WaveModifier::ResetTop);
    rig.edits().applyModifier (WaveModifier::Undo);
    EXPECT_EQ (rig.points(), (std::vector<WavePoint>{ { 0, 0.0f, 1 } }));
    rig.edits().applyModifier (WaveModifier::Undo);
    EXPECT_EQ (rig.points(), (std::vector<WavePoint>{ { 0, 0.0f, 1 } }));
    rig.edits().applyModifier (WaveModifier::Redo);
    EXPECT_EQ (rig.points(), (std::vector<WavePoint>{ { 0, 1.0f, 3 } }));
    rig.edits().applyModifier (WaveModifier::Redo);
    EXPECT_EQ (rig.points(), (std::vector<WavePoint>{ { 0, 1.0f, 3 } }));
}

//==============================================================================
namespace
{
/** The product's tool and action bars on the rig's wave, with a Shift key the test holds. */
struct BarRig : EditRig
{
    BarRig()
    {
        keys = new UiModifierState (services.provider, [this] { return mods; });
        services.provider.addService<UiModifierState> (ServiceDomain::editor, std::unique_ptr<UiModifierState> (keys));
        const auto& section = getFlexerConfig (FilterFlexerId).sections.front();
        actions = std::make_unique<WaveToolButtonsKestrelon> (services.provider, Defs::Band::mid, section, *control, true);
        tools = std::make_unique<WaveToolButtonsKestrelon> (services.provider, Defs::Band::mid, section, *control, false);
    }

    ~BarRig()
    {
        actions.reset();
        tools.reset();
    }

    void holdShift (bool held)
    {
        mods = held ? juce::ModifierKeys (juce::ModifierKeys::shiftModifier) : juce::ModifierKeys();
        services.drain();
    }

    ClickControl& button (WaveModifier m) { return *actions->findControl (m); }

    juce::ModifierKeys mods;
    UiModifierState* keys = nullptr;
    std::unique_ptr<WaveToolButtonsKestrelon> actions, tools;
};
} // namespace

TEST (WaveToolButtons, ShiftSwapsTheFourAlternates)
{
    BarRig rig;
    using M = WaveModifier;
    const std::vector<std::pair<M, M>> pairs{
        { M::Random, M::RandomY }, { M::DoublePattern, M::TriplePattern }, { M::MoveLeft, M::MoveLeftSlow }, { M::MoveRight, M::MoveRightSlow }
    };
    for (auto held : { false, true, false })
    {
        rig.holdShift (held);
        for (auto [primary, alternate] : pairs)
        {
            EXPECT_EQ (rig.button (primary).isVisible(), ! held);
            EXPECT_EQ (rig.button (alternate).isVisible(), held);
            EXPECT_EQ (rig.button (primary).getPosition(), rig.button (alternate).getPosition());
        }
        for (auto m : { M::DeletePoints, M::Undo, M::Redo })
            EXPECT_TRUE (rig.button (m).isVisible());
        EXPECT_TRUE (rig.actions->getMoreButton()->isVisible());
    }

    // Shift-clicking the pattern button triples.
    rig.setPoints ({ { 0, 0.0f, 1 } });
    rig.holdShift (true);
    rig.button (M::TriplePattern).click ({});
    EXPECT_EQ (rig.points().size(), 3u);
}

TEST (WaveToolButtons, EnablingFollowsTheWaveTheSelectionAndTheLog)
{
    BarRig rig;
    using M = WaveModifier;
    const auto waveButtonsEnabled = [&] (bool expected)
    {
        for (auto m : { M::MoveLeft, M::MoveLeftSlow, M::MoveRight, M::MoveRightSlow, M::DoublePattern, M::TriplePattern, M::Random, M::RandomY })
            EXPECT_EQ (rig.button (m).isEnabled(), expected) << (int) m;
    };
    waveButtonsEnabled (false);
    EXPECT_TRUE (rig.button (M::DeletePoints).isEnabled());
    EXPECT_FALSE (rig.tools->getSelectionButton()->isEnabled());
    EXPECT_FALSE (rig.button (M::Undo).isEnabled());
    EXPECT_FALSE (rig.button (M::Redo).isEnabled());

    rig.setPoints ({ { 0, 0.0f, 1 } });
    waveButtonsEnabled (true);
    EXPECT_FALSE (rig.tools->getSelectionButton()->isEnabled());

    rig.button (M::MoveRight).click ({});
    EXPECT_TRUE (rig.button (M::Undo).isEnabled());
    EXPECT_FALSE (rig.button (M::Redo).isEnabled());
    rig.button (M::Undo).click ({});
    EXPECT_FALSE (rig.button (M::Undo).isEnabled());
    EXPECT_TRUE (rig.button (M::Redo).isEnabled());
    EXPECT_EQ (rig.points(), (std::vector<WavePoint>{ { 0, 0.0f, 1 } }));
    rig.button (M::Random).click ({});
    EXPECT_FALSE (rig.button (M::Redo).isEnabled()) << "a new edit ends redo";

    // The selection button selects all, then clears, and its tip says which.
    rig.setPoints ({ { 0, 0.0f, 1 }, { 4000, 1.0f, 3 } });
    auto& selection = *rig.tools->getSelectionButton();
    EXPECT_TRUE (selection.isEnabled());
    EXPECT_EQ (selection.getTipClient()->getTip(), texts().waveSelection.value);
    selection.click ({});
    EXPECT_TRUE (rig.control->hasSelection());
    EXPECT_EQ (selection.getTipClient()->getTip(), texts().waveClearSelection.value);
    selection.click ({});
    EXPECT_FALSE (rig.control->hasSelection());
    EXPECT_EQ (selection.getTipClient()->getTip(), texts().waveSelection.value);
}

TEST (WaveToolButtons, DeleteWithoutASelectionResetsToTheSectionsLevel)
{
    BarRig rig;
    for (auto [level, point] : std::vector<std::pair<int, WavePoint>>{
             { 0, { 0, 1.0f, 3 } }, { 1, { 0, 0.0f, 1 } }, { 2, { 0, -1.0f, 3 } } })
    {
        rig.actions->resetLevel = level;
        rig.setPoints ({ { 100, 0.3f, 2 }, { 5000, -0.3f, 2 } });
        rig.button (WaveModifier::DeletePoints).click ({});
        EXPECT_EQ (rig.points(), std::vector<WavePoint>{ point });
    }
    rig.actions->resetLevel = 7;
    rig.setPoints ({ { 100, 0.3f, 2 } });
    rig.button (WaveModifier::DeletePoints).click ({});
    EXPECT_TRUE (rig.points().empty());

    rig.actions->resetLevel = 1;
    rig.setPoints ({ { 100, 0.3f, 2 }, { 2000, 0.3f, 2 }, { 7000, -0.3f, 2 } });
    rig.control->getSelectionController().replaceSelection ({ 0, 0, 300, 200 }).activateForModel (
        rig.control->getSelectionController().shown, true, false, std::nullopt);
    rig.button (WaveModifier::DeletePoints).click ({});
    EXPECT_EQ (rig.points(), (std::vector<WavePoint>{ { 7000, -0.3f, 2 } }));
}

TEST (WaveToolButtons, BarsLayOutWithTheirSpacers)
{
    BarRig rig;
    const auto& buttons = rig.actions->getButtons();
    ASSERT_EQ (buttons.size(), 8u);
    // delete, 8 px, random, 3 px, pattern: two spacers make the group gap, one makes 3 px.
    EXPECT_EQ (buttons[1].first->getX(), buttons[0].first->getRight() + 8);
    EXPECT_EQ (buttons[2].first->getX(), buttons[1].first->getRight() + 3);
    EXPECT_TRUE (rig.actions->getMoreButton()->m_clickOnMouseDown);

    const auto& tools = rig.tools->getButtons();
    ASSERT_EQ (tools.size(), 6u);
    EXPECT_EQ (tools[3].first->getY(), tools[2].first->getBottom() + 28) << "the spacer after the selection button";
    EXPECT_EQ (tools[1].first->getY(), tools[0].first->getBottom() + 3);
    EXPECT_GT (rig.tools->getHeight(), 0);
    EXPECT_EQ (rig.actions->getWidth(), rig.actions->getMoreButton()->getRight());

    // The pen choices set the edit mode; the snap toggle flips the setting.
    tools[3].first->click ({});
    EXPECT_EQ (rig.settings.editMode.getValue(), 1);
    tools[1].first->click ({});
    EXPECT_TRUE (rig.settings.isSnapped.getValue());
}
