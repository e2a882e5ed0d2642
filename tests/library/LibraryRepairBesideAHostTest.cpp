// A running host's library repaired by another process's start: the host's saves land in the library every process
// lists, and what the kept file holds is carried once nobody has it open, however its holder ends.

#include "LibraryFileSupport.h"
#include "library/PresetManager.h"
#include "library/database/DatabaseRows.h"
#include "support/ChildRoles.h"
#include "support/MessageLoop.h"
#include "support/engine/ProductTestInstance.h"

#include <gtest/gtest.h>

#include <optional>
#include <sqlite3.h>
#include <unistd.h>

namespace LibraryRepairBesideAHostTestDetail
{
using namespace LibraryRepairSupport;

/** The file `name` of the folder through which a test and its child process talk, once it is there; empty after
    `timeoutMs`. A child polls it while running its message loop. */
juce::String waitForFile (const juce::File& control, const char* name, int timeoutMs = TestSupport::generousWaitMs * 4)
{
    const auto file = control.getChildFile (name);
    const auto end = juce::Time::getMillisecondCounter() + static_cast<juce::uint32> (timeoutMs);
    while (! file.existsAsFile() && juce::Time::getMillisecondCounter() < end)
    {
        if (auto* messages = juce::MessageManager::getInstanceWithoutCreating())
            messages->runDispatchLoopUntil (20);
        else
            juce::Thread::sleep (20);
    }
    return file.existsAsFile() ? file.loadFileAsString() : juce::String();
}

/** Whether the instance's library is ready and it read a page of it as its browser does (its connection is open). */
bool showsItsBrowser (PresetManager& manager)
{
    return TestSupport::runMessageLoopUntil ([&] { return manager.isLibraryReady(); })
           && RowsCollector<Preset>::collect (manager.getDatabaseController().getPresets(),
                                              DatabaseBasicFilterFactory::noFilter(),
                                              0,
                                              10)
                  .hasValue();
}

PresetManager& managerOf (const ProductTestInstance& instance)
{
    return *instance.processor->getProductFactory().getService<PresetManager> (ServiceDomain::shared);
}

/** A host with two plug-in instances in a process of its own: "APPLICATION-DATA-FOLDER CONTROL-FOLDER". Both start
    and show a page of their browsers (their connections are open); it says "ready" (with its process id) and waits.
    On "save" the first saves the preset "Saved Beside The Repair" as the user does and it says "saved" (the outcome
    and the hash); the second stays idle. On "quit" it closes both. */
const TestSupport::ChildRoleRegistration
    liveHostRole ("library-live-host",
                  [] (const juce::StringArray& arguments)
                  {
                      if (arguments.size() != 2)
                          return 2;
                      KestrelonContext::setApplicationDataFolder (juce::File (arguments[0]));
                      const juce::File control (arguments[1]);
                      ProductTestInstance first, second;
                      if (! showsItsBrowser (managerOf (first)) || ! showsItsBrowser (managerOf (second)))
                          return 3;
                      control.getChildFile ("ready").replaceWithText (juce::String ((int) ::getpid()));
                      if (waitForFile (control, "save").isEmpty())
                          return 4;
                      std::optional<PresetManager::AddStatus> landed;
                      auto [status, hash] =
                          managerOf (first).addPreset ("Saved Beside The Repair",
                                                       1700000005000,
                                                       [&landed] (PresetManager::AddStatus told) { landed = told; });
                      if (status == PresetManager::AddStatus::queued
                          && TestSupport::runMessageLoopUntil ([&landed] { return landed.has_value(); }))
                          status = *landed;
                      control.getChildFile ("saved").replaceWithText (juce::String ((int) status) + " " + hash);
                      return waitForFile (control, "quit").isEmpty() ? 5 : 0;
                  });

/** A program that holds the library with SQLite alone and follows no move (an older build, or a write already under
    way when the file moved): "APPLICATION-DATA-FOLDER CONTROL-FOLDER". It reads the library, says "ready", and on
    "write" adds the own preset 4 with its queued series through the connection it has, says "written" (SQLite's
    code), and waits to be killed. */
const TestSupport::ChildRoleRegistration rawHolderRole (
    "library-raw-holder",
    [] (const juce::StringArray& arguments)
    {
        if (arguments.size() != 2)
            return 2;
        const juce::File control (arguments[1]);
        const auto file = libraryFolderBelow (juce::File (arguments[0])).getChildFile ("presets.db");
        sqlite3* connection = nullptr;
        if (sqlite3_open_v2 (file.getFullPathName().toRawUTF8(), &connection, SQLITE_OPEN_READWRITE, nullptr)
            != SQLITE_OK)
            return 3;
        sqlite3_exec (connection, "PRAGMA journal_mode=WAL;", nullptr, nullptr, nullptr);
        if (sqlite3_exec (connection, "SELECT COUNT(*) FROM presets;", nullptr, nullptr, nullptr) != SQLITE_OK)
            return 4;
        control.getChildFile ("ready").replaceWithText (juce::String ((int) ::getpid()));
        if (waitForFile (control, "write").isEmpty())
            return 5;
        juce::StringArray statements (ownPresetRow (4, "flexer,filter"));
        statements.addArray (newSeries (4, "flexer,filter"));
        const auto code = sqlite3_exec (connection,
                                        ("BEGIN;" + statements.joinIntoString ("") + "COMMIT;").toRawUTF8(),
                                        nullptr,
                                        nullptr,
                                        nullptr);
        control.getChildFile ("written").replaceWithText (juce::String (code));
        for (;;)
            juce::Thread::sleep (1000);
    });

namespace ChildWaits
{
/** Polls `condition` every 50 ms until it holds or `timeoutMs` passed; true when it held. */
template <typename Condition>
bool waitFor (Condition&& condition, int timeoutMs)
{
    const auto end = juce::Time::getMillisecondCounter() + static_cast<juce::uint32> (timeoutMs);
    while (! condition())
    {
        if (juce::Time::getMillisecondCounter() >= end)
            return false;
        juce::Thread::sleep (50);
    }
    return true;
}
} // namespace ChildWaits

/** The library files (the database, its log and its shared memory) of `folder` that the process `pid` has open. */
juce::StringArray libraryFilesOpenIn (int pid, const juce::File& folder)
{
    juce::StringArray open;
    for (const auto& descriptor :
         juce::File ("/proc/" + juce::String (pid) + "/fd").findChildFiles (juce::File::findFiles, false))
    {
        const auto target = descriptor.getLinkedTarget();
        if (target.getParentDirectory() == folder && target.getFileName().startsWith ("presets"))
            open.addIfNotAlreadyThere (target.getFileName());
    }
    open.sort (false);
    return open;
}

/** The library with the four own presets and their queued uploads, and a damage SQLite's check finds that no row of
    the presets or the queue meets (a zeroed page of an index of the pack places): every start that keeps it aside
    has all of it to carry, and a connection that writes presets goes on writing into it. */
void damage (const Library& library)
{
    // After a checkpoint: the page's latest image is the file's, not one in the log.
    runRaw (library.file, "PRAGMA wal_checkpoint(TRUNCATE);");
    damagePage (library.file, "pack_positions_pack", true);
}

/** A start of the library tool in a process of its own (a home of its own below `scratch`): its exit code is 0. */
struct ToolStart
{
    ToolStart (const Library& library, const juce::File& scratch, const juce::String& name)
        : program (KESTRELON_LIBRARY_TOOL,
                   { "list", "--config", library.config.getFullPathName() },
                   scratch.getChildFile (name))
    {
        exitCode = program.finish();
    }

