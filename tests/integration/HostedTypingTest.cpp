// Clicks and types into the product's editor as a Linux musician does, inside the window of a host: JUCE's hosting
// classes with the VST3 (the plug-in's window embedded in the host's own), and jalv.gtk3 with the LV2 (a GTK host that
// embeds the plug-in's X window). The pointer and the keys come from xdotool through the X server, as a user's do;
// the test reads what the screen shows. Needs an X display with a window manager (ctest runs these under a virtual
// one); skipped without.

#include "ChildProgram.h"
#include "HostEventLoop.h"
#include "LogoPixels.h"
#include "PluginLoader.h"
#include "ScreenPixels.h"
#include "support/BuiltPlugins.h"
#include "support/MessageLoop.h"
#include "support/SanitizedBuild.h"

#include <gtest/gtest.h>

#include <unistd.h>

namespace HostedTypingTestDetail
{
// Places in the product's editor at 100 %, in the editor's own coordinates.
constexpr int editorWidth = 1040, editorHeight = 635;
/** "Later" of the sound-file question a fresh instance asks, and the label of that button. */
const juce::Point<int> laterButton{ 463, 375 };
const juce::Rectangle<int> laterLabel{ 430, 366, 70, 18 };
/** "OK" of the note that follows the answer. */
const juce::Point<int> okButton{ 517, 368 };
/** The preset name in the top bar: a click opens the preset browser. */
const juce::Point<int> presetName{ 432, 21 };
/** The browser's "All Presets" pack. */
const juce::Point<int> allPresets{ 206, 179 };
/** The search field, and the area where its text or its hint "Search" is drawn. */
const juce::Point<int> searchField{ 742, 172 };
const juce::Rectangle<int> searchText{ 643, 163, 180, 18 };
/** The list's rows: the name column of the first row's band, then one band every 27 pixels. */
const juce::Rectangle<int> firstRowName{ 640, 211, 200, 13 };
constexpr int rowPitch = 27, rowsInView = 14;
/** Below the last of the twelve rows of the "Showcase" pack the browser opens with: the list's empty end. */
const juce::Point<int> listEnd{ 819, 575 };
/** The pack button "Gates", the entry "Edit Pack Profile" of its right-click menu, and the dialog's "Pack Text" field
    with the area of its first line. */
const juce::Point<int> gatesPack{ 103, 266 }, editPackEntry{ 144, 295 }, packTextField{ 449, 225 };
const juce::Rectangle<int> packTextLine{ 306, 188, 200, 18 };
/** The main menu's button, its entry "Save", and the first line of the name field of the dialog that entry opens. */
const juce::Point<int> mainMenuButton{ 327, 17 }, saveEntry{ 362, 111 };
const juce::Rectangle<int> presetNameLine{ 310, 286, 200, 16 };
/** The notification strip of the top bar, where the notice "Preset saved to your library." shows in orange. */
const juce::Rectangle<int> notificationStrip{ 730, 7, 244, 30 };
/** The main menu's first section header, "PRESET", drawn in orange once the menu shows. */
const juce::Rectangle<int> mainMenuHeader{ 340, 28, 60, 18 };
/** A stretch of the row of the main menu's "Save", orange while it is highlighted. */
const juce::Rectangle<int> saveEntryRow{ 400, 104, 80, 12 };
/** The browser's close button, and its title "PRESETS", which is no control. */
const juce::Point<int> browserClose{ 1002, 114 }, browserTitle{ 62, 122 };
/** "Filter" in the list of modules an empty chain shows, and the "Filter Type" select control of its editor with
    the area of its value. */
const juce::Point<int> filterModule{ 66, 327 }, filterType{ 425, 133 };
const juce::Rectangle<int> filterTypeValue{ 365, 124, 140, 18 };
/** The tab of the chain's one module, in the module's colour (the Filter's is blue). */
const juce::Rectangle<int> filterTab{ 10, 50, 75, 40 };
/** The first header of the popup of types, "LOW-PASS", drawn in blue. */
const juce::Rectangle<int> filterTypePopupHeader{ 378, 160, 70, 16 };

/** How long a step waits for what a click does before it clicks again: a loaded host can hold a click unhandled for
    seconds, and a second click sent meanwhile is handled right after it, on what the first one uncovered (the module
    list under a closed note took it as the choice of a module). */
constexpr int clickAgainAfterMs = TestSupport::generousWaitMs;

/** The editor on the screen as the test drives it: the X window that shows it (its coordinates are the editor's) and
    the host's event loop, which runs while the test waits. */
struct HostedEditor
{
    unsigned long window = 0;
    std::function<void (int milliseconds)> runHost;
    /** Where the editor's top left corner is in the window (the Standalone frames it in its own window). */
    juce::Point<int> origin;
};

std::vector<std::uint32_t> read (const HostedEditor& editor, juce::Rectangle<int> area, bool withPopups = false)
{
    const auto inWindow = area + editor.origin;
    return ScreenPixels::read (editor.window,
                               inWindow.getX(),
                               inWindow.getY(),
                               inWindow.getWidth(),
                               inWindow.getHeight(),
                               withPopups);
}

/** Pixels as bright as the product's white and light texts (the list's names, typed text). */
int countLight (const std::vector<std::uint32_t>& pixels)
{
    int count = 0;
    for (const auto pixel : pixels)
        count += (((pixel >> 16) & 0xff) > 150 && ((pixel >> 8) & 0xff) > 150 && (pixel & 0xff) > 150) ? 1 : 0;
    return count;
}

/** Pixels as dark as text on the pack dialog's white field. */
int countDark (const std::vector<std::uint32_t>& pixels)
{
    int count = 0;
    for (const auto pixel : pixels)
        count += (((pixel >> 16) & 0xff) < 80 && ((pixel >> 8) & 0xff) < 80 && (pixel & 0xff) < 80) ? 1 : 0;
    return count;
}

/** Pixels of the search hint's mid grey (0x89898d, antialiased on the field's near-black). */
int countHintGrey (const std::vector<std::uint32_t>& pixels)
{
    int count = 0;
    for (const auto pixel : pixels)
    {
        const auto r = (int) ((pixel >> 16) & 0xff), g = (int) ((pixel >> 8) & 0xff), b = (int) (pixel & 0xff);
        count += (r >= 100 && r <= 170 && std::abs (r - g) <= 12 && std::abs (b - r) <= 16) ? 1 : 0;
    }
    return count;
}

/** The product logo in full colour: no dialog's overlay darkens the editor. */
bool logoUncovered (const HostedEditor& editor)
{
    int count = 0;
    for (const auto pixel : read (editor, { LogoPixels::x, LogoPixels::y, LogoPixels::width, LogoPixels::height }))
        count += (((pixel >> 16) & 0xff) > 200 && ((pixel >> 8) & 0xff) < 170) ? 1 : 0;
    return count > LogoPixels::drawnCount;
}

/** Pixels of the product's orange (menu section headers). */
int countOrange (const std::vector<std::uint32_t>& pixels)
{
    int count = 0;
    for (const auto pixel : pixels)
        count += (((pixel >> 16) & 0xff) > 200 && ((pixel >> 8) & 0xff) > 80 && ((pixel >> 8) & 0xff) < 180
                  && (pixel & 0xff) < 90)
                     ? 1
                     : 0;
    return count;
}

/** Pixels of the product's blue (the Filter's menu headers). */
int countBlue (const std::vector<std::uint32_t>& pixels)
{
    int count = 0;
    for (const auto pixel : pixels)
        count += ((pixel & 0xff) > 200 && ((pixel >> 16) & 0xff) < 120) ? 1 : 0;
    return count;
}

/** The rows the list shows, counted from the top: a row has its name drawn in the name column. */
int rowsShown (const HostedEditor& editor)
{
    int rows = 0;
    while (rows < rowsInView && countLight (read (editor, firstRowName.translated (0, rows * rowPitch))) > 8)
        ++rows;
    return rows;
}

bool waitFor (const HostedEditor& editor, const std::function<bool()>& condition, int timeoutMs)
{
    const auto end = juce::Time::getMillisecondCounter() + (juce::uint32) timeoutMs;
    while (! condition())
    {
        if ((juce::int32) (juce::Time::getMillisecondCounter() - end) >= 0)
            return false;
        editor.runHost (50);
    }
    return true;
}

/** A program by its name, from the PATH. */
juce::File findProgram (const juce::String& name)
{
    for (const auto& folder :
         juce::StringArray::fromTokens (juce::SystemStats::getEnvironmentVariable ("PATH", {}), ":", {}))
        if (auto file = juce::File (folder).getChildFile (name); folder.isNotEmpty() && file.existsAsFile())
            return file;
    return {};
}

juce::File logFile (const juce::String& name)
{
    return juce::File::getSpecialLocation (juce::File::tempDirectory).getChildFile (name + ".log");
}

/** Runs xdotool with the arguments while the host runs; true when it did what it was asked. */
bool xdotool (const HostedEditor& editor, const juce::StringArray& arguments)
{
    ChildProgram tool (findProgram ("xdotool"), arguments, logFile ("xdotool"));
    if (! tool.started())
        return false;
    waitFor (
        editor,
        [&] { return ! tool.running(); },
        TestSupport::generousWaitMs);
    return tool.exitCode() == 0;
}

/** Runs xdotool without running the host meanwhile (a host whose message thread is busy): what it clicks and types
    waits for the plug-in together. A host of its own process (jalv, the Standalone) runs on as it does anyway. */
bool xdotoolWhileTheHostIsBusy (const juce::StringArray& arguments)
{
    ChildProgram tool (findProgram ("xdotool"), arguments, logFile ("xdotool"));
    if (! tool.started())
        return false;
    ChildProgram::waitFor ([&] { return ! tool.running(); }, TestSupport::generousWaitMs);
    return tool.exitCode() == 0;
}

/** Moves the pointer to the editor's point and clicks the button (1 left, 3 right) there, as a user does. */
bool click (const HostedEditor& editor, juce::Point<int> at, int button = 1)
{
    const auto done = xdotool (editor,
                               { "mousemove",
                                 "--window",
                                 juce::String (editor.window),
                                 juce::String (at.x + editor.origin.x),
                                 juce::String (at.y + editor.origin.y),
                                 "click",
                                 juce::String (button) });
    editor.runHost (300);
    return done;
}

/** The rightmost column of the area that holds text as dark as on a white field, counted from the area's left edge;
    -1 when none does. */
int rightmostDarkColumn (const std::vector<std::uint32_t>& pixels, int width)
{
    int rightmost = -1;
    for (size_t i = 0; i < pixels.size(); ++i)
        if (countDark ({ pixels[i] }) == 1)
            rightmost = juce::jmax (rightmost, (int) (i % (size_t) width));
    return rightmost;
}

/** Closes the note whose "OK" is at the point, once the note shows. The note comes a moment after what led to it (a
    loaded machine leaves the editor bare for seconds meanwhile), and a click sent before it is up reaches what lies
    under it: the module list took it as the choice of a module. A click the note missed is clicked again. */
bool closeTheNote (const HostedEditor& editor, juce::Point<int> ok)
{
    const juce::Rectangle<int> label{ ok.x - 15, ok.y - 7, 30, 14 };
    if (! waitFor (
            editor,
            [&] { return ! logoUncovered (editor) && countLight (read (editor, label)) > 5; },
            TestSupport::generousWaitMs))
        return false;
    for (int attempt = 0; attempt < 3; ++attempt)
    {
        if (! click (editor, ok))
            return false;
        if (waitFor (
                editor,
                [&] { return logoUncovered (editor); },
                clickAgainAfterMs))
            return true;
    }
    return false;
}

/** A fresh instance asks whether to download the library's sound files: "Later", then the note's "OK". */
void answerTheSoundFileQuestion (const HostedEditor& editor)
{
    ASSERT_TRUE (waitFor (
        editor,
        [&] { return countLight (read (editor, laterLabel)) > 5; },
        TestSupport::generousWaitMs))
        << "a fresh instance asks whether to download the library's sound files";
    // A loaded machine can show the question before the editor under it takes clicks: the user then clicks again.
    bool answered = false;
    for (int attempt = 0; attempt < 3 && ! answered; ++attempt)
    {
        ASSERT_TRUE (click (editor, laterButton));
        answered = waitFor (
            editor,
            [&] { return countLight (read (editor, laterLabel)) == 0; },
            clickAgainAfterMs);
    }
    ASSERT_TRUE (answered) << "\"Later\" answers the question";
    ASSERT_TRUE (closeTheNote (editor, okButton)) << "the note after the answer closes with its OK";
}

/** Clicks the point until the popup it opens stays open (`shown`): a loaded machine can draw a popup so late that the
    click's release closes it again, and the user then clicks again. */
bool openPopup (const HostedEditor& editor, juce::Point<int> at, const std::function<bool()>& shown)
{
    for (int attempt = 0; attempt < 3; ++attempt)
    {
        if (! click (editor, at))
            return false;
        const auto opened = waitFor (editor, shown, clickAgainAfterMs);
        editor.runHost (500);
        if (opened && shown())
            return true;
    }
    return false;
}

/** A click on the preset name opens the preset browser with its list. */
void openTheBrowser (const HostedEditor& editor)
{
    ASSERT_TRUE (click (editor, presetName));
    ASSERT_TRUE (waitFor (
        editor,
        [&] { return rowsShown (editor) > 1; },
        TestSupport::generousWaitMs))
        << "the preset browser opens with its list";
}

/** "All Presets" fills the browser's list. */
void showAllPresets (const HostedEditor& editor)
{
    ASSERT_TRUE (click (editor, allPresets));
    ASSERT_TRUE (waitFor (
        editor,
        [&] { return rowsShown (editor) == rowsInView; },
        TestSupport::generousWaitMs))
        << "All Presets fills the list";
}

/** The user's first minutes in a host: answers the sound-file question of a fresh instance, opens the preset
    browser, right-clicks a row and clicks the list's empty end, chooses "All Presets", clicks the search field and
    types "pump", then opens a pack's profile and types its text. Checks that the search field keeps its hint after
    those clicks, that the list then shows the `matching` rows and that the pack text shows what was typed. */
void typeAsAUser (const HostedEditor& editor, int matching)
{
    answerTheSoundFileQuestion (editor);
    if (::testing::Test::HasFatalFailure())
        return;

    openTheBrowser (editor);
    if (::testing::Test::HasFatalFailure())
        return;
    EXPECT_GT (countHintGrey (read (editor, searchText)), 20) << "the empty search field shows its hint";

    // A right-click on a row, and a click on the list's empty end, leave the search field as it was: empty, with
    // its hint, not a black box that took the keyboard.
    ASSERT_TRUE (click (editor, firstRowName.translated (0, rowPitch).getCentre(), 3));
    EXPECT_GT (countHintGrey (read (editor, searchText)), 20) << "the search field keeps its hint after a right-click";
    ASSERT_TRUE (xdotool (editor, { "key", "Escape" }));
    editor.runHost (300);
    ASSERT_TRUE (click (editor, listEnd));
    EXPECT_GT (countHintGrey (read (editor, searchText)), 20) << "and after a click on the list's empty end";

    showAllPresets (editor);
    if (::testing::Test::HasFatalFailure())
        return;

    ASSERT_TRUE (click (editor, searchField));
    ASSERT_TRUE (xdotool (editor, { "type", "--delay", "60", "pump" }));
    const auto found = waitFor (
        editor,
        [&] { return rowsShown (editor) == juce::jmin (matching, rowsInView); },
        10000);
    EXPECT_TRUE (found) << "typing \"pump\" leaves the " << matching << " matching presets in the list, it shows "
                        << rowsShown (editor);
    EXPECT_GT (countLight (read (editor, searchText)), 20) << "the field shows the typed text";

    // The pack dialog's text field takes typing alike.
    // A loaded machine can draw the pack's menu after the click meant for its entry: the user then tries again.
    bool packDialogOpen = false;
    for (int attempt = 0; attempt < 3 && ! packDialogOpen; ++attempt)
    {
        ASSERT_TRUE (click (editor, gatesPack, 3));
        editor.runHost (500 * (attempt + 1));
        ASSERT_TRUE (click (editor, editPackEntry));
        packDialogOpen = waitFor (
            editor,
            [&] { return ! logoUncovered (editor); },
            clickAgainAfterMs);
    }
    ASSERT_TRUE (packDialogOpen) << "the pack dialog opens over the editor";
    // A slow build may still be drawing the dialog as it covers the logo.
    EXPECT_TRUE (waitFor (
        editor,
        [&] { return countDark (read (editor, packTextLine)) == 0; },
        10000))
        << "the pack has no text yet: the field shows its hint";
    ASSERT_TRUE (click (editor, packTextField));
    ASSERT_TRUE (xdotool (editor, { "type", "--delay", "60", "Big beats" }));
    EXPECT_TRUE (waitFor (
        editor,
        [&] { return countDark (read (editor, packTextLine)) > 40; },
        10000))
        << "the pack text shows what was typed";
}

/** The presets whose names hold "pump" in All Presets, as the product's own filter gives them (the library tool
    prints one line each); -1 when the tool fails. Run before the host starts, on the same library. */
int presetsMatchingPump()
{
    const auto log = logFile ("library-list");
    ChildProgram tool (juce::File (KESTRELON_LIBRARY_TOOL), { "list", "--search", "pump" }, log);
    ChildProgram::waitFor ([&] { return ! tool.running(); }, TestSupport::generousWaitMs);
    if (tool.exitCode() != 0)
        return -1;
    // One line per preset: hash, name and author between tabs (the log also holds what the libraries print).
    int count = 0;
    for (const auto& line : juce::StringArray::fromLines (log.loadFileAsString()))
        count += line.containsChar ('\t') ? 1 : 0;
    return count;
}

/** The names of the library's presets that hold `text`, as the product's own filter finds them. */
juce::StringArray presetsNamed (const juce::String& text)
{
    const auto log = logFile ("library-named");
    ChildProgram tool (juce::File (KESTRELON_LIBRARY_TOOL), { "list", "--search", text }, log);
    ChildProgram::waitFor ([&] { return ! tool.running(); }, TestSupport::generousWaitMs);
    juce::StringArray names;
    for (const auto& line : juce::StringArray::fromLines (log.loadFileAsString()))
        if (line.containsChar ('\t'))
            names.add (juce::StringArray::fromTokens (line, "\t", {})[1]);
    return names;
}

/** A user's keys for controls and fields beside the clicks a host's window takes: the search field, once used, gives
    the keys up to a click elsewhere in the browser; the name dialog that the main menu's "Save" opens takes every key
    typed at once after the click, Return saving under exactly the typed name, nothing of it reaching the browser's
    search; and a select control steps with the arrow keys after its popup was closed with Escape. */
void useKeysAsAUser (const HostedEditor& editor, int matching)
{
    answerTheSoundFileQuestion (editor);
    if (::testing::Test::HasFatalFailure())
        return;

    // The search field, once used, gives the keys up to a click on the browser's title.
    openTheBrowser (editor);
    if (::testing::Test::HasFatalFailure())
        return;
    showAllPresets (editor);
    if (::testing::Test::HasFatalFailure())
        return;
    ASSERT_TRUE (click (editor, searchField));
    ASSERT_TRUE (xdotool (editor, { "type", "--delay", "60", "pump" }));
    ASSERT_TRUE (waitFor (
        editor,
        [&] { return rowsShown (editor) == matching; },
        10000))
        << "typing \"pump\" filters the list";
    ASSERT_TRUE (xdotool (editor, { "key", "--delay", "60", "BackSpace", "BackSpace", "BackSpace", "BackSpace" }));
    ASSERT_TRUE (waitFor (
        editor,
        [&] { return rowsShown (editor) == rowsInView; },
        10000))
        << "the emptied search shows every preset again";
    ASSERT_TRUE (click (editor, browserTitle));
    EXPECT_TRUE (waitFor (
        editor,
        [&] { return countHintGrey (read (editor, searchText)) > 20; },
        10000))
        << "a click elsewhere takes the focus from the search field: its hint shows";
    ASSERT_TRUE (xdotool (editor, { "type", "--delay", "60", "zq" }));
    editor.runHost (500);
    EXPECT_GT (countHintGrey (read (editor, searchText)), 20) << "and the keys typed next do not go into it";
    EXPECT_EQ (rowsShown (editor), rowsInView);

    // The name dialog from the main menu, typed into at once.
    ASSERT_TRUE (click (editor, browserClose));
    ASSERT_TRUE (
        openPopup (editor, mainMenuButton, [&] { return countOrange (read (editor, mainMenuHeader, true)) > 20; }))
        << "the main menu opens";
    // The pointer over "Save" highlights it; the click opens the dialog, and the name is typed at once.
    ASSERT_TRUE (xdotool (editor,
                          { "mousemove",
                            "--window",
                            juce::String (editor.window),
                            juce::String (saveEntry.x + editor.origin.x),
                            juce::String (saveEntry.y + editor.origin.y) }));
    ASSERT_TRUE (waitFor (
        editor,
        [&] { return countOrange (read (editor, saveEntryRow, true)) > 200; },
        10000))
        << "\"Save\" is highlighted under the pointer";
    // The host is busy meanwhile, as on a loaded machine: the click and the keys reach the plug-in together.
    ASSERT_TRUE (xdotoolWhileTheHostIsBusy ({ "click", "1", "type", "--delay", "60", "Ub00w300" }));
    ASSERT_TRUE (xdotool (editor, { "key", "Return" }));
    juce::StringArray saved;
    waitFor (
        editor,
        [&]
        {
            saved = presetsNamed ("00w300");
            return ! saved.isEmpty();
        },
        10000);
    EXPECT_EQ (saved, juce::StringArray ("Ub00w300"))
        << "Return saves the preset under exactly the typed name, not \"" << saved.joinIntoString ("\", \"") << "\"";
    // The dialog closes; the notice "Preset saved to your library." shows in the top bar's strip and passes by
    // itself: no note waits for an OK.
    EXPECT_TRUE (waitFor (
        editor,
        [&] { return countLight (read (editor, presetNameLine)) < 20; },
        10000))
        << "Return closes the name dialog (its white field is gone)";
    EXPECT_TRUE (waitFor (
        editor,
        [&] { return countOrange (read (editor, notificationStrip)) > 20; },
        10000))
        << "the notice that the preset was saved shows in the strip";
    EXPECT_TRUE (logoUncovered (editor)) << "no note covers the editor after a save";
    EXPECT_TRUE (waitFor (
        editor,
        [&] { return countOrange (read (editor, notificationStrip)) < 5; },
        10000))
        << "the notice passes by itself";

    ASSERT_TRUE (click (editor, presetName));
    ASSERT_TRUE (waitFor (
        editor,
        [&] { return rowsShown (editor) > 1; },
        TestSupport::generousWaitMs));
    EXPECT_GT (countHintGrey (read (editor, searchText)), 20) << "no key reached the browser's search field";
    EXPECT_GT (rowsShown (editor), matching) << "and its list is not filtered";

    ASSERT_TRUE (click (editor, browserClose));
    // A select control: its popup closed with Escape, the arrow keys step through the choices. Down and then Up, each
    // after a click of its own: every click is a new turn of the host's and the window manager's focus handling.
    ASSERT_TRUE (click (editor, filterModule));
    ASSERT_TRUE (waitFor (
        editor,
        [&] { return countBlue (read (editor, filterTab)) > 20 && countLight (read (editor, filterTypeValue)) > 20; },
        TestSupport::generousWaitMs))
        << "the Filter's editor shows its type";
    const auto popupShown = [&] { return countBlue (read (editor, filterTypePopupHeader, true)) > 20; };
    for (const auto* key : { "Down", "Up" })
    {
        ASSERT_TRUE (openPopup (editor, filterType, popupShown)) << "the click opens the popup of types";
        // One Escape, the pointer standing still: nothing else comes from the display that would make JUCE read the
        // key if it waited unread in the queue.
        ASSERT_TRUE (xdotool (editor, { "key", "Escape" }));
        const auto closed = waitFor (
            editor,
            [&] { return ! popupShown(); },
            TestSupport::generousWaitMs);
        ASSERT_TRUE (closed) << "Escape closes the popup";
        const auto typeBefore = read (editor, filterTypeValue);
        ASSERT_TRUE (xdotool (editor, { "key", key }));
        EXPECT_TRUE (waitFor (
            editor,
            [&] { return read (editor, filterTypeValue) != typeBefore; },
            10000))
            << key << " steps \"Filter Type\" to another type";
    }
}
} // namespace HostedTypingTestDetail

class HostedTypingTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        if (! ScreenPixels::displayAvailable())
            GTEST_SKIP() << "no X display with a window manager: ctest runs this test under a virtual one";
        if (HostedTypingTestDetail::findProgram ("xdotool") == juce::File())
            GTEST_SKIP() << "xdotool is not installed (scripts/setup installs it)";
        m_matching = HostedTypingTestDetail::presetsMatchingPump();
        ASSERT_GE (m_matching, 1) << "the factory library has presets named with \"pump\"";
        ASSERT_LT (m_matching, HostedTypingTestDetail::rowsInView)
            << "so that the list shows fewer rows than All Presets";
    }

    /** Runs the flow in the editor of the VST3, in a window of JUCE's hosting classes in this process. */
    void inJuceHostWithTheVst3 (const std::function<void (const HostedTypingTestDetail::HostedEditor&)>& flow)
    {
        using namespace HostedTypingTestDetail;
        juce::String error;
        auto plugin = PluginLoader::load (BuiltPlugins::getVst3Bundle(), 48000.0, 512, error);
        ASSERT_NE (plugin, nullptr) << error;
        std::unique_ptr<juce::AudioProcessorEditor> window (plugin->createEditorIfNeeded());
        ASSERT_NE (window, nullptr);
        TestSupport::runMessageLoopUntil (
            [&] { return window->getWidth() == editorWidth && window->getHeight() == editorHeight; });
        window->setTopLeftPosition (40, 40);
        window->addToDesktop (0);
        window->setVisible (true);
        ASSERT_NE (window->getPeer(), nullptr);

        HostedEditor editor{ (unsigned long) (juce::pointer_sized_uint) window->getPeer()->getNativeHandle(),
                             [&] (int milliseconds) { HostEventLoop::runUntil ([] { return false; }, milliseconds); } };
        flow (editor);

        window.reset();
        TestSupport::runMessageLoopUntil ([] { return false; }, 200);
    }

    /** Runs the flow in the editor of the LV2 in jalv.gtk3, on a JACK server of the test's own. */
    void inJalvWithTheLv2 (const std::function<void (const HostedTypingTestDetail::HostedEditor&)>& flow)
    {
        using namespace HostedTypingTestDetail;
#ifdef KESTRELON_TEST_SANITIZED
        GTEST_SKIP() << "jalv is not built with the sanitizer, so it cannot load this build's plug-in";
#endif
        const auto jalv = findProgram ("jalv.gtk3"), jackd = findProgram ("jackd");
        if (jalv == juce::File() || jackd == juce::File())
            GTEST_SKIP() << "jalv.gtk3 or jackd is not installed (scripts/setup installs them)";
        const auto bundle = BuiltPlugins::getLv2Bundle();
        const auto uri = PluginLoader::findLv2PluginUri (bundle);
        ASSERT_TRUE (uri.isNotEmpty());

        // jalv plays through JACK: a server of this test's own, on the dummy driver, and the built bundle first on the
        // LV2 path.
        const auto server = "kestrelon-test-" + juce::String ((int) ::getpid());
        ::setenv ("JACK_DEFAULT_SERVER", server.toRawUTF8(), 1);
        ::setenv ("JACK_NO_AUDIO_RESERVATION", "1", 1);
        ::setenv ("LV2_PATH", bundle.getParentDirectory().getFullPathName().toRawUTF8(), 1);
        ChildProgram jack (jackd, { "-n", server, "-d", "dummy", "-r", "48000", "-p", "512" }, logFile ("jackd"));
        ASSERT_TRUE (jack.started());
        // The server is up once its socket is there.
        const juce::File socket ("/dev/shm/jack_" + server + "_" + juce::String ((int) ::getuid()) + "_0");
        const auto serverUp =
            ChildProgram::waitFor ([&] { return socket.exists() || ! jack.running(); }, TestSupport::generousWaitMs);
        ASSERT_TRUE (serverUp && jack.running()) << logFile ("jackd").loadFileAsString();

        ChildProgram host (jalv, { uri }, logFile ("jalv"));
        ASSERT_TRUE (host.started());
        HostedEditor editor{ 0, [] (int milliseconds) { juce::Thread::sleep (milliseconds); } };
        const auto top = host.waitForWindow ("Kestrelon 3", TestSupport::generousWaitMs);
        ASSERT_NE (top.id, 0u) << "jalv opens its window; " << logFile ("jalv").loadFileAsString();
        ChildProgram::waitFor (
            [&]
            {
                editor.window = ScreenPixels::findWindowOfSize (top.id, editorWidth, editorHeight);
                return editor.window != 0 || ! host.running();
            },
            TestSupport::generousWaitMs);
        ASSERT_NE (editor.window, 0u) << "jalv shows the plug-in's editor in its window; "
                                      << logFile ("jalv").loadFileAsString();

        flow (editor);
    }

    /** Runs the flow in the editor of the Standalone, started as a program of its own. */
    void inTheStandalone (const std::function<void (const HostedTypingTestDetail::HostedEditor&)>& flow)
    {
        using namespace HostedTypingTestDetail;
        const auto executable = BuiltPlugins::getStandaloneExecutable();
        ChildProgram application (executable, {}, logFile ("standalone"));
        ASSERT_TRUE (application.started());
        const auto window = application.waitForWindow ("Kestrelon 3", TestSupport::generousWaitMs);
        ASSERT_NE (window.id, 0u) << logFile ("standalone").loadFileAsString();

        // The window frames the editor with a thin border, its title bar and the muted-input strip above it.
        const auto border = (window.width - editorWidth) / 2;
        HostedEditor editor{ window.id,
                             [] (int milliseconds) { juce::Thread::sleep (milliseconds); },
                             { border, window.height - editorHeight - border } };
        flow (editor);
    }

    void typeIntoTheSaveDialog (const HostedTypingTestDetail::HostedEditor& editor);

    int m_matching = 0;
};

