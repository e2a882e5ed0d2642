#include "support/MessageLoop.h"
#include "support/engine/ProductTestInstance.h"
#include "support/library/LibraryHolders.h"
#include "support/ui/KitTestEditor.h"
#include "support/ui/LabelTexts.h"

#include "core/Notifications.h"
#include "core/Preferences.h"
#include "document/PluginStateTransmitter.h"
#include "library/LibraryWriteQueue.h"
#include "library/PresetManager.h"
#include "library/browser/FlexerTags.h"
#include "library/browser/LibraryView.h"
#include "library/browser/PresetBrowserControl.h"
#include "library/browser/PresetChooser.h"
#include "library/browser/PresetLine.h"
#include "library/browser/PresetPackFilterControl.h"
#include "library/browser/PresetSearchControl.h"
#include "library/browser/PresetTableView.h"
#include "library/database/Database.h"
#include "library/database/DatabaseCollectors.h"
#include "library/database/DatabaseRows.h"
#include "library/filter/DatabaseColumnFilters.h"
#include "library/filter/KestrelonCustomPresetColumnFilter.h"
#include "library/sync/SyncThread.h"
#include "model/FlexerCatalogue.h"
#include "resources/BinaryObject.h"
#include "tables/PreferenceKeys.h"
#include "ui/editor/AudioEditor.h"
#include "ui/editor/MainMenu.h"
#include "ui/editor/MainScreen.h"
#include "ui/editor/PassingNotification.h"
#include "ui/factory/SetupProviders.h"
#include "ui/kit/EditorControl.h"
#include "ui/kit/SearchControl.h"
#include "ui/kit/dialogs/MessageDialogs.h"
#include "ui/kit/elements/LabelElement.h"
#include "ui/kit/menus/CallbackPopupMenu.h"
#include "ui/kit/menus/FlipControl.h"
#include "ui/texts/Texts.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <set>
#include <sqlite3.h>
#include <thread>

namespace PresetBrowserTestDetail
{
constexpr int generatedCount = 5000;

juce::String generatedHash (int index)
{
    return juce::MD5 (juce::String ("generated preset " + juce::String (index)).toUTF8()).toHexString();
}

/** 5,000 presets of the user (empty author) with names "Gen 0000" to "Gen 4999", every third liked, and a module
    list that cycles through the modules. */
void generateLibrary (Database& database)
{
    static const char* const modules[] = { "time",  "pitch",  "drive", "noise",  "filter", "liquid",
                                           "crush", "volume", "pan",   "reverb", "width",  "dynamics" };
    DatabaseMetaView meta (database);
    const auto& columns = TableDescriptor<Preset, juce::String>::instance().getRowColumns();
    meta.transaction (
        [&]
        {
            for (int i = 0; i < generatedCount; ++i)
            {
                Preset preset;
                preset.hash = generatedHash (i);
                preset.name = "Gen " + juce::String (i).paddedLeft ('0', 4);
                preset.liked = i % 3 == 0;
                preset.version = 70;
                preset.custom = juce::String (modules[i % 12]) + "," + modules[(i / 12) % 12];
                juce::StringArray values;
                for (const auto* column : columns)
                    values.add (column->toSql (preset));
                meta.execute ("INSERT INTO presets VALUES (" + values.joinIntoString (", ") + ");");
            }
        });
}

int countOf (Database& database, const juce::String& sql)
{
    int value = -1;
    DatabaseSingleValueCollector<int> collector (value, DefaultDatabaseStringConverter<int>::instance());
    database.executeRaw (sql, &collector);
    return value;
}

/** A saved pack profile as the sync and the user meet it: the teaser queued once for the pack, and the rebuilt pack
    buttons carrying it as a tip. */
void expectTeaserQueuedAndShown (Database& database,
                                 const PresetPackFilterControl& packs,
                                 const juce::String& pack,
                                 const juce::String& teaser)
{
    EXPECT_EQ (countOf (database,
                        "SELECT COUNT(*) FROM queue WHERE table_name = 'packs' AND row_key = '" + pack
                            + "' AND \"column\" = 'teaser' AND value = '" + teaser + "';"),
               1);
    bool tipped = false;
    for (auto* b : packs.getButtons())
        tipped = tipped || (b->getTipClient() != nullptr && b->getTipClient()->getTip() == teaser);
    EXPECT_TRUE (tipped) << "the rebuilt pack buttons carry the new teaser";
}

/** The topmost visible component of type T in the tree (the last child first), depth first. */
template <typename T>
T* findIn (juce::Component& root)
{
    if (! root.isVisible())
        return nullptr;
    if (auto* found = dynamic_cast<T*> (&root))
        return found;
    for (int i = root.getNumChildComponents(); --i >= 0;)
        if (auto* found = findIn<T> (*root.getChildComponent (i)))
            return found;
    return nullptr;
}

/** Types the text into a text field key by key, as the keyboard does; the field reports the change through the
    message loop, which runs for a moment unless `deliverChanges` is false (a dialog's field, read when its button
    is pressed). */
void type (juce::TextEditor& editor, const juce::String& text, bool deliverChanges = true)
{
    for (auto c : text)
        editor.keyPressed (juce::KeyPress (0, juce::ModifierKeys(), c));
    if (deliverChanges)
        TestSupport::runMessageLoopUntil ([&] { return false; }, 50);
}

void click (juce::Component& component, juce::Point<int> at = { 3, 3 }, juce::ModifierKeys mods = {})
{
    MouseDriver mouse (component);
    mouse.enter (at);
    mouse.move (at);
    mouse.press (at, mods);
    mouse.release (at, mods);
}
} // namespace PresetBrowserTestDetail

/** The product editor with its preset browser, on the factory library. */
struct PresetBrowserFixture : ::testing::Test
{
    PresetBrowserFixture()
    {
        editor = std::make_unique<AudioEditor> (*instance.processor,
                                                [] (juce::Point<int>) {
                                                    return std::optional<juce::Rectangle<int>> ({ 0, 0, 4000, 4000 });
                                                });
        EXPECT_TRUE (TestSupport::runMessageLoopUntil ([this] { return editor->getLibraryView() != nullptr; }));
        // Synthetic clicks reach the control that lies under the pointer in a shown editor.
        editor->setVisible (true);
        view = editor->getLibraryView();
        // Every test starts from the factory library: rows that earlier tests of this process added go.
        DatabaseMetaView meta (database());
        meta.execute (
            "DELETE FROM presets WHERE author = '' AND (name GLOB 'Gen *' OR name IN ('My Pump', 'Renamed One'));");
        meta.execute ("DELETE FROM queue;");
        filter().m_searchText.set ({});
        filter().m_likedOnly.set (false);
        browser = dynamic_cast<PresetBrowserControlKestrelon*> (view->getBrowser());
        table = browser->getTableView();
    }

    const ServiceProvider& registry() const { return instance.processor->getProductFactory(); }
    PresetManager& manager() const { return *registry().getService<PresetManager> (ServiceDomain::shared); }
    Database& database() const { return manager().getDatabase(); }
    PresetFilter& filter() const { return manager().getPresetFilter(); }
    juce::String countText() const { return browser->getCountLabel()->getCurrentText(); }

    void generate()
    {
        PresetBrowserTestDetail::generateLibrary (database());
        filter().m_packFilter.set ({ PackFilter::USER, {} });
    }

    /** The names the visible rows show, top to bottom. */
    juce::StringArray shownNames() const
    {
        juce::StringArray names;
        for (auto* row : table->getRows())
            if (row->isVisible())
                names.add (row->getPreset().name);
        return names;
    }

    /** The presets of the list's own query from row `first` on. */
    std::vector<Preset> listed (int first = 0, int limit = 100000) const
    {
        auto rows = manager().getPresetViewState().getPresets().getRows (first, limit);
        EXPECT_TRUE (rows.hasValue());
        return rows.hasValue() ? rows.getValue() : std::vector<Preset>();
    }

    /** Moves the scroll bar; it tells its listener through the message loop. */
    void scrollTo (double start) const
    {
        table->getScrollBar()->setCurrentRangeStart (start);
        juce::MessageManager::getInstance()->runDispatchLoopUntil (20);
    }

    int rowControls() const
    {
        int n = 0;
        for (auto* child : table->getChildren())
            n += dynamic_cast<PresetLine*> (child) != nullptr ? 1 : 0;
        return n;
    }

    /** The text field of the open dialog, or null. */
    EditorControl* dialogField() const
    {
        return PresetBrowserTestDetail::findIn<EditorControl> (*editor->getDialogLayer());
    }

    /** The button of an open dialog with that caption, or null. */
    ClickControl* dialogButton (const juce::String& caption) const
    {
        juce::MessageManager::getInstance()->runDispatchLoopUntil (5);
        std::function<ClickControl*(juce::Component&)> find = [&] (juce::Component& c) -> ClickControl*
        {
            if (! c.isVisible())
                return nullptr;
            if (auto* button = dynamic_cast<ClickControl*> (&c))
                for (auto* part : button->getParts())
                    if (auto* label = dynamic_cast<LabelElement*> (part);
                        label != nullptr && label->getCurrentText() == caption)
                        return button;
            for (int i = c.getNumChildComponents(); --i >= 0;)
                if (auto* found = find (*c.getChildComponent (i)))
                    return found;
            return nullptr;
        };
        return find (*editor->getDialogLayer());
    }

    ProductTestInstance instance;
    std::unique_ptr<AudioEditor> editor;
    LibraryView* view = nullptr;
    PresetBrowserControlKestrelon* browser = nullptr;
    PresetTableView* table = nullptr;
};