    SpawnedProgram program;
    int exitCode = -1;
};

/** A library with the four own presets and their queued uploads, held by a process of the role `role` (started with
    the application-data folder and the control folder) once it says "ready"; then damaged under it. */
struct HeldLibrary
{
    explicit HeldLibrary (const char* role)
        : library (scratch.folder.getChildFile ("config"))
        , control (scratch.folder.getChildFile ("control"))
        , holder (
              juce::File::getSpecialLocation (juce::File::currentExecutableFile).getFullPathName(),
              { juce::String ("--child-role=") + role, library.config.getFullPathName(), control.getFullPathName() },
              scratch.folder.getChildFile ("holder"))
    {
        pid = waitForFile (control, "ready").getIntValue();
        if (pid > 0)
            damage (library);
    }

    /** Whether the library was made and the holder said "ready". */
    bool ready() const { return madeReady && pid > 0; }
    /** Tells the holder `word` ("save", "write", "quit") through the control folder. */
    bool tell (const char* word) const { return control.getChildFile (word).replaceWithText (word); }

    TestSupport::ScratchFolder scratch;
    // Made before the holder starts, with the presets in it.
    Library library;
    juce::File control;
    bool madeReady = prepare();
    SpawnedProgram holder;
    int pid = 0;

private:
    bool prepare()
    {
        addOwnPresets (library, 0, 4, "flexer,filter", true);
        return control.createDirectory().wasOk();
    }
};

juce::File keptFile (const Library& library)
{
    const auto kept = library.folder.findChildFiles (juce::File::findFiles, false, "presets-*.db");
    return kept.size() == 1 ? kept[0] : juce::File();
}

juce::String notCarriedNotice (const juce::File& kept)
{
    return productText (texts().libraryKeptAsideNotCarried, { { "file", kept.getFullPathName() } });
}
} // namespace LibraryRepairBesideAHostTestDetail

