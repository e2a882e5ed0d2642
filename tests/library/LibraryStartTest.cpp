#include "LibraryFileSupport.h"
#include "LibraryTestSupport.h"
#include "core/EventFactory.h"
#include "engine/KestrelonContext.h"
#include "library/DatabaseInitializer.h"
#include "library/LibraryDataFiles.h"
#include "library/LibraryUpgrade.h"
#include "library/PresetManager.h"
#include "library/database/Database.h"
#include "support/MessageLoop.h"
#include "support/core/CoreSharedServices.h"
#include "support/engine/ProductTestInstance.h"
#include "support/library/LibraryHolders.h"
#include "support/ui/ComponentSearch.h"
#include "support/ui/LabelTexts.h"
#include "ui/kit/ClickControl.h"
#include "ui/kit/dialogs/Dialogs.h"
#include "ui/texts/Texts.h"

#include <gtest/gtest.h>

#include <array>
#include <csignal>
#include <sqlite3.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace
{
/** What the factory library holds, read once from an unpacked copy. */
struct FactoryContent
{
    FactoryContent()
    {
        EXPECT_TRUE (DatabaseInitializer::unpackFactoryLibrary (scratch.folder));
        const auto file = scratch.folder.getChildFile ("presets.db");
        hashes = query (file, "SELECT hash FROM presets ORDER BY hash;");
    }

    TestSupport::ScratchFolder scratch;
    juce::StringArray hashes;
};

const FactoryContent& factory()
{
    static const FactoryContent content;
    return content;
}

/** Checks a library folder after a start: every factory preset with its data file, the sound-file list made once,
    no unpack folder left over. */
void expectWholeLibrary (const juce::File& folder, const juce::String& where)
{
    SCOPED_TRACE (where.toStdString());
    const auto file = folder.getChildFile ("presets.db");
    EXPECT_EQ (query (file, "SELECT hash FROM presets ORDER BY hash;"), factory().hashes);
    for (const auto& hash : factory().hashes)
        EXPECT_TRUE (presetDataFilePath (folder, hash).existsAsFile()) << hash;
    // The factory's 82 noise files, the 41 later ones and the 128 impulse responses, each once.
    EXPECT_EQ (single (file, "SELECT COUNT(*) FROM files1 WHERE kind='reverb';"), "128");
    EXPECT_EQ (single (file, "SELECT COUNT(*) FROM files1;"), "251");
    EXPECT_EQ (single (file, "PRAGMA integrity_check;"), "ok");
    EXPECT_TRUE (folder
                     .findChildFiles (juce::File::findFilesAndDirectories,
                                      false,
                                      DatabaseInitializer::getUnpackFolderPrefix() + "*")
                     .isEmpty());
}

/** A library as builds before the current sound-file table left it: the factory presets and the older table "files"
    with the first 82 noise files, some of them downloaded, and no join indexes. */
void writeOlderLibrary (const juce::File& folder)
{
    ASSERT_TRUE (DatabaseInitializer::unpackFactoryLibrary (folder));
    Database database (
        folder.getChildFile ("presets.db").getFullPathName(),
        [] (juce::String) {},
        false);
    DatabaseView view (database);
    ASSERT_TRUE (view.execute ("DROP TABLE files1;").succeeded());
    ASSERT_TRUE (view.execute ("CREATE TABLE files(path TEXT, downloaded TEXT);").succeeded());
    // Builds of that time made no join indexes.
    for (const auto* index : { "presets_hash", "pack_positions_preset", "pack_positions_pack" })
        ASSERT_TRUE (view.execute (juce::String ("DROP INDEX ") + index + ";").succeeded());
    for (int i = 0; i < 82; ++i)
        ASSERT_TRUE (view.execute ("INSERT INTO files(path,downloaded) VALUES('old/" + juce::String (i) + ".wav','"
                                   + juce::String (i % 3 == 0 ? 1 : 0) + "');")
                         .succeeded());
}

/** A library made by a first start in a folder below `scratch`: its file. */
juce::File firstStartLibrary (const juce::File& scratch)
{
    const auto file = scratch.getChildFile ("Kestrelon3").getChildFile ("presets.db");
    ServiceProvider services;
    DatabaseInitializer first (services, file, LibraryUpgrade::run);
    return file;
}

/** The rounds of the child-process tests: a few here, more when KESTRELON_LIBRARY_ROUNDS asks (a longer sweep). */
int rounds (int usual)
{
    const auto asked = juce::SystemStats::getEnvironmentVariable ("KESTRELON_LIBRARY_ROUNDS", {}).getIntValue();
    return asked > 0 ? asked : usual;
}

/** One plug-in instance's start on the library, as the product makes it, in a child process; exits 0 once the
    library is ready. The start may wait: the child has no message loop to come back on. */
void startInChild (const juce::File& file)
{
    ServiceProvider services;
    DatabaseInitializer initializer (
        services,
        file,
        [] (Database& database) { return LibraryUpgrade::run (database); },
        true);
    ::_exit (initializer.isReady() ? 0 : 3);
}
} // namespace

TEST (LibraryStart, AnOlderLibraryKeepsItsNoiseRowsAndMarksThroughTheProductsStart)
{
    TestSupport::ScratchFolder scratch;
    KestrelonContext::setApplicationDataFolder (scratch.folder);
    const auto folder = KestrelonContext::getProductDataFolder();
    ASSERT_TRUE (folder.isAChildOf (scratch.folder));
    writeOlderLibrary (folder);
    {
        ProductTestInstance instance;
    }
    KestrelonContext::setApplicationDataFolder ({});

    const auto file = folder.getChildFile ("presets.db");
    // The 82 older rows as noise, the 41 later noise files, then the 128 impulse responses.
    EXPECT_EQ (single (file, "SELECT COUNT(*) FROM files1 WHERE kind='noise';"), "123");
    EXPECT_EQ (single (file, "SELECT COUNT(*) FROM files1 WHERE kind='reverb';"), "128");
    EXPECT_EQ (
        single (file, "SELECT COUNT(*) FROM files1 WHERE kind='noise' AND path LIKE 'old/%' AND downloaded='1';"),
        "28");
    EXPECT_EQ (single (file, "SELECT path FROM files1 ORDER BY rowid LIMIT 1;"), "old/0.wav");
    EXPECT_EQ (single (file, "SELECT COUNT(*) FROM files;"), "82");
    // The library of its time is the user's: used, not kept aside, and given the join indexes it lacked.
    EXPECT_TRUE (folder.findChildFiles (juce::File::findFiles, false, "presets-*.db").isEmpty());
    EXPECT_EQ (single (file,
                       "SELECT COUNT(*) FROM sqlite_master WHERE name IN ('presets_hash', 'pack_positions_preset', "
                       "'pack_positions_pack');"),
               "3");
}