TEST_F (PresetBrowserFixture, BrowserAndChooserSitWhereTheProductSetUpPutsThem)
{
    ASSERT_NE (browser, nullptr);
    EXPECT_EQ (view->getParentComponent(), editor.get());
    EXPECT_EQ (view->getPosition(), juce::Point<int> (0, 92));
    EXPECT_FALSE (view->isVisible()) << "the main screen shows first";
    EXPECT_EQ (browser->getBounds(), juce::Rectangle<int> (0, 3, 1040, 511));
    EXPECT_EQ (browser->getPackFilter()->getBounds(), juce::Rectangle<int> (0, 55, 605, 456));
    EXPECT_EQ (browser->getSearchControl()->getBounds(), juce::Rectangle<int> (639, 65, 208, 26));
    EXPECT_EQ (browser->getLikedFilterButton()->getPosition(), juce::Point<int> (611, 65));
    EXPECT_EQ (browser->getLikedFilterButton()->getWidth(), browser->getLikedFilterButton()->getPreferredSize()->width);
    EXPECT_EQ (table->getBounds(), juce::Rectangle<int> (611, 110, 429, 401));
    EXPECT_EQ (browser->getCloseButton()->getPosition(), juce::Point<int> (995, 11));
    EXPECT_EQ (browser->getModuleFilter()->getBounds(), juce::Rectangle<int> (861, 73, 155, 12));
    auto* search = browser->getSearchControl()->getSearchControl();
    EXPECT_EQ (search->getBounds(), juce::Rectangle<int> (3, 0, 205, 26));

    auto* chooser = view->getPresetChooser();
    ASSERT_NE (chooser, nullptr);
    EXPECT_EQ (chooser->getParentComponent(), editor->getMainScreen()->getTopBarLayer());
    EXPECT_EQ (chooser->getBounds(), juce::Rectangle<int> (391, 7, 219, 30));
    EXPECT_EQ (chooser->getLikeButton()->getX(), 0);
    EXPECT_EQ (chooser->getNextButton()->getRight(), 219 - 4);
    EXPECT_EQ (chooser->getPreviousButton()->getRight(), chooser->getNextButton()->getX());
    EXPECT_EQ (chooser->getNameControl()->getBounds(),
               juce::Rectangle<int> (chooser->getLikeButton()->getRight(),
                                     0,
                                     chooser->getPreviousButton()->getX() - chooser->getLikeButton()->getRight(),
                                     30));
    EXPECT_EQ (view->getSyncButton()->getPosition(), juce::Point<int> (616, 7));

    // The name opens the browser over the main screen, the close button closes it.
    PresetBrowserTestDetail::click (*chooser->getNameControl());
    EXPECT_TRUE (view->isVisible());
    EXPECT_FALSE (editor->getMainScreen()->isVisible());
    PresetBrowserTestDetail::click (*browser->getCloseButton());
    EXPECT_FALSE (view->isVisible());
    EXPECT_TRUE (editor->getMainScreen()->isVisible());
}

TEST_F (PresetBrowserFixture, TheChooserIsOneUnbrokenStripWithTheHeartAndArrowsOnItsCentreLine)
{
    auto* chooser = view->getPresetChooser();
    ASSERT_NE (chooser, nullptr);
    const auto width = chooser->getWidth();
    EXPECT_EQ (chooser->getLikeButton()->getBounds(), juce::Rectangle<int> (0, 0, 30, 30));
    EXPECT_EQ (chooser->getNextButton()->getBounds(), juce::Rectangle<int> (width - 4 - 20, 0, 20, 30));
    EXPECT_EQ (chooser->getPreviousButton()->getBounds(), juce::Rectangle<int> (width - 4 - 40, 0, 20, 30));
    EXPECT_EQ (chooser->getNameControl()->getBounds(), juce::Rectangle<int> (30, 0, width - 4 - 40 - 30, 30));

    // What the user sees: the strip as drawn, in the product's own styles.
    const auto image = chooser->createComponentSnapshot (chooser->getLocalBounds());
    const auto back = image.getPixelAt (100, 2);
    EXPECT_EQ (back.getAlpha(), 0xff) << "the name area is drawn";
    for (int x = 3; x < width - 3; ++x)
        for (const auto y : { 1, 15, 28 })
            EXPECT_GE (image.getPixelAt (x, y).getAlpha(), 0xf0) << "no gap or notch at " << x << ", " << y;

    // The drawn pixels of an icon (those that differ from its button's back) centre on the strip's middle line.
    const auto inkBounds = [&image] (juce::Rectangle<int> area)
    {
        const auto buttonBack = image.getPixelAt (area.getCentreX(), area.getY());
        juce::Rectangle<int> ink;
        for (int y = area.getY(); y < area.getBottom(); ++y)
            for (int x = area.getX(); x < area.getRight(); ++x)
                if (image.getPixelAt (x, y) != buttonBack)
                    ink = ink.isEmpty() ? juce::Rectangle<int> (x, y, 1, 1) : ink.getUnion ({ x, y, 1, 1 });
        return ink;
    };
    const auto innerOf = [] (juce::Component* c) { return c->getBounds().reduced (3, 2); };
    for (auto* button : { static_cast<juce::Component*> (chooser->getLikeButton()),
                          static_cast<juce::Component*> (chooser->getPreviousButton()),
                          static_cast<juce::Component*> (chooser->getNextButton()) })
    {
        const auto ink = inkBounds (innerOf (button));
        ASSERT_FALSE (ink.isEmpty()) << "the icon shows";
        EXPECT_NEAR (ink.getCentreY(), 15, 1) << "on the centre line";
        EXPECT_NEAR (ink.getCentreX(), button->getBounds().getCentreX(), 1) << "in the middle of its cell";
    }
}

TEST_F (PresetBrowserFixture, TheSelectionArrowShowsBesideTheChosenPackAndTheEmptySearchOffersNothingToClear)
{
    view->setLibraryVisible (true);
    auto* packs = browser->getPackFilter();
    auto* arrow = packs->getArrow();
    ASSERT_NE (arrow, nullptr);
    const auto chosen =
        std::find_if (packs->getButtons().begin(), packs->getButtons().end(), [] (auto* b) { return b->isOn(); });
    ASSERT_NE (chosen, packs->getButtons().end());
    EXPECT_EQ (arrow->getBounds().getCentreY(), (*chosen)->getBounds().getCentreY()) << "on the chosen button's line";
    EXPECT_EQ (arrow->getRight(), packs->getWidth());

    // As drawn: the arrow's pixels stand out from the column behind it.
    const auto image = packs->createComponentSnapshot (arrow->getBounds().expanded (2));
    const auto behind = image.getPixelAt (0, 0);
    int visible = 0;
    for (int y = 0; y < image.getHeight(); ++y)
        for (int x = 0; x < image.getWidth(); ++x)
        {
            const auto c = image.getPixelAt (x, y);
            visible += std::abs (c.getBrightness() - behind.getBrightness()) > 0.3f ? 1 : 0;
        }
    EXPECT_GE (visible, 6) << "the arrow shows";

    EXPECT_FALSE (browser->getSearchControl()->getSearchControl()->getClearButton()->isVisible()) << "nothing to clear";
}

TEST_F (PresetBrowserFixture, TheListKeepsOneRowControlMoreThanFitsAndScrollsFiveThousandPresetsThroughThem)
{
    generate();
    ASSERT_EQ (table->getCount(), PresetBrowserTestDetail::generatedCount);
    EXPECT_EQ (countText(), "5000");
    ASSERT_EQ (table->getRows().size(), 16u) << "ceil (401 / 27) + 1";
    for (auto* row : table->getRows())
        EXPECT_EQ (row->getBounds().withY (0), juce::Rectangle<int> (0, 0, 414, 26));
    auto* bar = table->getScrollBar();
    EXPECT_EQ (bar->getBounds(), juce::Rectangle<int> (419, 0, 10, 401));
    EXPECT_EQ (bar->getMaximumRangeLimit(), (5000 + 1) * 27.0);
    EXPECT_EQ (shownNames()[0], "Gen 0000");

    // Scrolling within a row only moves the rows; crossing rows re-reads one page into the same controls.
    scrollTo (20.0);
    EXPECT_EQ (table->getRows()[0]->getY(), -20);
    EXPECT_EQ (table->getFirstRow(), 0);
    scrollTo (30.0);
    EXPECT_EQ (table->getFirstRow(), 1);
    EXPECT_EQ (shownNames()[0], "Gen 0001");
    for (const double start : { 2700.0 * 27.0, 4990.0 * 27.0, bar->getMaximumRangeLimit() })
    {
        scrollTo (start);
        EXPECT_EQ (rowControls(), 16);
    }
    // At the end: the last presets, then the end label below the last one.
    const auto names = shownNames();
    ASSERT_FALSE (names.isEmpty());
    EXPECT_EQ (names[names.size() - 1], "Gen 4999");
    EXPECT_TRUE (table->getEndLabel()->isVisible());

    // A current preset far below the shown rows moves into row control 13 (two above the last one); one above
    // them becomes the second row.
    scrollTo (0.0);
    manager().getCurrentPresetHash().set (PresetBrowserTestDetail::generatedHash (40));
    EXPECT_EQ (table->getFirstRow(), 40 - 16 + 3);
    manager().getCurrentPresetHash().set (PresetBrowserTestDetail::generatedHash (10));
    EXPECT_EQ (table->getFirstRow(), 9);
    EXPECT_TRUE (table->getRows()[1]->isOn());

    // The wheel goes to the scroll bar.
    scrollTo (0.0);
    MouseDriver (*table).wheel (-1.0f);
    juce::MessageManager::getInstance()->runDispatchLoopUntil (20);
    EXPECT_GT (table->getFirstRow(), 0);
}