TEST_F (HostedTypingTest, TypingReachesTheTextFieldsInAJuceHostsWindowWithTheVst3)
{
    inJuceHostWithTheVst3 ([this] (const auto& editor) { HostedTypingTestDetail::typeAsAUser (editor, m_matching); });
}

TEST_F (HostedTypingTest, TypingReachesTheTextFieldsInJalvWithTheLv2)
{
    inJalvWithTheLv2 ([this] (const auto& editor) { HostedTypingTestDetail::typeAsAUser (editor, m_matching); });
}

TEST_F (HostedTypingTest, KeysReachControlsFieldsAndTheSaveDialogInAJuceHostsWindowWithTheVst3)
{
    inJuceHostWithTheVst3 ([this] (const auto& editor)
                           { HostedTypingTestDetail::useKeysAsAUser (editor, m_matching); });
}

TEST_F (HostedTypingTest, KeysReachControlsFieldsAndTheSaveDialogInJalvWithTheLv2)
{
    inJalvWithTheLv2 ([this] (const auto& editor) { HostedTypingTestDetail::useKeysAsAUser (editor, m_matching); });
}

TEST_F (HostedTypingTest, TypingReachesTheNameFieldOfTheSaveDialogOpenedFromTheMenuInTheStandalone)
{
    inTheStandalone ([this] (const auto& editor) { typeIntoTheSaveDialog (editor); });
}

