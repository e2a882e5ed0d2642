#include "support/MessageLoop.h"
#include "support/engine/ProductTestInstance.h"
#include "support/engine/UserNoiseHome.h"

#include "engine/AudioProcessor.h"
#include "engine/ProductNotifications.h"
#include "model/FlexerCatalogue.h"
#include "model/NoiseFlexerState.h"
#include "model/PluginState.h"
#include "ui/editor/AudioEditor.h"
#include "ui/editor/KestrelonFileMenuAutoUpdater.h"
#include "ui/editor/NotificationDisplay.h"
#include "ui/kit/TipClient.h"
#include "ui/kit/menus/SelectControl.h"
#include "ui/modules/ModuleFlexerUis.h"

#include <gtest/gtest.h>

// A project's own noise file is moved away and back while the editor is open. The header's notice of missing sounds
// follows the rescan the file menu makes before it opens, as the band's sound does: it goes once the file is back
// (the band plays it again), and comes back when the file goes again.
TEST (NotificationDisplay, TheMissingSoundsNoticeFollowsTheFileMenusRescanAsTheBandDoes)
{
    UserNoiseHome home;
    const auto path = home.writeNoise ("Rain.wav", 1.0);
    ASSERT_TRUE (path.isNotEmpty());
    const auto file = home.noises.getChildFile ("Rain.wav");
    const auto away = home.home.folder.getChildFile ("Rain.wav");

    ProductTestInstance instance;
    auto editor = std::make_unique<AudioEditor> (*instance.processor,
                                                 [] (juce::Point<int>) {
                                                     return std::optional<juce::Rectangle<int>> ({ 0, 0, 4000, 4000 });
                                                 });
    ASSERT_TRUE (TestSupport::runMessageLoopUntil ([&] { return editor->getMainScreen() != nullptr; }));
    editor->setVisible (true);
    auto* strip = dynamic_cast<NotificationDisplay*> (editor->getNotificationStrip());
    ASSERT_NE (strip, nullptr);
    const auto missingShown = [&]
    {
        const auto* shown = strip->getShown();
        return strip->getControl()->isVisible() && shown != nullptr
               && shown->getId() == AudioProcessor::missingNoiseNotification;
    };
    // Blocks run (the audio side takes the message side's changes in) and the ticks deliver what was posted.
    const auto settle = [&]
    {
        for (int i = 0; i < 3; ++i)
        {
            instance.run (512);
            instance.processor->timerCallback();
            editor->timerCallback();
            juce::MessageManager::getInstance()->runDispatchLoopUntil (5);
        }
    };

    // The Noise module alone, every band playing the user's file; its editor shown.
    auto& state = instance.message();
    ProductTestInstance::showOnly (state, NoiseFlexerId);
    state.selectedSection.set (SectionId{ NoiseFlexerId, getFlexerConfig (NoiseFlexerId).mainSectionIndex });
    const auto edit = StateUpdateContext::make (StateUpdateContext::userEdit);
    for (const auto band : { Defs::Band::low, Defs::Band::mid, Defs::Band::high })
        state.noise.getBand (band)->file.set (path, edit);
    settle();
    auto* ui = dynamic_cast<FileMenuFlexerUi*> (editor->getFlexerUi());
    ASSERT_NE (ui, nullptr);
    ASSERT_NE (ui->getFileMenuUpdater(), nullptr);
    auto* menu = ui->getFileMenuUpdater()->getControl();
    ASSERT_TRUE (menu->m_beforeOpen);
    juce::MemoryBlock project;
    instance.processor->getStateInformation (project);
    EXPECT_FALSE (missingShown()) << "the file is there";

    // Folder times have whole seconds: each move sets the folder's time a second further on, as a later move does.
    int seconds = 0;
    const auto move = [&] (const juce::File& from, const juce::File& to)
    {
        ASSERT_TRUE (from.moveFileTo (to));
        home.noises.setLastModificationTime (juce::Time::getCurrentTime() + juce::RelativeTime::seconds (seconds += 2));
    };
    // What opening the file menu does first, as the user clicks it.
    const auto openMenu = [&]
    {
        menu->m_beforeOpen();
        settle();
    };
    const auto tip = [&] { return menu->getTipClient() != nullptr ? menu->getTipClient()->getTip() : juce::String(); };

    // Moved away: the menu finds it gone, and the project opened again says so.
    move (file, away);
    openMenu();
    EXPECT_TRUE (missingShown()) << "a rescan found the file gone";
    instance.processor->setStateInformation (project.getData(), (int) project.getSize());
    settle();
    ASSERT_TRUE (missingShown()) << "the reopened project names a file that is not there";

    // Moved back: the menu finds it, the band plays it again, and the header no longer says it is missing.
    move (away, file);
    openMenu();
    ASSERT_TRUE (TestSupport::runMessageLoopUntil (
        [&]
        {
            settle();
            return instance.audio().noise.getBand (Defs::Band::mid)->noiseDefinition.getValue() != nullptr;
        }))
        << "the band does not play the file that came back";
    EXPECT_EQ (tip(), "Your noise: Rain.wav");
    EXPECT_FALSE (missingShown()) << "the header says a sound that is back is missing";

    // Gone again: the notice comes back with the next opening of the menu.
    move (file, away);
    openMenu();
    EXPECT_TRUE (missingShown()) << "a rescan found the file gone again";
    editor.reset();
}
