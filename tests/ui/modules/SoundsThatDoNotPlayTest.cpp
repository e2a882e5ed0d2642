#include "support/MessageLoop.h"
#include "support/engine/ProductTestInstance.h"

#include "engine/KestrelonContext.h"
#include "library/DatabaseInitializer.h"
#include "model/FlexerCatalogue.h"
#include "model/NoiseFlexerState.h"
#include "model/PluginState.h"
#include "model/ReverbFlexerState.h"
#include "ui/displays/ImpulseResponseView.h"
#include "ui/editor/AudioEditor.h"
#include "ui/editor/KestrelonFileMenuAutoUpdater.h"
#include "ui/kit/TipClient.h"
#include "ui/kit/UiKeys.h"
#include "ui/kit/elements/LabelElement.h"
#include "ui/kit/menus/SelectControl.h"
#include "ui/modules/ModuleFlexerUis.h"
#include "ui/texts/TextManager.h"
#include "ui/texts/Texts.h"

#include <gtest/gtest.h>

namespace SoundsThatDoNotPlayTestDetail
{
ImpulseResponseView* findView (juce::Component& parent)
{
    for (auto* child : parent.getChildren())
    {
        if (auto* view = dynamic_cast<ImpulseResponseView*> (child); view != nullptr && view->isVisible())
            return view;
        if (auto* found = findView (*child))
            return found;
    }
    return nullptr;
}

/** The Noise or Reverb editor of a product instance as the user sees it: the file menu's style, value text and tip,
    and for the Reverb the note over its response. */
struct ModuleScreen
{
    explicit ModuleScreen (FlexerId shown)
        : id (shown)
    {
        editor = std::make_unique<AudioEditor> (*instance.processor,
                                                [] (juce::Point<int>) {
                                                    return std::optional<juce::Rectangle<int>> ({ 0, 0, 4000, 4000 });
                                                });
        TestSupport::runMessageLoopUntil ([&] { return editor->getMainScreen() != nullptr; });
        editor->setVisible (true);
        ProductTestInstance::showOnly (instance.message(), id);
        instance.message().selectedSection.set (SectionId{ id, getFlexerConfig (id).mainSectionIndex });
        settle();
    }

    ~ModuleScreen() { editor.reset(); }

    void settle()
    {
        for (int i = 0; i < 3; ++i)
        {
            instance.run (512);
            instance.processor->timerCallback();
            editor->timerCallback();
            juce::MessageManager::getInstance()->runDispatchLoopUntil (5);
        }
    }

    /** Every band plays `path`; waits until the bands' sounds are prepared. */
    bool choose (const juce::String& path)
    {
        const auto edit = StateUpdateContext::make (StateUpdateContext::userEdit);
        auto& state = instance.message();
        for (const auto band : { Defs::Band::low, Defs::Band::mid, Defs::Band::high })
        {
            if (id == ReverbFlexerId)
                state.reverb.getBand (band)->impulseResponseFile.set (path, edit);
            else
                state.noise.getBand (band)->file.set (path, edit);
        }
        auto* context = instance.processor->getProductFactory().getService<KestrelonContext> (ServiceDomain::shared);
        return TestSupport::runMessageLoopUntil (
            [&]
            {
                settle();
                return ! context->isPreparingFiles();
            });
    }

    SelectControl* menu() const
    {
        auto* ui = dynamic_cast<FileMenuFlexerUi*> (editor->getFlexerUi());
        return ui != nullptr && ui->getFileMenuUpdater() != nullptr ? ui->getFileMenuUpdater()->getControl() : nullptr;
    }
    /** The style of the menu's value: 1 is the missing style (the error colour). */
    int valueStyle() const
    {
        auto* part = menu()->findPart (PartKeys::VALUE);
        return part != nullptr ? part->getSelectedStyleIndex() : -1;
    }
    juce::String tip() const { return menu()->getTipClient() != nullptr ? menu()->getTipClient()->getTip() : ""; }
    juce::String value() const
    {
        auto* label = dynamic_cast<LabelElement*> (menu()->findPart (PartKeys::VALUE));
        return label != nullptr ? label->getCurrentText() : juce::String();
    }
    juce::String note() const
    {
        auto* view = findView (*editor->getFlexerUi());
        return view != nullptr ? view->getNote() : "(no view)";
    }

    FlexerId id;
    ProductTestInstance instance;
    std::unique_ptr<AudioEditor> editor;
};
} // namespace SoundsThatDoNotPlayTestDetail

// A preset names a room that cannot play as named: the band plays the built-in hall, and the Reverb editor says so on
// its tile (the file shown in the missing style, a tip that names the sound, why, and what plays) and over the response
// it draws (the hall's).
TEST (SoundsThatDoNotPlay, TheReverbTileNamesTheSoundAndSaysTheBuiltInHallPlays)
{
    using namespace SoundsThatDoNotPlayTestDetail;
    ModuleScreen screen (ReverbFlexerId);
    ASSERT_NE (screen.menu(), nullptr);
    const juce::String notDownloaded ("01 HALL/00 Standard/00 Standard Hall 3 r12.wav");

    struct Case
    {
        juce::String path;
        juce::String tip;
    };
    const Case cases[] = {
        { notDownloaded, texts().kestrelonReverbUnavailable.value + " The built-in hall plays in its place." },
        { ":custom/Moved Away.wav",
          TextManager::format (texts().kestrelonReverbCustomUnavailable, { { "file", "Moved Away.wav" } })
              + " The built-in hall plays in its place." },
        { "01 HALL/77 Elsewhere/00 Not A Room 1 r12.wav",
          "\"Not A Room 1\" is not one of the library's sounds: the built-in hall plays in its place." },
    };
    for (const auto& c : cases)
    {
        ASSERT_TRUE (screen.choose (c.path)) << c.path;
        EXPECT_EQ (screen.tip(), c.tip) << c.path;
        EXPECT_EQ (screen.valueStyle(), 1) << c.path << ": the tile shows the file as missing";
        EXPECT_EQ (screen.note(), "The built-in hall plays in its place.") << c.path;
        if (c.path == notDownloaded)
            EXPECT_EQ (screen.value(), "Standard Hall 3") << "the tile names the file the preset chose";
        ASSERT_TRUE (screen.instance.audio().reverb.getBand (Defs::Band::mid)->impulseResponse.hasValue())
            << c.path << ": the band plays the hall";
    }

    // The built-in hall chosen plays as named: nothing to say.
    ASSERT_TRUE (screen.choose (FilePathProviderIds::reverbStandardHallEntry));
    EXPECT_EQ (screen.valueStyle(), 0);
    EXPECT_EQ (screen.note(), "");
    EXPECT_FALSE (screen.tip().contains ("in its place")) << screen.tip();
}

// A noise the library has not downloaded: the band plays no noise, and the Noise editor's tile says which and so.
TEST (SoundsThatDoNotPlay, TheNoiseTileNamesTheSoundAndSaysNoNoisePlays)
{
    using namespace SoundsThatDoNotPlayTestDetail;
    ModuleScreen screen (NoiseFlexerId);
    ASSERT_NE (screen.menu(), nullptr);
    ASSERT_TRUE (screen.choose ("2 TEXTURE/01 Vinyl/00 Vinyl Crackle 1 48k.wav"));
    EXPECT_EQ (screen.valueStyle(), 1);
    EXPECT_EQ (screen.tip(), texts().kestrelonNoiseUnavailable.value + " No noise plays in its place.");
}