TEST (LibraryRepairBesideAHost, AHostsSaveAfterAnotherProcessRepairedItsLibraryIsListedByEveryProcessAndKeptOnRestart)
{
    using namespace LibraryRepairBesideAHostTestDetail;
    // The host runs with its library open; then the library is damaged under it.
    HeldLibrary held ("library-live-host");
    ASSERT_TRUE (held.ready()) << held.holder.err();
    const auto& library = held.library;
    const auto& scratch = held.scratch;
    const auto hostPid = held.pid;

    // Another process's start (a second host, the Standalone, a scanner) keeps the file aside. What it holds is
    // carried only once nobody has it open: at once when the host's instances let go of it first, else later.
    const ToolStart repair (library, scratch.folder, "repair");
    EXPECT_EQ (repair.exitCode, 0) << repair.program.err();
    const auto kept = keptFile (library);
    ASSERT_NE (kept, juce::File());
    const auto told = repair.program.err().trim();
    EXPECT_TRUE (told == notCarriedNotice (kept) || told == keptAsideNotice (kept, 4, 0)) << told;
    std::printf ("the repairing start beside the host: %s\n",
                 told == notCarriedNotice (kept) ? "kept the carry owed" : "carried at once");

    // The host saves: into the library every process lists. Both instances, the idle one too, let the kept file go.
    ASSERT_TRUE (held.tell ("save"));
    const auto saved = juce::StringArray::fromTokens (waitForFile (held.control, "saved"), " ", "");
    ASSERT_EQ (saved.size(), 2) << held.holder.err();
    EXPECT_EQ (saved[0], juce::String ((int) PresetManager::AddStatus::stored));
    const auto& hash = saved[1];
    const auto keptOpenInHost = [&]
    { return libraryFilesOpenIn (hostPid, library.folder).joinIntoString (" ").contains (kept.getFileName()); };
    const bool letGo = ChildWaits::waitFor ([&] { return ! keptOpenInHost(); }, TestSupport::generousWaitMs);
    std::printf ("library files the host has open after its save: %s\n",
                 libraryFilesOpenIn (hostPid, library.folder).joinIntoString (" ").toRawUTF8());
    EXPECT_TRUE (letGo) << "the host keeps the kept file open";
    // Once nobody holds the kept file the host itself carries it: the user's own presets come back in its browser.
    const auto owed = [&] { return library.folder.getChildFile (".kept-aside").loadFileAsString().contains ("owed"); };
    EXPECT_TRUE (ChildWaits::waitFor ([&] { return ! owed(); }, TestSupport::generousWaitMs))
        << "the carry stays owed while the host runs";

    // A third process lists the host's save and the carried presets.
    const ToolStart third (library, scratch.folder, "third");
    EXPECT_EQ (third.exitCode, 0) << third.program.err();
    EXPECT_TRUE (third.program.out().contains (hash + "\tSaved Beside The Repair\t")) << third.program.out();
    EXPECT_EQ (ownListed (third.program.out()), 5);
    EXPECT_EQ (third.program.err().trim(), keptAsideNotice (kept, 4, 0));

    // The host closes; every start after it lists the same.
    ASSERT_TRUE (held.tell ("quit"));
    EXPECT_EQ (held.holder.finish(), 0) << held.holder.err();
    for (const auto* name : { "restart", "again" })
    {
        const ToolStart start (library, scratch.folder, name);
        EXPECT_EQ (start.exitCode, 0) << start.program.err();
        EXPECT_TRUE (start.program.out().contains (hash + "\tSaved Beside The Repair\t")) << name;
        EXPECT_EQ (ownListed (start.program.out()), 5) << name;
    }
    // The save's row and its queued upload once each, beside the four carried with theirs.
    EXPECT_EQ (single (library.file, "SELECT COUNT(*) FROM queue;"), "35");
    EXPECT_EQ (single (library.file, "SELECT name FROM presets WHERE hash = '" + hash + "';"),
               "Saved Beside The Repair");
}