// The browser's search field, left with the keyboard focus when the browser closed, takes no key while hidden: a
// name typed elsewhere never filters the list behind it.
TEST_F (PresetBrowserFixture, AHiddenSearchFieldTakesNoKeys)
{
    generate();
    auto& field = browser->getSearchControl()->getSearchControl()->getEditor()->getEditor();
    const auto all = table->getCount();
    view->setVisible (false);
    PresetBrowserTestDetail::type (field, "Ub");
    EXPECT_EQ (field.getText(), juce::String());
    EXPECT_EQ (filter().m_searchText.getValue(), juce::String());
    EXPECT_EQ (table->getCount(), all);
}

TEST_F (PresetBrowserFixture, TypingNarrowsTheListAndTheCountKeystrokeByKeystroke)
{
    generate();
    // The browser is open, as the user opened it: a hidden search field takes no keys.
    view->setVisible (true);
    auto* search = browser->getSearchControl()->getSearchControl();
    auto& field = search->getEditor()->getEditor();
    EXPECT_FALSE (search->getClearButton()->isVisible()) << "nothing to clear in the empty field";
    const struct
    {
        const char* typed;
        const char* contains;
    } steps[] = { { "4", "4" }, { "9", "49" }, { "9", "499" }, { "8", "4998" } };
    for (const auto& step : steps)
    {
        PresetBrowserTestDetail::type (field, step.typed);
        const auto expected = PresetBrowserTestDetail::countOf (
            database(),
            "SELECT COUNT(*) FROM presets WHERE author = '' AND version <= 74 AND name LIKE '%"
                + juce::String (step.contains) + "%';");
        EXPECT_EQ (filter().m_searchText.getValue(), step.contains);
        EXPECT_EQ (table->getCount(), expected) << step.contains;
        EXPECT_EQ (countText(), juce::String (expected));
        for (const auto& name : shownNames())
            EXPECT_TRUE (name.contains (step.contains)) << name;
    }
    EXPECT_EQ (shownNames(), juce::StringArray ("Gen 4998"));
    EXPECT_TRUE (search->getClearButton()->isVisible());

    // Characters outside the name set never arrive; "%" and "_" set from elsewhere match themselves.
    PresetBrowserTestDetail::type (field, "*");
    EXPECT_EQ (filter().m_searchText.getValue(), "4998");
    filter().m_searchText.set ("%");
    EXPECT_EQ (table->getCount(), 0);
    filter().m_searchText.set ("Gen_");
    EXPECT_EQ (table->getCount(), 0);

    search->getClearButton()->click ({});
    TestSupport::runMessageLoopUntil ([&] { return filter().m_searchText.getValue().isEmpty(); });
    EXPECT_EQ (table->getCount(), PresetBrowserTestDetail::generatedCount);
    EXPECT_FALSE (search->getClearButton()->isVisible());
}

TEST_F (PresetBrowserFixture, ALockedLibraryLeavesTheListAsItWasAndTheListCatchesUpOnceTheLockGoes)
{
    generate();
    const auto shown = shownNames();
    ASSERT_FALSE (shown.isEmpty());
    const auto narrowed = PresetBrowserTestDetail::countOf (
        database(),
        "SELECT COUNT(*) FROM presets WHERE author = '' AND version <= 74 AND name LIKE '%49%';");

    using TestSupport::millisecondsOf;
    // A read that waits for the lock takes the statement's whole budget of seconds.
    const double limit = TestSupport::faultSeparatingBoundMs (Database::statementBudgetMilliseconds);
    {
        // The sync thread holding the connection for a long transaction (another instance's writes no longer hold
        // readers up: the file is in write-ahead-log mode).
        TestSupport::ConnectionHolder holder (database());

        const std::vector<std::function<void()>> changes{
            [&] { filter().m_searchText.set ("49"); },
            [&] {
                filter().m_packFilter.set ({ PackFilter::ALL, {} });
            },
            [&] {
                filter().m_packFilter.set ({ PackFilter::USER, {} });
            },
            [&] { manager().getCurrentPresetHash().set (PresetBrowserTestDetail::generatedHash (40)); }
        };
        for (size_t i = 0; i < changes.size(); ++i)
        {
            SCOPED_TRACE (i);
            EXPECT_LT (millisecondsOf (changes[i]), limit);
            EXPECT_EQ (shownNames(), shown) << "the rows stay";
            EXPECT_EQ (countText(), "5000") << "the count stays";
            EXPECT_TRUE (table->isRetryPending());
        }
        // The retries meet the lock too, and wait no longer: far less than one statement's whole budget between
        // them (each retry's own reading work is slow in a sanitizer build on a loaded machine; the thread build's
        // run stretches every time limit by the factor it exports).
        constexpr int retries = 3 * PresetTableView::retryMilliseconds;
        const auto wait = [] { juce::MessageManager::getInstance()->runDispatchLoopUntil (retries); };
        EXPECT_LT (millisecondsOf (wait),
                   (retries + Database::statementBudgetMilliseconds / 2) * TestSupport::timeLimitScale());
        EXPECT_EQ (shownNames(), shown);

        holder.release();
        EXPECT_TRUE (TestSupport::runMessageLoopUntil (
            [&] { return ! table->isRetryPending() && table->getCount() == narrowed; }));
        EXPECT_EQ (countText(), juce::String (narrowed));
        ASSERT_FALSE (shownNames().isEmpty());
        for (const auto& name : shownNames())
            EXPECT_TRUE (name.contains ("49")) << name;
    }
}

TEST_F (PresetBrowserFixture, TheLikedToggleAndTheModuleDotsNarrowTheListAsTheirConditionsSay)
{
    generate();
    view->setLibraryVisible (true);
    PresetBrowserTestDetail::click (*browser->getLikedFilterButton());
    EXPECT_TRUE (filter().m_likedOnly.getValue());
    const auto liked =
        PresetBrowserTestDetail::countOf (database(), "SELECT COUNT(*) FROM presets WHERE author = '' AND liked = 1;");
    EXPECT_EQ (table->getCount(), liked);
    EXPECT_EQ (liked, (PresetBrowserTestDetail::generatedCount + 2) / 3);

    // Drive chosen with a click on its dot, Reverb denied with a right click.
    auto* tags = browser->getModuleFilter();
    const auto dotOf = [] (FlexerId id)
    {
        const auto& shown = FlexerTagsLayout::getShownFlexers();
        const auto index = (int) (std::find (shown.begin(), shown.end(), id) - shown.begin());
        return juce::Point<int> (2 + 13 * index + 4, 6);
    };
    EXPECT_FALSE (browser->getModuleFilterClearButton()->isVisible());
    MouseDriver mouse (*tags);
    mouse.enter (dotOf (DriveFlexerId));
    mouse.move (dotOf (DriveFlexerId));
    EXPECT_EQ (browser->getModuleFilterLabel()->getCurrentText(), getFlexerConfig (DriveFlexerId).name);
    mouse.press (dotOf (DriveFlexerId));
    mouse.release (dotOf (DriveFlexerId));
    mouse.move (dotOf (ReverbFlexerId));
    mouse.press (dotOf (ReverbFlexerId), juce::ModifierKeys (juce::ModifierKeys::shiftModifier));
    mouse.release (dotOf (ReverbFlexerId));
    mouse.exit();
    EXPECT_TRUE (browser->getModuleFilterLabel()->getCurrentText().isEmpty());
    EXPECT_TRUE (browser->getModuleFilterClearButton()->isVisible());

    const auto drive = getFlexerConfig (DriveFlexerId).key;
    const auto reverb = getFlexerConfig (ReverbFlexerId).key;
    const auto expected = PresetBrowserTestDetail::countOf (
        database(),
        "SELECT COUNT(*) FROM presets WHERE author = '' AND liked = 1 AND (',' || custom || ',') LIKE '%," + drive
            + ",%' AND NOT (',' || custom || ',') LIKE '%," + reverb + ",%';");
    EXPECT_GT (expected, 0);
    EXPECT_EQ (table->getCount(), expected);
    for (auto* row : table->getRows())
        if (row->isVisible())
        {
            auto* dots = dynamic_cast<PresetLineKestrelon*> (row)->getTags();
            EXPECT_TRUE (dots->m_active[(size_t) DriveFlexerId]);
            EXPECT_FALSE (dots->m_active[(size_t) ReverbFlexerId]);
        }

    browser->getModuleFilterClearButton()->click ({});
    EXPECT_FALSE (browser->getModuleFilterClearButton()->isVisible());
    EXPECT_EQ (table->getCount(), liked);

    // A drag from a chosen press chooses every dot passed; one from a deny press denies them.
    auto* custom = dynamic_cast<KestrelonCustomPresetColumnFilter*> (filter().getCustomColumnFilter());
    mouse.enter (dotOf (TimeFlexerId));
    mouse.move (dotOf (TimeFlexerId));
    mouse.press (dotOf (TimeFlexerId));
    mouse.drag (dotOf (NoiseFlexerId));
    mouse.release (dotOf (NoiseFlexerId));
    EXPECT_EQ (custom->m_requiredFlexers.getValue(),
               (FlexerIdSet{ TimeFlexerId, PitchFlexerId, DriveFlexerId, NoiseFlexerId }));
    mouse.move (dotOf (PitchFlexerId));
    mouse.press (dotOf (PitchFlexerId), juce::ModifierKeys (juce::ModifierKeys::altModifier));
    mouse.drag (dotOf (DriveFlexerId), juce::ModifierKeys (juce::ModifierKeys::altModifier));
    mouse.release (dotOf (DriveFlexerId));
    EXPECT_EQ (custom->m_requiredFlexers.getValue(), (FlexerIdSet{ TimeFlexerId, NoiseFlexerId }));
    EXPECT_EQ (custom->m_excludedFlexers.getValue(), (FlexerIdSet{ PitchFlexerId, DriveFlexerId }));
    browser->getModuleFilterClearButton()->click ({});
}

