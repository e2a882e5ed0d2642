#include "WaveControlRig.h"

#include "support/MessageLoop.h"
#include "support/ScratchFolder.h"

#include "model/FlexerBandStateBase.h"
#include "model/FlexerSectionState.h"
#include "model/PluginState.h"
#include "model/UserWaveStateModel.h"
#include "ui/kit/UiKeys.h"
#include "ui/kit/elements/WaveElement.h"
#include "ui/wave/WaveButtons.h"
#include "wave/FactoryWaveProvider.h"

using namespace WaveControlRig;
using TestSupport::ScratchFolder;

namespace
{
const DefaultFactoryWaveProvider& factoryWaves()
{
    static const DefaultFactoryWaveProvider provider;
    return provider;
}

/** One plug-in instance's strip for the Filter module's first section in the mid band, over its own plug-in state
    and a favourites store on a folder the test may share between instances. */
struct Strip
{
    explicit Strip (const juce::File& dataFolder)
        : state (services.provider)
        , favourites (dataFolder, 50)
    {
        panel = std::make_unique<WaveButtons> (
            services.provider, lfo().wave, state, favourites, factoryWaves(), Defs::Band::mid, SectionId{ FilterFlexerId, 0 });
    }

    ~Strip() { panel.reset(); }

    FlexerLfoState& lfo() { return state.filter.getBandState (Defs::Band::mid)->getSection (0)->lfo; }

    void setWave (const std::vector<WavePoint>& points)
    {
        WaveStateModel source;
        source.setPointValues (points);
        StateUpdateContext context;
        lfo().wave.getWaveModifier().assign (source, context);
    }

    WaveButtons::WaveButton& factoryButton (int index)
    {
        return *dynamic_cast<WaveButtons::WaveButton*> (panel->factoryContainer->getChildComponent (index));
    }

    Services services;
    PluginState state;
    FlexerFavoriteWaveHandler favourites;
    std::unique_ptr<WaveButtons> panel;
};

const juce::ModifierKeys withShift (juce::ModifierKeys::shiftModifier);
} // namespace

TEST (WaveButtons, CodesNameEachButtonOnce)
{
    struct Case
    {
        SelectedWaveId id;
        int code;
    };
    for (const auto& c : std::vector<Case>{
             { { 0, 0 }, 1 }, { { 2, 3 }, 2004 }, { { -1, 0 }, 0 }, { { 1000, 8 }, 1000009 }, { { 3, -1 }, 0 } })
        EXPECT_EQ (waveButtonCode (c.id), c.code) << c.id.group << "/" << c.id.localIndex;
}

TEST (WaveButtons, AFactoryButtonAppliesItsWaveUntilTheWaveIsEdited)
{
    ScratchFolder scratch;
    Strip strip (scratch.folder);
    // A factory wave with a value range (the first ones of a category may be flat).
    int index = -1;
    for (int i = 0; i < strip.panel->factoryContainer->getNumChildComponents() && index < 0; ++i)
        if (const auto* wave = strip.factoryButton (i).getWave())
        {
            float lo = 1.0f, hi = -1.0f;
            for (const auto& p : wave->getPoints())
            {
                lo = std::min (lo, p->y);
                hi = std::max (hi, p->y);
            }
            if (hi - lo > 0.7f)
                index = i;
        }
    ASSERT_GE (index, 0);
    auto& button = strip.factoryButton (index);
    const SelectedWaveId id{ 1, index };

    button.click ({});
    EXPECT_TRUE (sameWavePoints (strip.lfo().wave, *button.getWave()));
    EXPECT_EQ (strip.lfo().selectedWaveButton.getValue(), id);
    EXPECT_EQ (strip.panel->highlightState.getValue(), 1000 + index + 1);
    EXPECT_TRUE (button.isOn());

    // An edit of the wave (not the buttons' own) drops the selection and the highlight.
    strip.setWave ({ { 0, 0.2f, 1 }, { 4000, -0.4f, 3 } });
    EXPECT_TRUE (strip.lfo().selectedWaveButton.getValue().isNone());
    EXPECT_EQ (strip.panel->highlightState.getValue(), 0);

    // Shift fits the button's wave into the edited wave's range and selects nothing.
    button.click (withShift);
    const auto points = strip.lfo().wave.getPointValues();
    ASSERT_EQ (points.size(), button.getWave()->getPoints().size());
    for (const auto& p : points)
    {
        EXPECT_GE (p.y, -0.4f - 1.0e-5f);
        EXPECT_LE (p.y, 0.2f + 1.0e-5f);
    }
    EXPECT_TRUE (strip.lfo().selectedWaveButton.getValue().isNone());
    EXPECT_EQ (strip.panel->highlightState.getValue(), 0);

    // On a flat wave Shift applies the wave unchanged and selects it.
    strip.setWave ({ { 0, 0.5f, 1 } });
    button.click (withShift);
    EXPECT_TRUE (sameWavePoints (strip.lfo().wave, *button.getWave()));
    EXPECT_EQ (strip.lfo().selectedWaveButton.getValue(), id);
}