TEST (LibraryStart, AFirstStartKilledAtAnyPointIsRepairedByTheNextStart)
{
    ASSERT_FALSE (factory().hashes.isEmpty());
    // How long an unpack and a whole first start take here, to spread the kill points over both.
    double unpackMs = 0.0, startMs = 0.0;
    {
        TestSupport::ScratchFolder probe;
        const auto begin = juce::Time::getMillisecondCounterHiRes();
        DatabaseInitializer::unpackFactoryLibrary (probe.folder.getChildFile ("a"));
        unpackMs = juce::Time::getMillisecondCounterHiRes() - begin;
        ServiceProvider services;
        const auto middle = juce::Time::getMillisecondCounterHiRes();
        DatabaseInitializer initializer (services, probe.folder.getChildFile ("b/presets.db"), LibraryUpgrade::run);
        startMs = juce::Time::getMillisecondCounterHiRes() - middle;
    }

    const int count = rounds (6);
    juce::Random random (1234);
    int killedBeforeTheEnd = 0;
    for (int round = 0; round < count; ++round)
    {
        TestSupport::ScratchFolder scratch;
        const auto folder = scratch.folder.getChildFile ("Kestrelon3");
        const auto file = folder.getChildFile ("presets.db");
        // Half the kill points fall while the archive unpacks, the others anywhere in the start.
        const double span = (round % 2 == 0 ? unpackMs * 1.5 : startMs) + 2.0;
        const auto delay = static_cast<useconds_t> (random.nextDouble() * span * 1000.0);

        const pid_t child = ::fork();
        ASSERT_GE (child, 0);
        if (child == 0)
            startInChild (file);
        ::usleep (delay);
        ::kill (child, SIGKILL);
        int status = 0;
        ::waitpid (child, &status, 0);
        if (WIFSIGNALED (status))
            ++killedBeforeTheEnd;

        ServiceProvider services;
        {
            DatabaseInitializer next (services, file, LibraryUpgrade::run);
        }
        expectWholeLibrary (folder, "round " + juce::String (round) + ", killed after " + juce::String (delay) + " us");
    }
    std::printf ("%d rounds, %d starts killed before their end\n", count, killedBeforeTheEnd);
    EXPECT_GT (killedBeforeTheEnd, 0);
}

TEST (LibraryStart, FourProcessesStartingAtOnceMakeTheRowsOfOne)
{
    ASSERT_FALSE (factory().hashes.isEmpty());
    const int count = rounds (2);
    for (const bool older : { false, true })
        for (int round = 0; round < count; ++round)
        {
            TestSupport::ScratchFolder scratch;
            const auto folder = scratch.folder.getChildFile ("Kestrelon3");
            const auto file = folder.getChildFile ("presets.db");
            if (older)
                writeOlderLibrary (folder);

            // The children wait on a pipe: closing it starts all four at once.
            int gate[2];
            ASSERT_EQ (::pipe (gate), 0);
            std::vector<pid_t> children;
            for (int i = 0; i < 4; ++i)
            {
                const pid_t child = ::fork();
                ASSERT_GE (child, 0);
                if (child == 0)
                {
                    ::close (gate[1]);
                    char byte = 0;
                    [[maybe_unused]] const auto got = ::read (gate[0], &byte, 1);
                    startInChild (file);
                }
                children.push_back (child);
            }
            ::close (gate[0]);
            ::close (gate[1]);
            for (const auto child : children)
            {
                int status = 0;
                ::waitpid (child, &status, 0);
                EXPECT_TRUE (WIFEXITED (status) && WEXITSTATUS (status) == 0);
            }

            const auto where = juce::String (older ? "upgrade" : "first start") + ", round " + juce::String (round);
            const auto rows = single (file, "SELECT COUNT(*) FROM files1;");
            std::printf ("%s: %s rows in files1\n", where.toRawUTF8(), rows.toRawUTF8());
            if (older)
            {
                EXPECT_EQ (rows, "251") << where;
                EXPECT_EQ (single (file, "SELECT COUNT(*) FROM files1 WHERE kind='noise';"), "123") << where;
                EXPECT_EQ (query (file, "SELECT hash FROM presets ORDER BY hash;"), factory().hashes) << where;
            }
            else
                expectWholeLibrary (folder, where);
        }
}

TEST (LibraryStart, AStartWhileAnotherProcessWritesToTheLibraryNeitherWaitsNorReportsAnError)
{
    TestSupport::ScratchFolder scratch;
    const auto file = firstStartLibrary (scratch.folder);
    const auto before = query (file, "SELECT kind, path, downloaded FROM files1 ORDER BY rowid;");

    // Another instance's sync holds the write lock for as long as it likes (until it is killed here).
    TestSupport::OtherProcessWriter other (file);
    ASSERT_TRUE (other.isHolding());

    CoreSharedServices services;
    const auto start = juce::Time::getMillisecondCounterHiRes();
    {
        DatabaseInitializer next (services.provider, file, LibraryUpgrade::run);
        EXPECT_FALSE (next.isNewLibrary());
    }
    const auto took = juce::Time::getMillisecondCounterHiRes() - start;
    other.release();
    services.drain();

    std::printf ("a start beside another process's write took %.0f ms\n", took);
    // A start that waits for the lock takes the statement budget of seconds for each change it tries.
    EXPECT_LT (took, TestSupport::faultSeparatingBoundMs (Database::statementBudgetMilliseconds));
    EXPECT_TRUE (services.errors->texts.empty()) << services.errors->texts.front();
    EXPECT_EQ (query (file, "SELECT kind, path, downloaded FROM files1 ORDER BY rowid;"), before);
}

namespace
{
struct KeptCase
{
    const char* name;
    /** Writes what the start finds at the library's place. */
    std::function<void (const juce::File&)> write;
    /** Whether the file was a library of ours whose queue and marks must survive. */
    bool ours;
};
} // namespace

