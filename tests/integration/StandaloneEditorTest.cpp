// Starts the built Standalone application as a user does and looks at what its window shows: the product's editor,
// never a generic parameter list. Needs an X display with a window manager (ctest runs it under a virtual one);
// skipped without.

#include "ChildProgram.h"
#include "LogoPixels.h"
#include "ScreenPixels.h"
#include "support/BuiltPlugins.h"
#include "support/MessageLoop.h"
#include "ui/texts/TextManager.h"
#include "ui/texts/Texts.h"

#include <gtest/gtest.h>

namespace StandaloneEditorTestDetail
{
/** The editor's content size at 100 %. */
constexpr int editorWidth = 1040, editorHeight = 635;
} // namespace StandaloneEditorTestDetail

class StandaloneEditorTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        if (! ScreenPixels::displayAvailable())
            GTEST_SKIP() << "no X display with a window manager: ctest runs this test under a virtual one";
    }

    /** The settings file in the test's private home, which is the child's; its folder is made. */
    static juce::File settingsFile()
    {
        const juce::File settings ("~/.config/Kestrelon 3.settings");
        settings.getParentDirectory().createDirectory();
        return settings;
    }

    /** The files the application kept aside beside the settings file. */
    static juce::Array<juce::File> keptFiles()
    {
        return settingsFile().getParentDirectory().findChildFiles (juce::File::findFiles, false, "Kestrelon 3-*");
    }

    /** How many lines of the application's output are the first line of the notice that `kept` was kept aside (what
        the editor's dialog shows, the application also writes there); waits for the first when `told` is set. */
    static int timesToldKeptAside (const juce::File& log, const juce::File& kept, bool told)
    {
        auto& catalogue = texts();
        if (! catalogue.isLoaded())
            catalogue.initialise (TextSource{}, false);
        const auto notice =
            TextManager::format (catalogue.standaloneSettingsKeptAside, { { "file", kept.getFullPathName() } });
        const auto firstLine = notice.upToFirstOccurrenceOf ("\n", false, false);
        ChildProgram::waitFor ([&] { return ! told || log.loadFileAsString().contains (firstLine); },
                               TestSupport::generousWaitMs);
        int times = 0;
        for (const auto& line : juce::StringArray::fromLines (log.loadFileAsString()))
            times += line == firstLine ? 1 : 0;
        return times;
    }
};

TEST_F (StandaloneEditorTest, TheStandaloneOpensAWindowWithTheProductsEditorAndItDrawsTheTopBar)
{
    const auto executable = BuiltPlugins::getStandaloneExecutable();
    ASSERT_TRUE (executable.existsAsFile()) << executable.getFullPathName();

    // The child inherits the test's private home: its settings file and the product's folders go there. A machine
    // without sound leaves the application without an audio device, which it reports to nobody: no dialog waits.
    const auto log = juce::File::getSpecialLocation (juce::File::tempDirectory).getChildFile ("standalone.log");
    ChildProgram application (executable, {}, log);
    ASSERT_TRUE (application.started());
    const auto output = [&] { return "the application's output:\n" + log.loadFileAsString().toStdString(); };

    // Its top-level window, titled with the product's name.
    const auto window = application.waitForWindow ("Kestrelon 3", TestSupport::generousWaitMs);
    ASSERT_TRUE (application.running()) << "the application ended on its own; " << output();
    ASSERT_NE (window.id, 0u) << "no window of the application on the screen; " << output();

    // The window frames the editor: a thin border around it, the title bar (and the application's muted-input
    // strip) above it. A generic parameter list would be of another size.
    const auto border = (window.width - StandaloneEditorTestDetail::editorWidth) / 2;
    EXPECT_GE (border, 0) << "window " << window.width << " x " << window.height;
    EXPECT_LE (border, 8) << "window " << window.width << " x " << window.height;
    const auto editorTop = window.height - StandaloneEditorTestDetail::editorHeight - border;
    EXPECT_GT (editorTop, border) << "window " << window.width << " x " << window.height;
    EXPECT_LE (editorTop, 120) << "window " << window.width << " x " << window.height;

    // The editor draws its top bar: the product logo in the accent orange at (45, 7) of the editor.
    std::vector<std::uint32_t> logo;
    ChildProgram::waitFor (
        [&]
        {
            logo = ScreenPixels::read (window.id,
                                       border + LogoPixels::x,
                                       editorTop + LogoPixels::y,
                                       LogoPixels::width,
                                       LogoPixels::height);
            return LogoPixels::countOrange (logo) > LogoPixels::drawnCount || ! application.running();
        },
        TestSupport::generousWaitMs);
    ASSERT_FALSE (logo.empty()) << "the screen could be read; " << output();
    EXPECT_GT (LogoPixels::countOrange (logo), LogoPixels::drawnCount) << "the product logo is drawn in the top bar";
    const auto below =
        ScreenPixels::read (window.id, border + LogoPixels::x, editorTop + 300, LogoPixels::width, LogoPixels::height);
    EXPECT_LT (LogoPixels::countOrange (below), LogoPixels::drawnCount) << "and not everywhere";

    // Asked to end, the application goes.
    EXPECT_TRUE (application.terminate()) << output();
}