TEST (WaveButtons, TheTabFollowsTheModulesSavedGroup)
{
    ScratchFolder scratch;
    Strip strip (scratch.folder);
    const auto categories = factoryWaves().getNumCategories (FilterFlexerId, 0);
    ASSERT_GE (categories, 2);

    strip.state.filter.selectedWaveGroup.set (categories + 2);
    EXPECT_EQ (strip.panel->tabState.getValue(), 0) << "out of range opens the first category";
    EXPECT_EQ (strip.state.filter.selectedWaveGroup.getValue(), categories + 2) << "kept until the user chooses";

    strip.panel->tabs.back()->click ({});
    EXPECT_EQ (strip.state.filter.selectedWaveGroup.getValue(), WaveButtons::favouritesTab);
    EXPECT_TRUE (strip.panel->favouritesContainer->isVisible());
    EXPECT_FALSE (strip.panel->factoryContainer->isVisible());

    strip.panel->tabs[1]->click ({});
    EXPECT_EQ (strip.state.filter.selectedWaveGroup.getValue(), 1);
    EXPECT_EQ (strip.panel->factoryContainer->getNumChildComponents(), factoryWaves().getNumWaves (FilterFlexerId, 0, 1));
    EXPECT_EQ (strip.factoryButton (0).id, (SelectedWaveId{ 2, 0 }));
}

TEST (WaveButtons, AFavouriteStoredInOneInstanceAppearsInAnother)
{
    ScratchFolder scratch;
    Strip mine (scratch.folder), theirs (scratch.folder);
    mine.setWave ({ { 0, -1.0f, 3 }, { 4096, 1.0f, 1 } });

    auto& slot = *mine.panel->favouriteButtons[0];
    EXPECT_EQ (slot.getWave(), nullptr);
    slot.click ({});
    EXPECT_TRUE (mine.favourites.getSlotFile (FilterFlexerId, 0).getFileName() == "Wave1.json");
    EXPECT_TRUE (mine.favourites.getSlotFile (FilterFlexerId, 0).existsAsFile());
    EXPECT_EQ (mine.lfo().selectedWaveButton.getValue(), (SelectedWaveId{ 1000, 0 }));
    EXPECT_EQ (mine.panel->highlightState.getValue(), 1000001);
    ASSERT_NE (slot.getWave(), nullptr);
    EXPECT_TRUE (slot.getPreview()->isVisible());

    // The other instance's store notices the file and its strip shows the wave, without a restart.
    auto& other = *theirs.panel->favouriteButtons[0];
    ASSERT_TRUE (TestSupport::runMessageLoopUntil ([&] { return other.getWave() != nullptr; }));
    EXPECT_TRUE (sameWavePoints (*other.getWave(), mine.lfo().wave));
    EXPECT_TRUE (other.getPreview()->isVisible());
    EXPECT_FALSE (other.getPreview()->getOutline().isEmpty());

    // The other instance applies it, then the first deletes it: the other deselects and shows the slot empty.
    other.click ({});
    EXPECT_EQ (theirs.lfo().selectedWaveButton.getValue(), (SelectedWaveId{ 1000, 0 }));
    slot.deleteAction();
    EXPECT_TRUE (mine.lfo().selectedWaveButton.getValue().isNone());
    EXPECT_EQ (mine.favourites.getFavoriteWave (FilterFlexerId, 0), nullptr);
    ASSERT_TRUE (TestSupport::runMessageLoopUntil ([&] { return other.getWave() == nullptr; }));
    EXPECT_TRUE (theirs.lfo().selectedWaveButton.getValue().isNone());
    EXPECT_FALSE (other.getPreview()->isVisible());
}

TEST (WaveButtons, AFavouriteThatCannotBeWrittenKeepsTheOldWaveAndSaysSo)
{
    ScratchFolder scratch;
    Strip strip (scratch.folder);
    strip.setWave ({ { 0, 0.25f, 1 } });
    auto& slot = *strip.panel->favouriteButtons[2];
    slot.click ({});
    ASSERT_NE (slot.getWave(), nullptr);

    // A folder in place of the slot's file makes the next write fail.
    const auto file = strip.favourites.getSlotFile (FilterFlexerId, 2);
    ASSERT_TRUE (file.deleteFile());
    ASSERT_TRUE (file.getChildFile ("in the way").create());
    strip.setWave ({ { 0, -0.75f, 3 } });
    slot.saveAction();
    ASSERT_NE (slot.getWave(), nullptr);
    EXPECT_EQ (slot.getWave()->getPointValues(), (std::vector<WavePoint>{ { 0, 0.25f, 1 } }));
    const auto tips = strip.services.tips();
    ASSERT_FALSE (tips.empty());
    EXPECT_EQ (tips.back(), TextManager::format (texts().kestrelonWaveButtonFavoriteWriteFailed, { { "index", "3" } }));
}