TEST (LibraryStart, AFileThatIsNoLibraryOrAnEmptiedOneIsKeptAsideNotOverwritten)
{
    const std::vector<KeptCase> cases{
        { "zero length", [] (const juce::File& file) { file.create(); }, false },
        { "text", [] (const juce::File& file) { file.replaceWithText ("my notes, not a database"); }, false },
        { "another database",
          [] (const juce::File& file)
          {
              Database other (
                  file.getFullPathName(),
                  [] (juce::String) {},
                  false);
              DatabaseView view (other);
              view.execute ("CREATE TABLE notes(text TEXT);");
              view.execute ("INSERT INTO notes VALUES('keep me');");
          },
          false },
        { "emptied library",
          [] (const juce::File& file)
          {
              ASSERT_TRUE (DatabaseInitializer::unpackFactoryLibrary (file.getParentDirectory()));
              Database library (
                  file.getFullPathName(),
                  [] (juce::String) {},
                  false);
              DatabaseView view (library);
              view.execute ("DELETE FROM presets;");
              view.execute ("INSERT INTO queue(command,table_name,row_key,row_subkey,column,value,state) VALUES"
                            "('update','presets','a1','','name','It''s mine',0),('delete','presets','b2','','','',1);");
              view.execute ("UPDATE files1 SET downloaded=1 WHERE rowid IN (SELECT rowid FROM files1 WHERE "
                            "kind='noise' AND downloaded='0' LIMIT 2);");
              view.execute ("INSERT INTO files1(kind,path,downloaded) VALUES('noise','My Folder/mine.wav',1);");
          },
          true },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        TestSupport::ScratchFolder scratch;
        const auto folder = scratch.folder.getChildFile ("Kestrelon3");
        folder.createDirectory();
        const auto file = folder.getChildFile ("presets.db");
        c.write (file);
        juce::MemoryBlock before;
        file.loadFileAsData (before);
        const auto marksBefore =
            query (file, "SELECT kind, path FROM files1 WHERE downloaded='1' AND kind='noise' ORDER BY path;");

        CoreSharedServices services;
        {
            DatabaseInitializer initializer (services.provider, file, LibraryUpgrade::run);
            EXPECT_TRUE (initializer.isNewLibrary());
        }
        services.drain();

        // The file is kept, byte for byte, under a time-stamped name beside the library.
        const auto kept = folder.findChildFiles (juce::File::findFiles, false, "presets-*.db");
        ASSERT_EQ (kept.size(), 1);
        juce::MemoryBlock after;
        kept[0].loadFileAsData (after);
        if (! c.ours)
            EXPECT_TRUE (after == before);
        ASSERT_EQ (services.errors->texts.size(), 1u);
        EXPECT_TRUE (services.errors->texts[0].contains (kept[0].getFullPathName()))
            << services.errors->texts[0] << " / " << kept[0].getFullPathName();
        EXPECT_EQ (services.errors->texts[0],
                   TextManager::format (texts().libraryKeptAside, { { "file", kept[0].getFullPathName() } }));

        // The factory library took its place.
        EXPECT_EQ (query (file, "SELECT hash FROM presets ORDER BY hash;"), factory().hashes);
        if (c.ours)
        {
            EXPECT_EQ (query (file, "SELECT command, row_key, value, state FROM queue ORDER BY rowid;"),
                       juce::StringArray ("update|a1|It's mine|0", "delete|b2||1"));
            EXPECT_EQ (
                query (file, "SELECT kind, path FROM files1 WHERE downloaded='1' AND kind='noise' ORDER BY path;"),
                marksBefore);
        }
    }
}

TEST (LibraryStart, FourToolsListingIntoMissingFoldersAtOnceEachListTheWholeLibrary)
{
    TestSupport::ScratchFolder scratch;
    // What the tool lists on a library of its own: every factory preset.
    const auto alone = listWith (scratch.folder.getChildFile ("alone"));
    ASSERT_EQ (alone.exitCode, 0) << alone.output;
    const auto expected = juce::StringArray::fromLines (alone.output.trimEnd());
    ASSERT_GT (expected.size(), 1);

    // Four starts at once whose library folder and its parents do not exist yet: each must list the whole library.
    // 200 rounds, or as many as four minutes allow on a slow machine (the test's time is bounded).
    const int count = rounds (200);
    const double budgetMilliseconds = 240000.0;
    const auto start = juce::Time::getMillisecondCounterHiRes();
    const auto elapsed = [start] { return juce::Time::getMillisecondCounterHiRes() - start; };
    int failedRounds = 0;
    int round = 0;
    for (; round < count && failedRounds < 3 && elapsed() < budgetMilliseconds; ++round)
    {
        const auto config = scratch.folder.getChildFile ("round" + juce::String (round)).getChildFile ("a/b");
        std::array<juce::ChildProcess, 4> tools;
        std::array<juce::ChildProcess*, 4> started{};
        for (size_t i = 0; i < tools.size(); ++i)
            started[i] = startTool (tools[i],
                                    config,
                                    { "list", "--config", config.getFullPathName() },
                                    juce::ChildProcess::wantStdOut);
        bool whole = true;
        for (size_t i = 0; i < tools.size(); ++i)
        {
            const auto run = finish (started[i]);
            const auto listed = juce::StringArray::fromLines (run.output.trimEnd());
            EXPECT_EQ (run.exitCode, 0) << "round " << round << ", tool " << i;
            EXPECT_EQ (listed.size(), expected.size()) << "round " << round << ", tool " << i;
            whole = whole && run.exitCode == 0 && listed == expected;
        }
        failedRounds += whole ? 0 : 1;
        config.getParentDirectory().getParentDirectory().deleteRecursively();
    }
    std::printf ("%d rounds of four tools on missing folders took %.1f s\n", round, elapsed() / 1000.0);
    EXPECT_EQ (failedRounds, 0);
    EXPECT_GE (round, juce::jmin (count, 20)) << "too few rounds to see a race";
}