TEST_F (PresetBrowserFixture, PacksOfTwoCategoriesGiveTwoBlocksAndTheSelectionSurvivesAnyNumberOfRebuilds)
{
    DatabaseMetaView meta (database());
    meta.execute ("DELETE FROM packs;");
    for (const auto* name : { "A@x", "A@y", "B@z", "NoCategory" })
        meta.execute ("INSERT INTO packs VALUES ('" + juce::String (name) + "', 'Teaser', '');");
    auto* packs = browser->getPackFilter();
    packs->createPackButtons();
    view->setLibraryVisible (true);

    const auto& buttons = packs->getButtons();
    const auto& filters = packs->getButtonFilters();
    ASSERT_EQ (buttons.size(), 3u + 2u + 3u);
    const std::vector<PackFilter> expected{ { PackFilter::CATEGORY, "A" },
                                            { PackFilter::NORMAL, "A@x" },
                                            { PackFilter::NORMAL, "A@y" },
                                            { PackFilter::CATEGORY, "B" },
                                            { PackFilter::NORMAL, "B@z" } };
    for (size_t i = 0; i < expected.size(); ++i)
        EXPECT_TRUE (filters[3 + i] == expected[i]) << i;
    const auto fixedBottom = buttons[0]->getBottom();
    EXPECT_EQ (buttons[3]->getY(), fixedBottom + 27);
    EXPECT_EQ (buttons[6]->getY(), buttons[3]->getY() + 53);
    EXPECT_EQ (buttons[4]->getY(), buttons[3]->getY() + 17);

    // Selecting pack y, then many rebuilds (as many syncs would make): its button stays marked.
    PresetBrowserTestDetail::click (*buttons[5], { 5, 5 });
    EXPECT_TRUE (filter().m_packFilter.getValue() == (PackFilter{ PackFilter::NORMAL, "A@y" }));
    EXPECT_EQ (filter().m_packCaption.getValue(), "y");
    for (int rebuild = 0; rebuild < 40; ++rebuild)
        filter().m_packFilter.set (filter().m_packFilter.getValue(), StateUpdateContext::make (5));
    ASSERT_EQ (packs->getButtons().size(), 8u);
    EXPECT_TRUE (packs->getButtons()[5]->isOn());
    for (size_t i = 0; i < packs->getButtons().size(); ++i)
        if (i != 5)
            EXPECT_FALSE (packs->getButtons()[i]->isOn()) << i;
    EXPECT_EQ (browser->getTitleLabel()->getCurrentText(), "y");
}

TEST_F (PresetBrowserFixture, APackColumnBuiltWhileTheSyncHoldsTheLibraryShowsItsFixedPacksAtOnceAndTheRestOnceFree)
{
    auto* packs = browser->getPackFilter();
    packs->createPackButtons();
    const auto whole = packs->getButtonFilters();
    ASSERT_GT (whole.size(), 3u);

    using TestSupport::millisecondsOf;
    {
        // The sync thread in a long transaction holds the connection, as after a sync's download the column is
        // rebuilt while the next pass already writes.
        TestSupport::ConnectionHolder holder (database());
        const auto took = millisecondsOf ([&] { packs->createPackButtons(); });
        std::printf ("a pack column built beside a held library took %.0f ms\n", took);
        // One short wait of 50 ms for the lock, then no more (a statement that waits takes 4 s).
        EXPECT_LT (took, TestSupport::faultSeparatingBoundMs (Database::statementBudgetMilliseconds));
        EXPECT_EQ (packs->getButtons().size(), 3u) << "the fixed packs";
        EXPECT_TRUE (packs->isRetryPending());
        juce::MessageManager::getInstance()->runDispatchLoopUntil (2 * PresetPackFilterControl::retryMilliseconds);
        EXPECT_EQ (packs->getButtons().size(), 3u);
        holder.release();
    }
    EXPECT_TRUE (TestSupport::runMessageLoopUntil ([&] { return ! packs->isRetryPending(); }));
    EXPECT_TRUE (packs->getButtonFilters() == whole) << "every pack once the library is free";
    for (int i = 0; i < 5; ++i)
    {
        instance.processor->timerCallback();
        juce::MessageManager::getInstance()->runDispatchLoopUntil (10);
    }
    const auto shown = TestSupport::labelTextsBelow (*editor->getDialogLayer()).joinIntoString ("\n");
    EXPECT_FALSE (shown.contains ("SQL Error")) << "nothing was reported to the user: " << shown;
}

TEST_F (PresetBrowserFixture, DoubleClickLoadsAPresetAndTheChooserStepsThroughTheListWithoutWrapping)
{
    // The showcase pack of the factory library, in its own order.
    const auto list = listed();
    ASSERT_GE (list.size(), 3u);
    auto* chooser = view->getPresetChooser();
    auto& hash = manager().getCurrentPresetHash();

    const auto before = instance.run (2048);
    view->setLibraryVisible (true);
    MouseDriver (*table->getRows()[1]).doubleClick ({ 40, 10 });
    EXPECT_EQ (hash.getValue(), list[1].hash);
    EXPECT_EQ (chooser->getNameLabel()->getCurrentText(), list[1].name);
    EXPECT_TRUE (table->getRows()[1]->isOn());
    EXPECT_FALSE (table->getRows()[0]->isOn());
    bool anyVisible = false;
    for (const auto id : getStandardFlexerIds())
        if (auto* module = instance.message().getFlexerState (id))
            anyVisible = anyVisible || module->visible.getValue();
    EXPECT_TRUE (anyVisible) << "the preset's modules are in the chain";
    (void) instance.run (48000);
    const auto after = instance.run (2048);
    bool differs = false;
    for (int i = 0; i < after.getNumSamples(); ++i)
        differs = differs
                  || std::abs (after.getSample (0, i) - before.getSample (0, i) - (float) (50048) / 10000.0f) > 1.0e-3f;
    EXPECT_TRUE (differs) << "the preset changes the sound";

    const auto step = [&] (ClickControl* button) { PresetBrowserTestDetail::click (*button); };
    step (chooser->getNextButton());
    EXPECT_EQ (hash.getValue(), list[2].hash);
    step (chooser->getPreviousButton());
    step (chooser->getPreviousButton());
    EXPECT_EQ (hash.getValue(), list[0].hash);
    step (chooser->getPreviousButton());
    EXPECT_EQ (hash.getValue(), list[0].hash) << "previous on the first row reloads the first";

    manager().loadPreset (list.back().hash, filter().m_packFilter.getValue());
    step (chooser->getNextButton());
    EXPECT_EQ (hash.getValue(), list.back().hash) << "next on the last row does nothing";

    // An edit marks the name; the like heart stores the current preset's like.
    instance.message().masterMix.set (0.25f, StateUpdateContext::make (StateUpdateContext::userEdit));
    TestSupport::runMessageLoopUntil ([&] { return chooser->getNameLabel()->getCurrentText().endsWith (" *"); });
    EXPECT_EQ (chooser->getNameLabel()->getCurrentText(), list.back().name + " *");
    const auto wasLiked = findPresetByHash (manager().getDatabaseController().getPresets(), list.back().hash).liked;
    step (chooser->getLikeButton());
    EXPECT_EQ (findPresetByHash (manager().getDatabaseController().getPresets(), list.back().hash).liked, ! wasLiked);
}

TEST_F (PresetBrowserFixture, AHeldLibraryTakesNoStepWithoutHoldingUpTheEditorAndTheNextClickSteps)
{
    const auto list = listed();
    ASSERT_GE (list.size(), 3u);
    auto* chooser = view->getPresetChooser();
    auto& hash = manager().getCurrentPresetHash();
    ASSERT_TRUE (manager().loadPreset (list[1].hash, filter().m_packFilter.getValue()));
    auto* layer = editor->getDialogLayer();
    const auto dialogs = layer->getNumChildComponents();

    {
        // The sync worker holding the connection for a long transaction.
        TestSupport::ConnectionHolder holder (database());
        for (auto* button : { chooser->getNextButton(), chooser->getPreviousButton() })
        {
            const auto start = juce::Time::getMillisecondCounterHiRes();
            PresetBrowserTestDetail::click (*button);
            // A read that waits for the lock takes its statement's budget of seconds.
            EXPECT_LT (juce::Time::getMillisecondCounterHiRes() - start,
                       TestSupport::faultSeparatingBoundMs (Database::statementBudgetMilliseconds));
            EXPECT_EQ (hash.getValue(), list[1].hash) << "no step is taken";
        }
        EXPECT_FALSE (chooser->step (1));
    }
    // Nothing reaches the user: a held library is no error.
    for (int i = 0; i < 5; ++i)
    {
        instance.processor->timerCallback();
        juce::MessageManager::getInstance()->runDispatchLoopUntil (10);
    }
    EXPECT_EQ (layer->getNumChildComponents(), dialogs);

    PresetBrowserTestDetail::click (*chooser->getNextButton());
    EXPECT_EQ (hash.getValue(), list[2].hash) << "once the library is free the click steps";
}

