#include "ui/lookandfeel/BxLookAndFeel.h"

#include <gtest/gtest.h>

namespace
{
struct RecordingListener : public AbstractBroadcaster<BxLookAndFeel::MenuWindowListener>::Listener
{
    void menuWindowChanged (juce::Component* window, bool added, bool removed, bool visible) override
    {
        events.push_back ({ window, added, removed, visible });
    }

    struct Event
    {
        juce::Component* window;
        bool added, removed, visible;
    };
    std::vector<Event> events;
};

/** A stand-in menu window: a row of item components, as JUCE lays out a menu's items. It owns its items and only
    them: what the look-and-feel adds to the window (a highlighter's dividers) belongs to the look-and-feel. */
struct MenuTestWindow final : juce::Component
{
    juce::OwnedArray<juce::Component> items;
};

std::unique_ptr<juce::Component> makeWindow (int numItems, int itemWidth = 50)
{
    auto window = std::make_unique<MenuTestWindow>();
    window->setBounds (0, 0, numItems * itemWidth, 100);
    for (int i = 0; i < numItems; ++i)
    {
        auto* item = window->items.add (new juce::Component());
        item->setBounds (i * itemWidth, 0, itemWidth, 20);
        window->addAndMakeVisible (item);
    }
    window->setVisible (true);
    return window;
}

void waitFor (const std::function<bool()>& condition)
{
    for (int i = 0; i < 200 && ! condition(); ++i)
        juce::MessageManager::getInstance()->runDispatchLoopUntil (10);
}

struct MenuWindowsFixture : public ::testing::Test
{
    ~MenuWindowsFixture() override
    {
        // Windows go before the look-and-feel, as JUCE closes menus before an editor goes.
        windows.clear();
        // A prepared window asks for keyboard focus 100 ms later: a call made after those runs after them, so
        // once it has run none is left pending when the test ends.
        auto pendingCallsRan = std::make_shared<bool> (false);
        juce::Timer::callAfterDelay (150, [pendingCallsRan] { *pendingCallsRan = true; });
        for (int i = 0; i < 1000 && ! *pendingCallsRan; ++i)
            juce::MessageManager::getInstance()->runDispatchLoopUntil (10);
    }

    juce::Component& prepare (std::unique_ptr<juce::Component> window)
    {
        auto& result = *window;
        windows.push_back (std::move (window));
        lookAndFeel.preparePopupMenuWindow (result);
        return result;
    }

    juce::PopupMenu::Options optionsFor (juce::Component& target)
    {
        return juce::PopupMenu::Options().withTargetComponent (&target);
    }

    ServiceProvider provider;
    BxLookAndFeel lookAndFeel{ provider };
    std::vector<std::unique_ptr<juce::Component>> windows;
};
} // namespace

TEST_F (MenuWindowsFixture, TheHandlerTracksVisibleWindowsAndTellsItsListeners)
{
    RecordingListener listener;
    auto& handler = lookAndFeel.getMenuWindowHandler();
    handler.attach (&listener);

    auto window = makeWindow (2);
    auto* raw = window.get();
    lookAndFeel.preparePopupMenuWindow (*raw);
    EXPECT_EQ (handler.visibleWindows.getLast(), raw);
    ASSERT_EQ (listener.events.size(), 1u);
    EXPECT_TRUE (listener.events[0].added);

    raw->setVisible (false);
    EXPECT_TRUE (handler.visibleWindows.isEmpty());
    raw->setVisible (true);
    EXPECT_EQ (handler.visibleWindows.size(), 1);

    window.reset();
    EXPECT_TRUE (handler.visibleWindows.isEmpty());
    EXPECT_EQ (handler.size(), 0u);
    EXPECT_TRUE (listener.events.back().removed);
}