namespace
{
/** How often `part` occurs in `text`. */
int occurrences (const juce::String& text, const juce::String& part)
{
    int count = 0;
    for (int at = text.indexOf (part); at >= 0; at = text.indexOf (at + part.length(), part))
        ++count;
    return count;
}

/** What an editor of `instance` shows on its dialog layer once its messages have come: the texts of the open dialog,
    and how many dialogs are open or waiting. `dismiss`: the user then presses the open dialog's first button. */
struct EditorDialogs
{
    juce::StringArray shown;
    int open = 0;
    int waiting = 0;
};

EditorDialogs openEditor (ProductTestInstance& instance, bool dismiss)
{
    EditorDialogs result;
    std::unique_ptr<juce::AudioProcessorEditor> editor (instance.processor->createEditorIfNeeded());
    EXPECT_NE (editor, nullptr);
    if (editor == nullptr)
        return result;
    auto& provider = instance.processor->getProductFactory();
    juce::Component* layer = nullptr;
    Dialogs* dialogs = nullptr;
    TestSupport::runMessageLoopUntil (
        [&]
        {
            instance.processor->timerCallback();
            dialogs = provider.findService<Dialogs> (ServiceDomain::editor);
            layer = dialogs != nullptr ? dialogs->getDialogLayer() : nullptr;
            return layer != nullptr && layer->getNumChildComponents() > 0;
        });
    if (layer == nullptr)
        return result;
    for (int i = 0; i < 10; ++i)
    {
        instance.processor->timerCallback();
        juce::MessageManager::getInstance()->runDispatchLoopUntil (10);
    }
    result.shown = TestSupport::labelTextsBelow (*layer);
    result.open = layer->getNumChildComponents();
    result.waiting = dialogs->getNumWaitingDialogs();
    if (dismiss && layer->getNumChildComponents() > 0)
    {
        // The dialog's "OK" button (its texts are click controls too).
        auto* button = TestSupport::findDescendant<ClickControl> (
            *layer->getChildComponent (0),
            [] (ClickControl& control) { return TestSupport::labelTextsBelow (control).contains ("OK"); });
        EXPECT_NE (button, nullptr);
        if (button != nullptr)
            button->click ({});
        juce::MessageManager::getInstance()->runDispatchLoopUntil (20);
    }
    return result;
}
} // namespace

TEST (LibraryStart, AKeptAsideFileIsToldByEveryStartUntilAnEditorHasShownIt)
{
    TestSupport::ScratchFolder scratch;
    const auto config = scratch.folder.getChildFile ("config");
    const auto folder = libraryFolderBelow (config);
    ASSERT_TRUE (folder.createDirectory());
    folder.getChildFile ("presets.db").replaceWithText ("my notes, not a database");

    // The tool prints what its start told, the first time and again while no editor has shown it.
    const auto first = listWith (config, juce::ChildProcess::wantStdErr);
    const auto kept = folder.findChildFiles (juce::File::findFiles, false, "presets-*.db");
    ASSERT_EQ (kept.size(), 1);
    if (! texts().isLoaded())
        texts().initialise (TextSource{}, false);
    const auto notice = TextManager::format (texts().libraryKeptAside, { { "file", kept[0].getFullPathName() } });
    ASSERT_TRUE (notice.contains (kept[0].getFullPathName()));
    EXPECT_TRUE (first.output.contains (notice)) << first.output;
    EXPECT_TRUE (listWith (config, juce::ChildProcess::wantStdErr).output.contains (notice));

    // A host's probe instance starts and ends without an editor, or builds one that it never shows (JUCE's VST3
    // client builds the whole editor when a host asks whether there is one): the notice is still told.
    KestrelonContext::setApplicationDataFolder (config);
    {
        ProductTestInstance probe;
    }
    {
        ProductTestInstance probe;
        openEditor (probe, false);
    }
    KestrelonContext::setApplicationDataFolder ({});
    EXPECT_TRUE (listWith (config, juce::ChildProcess::wantStdErr).output.contains (notice))
        << "an editor built and never shown took the notice along";

    // The instance whose editor a host built once opens it for the user: the notice is there, whole, on its own.
    KestrelonContext::setApplicationDataFolder (config);
    EditorDialogs probed, opened;
    {
        ProductTestInstance instance;
        probed = openEditor (instance, false);
        opened = openEditor (instance, true);
    }
    KestrelonContext::setApplicationDataFolder ({});
    for (const auto* seen : { &probed, &opened })
    {
        const auto shown = seen->shown.joinIntoString ("\n");
        EXPECT_TRUE (shown.contains (kept[0].getFileName())) << shown;
        EXPECT_EQ (seen->open, 1) << shown;
        EXPECT_EQ (seen->waiting, 0) << shown;
        // The title is the notice's own line, whole: not the first words of the message.
        EXPECT_TRUE (seen->shown.contains (notice.upToFirstOccurrenceOf ("\n", false, false).toUpperCase())) << shown;
    }

    // Seen (dismissed by the user): later starts tell nothing more.
    const auto later = listWith (config, juce::ChildProcess::wantStdErr);
    EXPECT_FALSE (later.output.contains (notice)) << later.output;
    EXPECT_EQ (later.exitCode, 0) << later.output;
}

TEST (LibraryStart, AStartBesideALockThatKeepsReadersOutCarriesOnAndCatchesUpWhenItGoes)
{
    TestSupport::ScratchFolder scratch;
    const auto config = scratch.folder.getChildFile ("config");
    const auto folder = libraryFolderBelow (config);
    // A library of an older layout: the start has an upgrade to make once it can.
    writeOlderLibrary (folder);
    const auto file = folder.getChildFile ("presets.db");

    // Another process holds the file so that nobody reads it (exclusive locking mode).
    TestSupport::OtherProcessWriter other (file, TestSupport::OtherProcessWriter::keepingReadersOut);
    ASSERT_TRUE (other.isHolding());

    KestrelonContext::setApplicationDataFolder (config);
    std::unique_ptr<ProductTestInstance> instance;
    const auto start = juce::Time::getMillisecondCounterHiRes();
    instance = std::make_unique<ProductTestInstance>();
    const auto took = juce::Time::getMillisecondCounterHiRes() - start;
    KestrelonContext::setApplicationDataFolder ({});
    std::printf ("a start beside a lock that keeps readers out took %.0f ms\n", took);
    // A hang guard: a start that waits takes a statement's budget of seconds for each step.
    EXPECT_LT (took, 10000.0);

    auto& provider = instance->processor->getProductFactory();
    auto* manager = provider.findService<PresetManager> (ServiceDomain::shared);
    ASSERT_NE (manager, nullptr);
    EXPECT_FALSE (manager->isLibraryReady()) << "nothing could be read yet";
    auto* collecting =
        dynamic_cast<CollectingEventFactory*> (provider.findService<EventFactory> (ServiceDomain::shared));
    ASSERT_NE (collecting, nullptr);

    // The library is still held a while; then it is let go and the start catches up on its own.
    juce::MessageManager::getInstance()->runDispatchLoopUntil (3 * DatabaseInitializer::retryMilliseconds);
    EXPECT_FALSE (manager->isLibraryReady());
    other.release();
    EXPECT_TRUE (TestSupport::runMessageLoopUntil ([&] { return manager->isLibraryReady(); }));
    EXPECT_EQ (collecting->getCollectedCount(), 0) << "nothing was reported to the user";
    instance.reset();

    EXPECT_EQ (single (file, "SELECT COUNT(*) FROM files1 WHERE kind='noise';"), "123");
    EXPECT_EQ (single (file, "SELECT COUNT(*) FROM files1 WHERE kind='reverb';"), "128");
    EXPECT_EQ (query (file, "SELECT hash FROM presets ORDER BY hash;"), factory().hashes);
}