TEST (LibraryRepairBesideAHost, WhatAKilledHolderWroteIntoTheKeptFileIsCarriedByTheNextStart)
{
    using namespace LibraryRepairBesideAHostTestDetail;
    HeldLibrary held ("library-raw-holder");
    ASSERT_TRUE (held.ready()) << held.holder.err();
    const auto& library = held.library;
    const auto& scratch = held.scratch;

    const ToolStart repair (library, scratch.folder, "repair");
    EXPECT_EQ (repair.exitCode, 0) << repair.program.err();
    const auto kept = keptFile (library);
    ASSERT_NE (kept, juce::File());
    EXPECT_EQ (repair.program.err().trim(), notCarriedNotice (kept));
    EXPECT_TRUE (Database::mayBeOpenAnywhere (kept)) << "another process's connection to it";

    // The holder writes a save into the file it has (the kept one), and is killed with it open.
    const auto data = presetDataFilePath (library.folder, ownHash (4));
    ASSERT_TRUE (data.getParentDirectory().createDirectory());
    ASSERT_TRUE (data.replaceWithText ("my preset 4"));
    ASSERT_TRUE (held.tell ("write"));
    ASSERT_EQ (waitForFile (held.control, "written"), "0");
    held.holder.kill();
    EXPECT_FALSE (Database::mayBeOpenAnywhere (kept)) << "a killed process's connection is gone";

    // The next start carries all of it: the four and the fifth, with their queued uploads.
    const ToolStart next (library, scratch.folder, "next");
    EXPECT_EQ (next.exitCode, 0) << next.program.err();
    EXPECT_EQ (ownListed (next.program.out()), 5);
    EXPECT_TRUE (next.program.out().contains (ownHash (4) + "\tMine 4\t")) << next.program.out();
    EXPECT_EQ (next.program.err().trim(), keptAsideNotice (kept, 5, 0));
    EXPECT_FALSE (library.folder.getChildFile (".kept-aside").loadFileAsString().contains ("owed"));
    EXPECT_EQ (single (library.file, "SELECT COUNT(*) FROM queue;"), "35");
}