TEST_F (PresetBrowserFixture, OnAHeldLibraryTheHeartsRenameDeleteAndSaveReturnAtOnceAndLandOnceItIsFree)
{
    using namespace PresetBrowserTestDetail;
    generate();
    view->setLibraryVisible (true);
    view->m_saveTime = [] { return juce::int64 (1700000000001); };
    auto* layer = editor->getDialogLayer();
    const auto dialogs = layer->getNumChildComponents();
    const auto rows = table->getRows();
    auto* likedRow = rows[1];
    const auto liked = likedRow->getPreset();
    const auto unliked = rows[3]->getPreset();
    const auto renamed = rows[2]->getPreset();
    const auto deleted = rows[4]->getPreset();
    ASSERT_FALSE (liked.liked);
    ASSERT_TRUE (unliked.liked);
    // The chooser names a liked preset (generated rows have no document to load).
    manager().getCurrentPresetHash().set (unliked.hash);
    auto* heart = view->getPresetChooser()->getLikeButton();
    ASSERT_TRUE (heart->isEnabled());
    auto& writes = manager().getDatabaseController().getWrites();
    const auto rowOf = [&] (const juce::String& hash)
    { return findPresetByHash (manager().getDatabaseController().getPresets(), hash); };

    std::vector<std::pair<const char*, double>> took;
    const auto timed = [&took] (const char* what, const std::function<void()>& action)
    {
        const auto start = juce::Time::getMillisecondCounterHiRes();
        action();
        took.emplace_back (what, juce::Time::getMillisecondCounterHiRes() - start);
    };
    {
        // The sync worker holding the connection for a long transaction.
        TestSupport::ConnectionHolder holder (database());

        timed ("row heart",
               [&]
               {
                   MouseDriver mouse (*likedRow);
                   mouse.enter ({ 60, 10 });
                   mouse.move ({ 60, 10 });
                   click (*likedRow->getLikeToggle());
               });
        timed ("chooser heart", [&] { click (*heart); });
        auto chosen = renamed;
        browser->showRenameDialog (chosen);
        ASSERT_NE (dialogField(), nullptr);
        dialogField()->getEditor().setText ("Renamed One", false);
        auto* renameButton = dialogButton ("Rename");
        timed ("rename", [&] { renameButton->click ({}); });
        browser->deletePreset (deleted);
        auto* confirm = dialogButton ("Delete");
        ASSERT_NE (confirm, nullptr);
        timed ("delete", [&] { confirm->click ({}); });
        view->savePreset();
        ASSERT_NE (dialogField(), nullptr);
        dialogField()->getEditor().setText ("My Pump", false);
        auto* saveButton = dialogButton ("Save");
        timed ("save", [&] { saveButton->click ({}); });

        for (const auto& [what, ms] : took)
        {
            std::printf ("%s on a held library returned in %.1f ms\n", what, ms);
            // A write that waits for the lock takes the statement's budget of seconds.
            EXPECT_LT (ms, TestSupport::faultSeparatingBoundMs (Database::statementBudgetMilliseconds)) << what;
        }
        EXPECT_EQ (dialogButton ("Save"), nullptr) << "the save is kept: the dialog closes";
        EXPECT_EQ (writes.getNumPending(), 5);
        // Shown as the library holds it until written: the old name, the deleted row still listed.
        juce::MessageManager::getInstance()->runDispatchLoopUntil (3 * LibraryWriteQueue::retryMilliseconds);
        EXPECT_EQ (writes.getNumPending(), 5) << "still held";
        EXPECT_TRUE (shownNames().contains (renamed.name));
        EXPECT_TRUE (shownNames().contains (deleted.name));
        EXPECT_EQ (table->getCount(), generatedCount);
        EXPECT_TRUE (likedRow->getPreset().liked) << "a like shows at once";
    }

    EXPECT_TRUE (TestSupport::runMessageLoopUntil ([&] { return writes.getNumPending() == 0; }));
    EXPECT_TRUE (rowOf (liked.hash).liked);
    EXPECT_FALSE (rowOf (unliked.hash).liked);
    EXPECT_EQ (rowOf (renamed.hash).name, "Renamed One");
    EXPECT_TRUE (rowOf (deleted.hash).hash.isEmpty());
    EXPECT_EQ (countOf (database(), "SELECT COUNT(*) FROM presets WHERE name = 'My Pump' AND author = '';"), 1);
    EXPECT_EQ (countOf (database(), "SELECT COUNT(*) FROM queue WHERE command = 'update';"), 3);
    EXPECT_EQ (countOf (database(), "SELECT COUNT(*) FROM queue WHERE command = 'delete';"), 1);
    EXPECT_EQ (countOf (database(), "SELECT COUNT(*) FROM queue WHERE command = 'new__begin';"), 1);
    EXPECT_TRUE (TestSupport::runMessageLoopUntil (
        [&] { return shownNames().contains ("Renamed One") && ! shownNames().contains (deleted.name); }))
        << "the list shows what landed";

    // Nothing reached the user as an error; the save told its outcome once it landed.
    for (int i = 0; i < 5; ++i)
    {
        instance.processor->timerCallback();
        juce::MessageManager::getInstance()->runDispatchLoopUntil (10);
    }
    const auto shown = TestSupport::labelTextsBelow (*layer);
    EXPECT_FALSE (shown.joinIntoString ("\n").contains ("SQL Error")) << shown.joinIntoString ("\n");
    EXPECT_LE (layer->getNumChildComponents(), dialogs + 1) << shown.joinIntoString ("\n");
    EXPECT_FALSE (shown.joinIntoString ("\n").containsIgnoreCase (texts().presetSaved.value))
        << "the save is told in the strip, not by a note: " << shown.joinIntoString ("\n");
    bool told = false;
    for (const auto* notification : registry().getService<Notifications> (ServiceDomain::message)->getNotifications())
        told = told || notification->getId() == 5;
    EXPECT_TRUE (told) << "the notice that the preset was saved";
}

TEST_F (PresetBrowserFixture, AllPresetsPlacesTheCurrentPresetByNameAmongThousandsAsItsPagesList)
{
    // The library as the product opens it carries the index that All Presets is read in (the shipped file has none).
    EXPECT_EQ (PresetBrowserTestDetail::countOf (
                   database(),
                   "SELECT COUNT(*) FROM sqlite_master WHERE type = 'index' AND name = 'presets_name_nocase';"),
               1);
    generate();
    filter().m_packFilter.set ({ PackFilter::ALL, {} });
    const auto namesFrom = [this] (int first)
    {
        juce::StringArray names;
        for (const auto& preset : listed (first, (int) table->getRows().size()))
            names.add (preset.name);
        return names;
    };
    const auto indexOf = [this] (const juce::String& hash)
    {
        const auto all = listed();
        for (size_t i = 0; i < all.size(); ++i)
            if (all[i].hash == hash)
                return (int) i;
        return -1;
    };
    const auto current = PresetBrowserTestDetail::generatedHash (2500);
    const auto at = indexOf (current);
    ASSERT_GT (at, 2500) << "the factory presets and the generated ones, by name";

    // Made current far below the shown rows: into row control 13.
    manager().getCurrentPresetHash().set (current);
    EXPECT_EQ (table->getFirstRow(), at - 16 + 3);
    EXPECT_EQ (shownNames(), namesFrom (at - 13));
    EXPECT_TRUE (table->getRows()[13]->isOn());

    // A keystroke re-counts and shows the current preset second.
    filter().m_searchText.set ("Gen 2");
    const auto narrowed = indexOf (current);
    EXPECT_EQ (table->getCount(), 1000);
    EXPECT_EQ (table->getFirstRow(), narrowed - 1);
    EXPECT_EQ (shownNames(), namesFrom (narrowed - 1));
    EXPECT_TRUE (table->getRows()[1]->isOn());
}

TEST_F (PresetBrowserFixture, SaveAddsAndQueuesANewPresetAndKeepsTheDialogOpenForKnownContent)
{
    view->m_saveTime = [] { return juce::int64 (1700000000000); };
    const auto presetsBefore = PresetBrowserTestDetail::countOf (database(), "SELECT COUNT(*) FROM presets;");
    const auto save = [&] (const juce::String& name)
    {
        // What the last save told, and messages held from an earlier editor of this process, stand over the browser
        // until the user dismisses them: one dialog at a time, the next a turn of the message loop later.
        for (int dismissed = 0; dismissed < 20; ++dismissed)
        {
            auto* ok = dialogButton ("OK");
            if (ok == nullptr)
                break;
            ok->click ({});
            TestSupport::runMessageLoopUntil ([] { return false; }, 30);
        }
        view->savePreset();
        // The name dialog shows once the dismissed one has gone (a turn of the message loop, longer when loaded).
        TestSupport::runMessageLoopUntil ([&] { return dialogField() != nullptr; }, 5000);
        auto* field = dialogField();
        EXPECT_NE (field, nullptr);
        if (field == nullptr)
            return false;
        auto* button = dialogButton ("Save");
        field->getEditor().setText ({}, false);
        PresetBrowserTestDetail::type (field->getEditor(), name, false);
        button->click ({});
        return dialogButton ("Save") != nullptr;
    };

    EXPECT_FALSE (save ("My Pump")) << "a stored preset closes the dialog";
    EXPECT_EQ (PresetBrowserTestDetail::countOf (database(), "SELECT COUNT(*) FROM presets;"), presetsBefore + 1);
    EXPECT_EQ (
        PresetBrowserTestDetail::countOf (database(),
                                          "SELECT COUNT(*) FROM presets WHERE name = 'My Pump' AND author = '';"),
        1);
    EXPECT_GT (PresetBrowserTestDetail::countOf (database(), "SELECT COUNT(*) FROM queue;"), 0)
        << "queued for the sync";
    // The save is told by a notice in the editor's strip that passes by itself, not by a note to click away.
    const auto noticeShown = [this]
    {
        for (const auto* notification :
             registry().getService<Notifications> (ServiceDomain::message)->getNotifications())
            if (notification->getId() == 5)
                return true;
        return false;
    };
    ASSERT_TRUE (TestSupport::runMessageLoopUntil (noticeShown)) << "the notice that the preset was saved";
    TestSupport::runMessageLoopUntil ([] { return false; }, 100);
    EXPECT_EQ (dialogButton ("OK"), nullptr) << "no note waits for an OK after a save";
    auto& notice = PresetSavedNotice::get (registry());
    EXPECT_TRUE (notice.isPending()) << "the notice goes by itself";
    notice.fireNow();
    EXPECT_TRUE (TestSupport::runMessageLoopUntil ([&] { return ! noticeShown(); }));

    ASSERT_TRUE (save ("My Pump")) << "known content keeps the dialog open";
    EXPECT_EQ (PresetBrowserTestDetail::countOf (database(), "SELECT COUNT(*) FROM presets;"), presetsBefore + 1);
    dialogButton ("Cancel")->click ({});
    EXPECT_EQ (dialogButton ("Save"), nullptr);

    // An empty name saves nothing.
    EXPECT_FALSE (save (""));
    EXPECT_EQ (PresetBrowserTestDetail::countOf (database(), "SELECT COUNT(*) FROM presets;"), presetsBefore + 1);
}