TEST (LibraryStart, TheToolBesideAnotherProgramsLockSaysAProgramLocksTheFileNotThatAnotherStartHoldsIt)
{
    TestSupport::ScratchFolder scratch;
    const auto config = scratch.folder.getChildFile ("config");
    ASSERT_EQ (listWith (config).exitCode, 0);
    const auto file = libraryFolderBelow (config).getChildFile ("presets.db");

    // A program of another maker holds the file so that nobody reads it, for as long as the tool waits (a minute).
    TestSupport::OtherProcessWriter other (file, TestSupport::OtherProcessWriter::keepingReadersOut);
    ASSERT_TRUE (other.isHolding());
    const auto run = listWith (config, juce::ChildProcess::wantStdErr);
    other.release();
    EXPECT_NE (run.exitCode, 0);
    EXPECT_TRUE (run.output.contains ("the library file is locked by another program")) << run.output;
    EXPECT_FALSE (run.output.contains ("held by another start")) << run.output;
}

TEST (LibraryStart, ANamedPipeAtTheSharedMemoryFilesPlaceCostsAStartNothing)
{
    TestSupport::ScratchFolder scratch;
    const auto file = firstStartLibrary (scratch.folder);
    const auto folder = file.getParentDirectory();
    const auto shm = folder.getChildFile ("presets.db-shm");
    shm.deleteFile();
    ASSERT_EQ (::mkfifo (shm.getFullPathName().toRawUTF8(), 0600), 0);

    CoreSharedServices services;
    const auto start = juce::Time::getMillisecondCounterHiRes();
    juce::StringArray hashes;
    {
        DatabaseInitializer next (services.provider, file, LibraryUpgrade::run);
        EXPECT_TRUE (next.isReady());
        hashes = queryRows (next.getDatabase(), "SELECT hash FROM presets ORDER BY hash;");
    }
    const auto took = juce::Time::getMillisecondCounterHiRes() - start;
    services.drain();
    std::printf ("a start with a named pipe as its shared-memory file took %.0f ms\n", took);
    // Opening the pipe would wait for ever.
    EXPECT_LT (took, TestSupport::faultSeparatingBoundMs (Database::statementBudgetMilliseconds));
    EXPECT_EQ (hashes, factory().hashes);
    EXPECT_TRUE (services.errors->texts.empty()) << services.errors->texts.front();
}

namespace
{
/** "kestrelon_library list" on `config` with both its streams: exit code, what it printed, and how long it took. */
struct TimedRun
{
    ToolRun run;
    double milliseconds = 0.0;
};

TimedRun timedList (const juce::File& config)
{
    const auto start = juce::Time::getMillisecondCounterHiRes();
    TimedRun timed;
    timed.run = listWith (config, juce::ChildProcess::wantStdOut | juce::ChildProcess::wantStdErr);
    timed.milliseconds = juce::Time::getMillisecondCounterHiRes() - start;
    return timed;
}

/** A file system of its own below `folder` (a tmpfs of `bytes`, mounted with `options`), unmounted at the end; not
    mounted where the test may not mount. */
struct SmallDisk
{
    SmallDisk (const juce::File& where, juce::int64 bytes, const juce::String& options = {})
        : folder (where)
    {
        folder.createDirectory();
        const auto data = "size=" + juce::String (bytes) + (options.isNotEmpty() ? "," + options : juce::String());
        mounted = ::mount ("tmpfs", folder.getFullPathName().toRawUTF8(), "tmpfs", 0, data.toRawUTF8()) == 0;
    }
    ~SmallDisk()
    {
        if (mounted)
            ::umount2 (folder.getFullPathName().toRawUTF8(), MNT_DETACH);
    }

    juce::File folder;
    bool mounted = false;
};

/** Bytes the factory library takes on disk, each file rounded up to whole 4 KiB pages. */
juce::int64 factoryLibraryBytes()
{
    TestSupport::ScratchFolder scratch;
    EXPECT_TRUE (DatabaseInitializer::unpackFactoryLibrary (scratch.folder));
    juce::int64 total = 0;
    for (const auto& entry :
         juce::RangedDirectoryIterator (scratch.folder, true, "*", juce::File::findFilesAndDirectories))
        total += (entry.getFileSize() + 4095) / 4096 * 4096 + (entry.isDirectory() ? 4096 : 0);
    return total;
}
} // namespace

TEST (LibraryStart, ADamagedLibraryIsKeptAsideAndToldOnceNeverAsAStackOfErrors)
{
    TestSupport::ScratchFolder scratch;
    const auto expected = listWith (scratch.folder.getChildFile ("alone"));
    ASSERT_EQ (expected.exitCode, 0) << expected.output;
    const auto malformed = juce::String ("malformed");

    // The user's library, cut short: made by the tool, its log written into the file, then truncated.
    const auto damage = [] (const juce::File& config)
    {
        ASSERT_EQ (listWith (config).exitCode, 0);
        const auto file = libraryFolderBelow (config).getChildFile ("presets.db");
        {
            Database library (
                file.getFullPathName(),
                [] (juce::String) {},
                false);
            DatabaseView view (library);
            ASSERT_TRUE (view.execute ("PRAGMA wal_checkpoint(TRUNCATE);").succeeded());
        }
        ASSERT_GT (file.getSize(), 20000);
        ASSERT_EQ (::truncate (file.getFullPathName().toRawUTF8(), 20000), 0);
    };

    // The tool: the file is kept aside, told once, and the factory library listed.
    const auto config = scratch.folder.getChildFile ("tool");
    damage (config);
    const auto run = timedList (config).run;
    const auto folder = libraryFolderBelow (config);
    const auto kept = folder.findChildFiles (juce::File::findFiles, false, "presets-*.db");
    ASSERT_EQ (kept.size(), 1) << run.output;
    EXPECT_EQ (kept[0].getSize(), 20000);
    EXPECT_EQ (occurrences (run.output, malformed), 0) << run.output;
    EXPECT_EQ (
        occurrences (run.output, productText (texts().libraryKeptAside, { { "file", kept[0].getFullPathName() } })),
        1)
        << run.output;
    EXPECT_TRUE (run.output.contains (expected.output)) << run.output;

    // An editor opened on such a library shows one dialog, the notice, and no database error under it.
    const auto other = scratch.folder.getChildFile ("editor");
    damage (other);
    KestrelonContext::setApplicationDataFolder (other);
    EditorDialogs dialogs;
    {
        ProductTestInstance instance;
        dialogs = openEditor (instance, false);
    }
    KestrelonContext::setApplicationDataFolder ({});
    const auto shown = dialogs.shown.joinIntoString ("\n");
    EXPECT_EQ (dialogs.open, 1) << shown;
    EXPECT_EQ (dialogs.waiting, 0) << shown;
    EXPECT_FALSE (shown.containsIgnoreCase (malformed)) << shown;
    EXPECT_TRUE (shown.contains ("presets-")) << shown;
}