// JUCE's own reader opens the application's settings file at every start, and its XML parser loops for ever on an
// entity that names others. Such a file is kept aside unread, whole; the application starts with its defaults, opens
// its window and says so once: the next start finds nothing to tell.
TEST_F (StandaloneEditorTest, ASettingsFileJucesReaderCannotReadSafelyIsKeptAsideAndTheWindowOpens)
{
    const auto executable = BuiltPlugins::getStandaloneExecutable();
    ASSERT_TRUE (executable.existsAsFile()) << executable.getFullPathName();

    const auto settings = settingsFile();
    for (const auto& stale : keptFiles())
        stale.deleteFile();
    const juce::String loop = "<?xml version=\"1.0\"?><!DOCTYPE <PROPERTIES [<!ENTITY a \"&b;&b;&b;\">]>>"
                              "<PROPERTIES><VALUE name=\"x\" val=\"&a;\"/></PROPERTIES>";
    ASSERT_TRUE (settings.replaceWithText (loop));

    const auto log = juce::File::getSpecialLocation (juce::File::tempDirectory).getChildFile ("standalone.log");

    for (const bool first : { true, false })
    {
        SCOPED_TRACE (first ? "the start that finds the file" : "the next start");
        ChildProgram application (executable, {}, log);
        ASSERT_TRUE (application.started());
        const auto output = [&] { return "the application's output:\n" + log.loadFileAsString().toStdString(); };

        const auto window = application.waitForWindow ("Kestrelon 3", TestSupport::generousWaitMs);
        ASSERT_TRUE (application.running()) << "the application ended on its own; " << output();
        ASSERT_NE (window.id, 0u) << "no window of the application on the screen; " << output();

        const auto kept = keptFiles();
        ASSERT_EQ (kept.size(), 1) << "kept aside once, beside itself";
        EXPECT_EQ (kept[0].loadFileAsString(), loop) << "whole";
        EXPECT_EQ (timesToldKeptAside (log, kept[0], first), first ? 1 : 0) << output();
        EXPECT_TRUE (application.terminate()) << output();
    }
}

// One reader reads the settings file before JUCE's: a comment inside a tag hides nothing from it, and references by
// the million are refused before JUCE's reader, whose time grows with a value's length times its references, reads the
// file. Each such file is kept aside and the window opens within seconds; a file JUCE itself wrote, whose last state
// file's path holds "<?", stays where it is and is read.
TEST_F (StandaloneEditorTest, TheWindowOpensWithinSecondsOnHostileSettingsAndKeepsAFileJuceWrote)
{
    const auto executable = BuiltPlugins::getStandaloneExecutable();
    ASSERT_TRUE (executable.existsAsFile()) << executable.getFullPathName();

    const auto settings = settingsFile();
    const auto log = juce::File::getSpecialLocation (juce::File::tempDirectory).getChildFile ("standalone.log");

    juce::MemoryOutputStream commentTrick;
    commentTrick << "<?xml version=\"1.0\"?><PROPERTIES><VALUE <!-- > --> name=\"x\" val=\"1\"";
    for (int i = 0; i < 300000; ++i)
        commentTrick << " a" << i << "=\"1\"";
    commentTrick << "/></PROPERTIES>";
    const std::pair<const char*, juce::String> hostile[] = {
        { "a comment inside a tag before 300,000 attributes", commentTrick.toString() },
        { "a million references in a value",
          "<?xml version=\"1.0\"?><PROPERTIES><VALUE name=\"x\" val=\""
              + juce::String::repeatedString ("&amp;", 1000000) + "\"/></PROPERTIES>" },
    };

    const auto startAndWait = [&] (const char* name)
    {
        SCOPED_TRACE (name);
        ChildProgram application (executable, {}, log);
        ASSERT_TRUE (application.started());
        const auto output = [&] { return "the application's output:\n" + log.loadFileAsString().toStdString(); };
        // A window opens within 5 s even on a busy machine; a file JUCE's reader took minutes to parse held the start.
        const auto window = application.waitForWindow ("Kestrelon 3", 5000);
        ASSERT_NE (window.id, 0u) << "no window within 5 s; " << output();
        EXPECT_TRUE (application.terminate()) << output();
    };

    for (const auto& [name, text] : hostile)
    {
        for (const auto& stale : keptFiles())
            stale.deleteFile();
        ASSERT_TRUE (settings.replaceWithText (text));
        startAndWait (name);
        const auto kept = keptFiles();
        ASSERT_EQ (kept.size(), 1) << name;
        EXPECT_EQ (kept[0].loadFileAsString(), text) << "kept whole";
    }

    // A file as JUCE's window writes it, with the last state file's path holding "<?".
    for (const auto& stale : keptFiles())
        stale.deleteFile();
    settings.deleteFile();
    {
        juce::PropertiesFile::Options options;
        juce::PropertiesFile written (settings, options);
        written.setValue ("lastStateFile", "/home/user/Sounds/<?draft?>.fxp");
        written.setValue ("windowX", 120);
        ASSERT_TRUE (written.saveIfNeeded());
    }
    startAndWait ("a file JUCE wrote");
    EXPECT_TRUE (keptFiles().isEmpty()) << "a file JUCE wrote is not put aside";
    ASSERT_TRUE (settings.existsAsFile());
    EXPECT_TRUE (settings.loadFileAsString().contains ("&lt;?draft?&gt;.fxp")) << settings.loadFileAsString();
}

