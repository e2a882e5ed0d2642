// Keys that the display sent the product's editor while the pointer stood still reach it: also those that a call
// waiting for a reply read into JUCE's queue before JUCE saw them, which JUCE alone handles only once the display
// sends something more. Needs an X display with a window manager (ctest runs it under a virtual one); skipped without.

#include "JuceXQueue.h"
#include "ScreenPixels.h"
#include "support/MessageLoop.h"
#include "support/engine/ProductTestInstance.h"

#include "ui/kit/XEventQueueWatch.h"

#include <gtest/gtest.h>

namespace XEventQueueWatchTestDetail
{
/** Counts the presses of one key that reach the component it listens to. */
struct KeyCounter : juce::KeyListener
{
    explicit KeyCounter (int code) : keyCode (code) {}
    bool keyPressed (const juce::KeyPress& key, juce::Component*) override
    {
        presses += key.getKeyCode() == keyCode ? 1 : 0;
        return false;
    }
    const int keyCode;
    int presses = 0;
};
} // namespace XEventQueueWatchTestDetail

TEST (XEventQueueWatchTest, AKeyReadIntoTheQueueBeforeJuceSawItReachesTheOpenEditor)
{
    using namespace XEventQueueWatchTestDetail;
    if (! ScreenPixels::displayAvailable())
        GTEST_SKIP() << "no X display with a window manager: ctest runs this test under a virtual one";

    ProductTestInstance instance;
    std::unique_ptr<juce::AudioProcessorEditor> editor (instance.processor->createEditorIfNeeded());
    ASSERT_NE (editor, nullptr);
    editor->addToDesktop (0);
    editor->setVisible (true);
    ASSERT_NE (editor->getPeer(), nullptr);
    // The editor's window is on the screen once the editor has drawn.
    ASSERT_TRUE (TestSupport::runMessageLoopUntil ([&] { return editor->isShowing(); }));
    TestSupport::runMessageLoopUntil ([] { return false; }, 500);

    // F9 is no key of the editor's: it comes up to the editor's top, where the counter listens first.
    KeyCounter counter (juce::KeyPress::F9Key);
    editor->addKeyListener (&counter);
    const auto window = (unsigned long) (juce::pointer_sized_uint) editor->getPeer()->getNativeHandle();
    for (int press = 1; press <= 3; ++press)
    {
        ASSERT_GT (JuceXQueue::sendKeyIntoTheQueue (window, "F9", true), 0)
            << "the key waits in the connection's queue, its socket read empty";
        ASSERT_TRUE (TestSupport::runMessageLoopUntil ([&] { return counter.presses == press; }))
            << "press " << press << " reached the editor";
        JuceXQueue::sendKeyIntoTheQueue (window, "F9", false);
        TestSupport::runMessageLoopUntil ([] { return XEventQueueWatch::countWaitingEvents() == 0; });
    }
    editor->removeKeyListener (&counter);
}
