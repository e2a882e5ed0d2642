#include "support/MessageLoop.h"
#include "support/engine/ProductTestInstance.h"
#include "support/ui/ComponentPixels.h"
#include "support/ui/KitTestEditor.h"

#include "core/EventFactory.h"
#include "ui/kit/ClickControl.h"
#include "ui/kit/RegionClickControl.h"
#include "ui/kit/dialogs/Dialogs.h"
#include "ui/lookandfeel/BxLookAndFeel.h"

#include <gtest/gtest.h>

namespace
{
/** The editor painted with the software renderer, as a host window would show it. */
juce::Image paintEditor (juce::Component& editor)
{
    return ComponentPixels::paint (editor);
}

bool near (juce::Colour a, juce::Colour b, int tolerance = 2)
{
    return ComponentPixels::near (a, b, tolerance);
}

/** Whether any pixel of the area is within a small tolerance of the colour. */
bool areaHolds (const juce::Image& image, juce::Rectangle<int> area, juce::Colour colour, int tolerance)
{
    for (int y = area.getY(); y < area.getBottom(); ++y)
        for (int x = area.getX(); x < area.getRight(); ++x)
            if (near (image.getPixelAt (x, y), colour, tolerance))
                return true;
    return false;
}

void collectButtons (juce::Component& root, std::vector<ClickControl*>& found)
{
    for (auto* child : root.getChildren())
    {
        // The dialog's texts are region click controls too: the buttons are the other click controls.
        if (auto* button = dynamic_cast<ClickControl*> (child);
            button != nullptr && dynamic_cast<RegionClickControl*> (child) == nullptr)
            found.push_back (button);
        collectButtons (*child, found);
    }
}
} // namespace

// A user message in the running plug-in's editor: the dialog shades the editor, shows its frame, its title in the
// accent colour and a visible "OK" button, and the "OK" click closes it.
TEST (EditorLooks, UserMessageIsDrawnWithTheStyleSheetAndClosesOnOk)
{
    ProductTestInstance instance;
    const ServiceProvider& registry = instance.processor->getProductFactory();
    std::unique_ptr<juce::AudioProcessorEditor> editor (instance.processor->createEditorIfNeeded());
    ASSERT_NE (editor, nullptr);
    editor->setVisible (true); // as the host's window shows it
    auto* dialogs = registry.getService<Dialogs> (ServiceDomain::editor);
    ASSERT_TRUE (TestSupport::runMessageLoopUntil ([&] { return dialogs->getDialogLayer() != nullptr; }));
    auto* layer = dialogs->getDialogLayer();
    const auto before = paintEditor (*editor);

    registry.getService<EventFactory> (ServiceDomain::message)
        ->post (StringEvent (EventIds::errorText, "Load failed\nThe file is damaged."), nullptr);
    ASSERT_TRUE (TestSupport::runMessageLoopUntil (
        [&]
        {
            instance.processor->timerCallback();
            return layer->getNumChildComponents() == 1;
        }));

    auto* overlay = layer->getChildComponent (0);
    ASSERT_EQ (overlay->getBounds(), layer->getLocalBounds());
    ASSERT_GT (overlay->getNumChildComponents(), 0);
    auto* frame = overlay->getChildComponent (0);
    const auto inEditor = [&] (juce::Component& c) { return editor->getLocalArea (&c, c.getLocalBounds()); };
    const auto image = paintEditor (*editor);

    // The overlay shades what lies behind it: black at 0xd9 over the editor.
    const juce::Point<int> outside (4, 4);
    EXPECT_TRUE (near (image.getPixelAt (outside.x, outside.y),
                       before.getPixelAt (outside.x, outside.y).overlaidWith (juce::Colour (0xd9000000)),
                       3));

    // The frame is the opaque dark panel.
    const auto frameArea = inEditor (*frame);
    EXPECT_TRUE (near (image.getPixelAt (frameArea.getX() + 8, frameArea.getCentreY()), juce::Colour (0xff19191c)))
        << image.getPixelAt (frameArea.getX() + 8, frameArea.getCentreY()).toDisplayString (true);

    // The title is drawn in the accent colour.
    juce::Rectangle<int> titleArea (frameArea.getX(), frameArea.getY(), frameArea.getWidth(), 50);
    EXPECT_TRUE (areaHolds (image, titleArea, juce::Colour (0xffec7811), 24));

    // The button's background lifts it off the panel and its caption is drawn on it.
    std::vector<ClickControl*> buttons;
    collectButtons (*overlay, buttons);
    ASSERT_EQ (buttons.size(), 1u);
    auto* ok = buttons.front();
    const auto buttonArea = inEditor (*ok);
    const auto panel = juce::Colour (0xff19191c);
    EXPECT_TRUE (near (image.getPixelAt (buttonArea.getX() + 3, buttonArea.getY() + 3),
                       panel.overlaidWith (juce::Colours::white.withAlpha ((juce::uint8) 0x0a))))
        << image.getPixelAt (buttonArea.getX() + 3, buttonArea.getY() + 3).toDisplayString (true);
    // The caption: white at 0xb2 on the button, anti-aliased at its edges.
    EXPECT_TRUE (areaHolds (image, buttonArea, juce::Colour (0xff868687), 40)) << "the caption";

    MouseDriver mouse (*ok);
    const auto centre = ok->getLocalBounds().getCentre();
    mouse.enter (centre);
    mouse.press (centre);
    mouse.release (centre);
    EXPECT_TRUE (TestSupport::runMessageLoopUntil ([&] { return layer->getNumChildComponents() == 0; }));
    editor.reset();
}

// The opened editor draws with the product's look-and-feel service, so its components and the menus they open
// read the menu markup.
TEST (EditorLooks, TheEditorDrawsWithTheLookAndFeelService)
{
    ProductTestInstance instance;
    const ServiceProvider& registry = instance.processor->getProductFactory();
    std::unique_ptr<juce::AudioProcessorEditor> editor (instance.processor->createEditorIfNeeded());
    ASSERT_NE (editor, nullptr);
    auto* lookAndFeel = registry.findService<BxLookAndFeel> (ServiceDomain::editor);
    ASSERT_NE (lookAndFeel, nullptr);
    EXPECT_EQ (&editor->getLookAndFeel(), lookAndFeel);
    juce::Component child;
    editor->addAndMakeVisible (child);
    EXPECT_EQ (&child.getLookAndFeel(), lookAndFeel) << "inherited by what the editor holds";
    editor->removeChildComponent (&child);
}
