#include "ModuleEditorFixture.h"

#include "model/MidiState.h"
#include "ui/factory/UiFactory.h"
#include "ui/kit/UiKeys.h"
#include "ui/kit/dialogs/Dialogs.h"
#include "ui/kit/elements/LabelElement.h"
#include "ui/kit/menus/SelectControl.h"
#include "ui/modules/FlexerUi.h"
#include "ui/modules/FlexerWaveUi.h"
#include "ui/modules/MidiSetupDialog.h"
#include "ui/texts/Texts.h"
#include "ui/wave/WaveButtons.h"

struct MidiSetupDialogTest : ModuleEditorFixture
{
    MidiSetupDialogKestrelon* open()
    {
        auto* dialogs = services().findService<Dialogs> (ServiceDomain::editor);
        auto* dialog = dialogs->createDialog<MidiSetupDialogKestrelon> (juce::StringArray ("Keys", "Pads"),
                                                                         state().midi,
                                                                         juce::StringArray ("Filter", "Pitch"),
                                                                         true);
        dialog->open();
        return dialog;
    }
};

TEST_F (MidiSetupDialogTest, SelectorsAreTheFactorysMenusWithoutArrows)
{
    auto* dialog = open();
    for (auto* selector : { dialog->getDeviceSelector(), dialog->getChannelSelector() })
    {
        ASSERT_NE (selector, nullptr);
        EXPECT_EQ (selector->findPart (PartKeys::LEFT), nullptr);
        EXPECT_EQ (selector->findPart (PartKeys::RIGHT), nullptr);
        EXPECT_EQ (selector->getLocalBounds(), juce::Rectangle<int> (0, 0, 150, 46));
        EXPECT_EQ (selector->findPart (PartKeys::CAPTION)->getBounds(), juce::Rectangle<int> (7, 5, 136, 13));
        EXPECT_EQ (selector->findPart (PartKeys::VALUE)->getBounds(), juce::Rectangle<int> (7, 23, 136, 16));
        // Drawn with the product's menu styles: the value text has a font and colours of its own.
        EXPECT_GT (selector->findPart (PartKeys::VALUE)->getNumStyles(), 0);
        EXPECT_FALSE (selector->getTipClient() == nullptr);
    }
    EXPECT_EQ (dialog->getChannelSelector()->getX(), 160);
}

TEST_F (MidiSetupDialogTest, ChoicesGoIntoTheStateAndTheChannelWaitsForADevice)
{
    auto& midi = state().midi;
    midi.inDevice.setValueIndex (5, {});
    auto* dialog = open();

    auto* device = dialog->getDeviceSelector();
    const auto deviceText = device->createStringConverterFromItemValues();
    EXPECT_EQ (deviceText (0), "Direct From DAW");
    EXPECT_EQ (deviceText (2), "Pads");
    EXPECT_EQ (deviceText (5), "Device 5") << "a device chosen earlier and not connected now";
    auto* value = dynamic_cast<LabelElement*> (device->findPart (PartKeys::VALUE));
    ASSERT_NE (value, nullptr);
    EXPECT_EQ (value->getCurrentText(), "Device 5");

    bool self = false, children = false;
    dialog->getChannelSelector()->getInterceptsMouseClicks (self, children);
    EXPECT_TRUE (self) << "a device is chosen";

    SelectControl::menuItemChosen (1, device);
    EXPECT_EQ (midi.inDevice.getValueIndex(), 0);
    dialog->getChannelSelector()->getInterceptsMouseClicks (self, children);
    EXPECT_FALSE (self) << "Direct From DAW: the channel selector cannot be opened";

    SelectControl::menuItemChosen (4, dialog->getChannelSelector());
    EXPECT_EQ (midi.inChannel.getValueIndex(), 3);

    EXPECT_EQ (MidiSetupDialogKestrelon::listOfUsers ({}, false), " ");
    EXPECT_EQ (MidiSetupDialogKestrelon::listOfUsers ({ "Filter", "Pitch" }, true), "Filter, Pitch, MIDI Wave Switching");
}

// The strip's MIDI set-up button asks the editor for the dialog; the editor makes it through its UI factory, whose
// dialog set-up hook sees the info panel and then the dialog, before the dialog is shown.
TEST_F (MidiSetupDialogTest, TheEditorMakesTheDialogThroughTheUiFactorysSetUpHook)
{
    auto* factory = services().findService<UiFactory> (ServiceDomain::editor);
    ASSERT_NE (factory, nullptr);
    std::vector<AbstractDialog*> setUp;
    std::vector<bool> shownWhenSetUp;
    factory->m_dialogSetUp = [&] (AbstractDialog& part)
    {
        setUp.push_back (&part);
        auto* titled = dynamic_cast<TitleDialog*> (&part);
        shownWhenSetUp.push_back (titled != nullptr && titled->getOverlay() != nullptr);
    };

    ProductTestInstance::showOnly (state(), FilterFlexerId);
    state().selectedSection.set (SectionId{ FilterFlexerId, 0 });
    shell->timerCallback();
    auto* ui = dynamic_cast<FlexerUiBandSplitted*> (shell->getFlexerUi());
    ASSERT_NE (ui, nullptr);
    ui->updateIfNeeded();
    ASSERT_NE (ui->getWaveUi(), nullptr);
    auto* strip = ui->getWaveUi()->getWaveButtons();
    ASSERT_NE (strip, nullptr);
    ASSERT_NE (strip->midiSetupButton, nullptr);
    strip->midiSetupButton->click ({});
    ASSERT_TRUE (TestSupport::runMessageLoopUntil ([&] { return setUp.size() >= 2; }));
    runPostedCalls();

    ASSERT_EQ (setUp.size(), 2u);
    auto* dialog = dynamic_cast<MidiSetupDialogKestrelon*> (setUp[1]);
    ASSERT_NE (dialog, nullptr) << "the dialog comes second";
    EXPECT_EQ (setUp[0], dialog->getInfoAttachment()) << "the info panel comes first";
    EXPECT_EQ (shownWhenSetUp, std::vector<bool> ({ false, false })) << "both are set up before the dialog is shown";
    ASSERT_NE (dialog->getOverlay(), nullptr) << "then shown";
    EXPECT_EQ (dialog->getOverlay()->getParentComponent(),
               services().findService<Dialogs> (ServiceDomain::editor)->getDialogLayer());
    factory->m_dialogSetUp = nullptr;
}