TEST_F (MenuWindowsFixture, OnlyTopLevelTargetsHandOverTheirAttachments)
{
    juce::Component target;
    BxLookAndFeel::ColumnHighligther::Ptr highlighter = new BxLookAndFeel::ColumnHighligther();
    target.getProperties().set (lookAndFeel.getMenuStyle().columnHighlighterId, highlighter.get());

    EXPECT_TRUE (lookAndFeel.shouldPopupMenuScaleWithTargetComponent (optionsFor (target)));
    EXPECT_EQ (lookAndFeel.getPendingColumnHighlighter(), highlighter.get());

    juce::Component absent;
    lookAndFeel.pickUpAttachments (optionsFor (absent));
    lookAndFeel.pickUpAttachments (juce::PopupMenu::Options()) /* a sub-menu has no target */;
    EXPECT_EQ (lookAndFeel.getPendingColumnHighlighter(), highlighter.get()) << "absent attachments change nothing";

    juce::Component other;
    other.getProperties().set (lookAndFeel.getMenuStyle().columnHighlighterId, new juce::DynamicObject());
    lookAndFeel.pickUpAttachments (optionsFor (other));
    EXPECT_EQ (lookAndFeel.getPendingColumnHighlighter(), nullptr) << "an object of another class clears it";

    // JUCE 7.0.5 skips the scaling hook for menus shown inside a parent component; measuring items picks up.
    int w = 0, h = 0;
    lookAndFeel.getIdealPopupMenuItemSizeWithOptions ("Item", false, 20, w, h, optionsFor (target));
    EXPECT_EQ (lookAndFeel.getPendingColumnHighlighter(), highlighter.get());
    prepare (makeWindow (1));
    EXPECT_EQ (lookAndFeel.getPendingColumnHighlighter(), nullptr) << "preparing a window takes the attachments";
}

TEST_F (MenuWindowsFixture, TheColumnUnderTheMouseIsHighlightedInTheTopmostWindow)
{
    BxLookAndFeel::ColumnHighligther::Ptr highlighter = new BxLookAndFeel::ColumnHighligther();
    highlighter->columns = { { 0, 0, "[]Factory", 0, 0, nullptr },
                             { -1, 2, "[]Unmarked", 0, 0, nullptr },
                             { 1, 4, "[]User", 0, 0, nullptr } };
    juce::Component target;
    target.getProperties().set (lookAndFeel.getMenuStyle().columnHighlighterId, highlighter.get());
    lookAndFeel.pickUpAttachments (optionsFor (target));
    auto& window = prepare (makeWindow (6));

    EXPECT_EQ (highlighter->menuWindow, &window);
    EXPECT_EQ (highlighter->dividers.size(), 3);
    EXPECT_EQ (highlighter->columns[0].minX, 0);
    EXPECT_EQ (highlighter->columns[0].maxX, 49);
    EXPECT_EQ (highlighter->columns[1].minX, 101);
    EXPECT_EQ (highlighter->columns[2].maxX, 300);
    EXPECT_TRUE (highlighter->isTopmost);

    highlighter->updateHighlight (juce::Point<int> (210, 40));
    ASSERT_NE (lookAndFeel.getHighlightedColumnName(), nullptr);
    EXPECT_EQ (*lookAndFeel.getHighlightedColumnName(), "[]User");

    highlighter->updateHighlight (juce::Point<int> (120, 40));
    EXPECT_EQ (*lookAndFeel.getHighlightedColumnName(), "[]User") << "a column with id -1 changes nothing";
    highlighter->updateHighlight (juce::Point<int> (50, 40));
    EXPECT_EQ (*lookAndFeel.getHighlightedColumnName(), "[]User") << "nor does the gap between columns";

    highlighter->updateHighlight (juce::Point<int> (10, 40));
    EXPECT_EQ (*lookAndFeel.getHighlightedColumnName(), "[]Factory");
    highlighter->updateHighlight (juce::Point<int> (-5, 40));
    EXPECT_EQ (lookAndFeel.getHighlightedColumnName(), nullptr) << "outside the window nothing is highlighted";

    auto& subMenu = prepare (makeWindow (1));
    EXPECT_FALSE (highlighter->isTopmost);
    highlighter->updateHighlight (juce::Point<int> (10, 40));
    EXPECT_EQ (lookAndFeel.getHighlightedColumnName(), nullptr) << "a sub-menu on top silences the highlighter";
    subMenu.setVisible (false);
    EXPECT_TRUE (highlighter->isTopmost);

    highlighter->updateHighlight (juce::Point<int> (10, 40));
    ASSERT_NE (lookAndFeel.getHighlightedColumnName(), nullptr);
    target.getProperties().clear();
    highlighter = nullptr;
    EXPECT_EQ (lookAndFeel.getHighlightedColumnName(), nullptr) << "the name goes with its highlighter";
}