TEST_F (PresetBrowserFixture, NameFieldsTakeAsManyCharactersAsTheDocumentServiceDeclares)
{
    auto* transmitter = registry().getService<PluginStateTransmitter> (ServiceDomain::shared);
    ASSERT_NE (transmitter, nullptr);
    transmitter->setMaxNameLength (12);
    const juce::String typed ("Twenty Letters Longg");

    view->savePreset();
    auto* field = dialogField();
    ASSERT_NE (field, nullptr);
    field->getEditor().setText ({}, false);
    PresetBrowserTestDetail::type (field->getEditor(), typed, false);
    EXPECT_EQ (field->getEditor().getText(), typed.substring (0, 12)) << "the save dialog";
    dialogButton ("Cancel")->click ({});

    // The search field is set up with the editor: a new editor reads the declared limit.
    editor.reset();
    editor = std::make_unique<AudioEditor> (*instance.processor,
                                            [] (juce::Point<int>) {
                                                return std::optional<juce::Rectangle<int>> ({ 0, 0, 4000, 4000 });
                                            });
    ASSERT_TRUE (TestSupport::runMessageLoopUntil ([this] { return editor->getLibraryView() != nullptr; }));
    browser = dynamic_cast<PresetBrowserControlKestrelon*> (editor->getLibraryView()->getBrowser());
    ASSERT_NE (browser, nullptr);
    editor->setVisible (true);
    editor->getLibraryView()->setVisible (true);
    PresetBrowserTestDetail::type (browser->getSearchControl()->getSearchControl()->getEditor()->getEditor(), typed);
    EXPECT_EQ (filter().m_searchText.getValue(), typed.substring (0, 12)) << "the search field";
    transmitter->setMaxNameLength (PluginStateTransmitter::defaultMaxNameLength);
}

TEST_F (PresetBrowserFixture, RenameAndDeleteWorkOnlyOnTheUsersOwnPresets)
{
    generate();
    auto* own = table->getRows()[0];
    Preset factory;
    factory.hash = "00000000000000000000000000000000";
    factory.name = "Factory";
    factory.author = "Brellinox";

    const auto entriesOf = [&] (Preset& preset)
    {
        CallbackPopupMenu menu (registry());
        browser->fillContextMenu (menu, preset);
        std::vector<std::pair<juce::String, bool>> entries;
        for (juce::PopupMenu::MenuItemIterator it (menu); it.next();)
            if (it.getItem().itemID > 0)
                entries.emplace_back (it.getItem().text, it.getItem().isEnabled);
        return entries;
    };
    const std::vector<std::pair<juce::String, bool>> disabled{ { "Rename", false }, { "Delete", false } };
    const std::vector<std::pair<juce::String, bool>> enabled{ { "Rename", true }, { "Delete", true } };
    EXPECT_EQ (entriesOf (factory), disabled);
    Preset ownRecord = own->getPreset();
    EXPECT_EQ (entriesOf (ownRecord), enabled);
    browser->deletePreset (factory);
    EXPECT_EQ (dialogButton ("Delete"), nullptr) << "another author's preset is never deleted";

    // Rename through the row's own record: the row shows the new name, the table and the queue have it.
    auto& record = const_cast<Preset&> (own->getPreset());
    browser->showRenameDialog (record);
    auto* field = dialogField();
    ASSERT_NE (field, nullptr);
    auto* renameButton = dialogButton ("Rename");
    field->getEditor().setText ({}, false);
    PresetBrowserTestDetail::type (field->getEditor(), "Renamed One", false);
    renameButton->click ({});
    EXPECT_EQ (own->getNameLabel()->getCurrentText(), "Renamed One");
    EXPECT_EQ (findPresetByHash (manager().getDatabaseController().getPresets(), record.hash).name, "Renamed One");
    EXPECT_EQ (PresetBrowserTestDetail::countOf (database(), "SELECT COUNT(*) FROM queue WHERE command = 'update';"),
               1);

    // Delete keeps the first row and shows the new count.
    scrollTo (100 * 27.0);
    const auto first = table->getFirstRow();
    const auto victim = table->getRows()[0]->getPreset();
    browser->deletePreset (victim);
    auto* confirm = dialogButton ("Delete");
    ASSERT_NE (confirm, nullptr);
    confirm->click ({});
    EXPECT_EQ (table->getCount(), PresetBrowserTestDetail::generatedCount - 1);
    EXPECT_EQ (countText(), juce::String (PresetBrowserTestDetail::generatedCount - 1));
    EXPECT_EQ (table->getFirstRow(), first);
    EXPECT_TRUE (findPresetByHash (manager().getDatabaseController().getPresets(), victim.hash).hash.isEmpty());
}

TEST_F (PresetBrowserFixture, RowActionsActOnThePresetChosenEvenWhenTheRowsRefillMeanwhile)
{
    generate();
    const auto nameOf = [&] (const juce::String& hash)
    { return findPresetByHash (manager().getDatabaseController().getPresets(), hash).name; };
    const auto menuOf = [&] (PresetLine& row)
    {
        // As the row's menu button builds it, with the row's own record.
        auto menu = std::make_unique<CallbackPopupMenu> (registry());
        browser->fillContextMenu (*menu, const_cast<Preset&> (row.getPreset()));
        return menu;
    };

    // The rows refill (scrolled here, as a sync's reload does) between choosing "Rename" and the dialog's answer.
    auto* row = table->getRows()[0];
    const auto chosen = row->getPreset();
    const auto menu = menuOf (*row);
    scrollTo (100 * 27.0);
    ASSERT_NE (row->getPreset().hash, chosen.hash);
    (*menu->getActions())[0]();
    auto* field = dialogField();
    ASSERT_NE (field, nullptr);
    EXPECT_EQ (field->getEditor().getText(), chosen.name) << "the dialog names the preset chosen";
    scrollTo (200 * 27.0);
    const auto shownMeanwhile = row->getPreset();
    field->getEditor().setText ({}, false);
    PresetBrowserTestDetail::type (field->getEditor(), "Renamed One", false);
    dialogButton ("Rename")->click ({});
    EXPECT_EQ (nameOf (chosen.hash), "Renamed One");
    EXPECT_EQ (nameOf (shownMeanwhile.hash), shownMeanwhile.name) << "the preset the row shows now keeps its name";
    EXPECT_EQ (row->getNameLabel()->getCurrentText(), shownMeanwhile.name);
    EXPECT_EQ (PresetBrowserTestDetail::countOf (database(),
                                                 "SELECT COUNT(*) FROM queue WHERE command = 'update' AND row_key = '"
                                                     + chosen.hash + "';"),
               1);
    EXPECT_EQ (PresetBrowserTestDetail::countOf (database(), "SELECT COUNT(*) FROM queue;"), 1);

    // The author is checked again when the action runs: a sync that made the preset another author's meanwhile
    // leaves it as it is.
    const auto makeFactory = [&] (const juce::String& hash)
    { DatabaseMetaView (database()).execute ("UPDATE presets SET author = 'Brellinox' WHERE hash = '" + hash + "';"); };
    auto* second = table->getRows()[1];
    const auto renamed = second->getPreset();
    (*menuOf (*second)->getActions())[0]();
    ASSERT_NE (dialogField(), nullptr);
    makeFactory (renamed.hash);
    dialogField()->getEditor().setText ({}, false);
    PresetBrowserTestDetail::type (dialogField()->getEditor(), "Renamed One", false);
    dialogButton ("Rename")->click ({});
    EXPECT_EQ (nameOf (renamed.hash), renamed.name);

    auto* third = table->getRows()[2];
    const auto deleted = third->getPreset();
    (*menuOf (*third)->getActions())[1]();
    auto* confirm = dialogButton ("Delete");
    ASSERT_NE (confirm, nullptr);
    makeFactory (deleted.hash);
    confirm->click ({});
    EXPECT_EQ (findPresetByHash (manager().getDatabaseController().getPresets(), deleted.hash).hash, deleted.hash);
    EXPECT_EQ (PresetBrowserTestDetail::countOf (database(), "SELECT COUNT(*) FROM queue;"), 1)
        << "nothing else was queued for the service";
    // Own presets again, so that the next test's set-up clears them with the other generated ones.
    DatabaseMetaView (database())
        .execute ("UPDATE presets SET author = '' WHERE hash IN ('" + renamed.hash + "', '" + deleted.hash + "');");
}