TEST_F (HostedTypingTest, KeysReachControlsFieldsAndTheSaveDialogInTheStandalone)
{
    inTheStandalone ([this] (const auto& editor) { HostedTypingTestDetail::useKeysAsAUser (editor, m_matching); });
}

void HostedTypingTest::typeIntoTheSaveDialog (const HostedTypingTestDetail::HostedEditor& editor)
{
    using namespace HostedTypingTestDetail;
    answerTheSoundFileQuestion (editor);
    if (HasFatalFailure())
        return;

    // "Save" in the main menu opens the name dialog with the field focused and its text selected: typing replaces it.
    ASSERT_TRUE (click (editor, mainMenuButton));
    ASSERT_TRUE (click (editor, saveEntry));
    ASSERT_TRUE (waitFor (
        editor,
        [&] { return ! logoUncovered (editor); },
        TestSupport::generousWaitMs))
        << "the name dialog opens over the editor";
    const auto before = rightmostDarkColumn (read (editor, presetNameLine), presetNameLine.getWidth());
    EXPECT_GT (before, 0) << "the field holds the current name, \"Init\"";
    ASSERT_TRUE (xdotool (editor, { "type", "--delay", "60", "My Pump" }));
    EXPECT_TRUE (waitFor (
        editor,
        [&] { return rightmostDarkColumn (read (editor, presetNameLine), presetNameLine.getWidth()) > before + 20; },
        10000))
        << "\"My Pump\" replaces \"Init\" (the text's right end moved from " << before << " to "
        << rightmostDarkColumn (read (editor, presetNameLine), presetNameLine.getWidth()) << ")";
}