TEST (LibraryStart, ALibraryFolderThatCannotBeMadeIsToldAtOnceWithTheSystemsReason)
{
    TestSupport::ScratchFolder scratch;
    struct FolderCase
    {
        const char* name;
        juce::File config;
        /** The folder the start cannot make, and the system's reason. */
        juce::File blocked;
        juce::String reason;
    };
    std::vector<FolderCase> cases;

    // A file where the maker's folder goes.
    const auto withFile = scratch.folder.getChildFile ("file");
    const auto makersFolder = libraryFolderBelow (withFile).getParentDirectory();
    ASSERT_TRUE (makersFolder.getParentDirectory().createDirectory());
    ASSERT_TRUE (makersFolder.replaceWithText ("not a folder"));
    cases.push_back ({ "a file in its place", withFile, makersFolder, std::strerror (ENOTDIR) });

    // A configuration folder nobody may write in (as root only a read-only file system says no).
    SmallDisk readOnly (scratch.folder.getChildFile ("read-only"), 65536, "ro");
    if (readOnly.mounted)
        cases.push_back ({ "a read-only folder",
                           readOnly.folder,
                           libraryFolderBelow (readOnly.folder).getParentDirectory(),
                           std::strerror (EROFS) });
    else
        std::printf ("no read-only file system could be mounted here: that case is left out\n");

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const auto told = productText (texts().libraryFolderNotMade,
                                       { { "folder", c.blocked.getFullPathName() }, { "reason", c.reason } });

        // The tool says so at once, and why.
        const auto timed = timedList (c.config);
        std::printf ("%s: the tool answered in %.0f ms\n", c.name, timed.milliseconds);
        EXPECT_NE (timed.run.exitCode, 0);
        EXPECT_EQ (occurrences (timed.run.output, told), 1) << timed.run.output;
        EXPECT_FALSE (timed.run.output.contains ("held by another start")) << timed.run.output;
        // A hang guard: the tool waited 60 s for a library that could never come.
        EXPECT_LT (timed.milliseconds, 20000.0);

        // A plug-in instance tells the user once, and knows it has no library.
        KestrelonContext::setApplicationDataFolder (c.config);
        {
            ProductTestInstance instance;
            auto& provider = instance.processor->getProductFactory();
            auto* manager = provider.findService<PresetManager> (ServiceDomain::shared);
            ASSERT_NE (manager, nullptr);
            EXPECT_EQ (manager->getLibraryFailure(), told);
            auto* collecting =
                dynamic_cast<CollectingEventFactory*> (provider.findService<EventFactory> (ServiceDomain::shared));
            ASSERT_NE (collecting, nullptr);
            juce::MessageManager::getInstance()->runDispatchLoopUntil (3 * DatabaseInitializer::retryMilliseconds);
            EXPECT_EQ (collecting->getCollectedCount(), 1);
        }
        KestrelonContext::setApplicationDataFolder ({});
    }
}

TEST (LibraryStart, AFullDiskAtTheFirstStartLeavesNoLibraryAndTheNextStartMakesIt)
{
    TestSupport::ScratchFolder scratch;
    const auto expected = listWith (scratch.folder.getChildFile ("alone"));
    ASSERT_EQ (expected.exitCode, 0) << expected.output;

    // A disk with room for a quarter of the factory library.
    const auto needed = factoryLibraryBytes();
    std::printf ("the factory library takes %lld bytes\n", (long long) needed);
    SmallDisk disk (scratch.folder.getChildFile ("disk"), needed + 262144);
    if (! disk.mounted)
        GTEST_SKIP() << "no file system of its own could be mounted here";
    const auto config = disk.folder.getChildFile ("config");
    const auto filler = disk.folder.getChildFile ("filler");
    {
        juce::FileOutputStream out (filler);
        ASSERT_TRUE (out.openedOk());
        const juce::HeapBlock<char> block (4096, true);
        for (juce::int64 written = 0; written < 262144 + needed * 3 / 4; written += 4096)
            ASSERT_TRUE (out.write (block, 4096));
    }
    const auto folder = libraryFolderBelow (config);

    const auto full = timedList (config);
    EXPECT_NE (full.run.exitCode, 0);
    EXPECT_TRUE (full.run.output.contains (std::strerror (ENOSPC))) << full.run.output;
    EXPECT_FALSE (folder.getChildFile ("presets.db").exists()) << "a library file the start could not finish";
    EXPECT_TRUE (folder.findChildFiles (juce::File::findFilesAndDirectories, false, ".unpack-*").isEmpty());

    // Room again: the next start makes the library, and there is nothing of the user's to keep aside.
    ASSERT_TRUE (filler.deleteFile());
    const auto next = timedList (config);
    EXPECT_EQ (next.run.exitCode, 0) << next.run.output;
    EXPECT_TRUE (next.run.output.contains (expected.output)) << next.run.output;
    EXPECT_TRUE (folder.findChildFiles (juce::File::findFiles, false, "presets-*.db").isEmpty());
    EXPECT_FALSE (folder.getChildFile (".kept-aside").exists());
}