TEST_F (PresetBrowserFixture, MainMenuOffersThePresetAndLibraryEntries)
{
    CallbackPopupMenu menu (registry());
    editor->getMainScreen()->getMainMenu()->buildMenu (menu);
    juce::StringArray texts;
    const juce::PopupMenu::Item* legacy = nullptr;
    for (juce::PopupMenu::MenuItemIterator it (menu); it.next();)
    {
        texts.add (it.getItem().text);
        if (it.getItem().text == "Show Legacy Presets")
            legacy = &it.getItem();
    }
    for (const auto* entry : { "Init", "Save", "Sync Presets", "Show Legacy Presets" })
        EXPECT_TRUE (texts.contains (entry)) << entry;
    EXPECT_LT (texts.indexOf ("Save"), texts.indexOf ("Load FXP"));
    ASSERT_NE (legacy, nullptr);
    EXPECT_FALSE (legacy->isTicked);

    view->toggleLegacyPresets();
    EXPECT_TRUE (filter().m_showLegacyPresets.getValue());
    view->toggleLegacyPresets();
    EXPECT_FALSE (filter().m_showLegacyPresets.getValue());

    // "Init" closes the browser, loads the default state and records the default preset.
    view->setLibraryVisible (true);
    instance.message().masterMix.set (0.25f, StateUpdateContext::make (StateUpdateContext::userEdit));
    view->resetToDefaultPreset();
    EXPECT_FALSE (view->isVisible());
    EXPECT_TRUE (editor->getMainScreen()->isVisible());
    EXPECT_EQ (manager().getCurrentPresetHash().getValue(), PresetManager::getDefaultPresetHash());
    EXPECT_NE (instance.message().masterMix.getValue(), 0.25f);

    // While a sync runs the entry reads "Syncing..." and is disabled.
    ASSERT_NE (manager().getSyncThread(), nullptr);
    manager().getSyncThread()->getStatus().set ({ "Working", 0.5f, 1 });
    CallbackPopupMenu running (registry());
    view->addSyncEntry (running);
    juce::PopupMenu::MenuItemIterator it (running);
    while (it.next() && it.getItem().itemID <= 0)
        ;
    EXPECT_EQ (it.getItem().text, "Syncing...");
    EXPECT_FALSE (it.getItem().isEnabled);
    EXPECT_FALSE (view->getSyncButton()->isEnabled());
}

//==============================================================================
namespace PresetBrowserTestDetail
{
/** The colour a row draws at a point of its background, over the browser's dark panel colour. */
juce::Colour rowBackgroundAt (PresetLine& row, juce::Point<int> at)
{
    juce::Image image (juce::Image::ARGB, row.getWidth(), row.getHeight(), true);
    {
        juce::Graphics g (image);
        g.fillAll (juce::Colour (0xff1e1e22));
        row.paintEntireComponent (g, false);
    }
    return image.getPixelAt (at.x, at.y);
}
} // namespace PresetBrowserTestDetail

TEST_F (PresetBrowserFixture, HoverShowsTheHeartAndTheMenuOfOwnRowsAndTheRowStaysPressedWhileItsMenuIsOpen)
{
    using namespace PresetBrowserTestDetail;
    generate();
    view->setLibraryVisible (true);
    auto* liked = table->getRows()[0];
    auto* row = table->getRows()[1];
    ASSERT_EQ (liked->getPreset().name, "Gen 0000");
    ASSERT_TRUE (liked->getPreset().liked);
    ASSERT_EQ (row->getPreset().name, "Gen 0001");
    ASSERT_FALSE (row->getPreset().liked);
    // A point of the row's background, between the name and the menu button.
    const juce::Point<int> background{ row->getMenuButton()->getX() - 2, 2 };

    EXPECT_TRUE (liked->getLikeToggle()->isVisible()) << "a liked row shows its heart at all times";
    EXPECT_FALSE (liked->getMenuButton()->isVisible());
    EXPECT_FALSE (row->getLikeToggle()->isVisible());
    EXPECT_FALSE (row->getMenuButton()->isVisible());
    const auto plain = rowBackgroundAt (*row, background);

    MouseDriver mouse (*row);
    mouse.enter ({ 60, 10 });
    mouse.move ({ 60, 10 });
    EXPECT_TRUE (row->getLikeToggle()->isVisible());
    EXPECT_TRUE (row->getMenuButton()->isVisible()) << "the user's own preset offers its menu";
    const auto hovered = rowBackgroundAt (*row, background);
    EXPECT_GT (hovered.getBrightness(), plain.getBrightness()) << "the row lights up under the mouse";

    // The menu button opens the row's menu; the row keeps its pressed look until the menu closes.
    Gallery::ensureDisplay();
    MouseDriver button (*row->getMenuButton());
    button.enter ({ 3, 3 });
    button.press ({ 3, 3 });
    button.release ({ 3, 3 });
    EXPECT_EQ (row->getMouseState(), MouseState::DOWN);
    mouse.exit();
    EXPECT_EQ (row->getMouseState(), MouseState::DOWN) << "leaving the row while the menu is open keeps it pressed";
    EXPECT_TRUE (row->getMenuButton()->isVisible());
    const auto pressed = rowBackgroundAt (*row, background);
    EXPECT_GT (pressed.getBrightness(), hovered.getBrightness());

    EXPECT_TRUE (TestSupport::runMessageLoopUntil ([] { return juce::PopupMenu::dismissAllActiveMenus(); }))
        << "the row's menu was open";
    EXPECT_TRUE (TestSupport::runMessageLoopUntil ([&] { return row->getMouseState() == MouseState::NONE; }));
    EXPECT_FALSE (row->getLikeToggle()->isVisible()) << "closed with the mouse elsewhere: no hover";
    EXPECT_FALSE (row->getMenuButton()->isVisible());
    EXPECT_EQ (rowBackgroundAt (*row, background), plain);

    // Another author's preset never shows the menu button, hovered or not.
    auto other = row->getPreset();
    other.author = "Brellinox";
    row->setPreset (other);
    mouse.enter ({ 60, 10 });
    EXPECT_TRUE (row->getLikeToggle()->isVisible());
    EXPECT_FALSE (row->getMenuButton()->isVisible());
    ASSERT_NE (row->getTipClient(), nullptr);
    EXPECT_EQ (row->getTipClient()->getTip(), "By Brellinox");
    mouse.exit();
}

TEST_F (PresetBrowserFixture, TheSyncStatusLabelCountsItsDotsAndTheProgressBarFillsToTheStatusProgress)
{
    using namespace PresetBrowserTestDetail;
    auto* sync = manager().getSyncThread();
    ASSERT_NE (sync, nullptr);
    view->setLibraryVisible (true);
    auto* label = view->getSyncLabel();
    auto* bar = view->getSyncProgress();

    // Requested: the bar and the label show, the button waits.
    sync->getStatus().set ({ {}, 0.0f, SyncStatus::running });
    EXPECT_TRUE (bar->isVisible());
    EXPECT_TRUE (label->isVisible());
    EXPECT_FALSE (view->getSyncButton()->isEnabled());

    // Working: each tick of the editor moves the dots on, one more every ten ticks, none again after eighty.
    sync->getStatus().set ({ "Download sound files", 0.4f, 2 });
    juce::StringArray shown;
    for (int tick = 1; tick <= 81; ++tick)
    {
        view->tick();
        shown.add (label->getCurrentText());
    }
    const auto dots = [] (int n) { return "Download sound files" + juce::String::repeatedString (".", n); };
    for (const auto& [tick, count] : std::vector<std::pair<int, int>>{ { 1, 0 },
                                                                       { 9, 0 },
                                                                       { 10, 1 },
                                                                       { 19, 1 },
                                                                       { 20, 2 },
                                                                       { 69, 6 },
                                                                       { 70, 7 },
                                                                       { 79, 7 },
                                                                       { 80, 0 },
                                                                       { 81, 0 } })
        EXPECT_EQ (shown[tick - 1], dots (count)) << "tick " << tick;

    // The bar: accent colour over the done part of its width, nothing over the rest.
    EXPECT_EQ (bar->getBounds(), juce::Rectangle<int> (0, 42, 1040, 2));
    const auto image = renderComponent (*bar);
    const auto accent = image.getPixelAt (10, 0);
    EXPECT_GT (accent.getAlpha(), 0);
    EXPECT_EQ (image.getPixelAt ((int) (0.4f * 1040) - 2, 1), accent);
    EXPECT_EQ (image.getPixelAt ((int) (0.4f * 1040) + 2, 1).getAlpha(), 0);
    sync->getStatus().set ({ "Download sound files", 0.75f, 2 });
    EXPECT_EQ (renderComponent (*bar).getPixelAt ((int) (0.75f * 1040) - 2, 1), accent);

    // A pass at its end: the bar goes at a progress of 1, the label with the finished state; ticks change nothing.
    sync->getStatus().set ({ "Download sound files", 1.0f, 2 });
    EXPECT_FALSE (bar->isVisible());
    sync->getStatus().set ({ {}, 0.0f, SyncStatus::finished });
    EXPECT_FALSE (label->isVisible());
    EXPECT_TRUE (view->getSyncButton()->isEnabled());
    const auto last = label->getCurrentText();
    view->tick();
    EXPECT_EQ (label->getCurrentText(), last);
    sync->getStatus().set ({ {}, 0.0f, 0 });
}

TEST_F (PresetBrowserFixture, EveryCategoryOfTheFactoryLibraryHasAPictureOfItsOwn)
{
    struct Collector : DatabaseResultCollector
    {
        void reset() override { names.clear(); }
        void addRow (int count, char** values, char**) override { names.add (readCell (count, values, 0)); }
        juce::StringArray names;
    } categories;
    database().executeRaw (
        "SELECT DISTINCT substr(pack, 1, instr(pack, '@') - 1) FROM pack_positions WHERE instr(pack, '@') > 0;",
        &categories);
    ASSERT_GE (categories.names.size(), 4);
    const auto& setup = registry().getService<LibraryViewSetupProvider> (ServiceDomain::editor)->getSetup();
    std::set<const BinaryObject*> pictures;
    for (const auto& category : categories.names)
    {
        const auto entry = std::find_if (setup.categories.begin(),
                                         setup.categories.end(),
                                         [&] (const auto& c) { return c.name == category; });
        ASSERT_NE (entry, setup.categories.end()) << category;
        EXPECT_TRUE (pictures.insert (entry->largeImage).second) << category << " shares its picture";
        EXPECT_TRUE (
            juce::ImageFileFormat::loadFrom (entry->smallImage->data, (size_t) entry->smallImage->size).isValid())
            << category;
    }
}