TEST (WaveButtons, AUserSlotStoresTheWaveForItsSectionAndFlashesWhenFired)
{
    ScratchFolder scratch;
    Strip strip (scratch.folder);
    strip.setWave ({ { 0, -0.5f, 3 }, { 2048, 0.5f, 1 } });
    auto& button = *strip.panel->userButtons[4];
    EXPECT_EQ (button.getWave(), nullptr);
    EXPECT_EQ (WaveButtons::UserWaveButton::noteName (4), "F");

    button.click ({});
    auto& user = strip.state.userWaves.get (4);
    EXPECT_EQ (user.waveStateModel.getPointValues(), strip.lfo().wave.getPointValues());
    EXPECT_EQ (user.targetedWaveStatus.getValue(), (TargetedWaveStatus{ FilterFlexerId, 0, Defs::Band::mid }));
    EXPECT_EQ (strip.lfo().selectedWaveButton.getValue(), (SelectedWaveId{ 0, 4 }));
    EXPECT_EQ (strip.panel->highlightState.getValue(), 5);

    // A slot fired by MIDI (the audio side selects it, the message side follows) is the highlighted one.
    strip.lfo().selectedWaveButton.set ({ 0, 7 });
    EXPECT_TRUE (strip.panel->userButtons[7]->isOn());
    EXPECT_FALSE (button.isOn());
    strip.lfo().selectedWaveButton.set ({ 0, 4 });

    // The MIDI switch shows the badges and the tabbed outline.
    EXPECT_FALSE (button.badge->isVisible());
    strip.state.fireWavesViaMidi.set (true);
    EXPECT_TRUE (button.badge->isVisible());
    EXPECT_TRUE (button.hitTest (20, 26)) << "the tab under the face takes clicks";
    EXPECT_EQ (button.getTipClient()->getTip(),
               TextManager::format (texts().kestrelonWaveButtonUserAssignedMidiSwitchOn,
                                    { { "note", "F" }, { "section", WaveButtons::sectionName (FilterFlexerId, 0, Defs::Band::mid) } }));

    // A fire (the audio side toggles the indicator) shows the flash at the next tick and hides it at the 25th.
    auto* flash = button.badge->findPart (PartKeys::BACK1);
    user.triggerIndicator.set (! user.triggerIndicator.getValue());
    EXPECT_FALSE (flash->isVisible());
    for (int tick = 1; tick <= 25; ++tick)
    {
        strip.services.timerSlaves->tickAll();
        EXPECT_EQ (flash->isVisible(), tick < 25) << "tick " << tick;
        if (tick == 1)
            EXPECT_NEAR (flash->getAlpha(), 0.5625f, 1.0f / 255.0f);
    }

    // Delete on the selected slot clears the selection; the slot is empty again.
    button.deleteAction();
    EXPECT_TRUE (strip.lfo().selectedWaveButton.getValue().isNone());
    EXPECT_EQ (button.getWave(), nullptr);
    EXPECT_EQ (user.targetedWaveStatus.getValue().localSectionIndex, TargetedWaveStatus::emptySlot);
}

TEST (WaveButtons, HoveringAFullSlotOpensItsDropDownAfterAPause)
{
    ScratchFolder scratch;
    Strip strip (scratch.folder);
    strip.setWave ({ { 0, -0.5f, 3 }, { 2048, 0.5f, 1 } });
    auto& empty = *strip.panel->userButtons[0];
    auto& full = *strip.panel->userButtons[1];
    full.click ({});
    ASSERT_NE (full.getWave(), nullptr);

    const auto hover = [] (ControlElement& control, MouseState state)
    {
        control.getMouseStateHandler()->m_forcedState = state;
        control.getMouseStateHandler()->update();
    };

    // An empty slot never opens.
    hover (empty, MouseState::OVER);
    TestSupport::runMessageLoopUntil ([] { return false; }, 250);
    EXPECT_EQ (empty.getDropDown(), nullptr);

    // A full one schedules the opening (nothing opens at once), then opens under the button.
    hover (full, MouseState::OVER);
    EXPECT_EQ (full.getDropDown(), nullptr);
    ASSERT_TRUE (TestSupport::runMessageLoopUntil ([&] { return full.getDropDown() != nullptr; }));
    EXPECT_EQ (full.getHoverState(), 1);
    EXPECT_EQ (full.getDropDown()->getY(), full.getBottom() - 6) << "under the face, over the badge's place";
    EXPECT_EQ (full.getDropDown()->getNumChildComponents(), 2);

    // Moving from the button onto the drop-down keeps it open; leaving both closes it.
    auto* save = dynamic_cast<ControlElement*> (full.getDropDown()->getChildComponent (1));
    ASSERT_NE (save, nullptr);
    hover (*save, MouseState::OVER);
    hover (full, MouseState::NONE);
    TestSupport::runMessageLoopUntil ([] { return false; }, 150);
    ASSERT_NE (full.getDropDown(), nullptr);
    hover (*save, MouseState::NONE);
    ASSERT_TRUE (TestSupport::runMessageLoopUntil ([&] { return full.getDropDown() == nullptr; }));
    EXPECT_EQ (full.getHoverState(), 0);
}