TEST_F (MenuWindowsFixture, CloseListenerIsToldOnceWhenItsWindowGoes)
{
    int opened = 0, closed = 0;
    BxLookAndFeel::MenuCloseListener::Ptr listener =
        new BxLookAndFeel::MenuCloseListener ([&] { ++opened; }, [&] { ++closed; });
    juce::Component target;
    target.getProperties().set (lookAndFeel.getMenuStyle().menuCloseListenerId, listener.get());
    lookAndFeel.pickUpAttachments (optionsFor (target));

    prepare (makeWindow (1));
    EXPECT_EQ (opened, 1);
    EXPECT_NE (listener->watchedWindow, nullptr);

    windows.clear();
    EXPECT_EQ (closed, 1);
    listener->detach();
    EXPECT_EQ (closed, 1);
}

TEST_F (MenuWindowsFixture, KeyboardFocusIsAskedForOnlyWhileTheWindowLives)
{
    auto& kept = prepare (makeWindow (1));
    auto gone = makeWindow (1);
    lookAndFeel.preparePopupMenuWindow (*gone);
    gone.reset();
    waitFor ([&] { return kept.getWantsKeyboardFocus(); });
    EXPECT_TRUE (kept.getWantsKeyboardFocus());
    EXPECT_FALSE (kept.isOpaque()) << "the translucent background leaves the window non-opaque";
}

TEST_F (MenuWindowsFixture, ClosingTheTrackedMenuStopsTheHighlighter)
{
    BxLookAndFeel::ColumnHighligther::Ptr highlighter = new BxLookAndFeel::ColumnHighligther();
    highlighter->columns = { { 0, 0, "[]Factory", 0, 0, nullptr }, { 1, 2, "[]User", 0, 0, nullptr } };
    juce::Component target;
    target.getProperties().set (lookAndFeel.getMenuStyle().columnHighlighterId, highlighter.get());
    lookAndFeel.pickUpAttachments (optionsFor (target));
    auto& window = prepare (makeWindow (4));
    ASSERT_EQ (highlighter->menuWindow, &window);
    EXPECT_TRUE (highlighter->isTimerRunning());
    EXPECT_EQ (highlighter->dividers.size(), 2);

    highlighter->updateHighlight (juce::Point<int> (10, 40));
    ASSERT_NE (lookAndFeel.getHighlightedColumnName(), nullptr);
    EXPECT_EQ (*lookAndFeel.getHighlightedColumnName(), "[]Factory");
    highlighter->updateHighlight (juce::Point<int> (160, 40));
    EXPECT_EQ (*lookAndFeel.getHighlightedColumnName(), "[]User") << "the highlight moves with the pointer";

    windows.clear();
    EXPECT_FALSE (highlighter->isTimerRunning());
    EXPECT_EQ (highlighter->menuWindow, nullptr);
    EXPECT_TRUE (highlighter->dividers.isEmpty()) << "the attached objects go with the tracking";
    highlighter->updateHighlight (juce::Point<int> (10, 40));
    EXPECT_EQ (*lookAndFeel.getHighlightedColumnName(), "[]User") << "an untracked highlighter changes nothing";
    target.getProperties().clear();
}