namespace
{
/** The user's own presets of `writeLibraryWithOwnPresets`: hashes in order, the first liked, the second placed in the
    user's pack "My Pack" at 1. */
const juce::StringArray& ownHashes()
{
    static const auto hashes = []
    {
        juce::StringArray all;
        for (const auto* pair : { "a1", "b2", "c3" })
            all.add (juce::String::repeatedString (pair, 16));
        return all;
    }();
    return hashes;
}

/** A library made by the product's first start in `folder`, with three presets of the user's own (their data files
    beside it) added after the factory rows, a like, a pack place and a pack of the user's; the log folded back. */
void writeLibraryWithOwnPresets (const juce::File& folder)
{
    firstStartLibrary (folder.getParentDirectory());
    Database library (
        folder.getChildFile ("presets.db").getFullPathName(),
        [] (juce::String) {},
        false);
    DatabaseView view (library);
    for (int i = 0; i < ownHashes().size(); ++i)
    {
        const auto& hash = ownHashes()[i];
        ASSERT_TRUE (view.execute ("INSERT INTO presets(hash,name,author,liked,version,custom) VALUES('" + hash
                                   + "','Mine " + juce::String (i) + "','','" + juce::String (i == 0 ? 1 : 0) + "',74,'"
                                   + juce::String::repeatedString ("flexer,", 40) + "');")
                         .succeeded());
        const auto data = presetDataFilePath (folder, hash);
        ASSERT_TRUE (data.getParentDirectory().createDirectory());
        ASSERT_TRUE (data.replaceWithText ("my preset " + juce::String (i)));
    }
    ASSERT_TRUE (
        view.execute ("INSERT INTO pack_positions(preset,pack,position) VALUES('" + ownHashes()[1] + "','My Pack',1);")
            .succeeded());
    ASSERT_TRUE (view.execute ("INSERT INTO packs(name,teaser,image_hash) VALUES('My Pack','mine','');").succeeded());
    ASSERT_TRUE (view.execute ("PRAGMA wal_checkpoint(TRUNCATE);").succeeded());
}

/** `bytes` random bytes at `file`. */
void writeRandomFile (const juce::File& file, int bytes)
{
    juce::MemoryBlock block ((size_t) bytes);
    juce::Random random (bytes);
    random.fillBitsRandomly (block.getData(), block.getSize());
    ASSERT_TRUE (file.replaceWithData (block.getData(), block.getSize()));
}

struct DamageCase
{
    juce::String name;
    std::function<void (const juce::File&)> damage;
    /** Whether SQLite's own check or the schema finds the damage (else the file is whole and stays). */
    bool found = true;
    /** Whether the own presets, their like, pack place and pack row can still be read from the damaged file. */
    bool ownReadable = true;
    bool likeReadable = true;
    bool placeReadable = true;
    bool packReadable = true;
    /** Whether the data file of the third own preset is gone too (its row cannot be carried). */
    bool dataGone = false;
};

std::vector<DamageCase> damageCases()
{
    std::vector<DamageCase> cases;
    const auto cut = [] (double part)
    {
        return [part] (const juce::File& file)
        {
            const auto size = part > 0.0 ? (juce::int64) ((double) file.getSize() * part) : file.getSize() - 1;
            ASSERT_EQ (::truncate (file.getFullPathName().toRawUTF8(), size), 0);
        };
    };
    cases.push_back ({ "cut by one byte", cut (0.0) });
    DamageCase withoutData{ "cut by one byte, an own preset's data file gone", cut (0.0) };
    withoutData.dataGone = true;
    cases.push_back (withoutData);
    // The own presets were added last: their rows are in the half that is gone (their data files stay).
    DamageCase half{ "cut to half its length", cut (0.5) };
    half.ownReadable = half.placeReadable = half.packReadable = false;
    cases.push_back (half);
    // A page of zeros and a page of random bytes in each table and each index.
    for (const auto* table : { "presets", "packs", "pack_positions", "queue", "files1", "info" })
        for (const bool zeros : { true, false })
        {
            DamageCase c{ juce::String (zeros ? "a zeroed" : "a random") + " page of " + table,
                          [table, zeros] (const juce::File& file) { damagePage (file, table, zeros); } };
            c.placeReadable = juce::String (table) != "pack_positions";
            c.packReadable = c.placeReadable && juce::String (table) != "packs";
            cases.push_back (c);
        }
    for (const auto* index : { "presets_hash",
                               "presets_name_nocase",
                               "pack_positions_preset",
                               "pack_positions_pack",
                               "pack_positions_pack_nocase" })
        for (const bool zeros : { true, false })
            cases.push_back ({ juce::String (zeros ? "a zeroed" : "a random") + " page of the index " + index,
                               [index, zeros] (const juce::File& file) { damagePage (file, index, zeros); } });
    DamageCase noTable{ "no pack places table",
                        [] (const juce::File& file) { runRaw (file, "DROP TABLE pack_positions;"); } };
    noTable.placeReadable = noTable.packReadable = false;
    cases.push_back (noTable);
    DamageCase noColumn{ "no like column",
                         [] (const juce::File& file) { runRaw (file, "ALTER TABLE presets DROP COLUMN liked;"); } };
    noColumn.likeReadable = false;
    cases.push_back (noColumn);
    // An index is made again by the start: nothing is lost, nothing is kept aside.
    cases.push_back ({ "no index of the presets by hash",
                       [] (const juce::File& file) { runRaw (file, "DROP INDEX presets_hash;"); },
                       false });
    cases.push_back ({ "a blob for a preset's name", [] (const juce::File& file) {
                          runRaw (file, "UPDATE presets SET name = x'00ff10' WHERE rowid = 1;");
                      } });
    cases.push_back ({ "a preset without its hash", [] (const juce::File& file) {
                          runRaw (file, "UPDATE presets SET hash = NULL WHERE rowid = 2;");
                      } });
    // SQLite's own files beside the library: their checksums and headers reject the damage, the file stays whole.
    for (const auto* suffix : { "-wal", "-shm", "-journal" })
        cases.push_back ({ juce::String ("random bytes as its ") + suffix,
                           [suffix] (const juce::File& file)
                           { writeRandomFile (juce::File (file.getFullPathName() + suffix), 40960); },
                           false });
    return cases;
}
} // namespace

