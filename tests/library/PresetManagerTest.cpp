#include "library/PresetManager.h"
#include "LibraryFileSupport.h"
#include "LibraryTestSupport.h"
#include "core/EventFactory.h"
#include "library/LibraryDataFiles.h"
#include "library/database/Database.h"
#include "library/database/DatabaseRows.h"
#include "support/ChildRoles.h"
#include "support/MessageLoop.h"
#include "support/engine/ProductTestInstance.h"
#include "support/library/LibraryHolders.h"
#include "support/library/WaitingNotes.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstddef>
#include <cstring>
#include <fcntl.h>
#include <linux/audit.h>
#include <linux/filter.h>
#include <linux/seccomp.h>
#include <optional>
#include <sys/file.h>
#include <sys/prctl.h>
#include <sys/syscall.h>
#include <thread>
#include <ucontext.h>
#include <unistd.h>

juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter();

namespace PresetManagerTestDetail
{
PresetManager& managerOf (const ProductTestInstance& instance)
{
    return *instance.processor->getProductFactory().getService<PresetManager> (ServiceDomain::shared);
}

/** The data files below the library folder (the presets' documents). */
juce::Array<juce::File> dataFiles (const juce::File& folder)
{
    return folder.findChildFiles (juce::File::findFiles, true, "*.dat");
}

/** The queued series of one new row: "new__begin", one "new__part" per column but the key, "new__end". */
void expectOneNewSeries (const juce::StringArray& commands)
{
    juce::StringArray expected ("new__begin");
    for (const auto* column : tableOf<Preset>().getRowColumns())
        if (column->getKind() == DatabaseTableColumnBase::PLAIN)
            expected.add ("new__part");
    expected.add ("new__end");
    EXPECT_EQ (commands.joinIntoString (","), expected.joinIntoString (","));
}

/** The notes beside the library (saved presets' rows and edits still to be written). */
juce::Array<juce::File> notes (const juce::File& folder)
{
    return folder.getChildFile (".pending-presets").findChildFiles (juce::File::findFiles, false);
}

/** Saves presets of these names from a plug-in instance of their own (timestamps from `firstTime` on, one apart);
    their hashes in order. */
juce::StringArray savePresets (std::initializer_list<const char*> names, juce::int64 firstTime)
{
    ProductTestInstance instance;
    auto& manager = managerOf (instance);
    EXPECT_TRUE (manager.isLibraryReady());
    juce::StringArray hashes;
    for (const auto* name : names)
        hashes.add (manager.addPreset (name, firstTime++).second);
    return hashes;
}

/** Where the process that saves is killed: right after a file of this kind landed in its place. */
const char* killedAfter = nullptr;

/** Every rename of this thread comes here (seccomp traps the call): it is made, and when it put a file of the kind
    `killedAfter` names in place, the process is killed at once, as a power cut or a host's crash would end it there.
    Signal handler: only calls that are safe in one. */
void renameThenMaybeDie (int, siginfo_t*, void* context)
{
    auto& registers = static_cast<ucontext_t*> (context)->uc_mcontext.gregs;
    const auto* from = reinterpret_cast<const char*> (registers[REG_RDI]);
    const auto* to = reinterpret_cast<const char*> (registers[REG_RSI]);
    const auto length = std::strlen (to);
    const bool document = length > 4 && std::strcmp (to + length - 4, ".dat") == 0;
    const bool note = std::strstr (to, "/.pending-presets/") != nullptr && std::strstr (to, "_temp") == nullptr;
    // "rename": killed at the document's rename, before it is made.
    if (std::strcmp (killedAfter, "rename") == 0 && document)
        ::syscall (SYS_kill, ::getpid(), SIGKILL);
    const long result = ::syscall (SYS_renameat, AT_FDCWD, from, AT_FDCWD, to);
    if (result == 0
        && ((std::strcmp (killedAfter, "document") == 0 && document)
            || (std::strcmp (killedAfter, "note") == 0 && note)))
        ::syscall (SYS_kill, ::getpid(), SIGKILL);
    registers[REG_RAX] = result == 0 ? 0 : -errno;
}

/** Routes this thread's renames through `renameThenMaybeDie`; false where the system refuses it. */
bool trapRenames()
{
    struct sigaction action
    {
    };
    action.sa_sigaction = renameThenMaybeDie;
    action.sa_flags = SA_SIGINFO;
    if (::sigaction (SIGSYS, &action, nullptr) != 0)
        return false;
    sock_filter filter[] = {
        BPF_STMT (BPF_LD | BPF_W | BPF_ABS, offsetof (seccomp_data, arch)),
        BPF_JUMP (BPF_JMP | BPF_JEQ | BPF_K, AUDIT_ARCH_X86_64, 1, 0),
        BPF_STMT (BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
        BPF_STMT (BPF_LD | BPF_W | BPF_ABS, offsetof (seccomp_data, nr)),
        BPF_JUMP (BPF_JMP | BPF_JEQ | BPF_K, SYS_rename, 0, 1),
        BPF_STMT (BPF_RET | BPF_K, SECCOMP_RET_TRAP),
        BPF_STMT (BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
    };
    sock_fprog program{ static_cast<unsigned short> (std::size (filter)), filter };
    return ::prctl (PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) == 0
           && ::syscall (SYS_seccomp, SECCOMP_SET_MODE_FILTER, 0, &program) == 0;
}

/** The exit codes of the saving process that was not killed. */
enum SaveRoleExit
{
    notKilled = 3,
    noTrap = 4,
    noLibrary = 5,
};

/** A plug-in instance in another process that saves a preset and is killed during the save: "APPLICATION-DATA-FOLDER
    POINT" (POINT "note" or "document": killed right after that file landed; "rename": killed at the document's
    rename, its temporary file written). Returns only when it was not killed. */
const TestSupport::ChildRoleRegistration
    killedSaveRole ("library-killed-save",
                    [] (const juce::StringArray& arguments)
                    {
                        if (arguments.size() != 2)
                            return 2;
                        KestrelonContext::setApplicationDataFolder (juce::File (arguments[0]));
                        static const auto point = arguments[1].toStdString();
                        killedAfter = point.c_str();
                        ProductTestInstance instance;
                        auto& manager = managerOf (instance);
                        if (! TestSupport::runMessageLoopUntil ([&] { return manager.isLibraryReady(); }))
                            return static_cast<int> (noLibrary);
                        if (! trapRenames())
                            return static_cast<int> (noTrap);
                        manager.addPreset ("Killed Save", 1700000000123);
                        return static_cast<int> (notKilled);
                    });

/** A plug-in instance of another process (a second host, the Standalone): "APPLICATION-DATA-FOLDER NAME RESULT" starts,
    saves a preset of that name, closes, and then writes the preset's hash into RESULT once it was stored. */
const TestSupport::ChildRoleRegistration otherProcessSaveRole (
    "library-other-process-save",
    [] (const juce::StringArray& arguments)
    {
        if (arguments.size() != 3)
            return 2;
        KestrelonContext::setApplicationDataFolder (juce::File (arguments[0]));
        juce::String hash;
        {
            ProductTestInstance instance;
            auto& manager = managerOf (instance);
            if (! TestSupport::runMessageLoopUntil ([&] { return manager.isLibraryReady(); }))
                return static_cast<int> (noLibrary);
            std::optional<PresetManager::AddStatus> landed;
            const auto added = manager.addPreset (arguments[1],
                                                  1700000002000,
                                                  [&landed] (PresetManager::AddStatus status) { landed = status; });
            if (added.first == PresetManager::AddStatus::queued)
                TestSupport::runMessageLoopUntil ([&landed] { return landed.has_value(); });
            if (added.first != PresetManager::AddStatus::stored && landed != PresetManager::AddStatus::stored)
                return 6;
            hash = added.second;
        }
        return juce::File (arguments[2]).replaceWithText (hash) ? 0 : 1;
    });

/** Waits for the instance's library and reads a page of it as its browser does (its connection is then open); false
    when it could not. */
bool showsItsBrowser (const ProductTestInstance& instance)
{
    return TestSupport::runMessageLoopUntil ([&] { return managerOf (instance).isLibraryReady(); })
           && RowsCollector<Preset>::collect (managerOf (instance).getDatabaseController().getPresets(),
                                              DatabaseBasicFilterFactory::noFilter(),
                                              0,
                                              10)
                  .hasValue();
}

/** The library's files (below `folder`) that this process still has open although their names are gone: a log or
    shared-memory file another process removed under this process's connections. */
juce::StringArray removedLibraryFilesStillOpen (const juce::File& folder)
{
    juce::StringArray found;
    for (const auto& descriptor : juce::File ("/proc/self/fd").findChildFiles (juce::File::findFiles, false))
    {
        char target[4096];
        const auto length = ::readlink (descriptor.getFullPathName().toRawUTF8(), target, sizeof (target) - 1);
        if (length <= 0)
            continue;
        const juce::String path (juce::CharPointer_UTF8 (target), static_cast<size_t> (length));
        if (path.startsWith (folder.getFullPathName()) && path.endsWith (" (deleted)"))
            found.addIfNotAlreadyThere (path);
    }
    return found;
}
} // namespace PresetManagerTestDetail

TEST (PresetManager, APresetSavedWhileAnotherProcessHoldsTheLibraryPastTheGiveUpTimeLandsWhenItLetsGo)
{
    using namespace PresetManagerTestDetail;
    ProductLibraryHome home;
    ProductTestInstance instance;
    auto& manager = managerOf (instance);
    ASSERT_TRUE (manager.isLibraryReady());
    auto& writes = manager.getDatabaseController().getWrites();
    // Edits give up after a short while here: a save must not.
    writes.setGiveUpMilliseconds (300);
    const auto filesBefore = dataFiles (home.folder).size();

    TestSupport::OtherProcessWriter other (home.file());
    ASSERT_TRUE (other.isHolding());
    std::vector<PresetManager::AddStatus> told;
    const auto [status, hash] =
        manager.addPreset ("Held Save", 0, [&told] (PresetManager::AddStatus landed) { told.push_back (landed); });
    EXPECT_EQ (status, PresetManager::AddStatus::queued);
    ASSERT_TRUE (LibraryDataFiles::isContentHash (hash));

    // Held well past the give-up time: the save waits, it is not given up.
    juce::MessageManager::getInstance()->runDispatchLoopUntil (1500);
    EXPECT_TRUE (told.empty());
    EXPECT_EQ (writes.getNumPending(), 1);

    other.release();
    ASSERT_TRUE (TestSupport::runMessageLoopUntil ([&told] { return ! told.empty(); }));
    EXPECT_EQ (told, std::vector<PresetManager::AddStatus>{ PresetManager::AddStatus::stored });
    EXPECT_EQ (home.row (hash), juce::StringArray ("Held Save|"));
    expectOneNewSeries (home.queued (hash));
    EXPECT_TRUE (presetDataFilePath (home.folder, hash).existsAsFile());
    EXPECT_EQ (dataFiles (home.folder).size(), filesBefore + 1);
}

TEST (PresetManager, APresetSavedWhileTheLibraryIsHeldUntilTheInstanceClosesLandsAtTheNextStart)
{
    using namespace PresetManagerTestDetail;
    ProductLibraryHome home;
    juce::String hash;
    {
        ProductTestInstance instance;
        auto& manager = managerOf (instance);
        TestSupport::OtherProcessWriter other (home.file());
        ASSERT_TRUE (other.isHolding());
        const auto added = manager.addPreset ("Saved Before Closing");
        EXPECT_EQ (added.first, PresetManager::AddStatus::queued);
        hash = added.second;
        // The instance closes while the library is still held: its last try is brief and reported nowhere, since
        // the note lands the row later (a try with a statement's budget held the host's close up for 4 s, on top of
        // the take-down). The bound is that budget: the whole take-down is in it, 0.2 to 0.4 s here, 1.9 s at a load
        // of 37 on 8 cores.
        const auto start = juce::Time::getMillisecondCounterHiRes();
        instance.processor.reset();
        const auto took = juce::Time::getMillisecondCounterHiRes() - start;
        std::printf ("closing beside a held library with a save waiting took %.0f ms\n", took);
        EXPECT_LT (took, Database::statementBudgetMilliseconds * TestSupport::timeLimitScale());
        other.release();
    }
    ASSERT_TRUE (presetDataFilePath (home.folder, hash).existsAsFile());
    EXPECT_TRUE (home.row (hash).isEmpty());

    // The next start writes the row the data file was saved for, once, with its queued series.
    for (int start = 0; start < 2; ++start)
    {
        ProductTestInstance instance;
        ASSERT_TRUE (managerOf (instance).isLibraryReady());
        ASSERT_TRUE (TestSupport::runMessageLoopUntil ([&] { return ! home.row (hash).isEmpty(); }));
        juce::MessageManager::getInstance()->runDispatchLoopUntil (50);
    }
    EXPECT_EQ (home.row (hash), juce::StringArray ("Saved Before Closing|"));
    expectOneNewSeries (home.queued (hash));
    EXPECT_FALSE (home.folder.getChildFile (".pending-presets").getChildFile (hash).exists()) << "nothing left to do";
}

TEST (PresetManager, ASaveKilledBetweenItsNoteAndItsDocumentLeavesNoDocumentThatTheNextStartCannotFinish)
{
    using namespace PresetManagerTestDetail;
    struct Case
    {
        const char* point;
        bool documentKept;
    };
    // Killed once the note is in place (the document never written), and once the document is (the row never).
    for (const auto& c : { Case{ "note", false }, Case{ "document", true } })
    {
        SCOPED_TRACE (c.point);
        ProductLibraryHome home;
        {
            ProductTestInstance first;
            ASSERT_TRUE (TestSupport::runMessageLoopUntil ([&] { return managerOf (first).isLibraryReady(); }));
        }
        // The factory library's data files (pack pictures among them) are no preset's.
        const auto before = dataFiles (home.folder);
        juce::ChildProcess child;
        ASSERT_TRUE (TestSupport::startChildRole (child,
                                                  "library-killed-save",
                                                  { home.scratch.folder.getFullPathName(), c.point }));
        ASSERT_TRUE (child.waitForProcessToFinish (TestSupport::generousWaitMs * 4));
        const auto code = static_cast<int> (child.getExitCode());
        if (code == noTrap)
            GTEST_SKIP() << "this system does not let a process trap its own calls";
        ASSERT_NE (code, static_cast<int> (notKilled)) << "the save ran to its end";
        ASSERT_NE (code, static_cast<int> (noLibrary));

        // What the kill left: no document without its row or its note.
        juce::Array<juce::File> orphans;
        const auto after = dataFiles (home.folder);
        EXPECT_EQ (after.size(), before.size() + (c.documentKept ? 1 : 0));
        for (const auto& file : after)
        {
            if (before.contains (file))
                continue;
            const auto hash = file.getFileNameWithoutExtension();
            if (home.row (hash).isEmpty()
                && ! home.folder.getChildFile (".pending-presets").getChildFile (hash).existsAsFile())
                orphans.add (file);
        }
        EXPECT_TRUE (orphans.isEmpty()) << "a data file with neither row nor note: " << orphans[0].getFullPathName();
        const auto saved = home.rows ("SELECT hash FROM presets WHERE name = 'Killed Save';");
        EXPECT_TRUE (saved.isEmpty());

        // The next start finishes what the note says, or drops a note whose document never came.
        {
            ProductTestInstance instance;
            ASSERT_TRUE (TestSupport::runMessageLoopUntil ([&] { return managerOf (instance).isLibraryReady(); }));
            if (c.documentKept)
                ASSERT_TRUE (TestSupport::runMessageLoopUntil (
                    [&] { return ! home.rows ("SELECT hash FROM presets WHERE name = 'Killed Save';").isEmpty(); }));
            juce::MessageManager::getInstance()->runDispatchLoopUntil (50);
        }
        const auto landed = home.rows ("SELECT hash FROM presets WHERE name = 'Killed Save';");
        EXPECT_EQ (landed.size(), c.documentKept ? 1 : 0);
        if (c.documentKept && landed.size() == 1)
        {
            EXPECT_TRUE (presetDataFilePath (home.folder, landed[0]).existsAsFile());
            expectOneNewSeries (home.queued (landed[0]));
        }
        EXPECT_TRUE (notes (home.folder).isEmpty()) << "nothing left to do";
    }
}

TEST (PresetManager, LikesRenamesAndDeletesWaitingAtACloseBesideAnotherProcesssWriteLandAtTheNextStart)
{
    using namespace PresetManagerTestDetail;
    ProductLibraryHome home;
    const auto saved = savePresets ({ "To Like", "To Rename", "To Delete" }, 1700000000001);
    const auto &liked = saved[0], &renamed = saved[1], &deleted = saved[2];
    ASSERT_EQ (home.rows ("SELECT COUNT(*) FROM presets WHERE name LIKE 'To %';"), juce::StringArray ("3"));
    const auto queuedBefore = home.rows ("SELECT COUNT(*) FROM queue;");

    {
        ProductTestInstance instance;
        auto& controller = managerOf (instance).getDatabaseController();
        TestSupport::OtherProcessWriter other (home.file());
        ASSERT_TRUE (other.isHolding());
        using Outcome = DatabaseController::Outcome;
        EXPECT_EQ (controller.setPresetLiked (liked, true), Outcome::pending);
        EXPECT_EQ (controller.setPresetName (renamed, "Renamed Later"), Outcome::pending);
        EXPECT_EQ (controller.deletePreset (deleted), Outcome::pending);

        // The close waits for the library one short wait (50 ms) at most; the whole take-down is in the figure (0.3 s
        // here, 1.9 s at a load of 37 on 8 cores). A close that tried the edits with a statement's budget took 4 s on
        // top of the take-down: the bound is that budget, as for a close with a save waiting.
        const auto took = TestSupport::millisecondsOf ([&] { instance.processor.reset(); });
        std::printf ("closing beside another process's write with a like, a rename and a delete waiting took %.0f ms\n",
                     took);
        EXPECT_LT (took, Database::statementBudgetMilliseconds * TestSupport::timeLimitScale());
        other.release();
    }
    EXPECT_EQ (home.rows ("SELECT liked FROM presets WHERE hash = '" + liked + "';"), juce::StringArray ("0"));
    EXPECT_EQ (home.rows ("SELECT COUNT(*) FROM queue;"), queuedBefore) << "nothing half written";
    EXPECT_EQ (notes (home.folder).size(), 3) << "one note per edit";

    // The next start makes the edits, in their order, each with its queued command.
    for (int start = 0; start < 2; ++start)
    {
        ProductTestInstance instance;
        ASSERT_TRUE (managerOf (instance).isLibraryReady());
        ASSERT_TRUE (TestSupport::runMessageLoopUntil ([&] { return home.row (deleted).isEmpty(); }));
        juce::MessageManager::getInstance()->runDispatchLoopUntil (50);
    }
    EXPECT_EQ (home.rows ("SELECT liked FROM presets WHERE hash = '" + liked + "';"), juce::StringArray ("1"));
    EXPECT_EQ (home.row (renamed), juce::StringArray ("Renamed Later|"));
    EXPECT_TRUE (home.row (deleted).isEmpty());
    EXPECT_EQ (home.rows ("SELECT command, \"column\", value FROM queue WHERE command IN ('update', 'delete') "
                          "ORDER BY rowid;"),
               juce::StringArray ({ "update|liked|1", "update|name|Renamed Later", "delete||" }));
    EXPECT_TRUE (notes (home.folder).isEmpty()) << "nothing left to do";
}

TEST (PresetManager, AClosedInstanceLeavesEveryWriteInTheLibraryFileItself)
{
    using namespace PresetManagerTestDetail;
    ProductLibraryHome home;
    juce::String hash;
    {
        ProductTestInstance instance;
        auto& manager = managerOf (instance);
        ASSERT_TRUE (manager.isLibraryReady());
        hash = manager.addPreset ("Backed Up", 1700000000004).second;
        ASSERT_TRUE (LibraryDataFiles::isContentHash (hash));
        EXPECT_EQ (manager.getDatabaseController().setPresetLiked (hash, true), DatabaseController::Outcome::written);
    }
    // The user backs up "presets.db" alone, as the documentation names it: it holds what the instance wrote.
    EXPECT_FALSE (home.folder.getChildFile ("presets.db-wal").exists()) << "the log was never folded back";
    TestSupport::ScratchFolder backup;
    ASSERT_TRUE (home.file().copyFileTo (backup.folder.getChildFile ("presets.db")));
    Database copy (
        backup.folder.getChildFile ("presets.db").getFullPathName(),
        [] (juce::String) {},
        false);
    EXPECT_EQ (queryRows (copy, "SELECT name, liked FROM presets WHERE hash = '" + hash + "';"),
               juce::StringArray ("Backed Up|1"));
    EXPECT_EQ (queryRows (copy, "SELECT COUNT(*) FROM files1;"), juce::StringArray ("251"));
}

TEST (PresetManager, ATemporaryFileLeftByASaveKilledAtItsRenameIsSweptByTheNextStart)
{
    using namespace PresetManagerTestDetail;
    ProductLibraryHome home;
    {
        ProductTestInstance first;
        ASSERT_TRUE (TestSupport::runMessageLoopUntil ([&] { return managerOf (first).isLibraryReady(); }));
    }
    juce::ChildProcess child;
    ASSERT_TRUE (TestSupport::startChildRole (child,
                                              "library-killed-save",
                                              { home.scratch.folder.getFullPathName(), "rename" }));
    ASSERT_TRUE (child.waitForProcessToFinish (TestSupport::generousWaitMs * 4));
    const auto code = static_cast<int> (child.getExitCode());
    if (code == noTrap)
        GTEST_SKIP() << "this system does not let a process trap its own calls";
    ASSERT_NE (code, static_cast<int> (notKilled)) << "the save ran to its end";
    const auto strays = home.folder.findChildFiles (juce::File::findFiles, true, "*_temp*.dat");
    ASSERT_EQ (strays.size(), 1) << "the kill left the document's temporary file";

    // Beside it: another process's save still writing its temporary file (it holds the file's lock), and files of
    // the same look that are not the library's temporary files.
    const auto writing = strays[0].getSiblingFile (juce::String::repeatedString ("ab", 16) + "_temp1f2e.dat");
    ASSERT_TRUE (writing.replaceWithText ("half a document"));
    const int held = ::open (writing.getFullPathName().toRawUTF8(), O_RDONLY);
    ASSERT_GE (held, 0);
    ASSERT_EQ (::flock (held, LOCK_EX | LOCK_NB), 0);
    const auto others = { home.folder.getChildFile (juce::String::repeatedString ("cd", 16) + "_temp3a.dat"),
                          strays[0].getSiblingFile ("mine_temp3a.dat"),
                          strays[0].getSiblingFile (juce::String::repeatedString ("ef", 16) + "_tempxyz.dat") };
    for (const auto& other : others)
        ASSERT_TRUE (other.replaceWithText ("somebody's"));

    {
        ProductTestInstance next;
        ASSERT_TRUE (TestSupport::runMessageLoopUntil ([&] { return managerOf (next).isLibraryReady(); }));
    }
    EXPECT_FALSE (strays[0].exists()) << "the stray temporary file stayed";
    EXPECT_TRUE (writing.exists()) << "a temporary file being written went";
    for (const auto& other : others)
        EXPECT_TRUE (other.exists()) << other.getFullPathName();
    ::close (held);
}

TEST (PresetManager, NotesKeptOverACloseOutliveStartsBesideAHeldLibraryAndAFailedWriteAndLandAfterwards)
{
    using namespace PresetManagerTestDetail;
    ProductLibraryHome home;
    // An instance closes while another process holds the library: a save, a like, a rename, a deletion and a pack
    // profile wait as notes.
    TestSupport::WaitingNotes waiting (home.folder, 1700000000011);
    const auto& saved = waiting.saved;
    const auto kept = notes (home.folder).size();
    EXPECT_EQ (kept, 5);

    // Still held: a host's probe builds the plug-in and ends it; then an editor is opened and closed a while later.
    {
        ProductTestInstance probe;
    }
    {
        ProductTestInstance instance;
        std::unique_ptr<juce::AudioProcessorEditor> editor (instance.processor->createEditorIfNeeded());
        juce::MessageManager::getInstance()->runDispatchLoopUntil (1000);
    }
    EXPECT_EQ (notes (home.folder).size(), kept) << "a start beside the held library took notes along";
    EXPECT_TRUE (presetDataFilePath (home.folder, saved).existsAsFile());
    waiting.other->release();

    // A library that refuses the writes for another reason (a trigger of somebody's stands for a full disk or a
    // damaged file): the start tells the failure and keeps every note.
    const auto refuse = [&home] (bool on)
    {
        sqlite3* connection = nullptr;
        ASSERT_EQ (sqlite3_open (home.file().getFullPathName().toRawUTF8(), &connection), SQLITE_OK);
        for (const auto* table : { "presets", "packs", "queue" })
            sqlite3_exec (connection,
                          (on ? juce::String ("CREATE TRIGGER refuse_") + table + " BEFORE INSERT ON " + table
                                    + " BEGIN SELECT RAISE(ABORT, 'no room'); END;"
                              : juce::String ("DROP TRIGGER refuse_") + table + ";")
                              .toRawUTF8(),
                          nullptr,
                          nullptr,
                          nullptr);
        sqlite3_close (connection);
    };
    refuse (true);
    {
        ProductTestInstance instance;
        auto& provider = instance.processor->getProductFactory();
        ASSERT_TRUE (TestSupport::runMessageLoopUntil ([&] { return managerOf (instance).isLibraryReady(); }));
        juce::MessageManager::getInstance()->runDispatchLoopUntil (300);
        auto* collecting =
            dynamic_cast<CollectingEventFactory*> (provider.findService<EventFactory> (ServiceDomain::shared));
        ASSERT_NE (collecting, nullptr);
        EXPECT_GT (collecting->getCollectedCount(), 0) << "the failure was told";
    }
    EXPECT_EQ (notes (home.folder).size(), kept) << "a failed write took its note along";
    // A host that builds the plug-in on a thread of its own: the writes are tried there, and fail the same way.
    std::thread ([] { ProductTestInstance elsewhere; }).join();
    EXPECT_EQ (notes (home.folder).size(), kept) << "a write failed off the message thread took its note along";
    refuse (false);

    // Free again: the next start makes every change.
    {
        ProductTestInstance instance;
        ASSERT_TRUE (TestSupport::runMessageLoopUntil ([&] { return notes (home.folder).isEmpty(); }));
    }
    EXPECT_TRUE (waiting.unlanded().isEmpty()) << waiting.unlanded().joinIntoString (", ");
}

// A host scans or loads a project on a thread of its own, its message thread running beside, while another process
// holds the library and five writes wait as notes: building the plug-in there waits one short wait for the library,
// not a statement's budget per note; no note is lost, and each lands on the message thread once the library is free.
TEST (PresetManager, AHostThreadBuildsThePluginBesideAHeldLibraryWithNotesWaitingAtOnceAndTheNotesLandLater)
{
    using namespace PresetManagerTestDetail;
    ProductLibraryHome home;
    TestSupport::WaitingNotes waiting (home.folder, 1700000000031);
    ASSERT_EQ (notes (home.folder).size(), 5);

    std::unique_ptr<juce::AudioProcessor> plugin;
    const auto onHostThread = [] (const std::function<void()>& work)
    {
        std::atomic<bool> done{ false };
        std::thread host (
            [&]
            {
                work();
                done = true;
            });
        TestSupport::runMessageLoopUntil ([&] { return done.load(); }, 10 * TestSupport::generousWaitMs);
        host.join();
    };
    double builtMs = 0.0;
    onHostThread ([&] { builtMs = TestSupport::millisecondsOf ([&] { plugin.reset (createPluginFilter()); }); });
    ASSERT_NE (plugin, nullptr);
    std::printf ("building the plug-in on a host thread beside a held library with five notes took %.0f ms\n", builtMs);
    // Each note waiting a statement's budget took 8 s (41 s for the five); the start waits 50 ms for the library.
    EXPECT_LT (builtMs, TestSupport::faultSeparatingBoundMs (5 * Database::statementBudgetMilliseconds));
    EXPECT_EQ (notes (home.folder).size(), 5) << "a note was lost";
    EXPECT_EQ (waiting.unlanded().size(), 5) << "written beside another process's write";

    // Taken down there while the library is still held: the notes stay for a later start.
    onHostThread ([&] { plugin.reset(); });
    EXPECT_EQ (notes (home.folder).size(), 5) << "a note was lost";

    // Built there again; the other process lets go while the plug-in runs: every note lands on the message thread.
    onHostThread ([&] { plugin.reset (createPluginFilter()); });
    ASSERT_NE (plugin, nullptr);
    juce::MessageManager::getInstance()->runDispatchLoopUntil (3 * LibraryWriteQueue::retryMilliseconds);
    EXPECT_EQ (notes (home.folder).size(), 5);
    waiting.other->release();
    EXPECT_TRUE (TestSupport::runMessageLoopUntil ([&] { return notes (home.folder).isEmpty(); }));
    EXPECT_TRUE (waiting.unlanded().isEmpty()) << waiting.unlanded().joinIntoString (", ");
    onHostThread ([&] { plugin.reset(); });
}

TEST (PresetManager, ANoteOlderThanItsRowsLastEditOrForARowGoneMeanwhileChangesNothing)
{
    using namespace PresetManagerTestDetail;
    ProductLibraryHome home;
    const auto saved = savePresets ({ "Named First", "Deleted Later" }, 1700000000021);
    const auto &renamed = saved[0], &deleted = saved[1];
    // Two instances run; the first renames and likes while another process holds the library, and closes.
    ProductTestInstance later;
    ASSERT_TRUE (managerOf (later).isLibraryReady());
    {
        ProductTestInstance earlier;
        auto& controller = managerOf (earlier).getDatabaseController();
        ASSERT_TRUE (managerOf (earlier).isLibraryReady());
        TestSupport::OtherProcessWriter other (home.file());
        ASSERT_TRUE (other.isHolding());
        EXPECT_EQ (controller.setPresetName (renamed, "Older Name"), DatabaseController::Outcome::pending);
        EXPECT_EQ (controller.setPresetLiked (deleted, true), DatabaseController::Outcome::pending);
        earlier.processor.reset();
        other.release();
    }
    ASSERT_EQ (notes (home.folder).size(), 2);
    juce::Thread::sleep (5);
    // The other instance renames the preset later, and deletes the liked one.
    auto& controller = managerOf (later).getDatabaseController();
    EXPECT_EQ (controller.setPresetName (renamed, "Newer Name"), DatabaseController::Outcome::written);
    EXPECT_EQ (controller.deletePreset (deleted), DatabaseController::Outcome::written);
    const auto queued = home.rows ("SELECT COUNT(*) FROM queue;");

    // The next start finds both notes stale: the later name stays, and nothing is queued for the row that went.
    {
        ProductTestInstance next;
        ASSERT_TRUE (TestSupport::runMessageLoopUntil ([&] { return notes (home.folder).isEmpty(); }));
    }
    EXPECT_EQ (home.row (renamed), juce::StringArray ("Newer Name|"));
    EXPECT_TRUE (home.row (deleted).isEmpty());
    EXPECT_EQ (home.rows ("SELECT COUNT(*) FROM queue;"), queued) << "a stale note queued an edit";
}

TEST (PresetManager, TwoInstancesInOneHostBesideAnotherProcessKeepEverySaveWhereEveryProcessSeesIt)
{
    using namespace PresetManagerTestDetail;
    ProductLibraryHome home;
    // A host with the plug-in on one track, its browser shown: the instance's connection is open and its log empty.
    ProductTestInstance first;
    ASSERT_TRUE (showsItsBrowser (first));
    // The plug-in put on a second track: another instance in the same process starts.
    ProductTestInstance second;
    ASSERT_TRUE (TestSupport::runMessageLoopUntil ([&] { return managerOf (second).isLibraryReady(); }));

    // Each instance saves in turn; after each save another process lists the library (the library tool: a host's
    // scanner or the Standalone opens and closes it alike), and another process's instance saves one of its own.
    juce::StringArray saved;
    int listedByOthers = 0, seenHere = 0, saves = 0;
    for (int round = 0; round < 2; ++round)
        for (auto* instance : { &first, &second })
        {
            const auto name = "Round " + juce::String (round) + (instance == &first ? " First" : " Second");
            const auto [status, hash] = managerOf (*instance).addPreset (name, 1700000001000 + saves++);
            ASSERT_EQ (status, PresetManager::AddStatus::stored) << name;
            saved.add (hash);
            const auto run = listWith (home.scratch.folder);
            EXPECT_EQ (run.exitCode, 0) << run.output;
            const bool listed = run.output.contains (hash + "\t" + name + "\t");
            listedByOthers += listed ? 1 : 0;
            EXPECT_TRUE (listed) << name << ": another process does not see this save";

            const auto result = home.scratch.folder.getChildFile ("other-save.txt");
            result.deleteFile();
            juce::ChildProcess other;
            ASSERT_TRUE (TestSupport::startChildRole (
                other,
                "library-other-process-save",
                { home.scratch.folder.getFullPathName(), name + " Elsewhere", result.getFullPathName() }));
            ASSERT_TRUE (other.waitForProcessToFinish (TestSupport::generousWaitMs * 4));
            ASSERT_EQ (other.getExitCode(), 0u) << name << " Elsewhere";
            const auto otherHash = result.loadFileAsString();
            ASSERT_TRUE (LibraryDataFiles::isContentHash (otherHash));
            saved.add (otherHash);
            const bool seen = queryRows (managerOf (first).getDatabase(),
                                         "SELECT name FROM presets WHERE hash = '" + otherHash + "';")
                              == juce::StringArray (name + " Elsewhere");
            seenHere += seen ? 1 : 0;
            EXPECT_TRUE (seen) << name << " Elsewhere: the host's instances do not see the other process's save";
        }
    const auto removed = removedLibraryFilesStillOpen (home.folder);
    std::printf ("own saves listed by another process: %d of 4, another process's saves seen here: %d of 4, library "
                 "files removed under the host: %d\n",
                 listedByOthers,
                 seenHere,
                 removed.size());
    EXPECT_TRUE (removed.isEmpty()) << removed.joinIntoString (", ");

    // The host closes both instances: every save is in the library file.
    first.processor.reset();
    second.processor.reset();
    int kept = 0;
    for (const auto& hash : saved)
        kept +=
            home.rows ("SELECT COUNT(*) FROM presets WHERE hash = '" + hash + "';") == juce::StringArray ("1") ? 1 : 0;
    EXPECT_EQ (kept, saved.size());
}

TEST (PresetManager, AStartBesideAnInstanceOfTheSameHostNeverMovesTheLibraryAwayFromUnderIt)
{
    using namespace PresetManagerTestDetail;
    ProductLibraryHome home;
    ProductTestInstance first;
    ASSERT_TRUE (showsItsBrowser (first));
    // Another program empties the library the first instance has open: a start on its own keeps such a file aside.
    runRaw (home.file(), "DELETE FROM presets;");

    // A second instance of the same host starts beside it; then the first saves.
    ProductTestInstance second;
    ASSERT_TRUE (TestSupport::runMessageLoopUntil ([&] { return managerOf (second).isLibraryReady(); }));
    const auto movedAway = home.folder.findChildFiles (juce::File::findFiles, false, "presets-*.db").size();
    const auto [status, hash] = managerOf (first).addPreset ("Saved Beside", 1700000003000);
    ASSERT_EQ (status, PresetManager::AddStatus::stored);
    const auto run = listWith (home.scratch.folder);
    std::printf ("library files moved away under the first instance: %d, its save listed by another process: %s\n",
                 movedAway,
                 run.output.contains (hash) ? "yes" : "no");
    EXPECT_EQ (movedAway, 0);
    EXPECT_TRUE (run.output.contains (hash + "\tSaved Beside\t")) << run.output;
    EXPECT_EQ (queryRows (managerOf (second).getDatabase(), "SELECT name FROM presets WHERE hash = '" + hash + "';"),
               juce::StringArray ("Saved Beside"));

    first.processor.reset();
    second.processor.reset();
    EXPECT_EQ (home.row (hash), juce::StringArray ("Saved Beside|"));
}