// A pack's button opens its menu on a right-click (without selecting the pack); "Edit Pack Profile" shows the pack's
// row in the pack dialog, and only "Save" writes the row back and queues it for the next sync.
TEST_F (PresetBrowserFixture, APacksMenuEditsItsProfileAndOnlySaveWritesTheRow)
{
    auto* packs = browser->getPackFilter();
    ASSERT_NE (packs, nullptr);
    int index = -1;
    for (size_t i = 0; i < packs->getButtonFilters().size() && index < 0; ++i)
        if (packs->getButtonFilters()[i].kind == PackFilter::NORMAL
            && packs->getButtonFilters()[i].name.containsChar ('@'))
            index = (int) i;
    ASSERT_GE (index, 0) << "the factory library has packs";
    const auto name = packs->getButtonFilters()[(size_t) index].name;
    const auto rowOf = [&] (const juce::String& pack)
    {
        const DatabaseTableColumnFilter<PackInfo, juce::String> byName (pack);
        const auto row =
            RowsCollector<PackInfo>::collectFirst (manager().getDatabaseController().getPacks(), byName, 0);
        return row.hasValue() ? std::optional<PackInfo> (row.getValue()) : std::nullopt;
    };
    const auto original = rowOf (name);
    ASSERT_TRUE (original.has_value());
    DatabaseMetaView meta (database());
    meta.execute ("UPDATE packs SET teaser = 'Old words', image_hash = '' WHERE name = '" + name + "';");
    const auto queued = [&] (const juce::String& command)
    {
        return PresetBrowserTestDetail::countOf (database(),
                                                 "SELECT COUNT(*) FROM queue WHERE table_name = 'packs' AND command = '"
                                                     + command + "';");
    };
    const auto openProfile = [&] (const juce::String& pack)
    {
        auto menu = packs->createPackMenu (pack);
        EXPECT_NE (menu, nullptr);
        if (menu == nullptr)
            return;
        std::vector<juce::String> entries;
        for (juce::PopupMenu::MenuItemIterator it (*menu); it.next();)
            if (it.getItem().itemID > 0)
                entries.push_back (it.getItem().text);
        EXPECT_EQ (entries, std::vector<juce::String> ({ "Edit Pack Profile" }));
        (*menu->getActions())[0]();
    };

    // The right-click opens a menu and leaves the selection alone.
    const auto selected = filter().m_packFilter.getValue();
    auto* button = packs->getButtons()[(size_t) index];
    Gallery::ensureDisplay();
    PresetBrowserTestDetail::click (*button, { 3, 3 }, juce::ModifierKeys (juce::ModifierKeys::rightButtonModifier));
    EXPECT_TRUE (TestSupport::runMessageLoopUntil ([] { return juce::PopupMenu::dismissAllActiveMenus(); }))
        << "a menu was open";
    EXPECT_EQ (filter().m_packFilter.getValue(), selected);

    // "Cancel" writes nothing.
    openProfile (name);
    auto* field = dialogField();
    ASSERT_NE (field, nullptr);
    EXPECT_EQ (field->getEditor().getText(), "Old words");
    PresetBrowserTestDetail::type (field->getEditor(), " and new", false);
    dialogButton ("Cancel")->click ({});
    EXPECT_EQ (dialogField(), nullptr) << "closed";
    EXPECT_EQ (rowOf (name)->teaser, "Old words");
    EXPECT_EQ (queued ("update"), 0);

    // "Save" writes the teaser into the row, queues it, and the pack's button tells it.
    openProfile (name);
    ASSERT_NE (dialogField(), nullptr);
    PresetBrowserTestDetail::type (dialogField()->getEditor(), " and new", false);
    dialogButton ("Save")->click ({});
    ASSERT_TRUE (rowOf (name).has_value());
    EXPECT_EQ (rowOf (name)->teaser, "Old words and new");
    EXPECT_EQ (queued ("update"), 2) << "teaser and picture hash";
    PresetBrowserTestDetail::expectTeaserQueuedAndShown (database(), *packs, name, "Old words and new");

    // A pack the library has no row for (gone in a sync meanwhile) starts empty; "Save" makes its row.
    const juce::String newPack ("Motion@Brand New");
    ASSERT_FALSE (rowOf (newPack).has_value());
    view->editPack (newPack);
    ASSERT_NE (dialogField(), nullptr);
    EXPECT_EQ (dialogField()->getEditor().getText(), "");
    PresetBrowserTestDetail::type (dialogField()->getEditor(), "Fresh", false);
    dialogButton ("Save")->click ({});
    ASSERT_TRUE (rowOf (newPack).has_value());
    EXPECT_EQ (*rowOf (newPack), (PackInfo{ newPack, "Fresh", "" }));
    EXPECT_EQ (queued ("new__begin"), 1);

    meta.execute ("DELETE FROM packs WHERE name = '" + newPack + "';");
    meta.execute (
        "UPDATE packs SET teaser = "
        + TableDescriptor<PackInfo, juce::String>::instance().getColumnFor (&PackInfo::teaser).toSql (*original)
        + ", image_hash = '" + original->image_hash + "' WHERE name = '" + name + "';");
    meta.execute ("DELETE FROM queue;");
}

// A pack profile saved while another process holds the library far longer than an edit waits is kept, not lost: the
// user is told that it waits, and it lands once the library is free.
TEST_F (PresetBrowserFixture, APackProfileSavedWhileAnotherProcessHoldsTheLibraryWaitsVisiblyAndLandsWhenItLetsGo)
{
    auto* packs = browser->getPackFilter();
    ASSERT_NE (packs, nullptr);
    juce::String name;
    for (const auto& filter : packs->getButtonFilters())
        if (name.isEmpty() && filter.kind == PackFilter::NORMAL && filter.name.containsChar ('@'))
            name = filter.name;
    ASSERT_TRUE (name.isNotEmpty()) << "the factory library has packs";
    const auto teaserOf = [&]
    {
        const DatabaseTableColumnFilter<PackInfo, juce::String> byName (name);
        const auto row =
            RowsCollector<PackInfo>::collectFirst (manager().getDatabaseController().getPacks(), byName, 0);
        return row.hasValue() ? row.getValue().teaser : juce::String ("(no row)");
    };
    const auto original = teaserOf();
    auto* layer = editor->getDialogLayer();
    const auto shown = [&]
    {
        for (int i = 0; i < 5; ++i)
        {
            instance.processor->timerCallback();
            juce::MessageManager::getInstance()->runDispatchLoopUntil (10);
        }
        return TestSupport::labelTextsBelow (*layer).joinIntoString ("\n");
    };
    auto& writes = manager().getDatabaseController().getWrites();
    // Edits give up after a short while here: a pack profile must not.
    writes.setGiveUpMilliseconds (300);

    // Held by a program the product cannot name, then while another instance's sync heartbeat is fresh (a sync holds
    // the library for seconds): the message names the holder only in the second case, with no empty line under its
    // title.
    const struct
    {
        bool otherInstanceSyncs;
        const Text& message;
        const char* teaser;
    } cases[] = { { false, texts().libraryWriteWaiting, "Written once free" },
                  { true, texts().libraryWriteWaitingSync, "Written after the sync" } };
    for (const auto& heldBy : cases)
    {
        SCOPED_TRACE (heldBy.teaser);
        auto& preferences = *registry().getService<Preferences> (ServiceDomain::shared);
        preferences.setValue (PreferenceKeys::sync(),
                              heldBy.otherInstanceSyncs ? juce::String (juce::Time::currentTimeMillis() + 60000)
                                                        : juce::String());
        {
            TestSupport::OtherProcessWriter other (juce::File (database().getPath()));
            ASSERT_TRUE (other.isHolding());
            view->editPack (name);
            ASSERT_NE (dialogField(), nullptr);
            dialogField()->getEditor().setText (heldBy.teaser, false);
            dialogButton ("Save")->click ({});
            EXPECT_EQ (dialogField(), nullptr) << "the dialog closes";
            // The message's text under its title, which is its second line.
            const auto lines = juce::StringArray::fromLines (heldBy.message.value);
            ASSERT_EQ (lines.size(), 2) << heldBy.message.value;
            EXPECT_TRUE (shown().contains (lines[1].trim())) << shown();
            EXPECT_EQ (shown().containsIgnoreCase ("instance"), heldBy.otherInstanceSyncs) << shown();

            // Held well past the give-up time: still waiting, nothing reported.
            juce::MessageManager::getInstance()->runDispatchLoopUntil (1500);
            EXPECT_EQ (writes.getNumPending(), 1);
            EXPECT_FALSE (shown().containsIgnoreCase ("SQL Error")) << shown();
        }

        ASSERT_TRUE (TestSupport::runMessageLoopUntil ([&] { return writes.getNumPending() == 0; }));
        EXPECT_EQ (teaserOf(), heldBy.teaser);
        PresetBrowserTestDetail::expectTeaserQueuedAndShown (database(), *packs, name, heldBy.teaser);
        EXPECT_FALSE (shown().containsIgnoreCase ("SQL Error")) << shown();
        preferences.setValue (PreferenceKeys::sync(), {});
        while (layer->getNumChildComponents() > 0)
            delete layer->getChildComponent (layer->getNumChildComponents() - 1);
    }

    writes.setGiveUpMilliseconds (LibraryWriteQueue::giveUpMilliseconds);
    DatabaseMetaView meta (database());
    meta.execute ("UPDATE packs SET teaser = "
                  + TableDescriptor<PackInfo, juce::String>::instance()
                        .getColumnFor (&PackInfo::teaser)
                        .toSql (PackInfo{ name, original, {} })
                  + " WHERE name = '" + name + "';");
    meta.execute ("DELETE FROM queue;");
}
