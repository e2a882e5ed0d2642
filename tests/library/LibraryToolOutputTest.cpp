#include "LibraryTestSupport.h"
#include "engine/KestrelonContext.h"
#include "library/DatabaseInitializer.h"
#include "ui/texts/TextManager.h"
#include "ui/texts/Texts.h"

#include <gtest/gtest.h>

#include <sys/mount.h>

namespace LibraryToolOutputTestDetail
{
/** What one run of the library tool gave: its exit code and its two streams apart. */
struct Outcome
{
    int exitCode = -1;
    juce::String out, err;
};

/** "kestrelon_library" with `arguments`, as a user runs it with a home of its own below `home`. `starved`: the tool
    is stopped for 25 ms in every 30 ms while it runs, as a process on a machine far too busy for it is. */
Outcome runTool (const juce::File& home, const juce::StringArray& arguments, bool starved = false)
{
    const auto errors = home.getSiblingFile (home.getFileName() + "-stderr.txt");
    // The shell keeps standard error apart in a file; the tool gets a home, data and configuration folder of its own.
    const juce::String plain ("errors=\"$1\"; shift; exec \"$@\" 2>\"$errors\"");
    const juce::String stuttering ("errors=\"$1\"; shift; \"$@\" 2>\"$errors\" & pid=$!; "
                                   "while kill -0 $pid 2>/dev/null; do kill -STOP $pid 2>/dev/null; sleep 0.025; "
                                   "kill -CONT $pid 2>/dev/null; sleep 0.005; done; wait $pid");
    juce::StringArray command{ "/bin/sh",
                               "-c",
                               starved ? stuttering : plain,
                               "sh",
                               errors.getFullPathName(),
                               "/usr/bin/env",
                               "HOME=" + home.getFullPathName(),
                               "XDG_CONFIG_HOME=" + home.getChildFile (".config").getFullPathName(),
                               "XDG_DATA_HOME=" + home.getChildFile (".local/share").getFullPathName(),
                               KESTRELON_LIBRARY_TOOL };
    command.addArray (arguments);

    juce::ChildProcess tool;
    Outcome outcome;
    if (! tool.start (command, juce::ChildProcess::wantStdOut))
    {
        outcome.err = "the tool did not start";
        return outcome;
    }
    outcome.out = tool.readAllProcessOutput();
    outcome.exitCode = tool.waitForProcessToFinish (120000) ? (int) tool.getExitCode() : -2;
    outcome.err = errors.loadFileAsString();
    return outcome;
}

/** The library folder below an application-data folder, as the product derives it. */
juce::File libraryFolderOf (const juce::File& config)
{
    KestrelonContext::setApplicationDataFolder (config);
    const auto folder = KestrelonContext::getProductDataFolder();
    KestrelonContext::setApplicationDataFolder ({});
    return folder;
}

int countOf (const juce::String& text, const juce::String& part)
{
    int count = 0;
    for (int at = text.indexOf (part); at >= 0; at = text.indexOf (at + part.length(), part))
        ++count;
    return count;
}

/** What the tool lists on a library of its own made below `scratch`: the factory library. */
Outcome factoryList (const juce::File& scratch)
{
    const auto home = scratch.getChildFile ("clean");
    return runTool (home, { "list", "--config", home.getChildFile ("config").getFullPathName() });
}
} // namespace LibraryToolOutputTestDetail

TEST (LibraryToolOutput, ARepairIsToldWholeOnceOnStandardErrorAndTheListExitsZeroAtAnyLoad)
{
    using namespace LibraryToolOutputTestDetail;
    TestSupport::ScratchFolder scratch;
    const auto reference = factoryList (scratch.folder);
    ASSERT_GT (juce::StringArray::fromLines (reference.out.trimEnd()).size(), 60) << reference.err;

    // A library that is no database: every start keeps it aside once and tells it until an editor has shown it.
    const auto home = scratch.folder.getChildFile ("damaged");
    const auto config = home.getChildFile ("config");
    const auto folder = libraryFolderOf (config);
    ASSERT_TRUE (folder.createDirectory());
    ASSERT_TRUE (folder.getChildFile ("presets.db").replaceWithText ("my notes, not a database"));
    if (! texts().isLoaded())
        texts().initialise (TextSource{}, false);

    // The tool runs starved of time: what the start tells reaches it late, never too late.
    for (int round = 0; round < 6; ++round)
    {
        SCOPED_TRACE ("round " + std::to_string (round));
        const auto run = runTool (home, { "list", "--config", config.getFullPathName() }, true);
        const auto kept = folder.findChildFiles (juce::File::findFiles, false, "presets-*.db");
        ASSERT_EQ (kept.size(), 1) << run.err;
        const auto notice = TextManager::format (texts().libraryKeptAside, { { "file", kept[0].getFullPathName() } });
        EXPECT_EQ (countOf (run.err, notice), 1) << run.err;
        EXPECT_FALSE (run.out.contains ("Kept Aside")) << "a notice is no preset";
        EXPECT_EQ (run.out, reference.out);
        EXPECT_EQ (run.exitCode, 0) << "the list is whole: a notice is no failure\n" << run.err;
    }
}

TEST (LibraryToolOutput, ADiskWithRoomForTheLibraryButNotItsLogSaysWhatFailedAndListsTheLibraryFile)
{
    using namespace LibraryToolOutputTestDetail;
    TestSupport::ScratchFolder scratch;
    const auto reference = factoryList (scratch.folder);
    ASSERT_EQ (reference.exitCode, 0) << reference.err;

    // The bytes the factory library's files take in memory pages; the disk gets two pages more, too few for the
    // log's shared-memory file.
    juce::int64 libraryBytes = 0;
    {
        TestSupport::ScratchFolder unpacked;
        ASSERT_TRUE (DatabaseInitializer::unpackFactoryLibrary (unpacked.folder));
        for (const auto& entry : juce::RangedDirectoryIterator (unpacked.folder, true, "*", juce::File::findFiles))
            libraryBytes += (entry.getFileSize() + 4095) / 4096 * 4096;
    }
    const auto disk = scratch.folder.getChildFile ("disk");
    ASSERT_TRUE (disk.createDirectory());
    const auto options = "size=" + juce::String (libraryBytes + 8192);
    if (::mount ("tmpfs", disk.getFullPathName().toRawUTF8(), "tmpfs", 0, options.toRawUTF8()) != 0)
        GTEST_SKIP() << "a small disk of our own needs the right to mount one";
    const auto run = runTool (scratch.folder.getChildFile ("home"),
                              { "list", "--config", disk.getChildFile ("config").getFullPathName() });
    ::umount2 (disk.getFullPathName().toRawUTF8(), MNT_DETACH);

    // The library cannot be used, and the tool says so with the system's reason; the file itself is whole, and
    // what it holds is listed.
    EXPECT_NE (run.exitCode, 0) << run.err;
    EXPECT_TRUE (run.err.contains ("cannot list the presets: ")) << run.err;
    EXPECT_TRUE (run.err.containsIgnoreCase ("error") || run.err.containsIgnoreCase ("full")) << run.err;
    EXPECT_EQ (run.out, reference.out) << run.err;
}