TEST (LibraryStart, EveryKindOfDamageEndsInOneNoticeAWorkingLibraryAndTheUsersOwnPresets)
{
    TestSupport::ScratchFolder library;
    writeLibraryWithOwnPresets (library.folder.getChildFile ("Kestrelon3"));
    // Each case on its own: one that fails leaves the others to run.
    const auto check = [&library] (const DamageCase& c)
    {
        SCOPED_TRACE (c.name.toStdString());
        TestSupport::ScratchFolder scratch;
        const auto folder = scratch.folder.getChildFile ("Kestrelon3");
        ASSERT_TRUE (library.folder.getChildFile ("Kestrelon3").copyDirectoryTo (folder));
        const auto file = folder.getChildFile ("presets.db");
        c.damage (file);
        if (c.dataGone)
            ASSERT_TRUE (presetDataFilePath (folder, ownHashes()[2]).deleteFile());

        CoreSharedServices services;
        {
            DatabaseInitializer initializer (services.provider, file, LibraryUpgrade::run);
            EXPECT_TRUE (initializer.isReady());
        }
        services.drain();

        const auto kept = folder.findChildFiles (juce::File::findFiles, false, "presets-*.db");
        if (c.found)
        {
            ASSERT_EQ (kept.size(), 1);
            ASSERT_EQ (services.errors->texts.size(), 1u) << services.errors->texts.front();
            const auto path = kept[0].getFullPathName();
            EXPECT_EQ (
                services.errors->texts[0],
                // Rows lost with their data files there: the notice says how many, and where they are.
                ! c.ownReadable ? productText (texts().libraryKeptAside, { { "file", path } }) + " "
                                      + productText (texts().libraryKeptAsideUnread,
                                                     { { "unread", "3" }, { "folder", folder.getFullPathName() } })
                : c.dataGone ? productText (texts().libraryKeptAsidePartlyCarried,
                                            { { "file", path }, { "carried", "2" }, { "left", "1" } })
                             : productText (texts().libraryKeptAsideCarried, { { "file", path }, { "carried", "3" } }));
        }
        else
        {
            EXPECT_TRUE (kept.isEmpty());
            EXPECT_TRUE (services.errors->texts.empty()) << services.errors->texts.front();
        }

        // A working library: whole by SQLite's full check, judged a library by the next start, every factory preset.
        EXPECT_EQ (single (file, "PRAGMA integrity_check;"), "ok");
        EXPECT_EQ (DatabaseInitializer::inspect (file), DatabaseInitializer::FileState::library);
        EXPECT_EQ (single (file, "SELECT count(*) FROM sqlite_master WHERE type = 'index' AND name = 'presets_hash';"),
                   "1");
        EXPECT_EQ (query (file, "SELECT hash FROM presets WHERE author != '' ORDER BY hash;"), factory().hashes);
        // The user's own presets, with their like, pack place and pack where the damage left them readable.
        juce::StringArray own;
        for (int i = 0; i < (c.dataGone ? 2 : ownHashes().size()) && c.ownReadable; ++i)
            own.add (ownHashes()[i] + "|" + (i == 0 && c.likeReadable ? "1" : "0"));
        EXPECT_EQ (query (file, "SELECT hash, liked FROM presets WHERE author = '' ORDER BY hash;"), own);
        EXPECT_EQ (single (file, "SELECT pack, position FROM pack_positions WHERE preset = '" + ownHashes()[1] + "';"),
                   c.placeReadable ? "My Pack|1" : "");
        EXPECT_EQ (single (file, "SELECT teaser FROM packs WHERE name = 'My Pack';"), c.packReadable ? "mine" : "");
    };
    for (const auto& c : damageCases())
        check (c);
}

TEST (LibraryStart, ADamageAnInstanceMeetsWhileItRunsIsRepairedByTheNextStart)
{
    TestSupport::ScratchFolder scratch;
    const auto config = scratch.folder.getChildFile ("config");
    const auto folder = libraryFolderBelow (config);
    const auto file = folder.getChildFile ("presets.db");
    const auto managerOf = [] (ProductTestInstance& instance)
    { return instance.processor->getProductFactory().findService<PresetManager> (ServiceDomain::shared); };
    KestrelonContext::setApplicationDataFolder (config);
    const juce::ScopeGuard unset{ [] { KestrelonContext::setApplicationDataFolder ({}); } };
    {
        ProductTestInstance first;
        ASSERT_TRUE (TestSupport::runMessageLoopUntil ([&] { return managerOf (first)->isLibraryReady(); }));
    }

    // One entry of the index of presets by hash points at a row that is not there: SQLite's quick check passes (it
    // does not compare an index with its table), a read of that preset finds the file malformed.
    const auto hash = single (file, "SELECT hash FROM presets WHERE rowid = 10;");
    ASSERT_TRUE (LibraryDataFiles::isContentHash (hash));
    {
        juce::MemoryBlock bytes;
        ASSERT_TRUE (file.loadFileAsData (bytes));
        juce::MemoryBlock entry;
        entry.append ("\x03\x4d\x01", 3);
        entry.append (hash.toRawUTF8(), 32);
        entry.append ("\x0a", 1);
        const auto* data = static_cast<const char*> (bytes.getData());
        const auto* found = std::search (data,
                                         data + bytes.getSize(),
                                         static_cast<const char*> (entry.getData()),
                                         static_cast<const char*> (entry.getData()) + entry.getSize());
        ASSERT_NE (found, data + bytes.getSize()) << "the index entry";
        bytes[static_cast<size_t> (found - data) + entry.getSize() - 1] = 0x7f;
        ASSERT_TRUE (file.replaceWithData (bytes.getData(), bytes.getSize()));
    }
    ASSERT_EQ (single (file, "PRAGMA quick_check;"), "ok");
    ASSERT_NE (single (file, "PRAGMA integrity_check;"), "ok");

    // The instance meets the damage: told as it happens, and remembered.
    {
        ProductTestInstance instance;
        auto* manager = managerOf (instance);
        ASSERT_TRUE (TestSupport::runMessageLoopUntil ([&] { return manager->isLibraryReady(); }));
        EXPECT_FALSE (manager->loadPreset (hash, PackFilter{}));
    }
    EXPECT_TRUE (folder.findChildFiles (juce::File::findFiles, false, "presets-*.db").isEmpty());

    // The next start checks the whole file: kept aside, told once, and the preset loads from the new library.
    {
        ProductTestInstance instance;
        auto* manager = managerOf (instance);
        ASSERT_TRUE (TestSupport::runMessageLoopUntil ([&] { return manager->isLibraryReady(); }));
        juce::MessageManager::getInstance()->runDispatchLoopUntil (50);
        auto* collecting = dynamic_cast<CollectingEventFactory*> (
            instance.processor->getProductFactory().findService<EventFactory> (ServiceDomain::shared));
        ASSERT_NE (collecting, nullptr);
        EXPECT_EQ (collecting->getCollectedCount(), 1);
        EXPECT_TRUE (manager->loadPreset (hash, PackFilter{}));
    }
    const auto kept = folder.findChildFiles (juce::File::findFiles, false, "presets-*.db");
    EXPECT_EQ (kept.size(), 1);
    EXPECT_EQ (single (file, "PRAGMA integrity_check;"), "ok");
    EXPECT_EQ (query (file, "SELECT hash FROM presets ORDER BY hash;"), factory().hashes);

    // Repaired: the start after that finds nothing to tell but the notice the user has not seen yet.
    {
        ProductTestInstance instance;
        ASSERT_TRUE (TestSupport::runMessageLoopUntil ([&] { return managerOf (instance)->isLibraryReady(); }));
    }
    EXPECT_EQ (folder.findChildFiles (juce::File::findFiles, false, "presets-*.db").size(), 1);
}