// JUCE's settings file keeps an XML value such as the audio set-up as a child element; JUCE writes that element again
// with its own writer, which writes '>' and every character outside ASCII as a reference, and parses the text it made
// when the window restores its audio device, in a reader whose time grows with a value's length times its references.
// A device name of a million '>' (1 MB on disk, no reference in it) held the start for 14 s, a million "é" for 35 s and
// more, 3 MB for minutes, at every start. Each such file is kept aside whole, the window opens within seconds, and the
// notice is told once: the next start finds nothing to tell.
TEST_F (StandaloneEditorTest, ADeviceNameJucesWriterExpandsIntoReferencesIsKeptAsideAndToldOnce)
{
    const auto executable = BuiltPlugins::getStandaloneExecutable();
    ASSERT_TRUE (executable.existsAsFile()) << executable.getFullPathName();

    const auto settings = settingsFile();
    const auto log = juce::File::getSpecialLocation (juce::File::tempDirectory).getChildFile ("standalone.log");

    // JUCE's own child form of the audio set-up, with the output device's name as given.
    const auto audioSetUp = [] (const juce::String& deviceName)
    {
        return "<?xml version=\"1.0\" encoding=\"UTF-8\"?> <PROPERTIES> <VALUE name=\"audioSetup\"> "
               "<DEVICESETUP deviceType=\"ALSA\" audioOutputDeviceName=\""
               + deviceName + "\" audioInputDeviceName=\"\" audioDeviceRate=\"48000.0\"/> </VALUE> </PROPERTIES>";
    };
    const std::pair<const char*, juce::String> hostile[] = {
        { "a million '>'", audioSetUp (juce::String::repeatedString (">", 1000000)) },
        { "a million \"é\"", audioSetUp (juce::String::repeatedString (juce::CharPointer_UTF8 ("\xc3\xa9"), 1000000)) },
        { "three million '>'", audioSetUp (juce::String::repeatedString (">", 3000000)) },
    };

    for (const auto& [name, text] : hostile)
    {
        SCOPED_TRACE (name);
        for (const auto& stale : keptFiles())
            stale.deleteFile();
        ASSERT_TRUE (settings.replaceWithText (text));

        for (const bool first : { true, false })
        {
            SCOPED_TRACE (first ? "the start that finds the file" : "the next start");
            ChildProgram application (executable, {}, log);
            ASSERT_TRUE (application.started());
            const auto output = [&] { return "the application's output:\n" + log.loadFileAsString().toStdString(); };
            // Room for a busy machine: the fault held the window 14 s to minutes.
            const auto window = application.waitForWindow ("Kestrelon 3", 5000);
            ASSERT_NE (window.id, 0u) << "no window within 5 s; " << output();

            const auto kept = keptFiles();
            ASSERT_EQ (kept.size(), 1) << "kept aside once, beside itself";
            EXPECT_EQ (kept[0].loadFileAsString(), text) << "kept whole";
            EXPECT_EQ (timesToldKeptAside (log, kept[0], first), first ? 1 : 0) << output();
            EXPECT_TRUE (application.terminate()) << output();
        }
    }

    // The same form as JUCE writes it for a device whose name holds a few such characters stays where it is.
    for (const auto& stale : keptFiles())
        stale.deleteFile();
    const auto ordinary =
        audioSetUp (juce::String (juce::CharPointer_UTF8 ("Caf\xc3\xa9 <Out> & \xe2\x80\x9cMain\xe2\x80\x9d"))
                        .replace ("&", "&amp;")
                        .replace ("<", "&lt;"));
    ASSERT_TRUE (settings.replaceWithText (ordinary));
    {
        ChildProgram application (executable, {}, log);
        ASSERT_TRUE (application.started());
        const auto window = application.waitForWindow ("Kestrelon 3", TestSupport::generousWaitMs);
        ASSERT_NE (window.id, 0u);
        EXPECT_TRUE (application.terminate());
    }
    EXPECT_TRUE (keptFiles().isEmpty()) << "an ordinary device name is not put aside";
    EXPECT_TRUE (settings.existsAsFile());
}
