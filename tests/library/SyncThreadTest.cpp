#include "library/sync/SyncThread.h"
#include "LibraryTestSupport.h"
#include "LoopbackServer.h"
#include "core/Preferences.h"
#include "library/DatabaseController.h"
#include "library/LibraryDataFiles.h"
#include "library/database/TemporaryTableHandler.h"
#include "library/sync/DownloadHandler.h"
#include "support/MessageLoop.h"
#include "support/core/CoreMemoryPreferenceStore.h"
#include "support/core/CoreSharedServices.h"
#include "tables/PreferenceKeys.h"
#include "ui/texts/Texts.h"

#include <gtest/gtest.h>

#include <iostream>

namespace
{
juce::var object (std::initializer_list<std::pair<juce::String, juce::var>> entries)
{
    auto* result = new juce::DynamicObject();
    for (const auto& [key, value] : entries)
        result->setProperty (juce::Identifier (key), value);
    return juce::var (result);
}

/** One preset as the service holds it: its document's base64url line and the hash that names it. */
struct ServerPreset
{
    juce::String line;
    juce::String hash;
    juce::String name;
};

ServerPreset makePreset (int index)
{
    juce::String document ("<kestrelon preset=\"" + juce::String (index) + "\">");
    for (int i = 0; i < 8; ++i)
        document << "<band n=\"" << i << "\" level=\"" << (index * 7 + i) % 97 << "\"/>";
    const auto line = WebProtocol::base64UrlEncode (document.toRawUTF8(), document.getNumBytesAsUTF8());
    return { line, juce::MD5 (line.toUTF8()).toHexString().toLowerCase(), "Server " + juce::String (index) };
}

/** A library of its own with a sync worker, shared preferences and every status the worker showed. */
struct SyncFixture : CoreSharedServices
{
    explicit SyncFixture (const juce::String& endpoint, bool withDownloads = true)
    {
        provider.addService (ServiceDomain::shared, std::make_unique<Preferences> (provider, info, store));
        preferences = provider.getService<Preferences> (ServiceDomain::shared);
        if (withDownloads)
        {
            auto handler = std::make_unique<DownloadHandler> (
                library.database,
                std::map<juce::String, juce::File>{ { "noise", dataFolder().getChildFile ("files") },
                                                    { "reverb", dataFolder().getChildFile ("files_reverb") } });
            provider.addService (ServiceDomain::shared, std::move (handler));
        }
        sync = addWorker (endpoint);
        listener =
            sync->getStatus().createSimpleListener ([this] (const SyncStatus& status) { seen.push_back (status); });
    }

    ~SyncFixture() { workerHandler->stopAllWorkers(); }

    SyncThread* addWorker (const juce::String& endpoint)
    {
        auto worker = std::make_unique<SyncThread> (provider, library.database, dataFolder(), endpoint);
        WebThread::Timing timing;
        timing.retryWait = 20;
        timing.incompleteWait = 20;
        timing.holdWait = 20;
        worker->setTiming (timing);
        return static_cast<SyncThread*> (workerHandler->addWorker (std::move (worker)));
    }

    juce::File dataFolder() const { return library.folder.folder; }

    /** Starts a pass and runs the message loop until it ended and its last status arrived. */
    bool pass()
    {
        seen.clear();
        if (! sync->startSync())
            return false;
        const bool ended = TestSupport::runMessageLoopUntil (
            [this] { return ! sync->isRunning() && ! seen.empty() && seen.back().state == 0; });
        drain();
        return ended;
    }

    std::vector<juce::String> messages() const
    {
        std::vector<juce::String> texts;
        for (const auto& status : seen)
            if (texts.empty() || texts.back() != status.message)
                texts.push_back (status.message);
        return texts;
    }

    /** Every row of the synchronised tables, and every file below the data folder but the database's. */
    juce::StringArray snapshot()
    {
        juce::StringArray all;
        for (const auto* sql : { "SELECT * FROM presets ORDER BY hash;",
                                 "SELECT * FROM packs ORDER BY name;",
                                 "SELECT * FROM pack_positions ORDER BY preset, pack;" })
            all.addArray (library.rows (sql));
        for (const auto& file : dataFolder().findChildFiles (juce::File::findFiles, true))
            if (! file.getFileName().startsWith ("presets.db"))
                all.add (file.getFullPathName() + " " + juce::String (file.getSize()));
        all.sort (false);
        return all;
    }

    void execute (const juce::String& sql)
    {
        EXPECT_TRUE (library.database.executeRaw (sql, nullptr).succeeded()) << sql;
    }

    ProductInfo info;
    std::shared_ptr<CoreMemoryPreferenceStore> store = std::make_shared<CoreMemoryPreferenceStore>();
    Preferences* preferences = nullptr;
    ScratchLibrary library;
    SyncThread* sync = nullptr;
    std::vector<SyncStatus> seen;
    std::unique_ptr<StateListener> listener;
};

/** A service library: `count` presets in 20 packs, the dump text and the files map of the loopback server. */
struct ServerLibrary
{
    explicit ServerLibrary (int count)
    {
        dump << "#table:presets#hash#name#author#liked#version#custom\n";
        for (int i = 0; i < count; ++i)
        {
            presets.push_back (makePreset (i));
            dump << presets.back().hash << "#" << presets.back().name << "#Brellinox#0#74#drive,filter\n";
        }
        dump << "#table:packs#name#teaser#image_hash\n";
        for (int p = 0; p < 20; ++p)
            dump << "Mood@Pack " << p << "#It's pack " << p << "#\n";
        dump << "#table:pack_positions#preset#pack#position\n";
        for (int i = 0; i < count; ++i)
            dump << presets[static_cast<size_t> (i)].hash << "#Mood@Pack " << (i % 20) << "#" << i << "\n";
    }

    /** The server's scenario with the dump and the files written beside it. */
    juce::var scenario (const LoopbackServer& server, juce::var extra = {}) const
    {
        const auto dumpFile = server.folder().getChildFile ("dump.txt");
        dumpFile.replaceWithText (dump);
        auto* files = new juce::DynamicObject();
        for (const auto& preset : presets)
            files->setProperty (juce::Identifier (preset.hash), preset.line);
        const auto filesFile = server.folder().getChildFile ("files.json");
        filesFile.replaceWithText (juce::JSON::toString (juce::var (files)));
        auto result = extra.isObject() ? extra : object ({});
        result.getDynamicObject()->setProperty ("db_file", dumpFile.getFullPathName());
        result.getDynamicObject()->setProperty ("files_file", filesFile.getFullPathName());
        result.getDynamicObject()->setProperty ("username", "Night Owl");
        return result;
    }

    void writeLocalFiles (const juce::File& folder, int from, int to) const
    {
        for (int i = from; i < to; ++i)
        {
            const auto& preset = presets[static_cast<size_t> (i)];
            const auto bytes = WebProtocol::base64UrlDecode (preset.line);
            const auto file = presetDataFilePath (folder, preset.hash);
            file.getParentDirectory().createDirectory();
            file.replaceWithData (bytes->data(), bytes->size());
        }
    }

    std::vector<ServerPreset> presets;
    juce::String dump;
};
} // namespace

TEST (SyncThread, AFullPassUploadsImportsFetchesAndSwapsInTheServersLibraryWithTheEditsStillQueued)
{
    ServerLibrary serverLibrary (2000);
    LoopbackServer server;
    // A user preset saved here before the pass: the service accepts it and lists it in its dump.
    const auto userPreset = makePreset (90000);
    serverLibrary.dump =
        serverLibrary.dump.replace ("#table:packs", userPreset.hash + "#My Warm Pad##0#74#drive\n#table:packs");
    juce::MemoryBlock sound;
    for (int i = 0; i < 12000; ++i)
        sound.append (&i, 1);
    server.setScenario (serverLibrary.scenario (
        server,
        object ({ { "hold", object ({ { "get_db", 1 } }) },
                  { "downloads",
                    object ({ { "noise/01 Rain Outside 48k.wav",
                                juce::Base64::toBase64 (sound.getData(), sound.getSize()) } }) } })));

    SyncFixture fixture (server.endpoint());
    fixture.preferences->setValue (SyncThread::mailKey(), "owl@night@example.org");
    fixture.execute (
        "INSERT INTO files1(kind, path, downloaded) VALUES('noise', 'noise/01 Rain Outside 48k.wav', '0');");
    // The library as an earlier pass left it: the first ten presets, 1,880 of their data files.
    for (int i = 0; i < 10; ++i)
        fixture.execute ("INSERT INTO presets(hash, name, author, liked, version, custom) VALUES('"
                         + serverLibrary.presets[static_cast<size_t> (i)].hash + "', 'Old " + juce::String (i)
                         + "', 'Brellinox', '0', '74', '');");
    serverLibrary.writeLocalFiles (fixture.dataFolder(), 0, 1880);

    DatabaseController controller (fixture.library.database);
    Preset user;
    user.hash = userPreset.hash;
    user.name = "My Warm Pad";
    user.version = 74;
    user.custom = "drive";
    auto& presets = controller.getPresets();
    ASSERT_TRUE (LibraryCommandQueue::insert (presets, presets.getTableName(), user).succeeded());
    controller.getQueue().putNew (LibraryCommandQueue::presetTarget (user.hash),
                                  LibraryCommandQueue::columnValues (user));
    {
        const auto bytes = WebProtocol::base64UrlDecode (userPreset.line);
        const auto file = presetDataFilePath (fixture.dataFolder(), user.hash);
        file.getParentDirectory().createDirectory();
        file.replaceWithData (bytes->data(), bytes->size());
    }
    // A row for a table this library does not synchronise is neither sent nor in the way of the others.
    fixture.execute ("INSERT INTO queue(command, table_name, row_key, row_subkey, column, value, state) "
                     "VALUES('update', 'bogus', 'k', '', 'name', 'x', '0');");
    // Renames queued while these presets were the user's own (the browser renames only those).
    controller.getQueue().putUpdates (LibraryCommandQueue::presetTarget (serverLibrary.presets[0].hash),
                                      { { "name", "Renamed Before" } });
    controller.setPresetLiked (serverLibrary.presets[1].hash, true);

    // While the service prepares its dump the user renames and likes: these edits are not uploaded in this pass.
    auto timing = WebThread::Timing{};
    timing.holdWait = 1500;
    fixture.sync->setTiming (timing);
    ASSERT_TRUE (fixture.sync->startSync());
    fixture.seen.clear();
    ASSERT_TRUE (TestSupport::runMessageLoopUntil ([&] { return ! server.requests ("get_db").empty(); }));
    controller.getQueue().putUpdates (LibraryCommandQueue::presetTarget (serverLibrary.presets[2].hash),
                                      { { "name", "Renamed During" } });
    controller.setPresetLiked (serverLibrary.presets[3].hash, true);
    ASSERT_TRUE (TestSupport::runMessageLoopUntil (
        [&] { return ! fixture.sync->isRunning() && ! fixture.seen.empty() && fixture.seen.back().state == 0; }));
    fixture.drain();
    EXPECT_TRUE (fixture.errors->texts.empty()) << fixture.errors->texts.front();
    EXPECT_TRUE (fixture.library.errors.isEmpty()) << fixture.library.errors.joinIntoString ("\n");

    // Upload: three groups, the new preset with its document; all of them accepted and gone from the queue.
    const auto uploads = server.requests ("queue");
    ASSERT_EQ (uploads.size(), 3u);
    EXPECT_EQ (uploads[0]["request"]["command"].toString(), "new");
    EXPECT_EQ (uploads[0]["request"]["row_key"].toString(), user.hash);
    EXPECT_EQ (uploads[0]["request"]["column_name"].toString(), "My Warm Pad");
    EXPECT_EQ (uploads[0]["request"]["file_data"].toString(), userPreset.line);
    EXPECT_EQ (uploads[0]["request"]["email"].toString(), "owl@night") << "the text before the last @";
    EXPECT_EQ (uploads[1]["request"]["command"].toString(), "update");
    EXPECT_EQ (uploads[1]["request"]["column_name"].toString(), "Renamed Before");
    EXPECT_FALSE (uploads[1]["request"].hasProperty ("file_data"));
    EXPECT_EQ (uploads[2]["request"]["column_liked"].toString(), "1");

    // The live tables are the dump with the edits made during the pass, which stay queued.
    EXPECT_EQ (fixture.library.rows ("SELECT COUNT(*) FROM presets;"), juce::StringArray ("2001"));
    EXPECT_EQ (fixture.library.rows ("SELECT COUNT(*) FROM pack_positions;"), juce::StringArray ("2000"));
    EXPECT_EQ (fixture.library.rows ("SELECT teaser FROM packs WHERE name = 'Mood@Pack 7';"),
               juce::StringArray ("It's pack 7"));
    EXPECT_EQ (
        fixture.library.rows ("SELECT name, liked FROM presets WHERE hash = '" + serverLibrary.presets[0].hash + "';"),
        juce::StringArray ("Server 0|0"))
        << "an accepted edit is the service's to keep";
    EXPECT_EQ (fixture.library.rows ("SELECT name FROM presets WHERE hash = '" + serverLibrary.presets[2].hash + "';"),
               juce::StringArray ("Renamed During"));
    EXPECT_EQ (fixture.library.rows ("SELECT liked FROM presets WHERE hash = '" + serverLibrary.presets[3].hash + "';"),
               juce::StringArray ("1"));
    EXPECT_EQ (fixture.library.rows ("SELECT command, column, value FROM queue ORDER BY rowid;"),
               juce::StringArray ({ "update|name|x", "update|name|Renamed During", "update|liked|1" }));
    EXPECT_EQ (fixture.library.rows ("SELECT name FROM presets WHERE hash = '" + user.hash + "';"),
               juce::StringArray ("My Warm Pad"));

    // The 120 missing data files came in batches of 50, 50 and 20, each checked against its hash.
    const auto batches = server.requests ("get_files");
    ASSERT_EQ (batches.size(), 3u);
    std::vector<int> sizes;
    for (const auto& batch : batches)
        sizes.push_back (juce::StringArray::fromTokens (batch["request"]["file_hashes"].toString(), ",", "").size());
    EXPECT_EQ (sizes, (std::vector<int>{ 50, 50, 20 }));
    for (int i = 1880; i < 2000; ++i)
    {
        const auto file =
            presetDataFilePath (fixture.dataFolder(), serverLibrary.presets[static_cast<size_t> (i)].hash);
        ASSERT_TRUE (file.existsAsFile()) << i;
        EXPECT_EQ (LibraryDataFiles::contentHash (
                       [&]
                       {
                           juce::MemoryBlock b;
                           file.loadFileAsData (b);
                           return b;
                       }()),
                   serverLibrary.presets[static_cast<size_t> (i)].hash);
    }

    // The sound file was fetched into its kind's folder and marked.
    EXPECT_EQ (fixture.dataFolder().getChildFile ("files/noise/01 Rain Outside 48k.wav").getSize(), 12000);
    EXPECT_EQ (fixture.library.rows ("SELECT downloaded FROM files1;"), juce::StringArray ("1"));
    EXPECT_EQ (fixture.preferences->getValue (PreferenceKeys::username()), "Night Owl");

    const std::vector<juce::String> expected{ "",
                                              "Download sound files",
                                              "Download sound file: Rain Outside",
                                              "Contact server",
                                              "Upload queue",
                                              "Download preset library",
                                              "Parse data",
                                              "Download preset files",
                                              "Get file 1/120",
                                              "Get file 51/120",
                                              "Get file 101/120",
                                              "Finalize",
                                              "" };
    EXPECT_EQ (fixture.messages(), expected);
    ASSERT_GE (fixture.seen.size(), 2u);
    EXPECT_EQ (fixture.seen[fixture.seen.size() - 2].state, 4);
    EXPECT_EQ (fixture.seen.front().state, 2);
}

TEST (SyncThread, ASecondInstanceWithinTwoSecondsOfAHeartbeatIsRefused)
{
    LoopbackServer server (object ({ { "hold", object ({ { "get_username", 1 } }) } }));
    SyncFixture fixture (server.endpoint(), false);
    auto* second = fixture.addWorker (server.endpoint());

    auto timing = WebThread::Timing{};
    timing.holdWait = 1500;
    fixture.sync->setTiming (timing);
    ASSERT_TRUE (fixture.sync->startSync());
    EXPECT_FALSE (second->startSync());
    fixture.drain();
    EXPECT_EQ (fixture.errors->texts, (std::vector<juce::String>{ texts().syncMessageOtherInstance.value }));
    EXPECT_EQ (second->getStatus().getValue().state, 0) << "the refused instance shows nothing";
    EXPECT_FALSE (second->isRunning());
    // The running pass renews its heartbeat every 500 ms, and stops doing so once it ended.
    const auto heartbeat = [&] { return fixture.preferences->getValue (PreferenceKeys::sync()); };
    const auto first = heartbeat();
    EXPECT_TRUE (TestSupport::runMessageLoopUntil ([&] { return heartbeat() != first; }));
    ASSERT_TRUE (TestSupport::runMessageLoopUntil ([&] { return ! fixture.sync->isRunning(); }));
    TestSupport::runMessageLoopUntil ([] { return false; }, 600);
    const auto last = heartbeat();
    TestSupport::runMessageLoopUntil ([] { return false; }, 1100);
    EXPECT_EQ (heartbeat(), last);

    // 2000 ms after the last heartbeat another instance may start.
    fixture.preferences->setValue (PreferenceKeys::sync(), juce::String (juce::Time::currentTimeMillis() - 2100));
    EXPECT_TRUE (second->startSync());
    ASSERT_TRUE (TestSupport::runMessageLoopUntil ([&] { return ! second->isRunning(); }));
}

// A pass that ended leaves no heartbeat behind: a sync started again at once, by the same instance or another, is not
// refused as if another instance were synchronising.
TEST (SyncThread, ASyncStartedAtOnceAfterAPassEndedIsNotRefused)
{
    LoopbackServer server;
    SyncFixture fixture (server.endpoint(), false);
    auto* second = fixture.addWorker (server.endpoint());
    ASSERT_TRUE (fixture.pass());
    EXPECT_TRUE (fixture.preferences->getValue (PreferenceKeys::sync()).isEmpty()) << "the heartbeat outlived its pass";
    ASSERT_TRUE (fixture.pass()) << "the same instance was refused";
    ASSERT_TRUE (second->startSync()) << "another instance was refused";
    ASSERT_TRUE (TestSupport::runMessageLoopUntil ([&] { return ! second->isRunning(); }));
    fixture.drain();
}

TEST (SyncThread, FaultsLeaveTheLiveTablesAndFilesAsTheyWereWithAClearError)
{
    ServerLibrary serverLibrary (60);
    struct Case
    {
        const char* name;
        std::function<juce::var (LoopbackServer&)> scenario;
        juce::String soundFile;
        std::vector<juce::String> expected;
    };
    const auto dumpWith = [&] (const juce::String& from, const juce::String& to)
    {
        return [&, from, to] (LoopbackServer& server)
        {
            ServerLibrary changed = serverLibrary;
            changed.dump = changed.dump.replace (from, to);
            return changed.scenario (server);
        };
    };
    const auto noConnection = texts().errorInternetNoConnection.value;
    const Case cases[]{
        { "the service stops in the middle of a pass",
          [&] (LoopbackServer& server)
          {
              return serverLibrary.scenario (
                  server,
                  object ({ { "die_on", juce::var (juce::Array<juce::var>{ "get_files" }) } }));
          },
          {},
          { noConnection } },
        { "a reply cut short",
          [&] (LoopbackServer& server)
          {
              return serverLibrary.scenario (
                  server,
                  object ({ { "cut_short", juce::var (juce::Array<juce::var>{ "get_db" }) } }));
          },
          {},
          { texts().errorInternetConnectionTimeout.value } },
        { "a dump naming a data file outside the library",
          dumpWith (serverLibrary.presets[5].hash + "#", "../../../escape#"),
          {},
          { texts().errorInternetProtocolError.value } },
        { "a pack picture outside the library",
          dumpWith ("#It's pack 3#\n", "#It's pack 3#/etc/passwd\n"),
          {},
          { texts().errorInternetProtocolError.value } },
        { "a sound file address on the local disk",
          [&] (LoopbackServer& server)
          {
              return serverLibrary.scenario (
                  server,
                  object ({ { "file_urls",
                              object ({ { "noise|noise/01 Rain Outside 48k.wav", "file:///etc/hostname" } }) } }));
          },
          "noise/01 Rain Outside 48k.wav",
          { texts().errorInternetProtocolError.value } },
        { "a sound file path leading out of its folder",
          [&] (LoopbackServer& server) { return serverLibrary.scenario (server); },
          "../../escape.wav",
          { TextManager::format (texts().errorCouldNotCreateFile, { { "file", "../../escape.wav" } }) } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        LoopbackServer server;
        server.setScenario (c.scenario (server));
        SyncFixture fixture (server.endpoint());
        fixture.preferences->setValue (PreferenceKeys::downloadFileDialog(), "12345");
        for (int i = 0; i < 3; ++i)
            fixture.execute ("INSERT INTO presets(hash, name, author, liked, version, custom) VALUES('"
                             + serverLibrary.presets[static_cast<size_t> (i)].hash + "', 'Kept " + juce::String (i)
                             + "', '', '0', '74', '');");
        fixture.execute ("INSERT INTO packs(name, teaser, image_hash) VALUES('Mine@Kept', 'Ours', '');");
        serverLibrary.writeLocalFiles (fixture.dataFolder(), 0, 3);
        if (c.soundFile.isNotEmpty())
            fixture.execute ("INSERT INTO files1(kind, path, downloaded) VALUES('noise', '" + c.soundFile + "', '0');");
        const auto before = fixture.snapshot();

        ASSERT_TRUE (fixture.pass());
        EXPECT_EQ (fixture.errors->texts, c.expected);
        EXPECT_EQ (fixture.snapshot(), before);
        EXPECT_FALSE (fixture.dataFolder().getParentDirectory().getChildFile ("escape.wav").exists());
        EXPECT_EQ (fixture.seen.back().state, 0);
        if (c.soundFile.isNotEmpty())
            EXPECT_EQ (fixture.preferences->getValue (PreferenceKeys::downloadFileDialog()), "")
                << "an unfinished sound-file phase asks the user again";
    }
}

TEST (SyncThread, ALibraryMissingASynchronisedTableIsRefusedAndALeftoverCopyIsNeverSwappedIn)
{
    ServerLibrary serverLibrary (5);
    serverLibrary.dump = serverLibrary.dump.upToFirstOccurrenceOf ("#table:packs#", false, false)
                         + serverLibrary.dump.fromFirstOccurrenceOf ("#table:pack_positions#", true, false);
    LoopbackServer server;
    server.setScenario (serverLibrary.scenario (server));
    SyncFixture fixture (server.endpoint(), false);
    fixture.execute ("INSERT INTO packs(name, teaser, image_hash) VALUES('Mine@Kept', 'Ours', '');");

    for (const bool leftover : { true, false })
    {
        SCOPED_TRACE (leftover ? "with a copy an earlier pass left" : "without a leftover copy");
        if (leftover)
        {
            ASSERT_TRUE (TemporaryTableHandler::createLibraryHandlers (fixture.library.database)[1]->createCopy());
            fixture.execute ("INSERT INTO packs_tmp(name, teaser, image_hash) VALUES('Stale@Half', 'Failed', '');");
        }
        const auto before = fixture.snapshot();
        fixture.errors->texts.clear();
        fixture.preferences->setValue (PreferenceKeys::sync(), "0"); // the previous pass's heartbeat

        ASSERT_TRUE (fixture.pass());
        EXPECT_EQ (fixture.errors->texts, (std::vector<juce::String>{ texts().errorInternetProtocolError.value }));
        EXPECT_TRUE (fixture.library.errors.isEmpty()) << fixture.library.errors.joinIntoString ("\n");
        EXPECT_EQ (fixture.snapshot(), before);
        EXPECT_EQ (fixture.library.rows ("SELECT name FROM packs;"), juce::StringArray ("Mine@Kept"));
        EXPECT_TRUE (fixture.library.rows ("SELECT name FROM sqlite_master WHERE name = 'packs_tmp';").isEmpty());
    }
}

TEST (SyncThread, AnUploadSendsADataFileOnlyWithinItsCapAndLeavesEveryFileOnDisk)
{
    ServerLibrary serverLibrary (1);
    LoopbackServer server;
    server.setScenario (serverLibrary.scenario (server));
    SyncFixture fixture (server.endpoint(), false);
    DatabaseController controller (fixture.library.database);

    // Three new presets: a document of exactly the cap, one a byte over it, and one whose file is endless while it
    // claims to hold nothing (it must be read with the cap, not by the size it reports).
    struct Case
    {
        const char* name;
        juce::int64 size;
        bool sent;
    };
    const Case cases[] = { { "At the cap", SyncThread::maxUploadFileBytes, true },
                           { "Over the cap", SyncThread::maxUploadFileBytes + 1, false },
                           { "Endless", -1, false } };
    std::vector<juce::File> files;
    for (size_t i = 0; i < std::size (cases); ++i)
    {
        Preset preset;
        preset.hash = makePreset (70000 + (int) i).hash;
        preset.name = cases[i].name;
        preset.version = 74;
        auto& presets = controller.getPresets();
        ASSERT_TRUE (LibraryCommandQueue::insert (presets, presets.getTableName(), preset).succeeded());
        controller.getQueue().putNew (LibraryCommandQueue::presetTarget (preset.hash),
                                      LibraryCommandQueue::columnValues (preset));
        const auto file = presetDataFilePath (fixture.dataFolder(), preset.hash);
        ASSERT_TRUE (file.getParentDirectory().createDirectory());
        if (cases[i].size < 0)
            ASSERT_TRUE (juce::File ("/dev/zero").createSymbolicLink (file, true));
        else
        {
            juce::MemoryBlock bytes ((size_t) cases[i].size);
            bytes.fillWith ('k');
            ASSERT_TRUE (file.replaceWithData (bytes.getData(), bytes.getSize()));
        }
        files.push_back (file);
    }

    ASSERT_TRUE (fixture.pass());
    const auto uploads = server.requests ("queue");
    ASSERT_EQ (uploads.size(), std::size (cases));
    for (size_t i = 0; i < std::size (cases); ++i)
    {
        const auto& request = uploads[i]["request"];
        SCOPED_TRACE (cases[i].name);
        EXPECT_EQ (request["column_name"].toString(), cases[i].name);
        EXPECT_EQ (request.hasProperty ("file_data"), cases[i].sent);
        if (cases[i].sent)
            EXPECT_EQ (WebProtocol::base64UrlDecode (request["file_data"].toString())->size(), (size_t) cases[i].size);
        EXPECT_TRUE (files[i].exists()) << "a file not sent stays where it is";
    }
    EXPECT_EQ (files[1].getSize(), SyncThread::maxUploadFileBytes + 1);
}

TEST (SyncThread, DumpValuesAreStoredAsTheyAreNeverRunAsSql)
{
    ServerLibrary serverLibrary (3);
    serverLibrary.dump = serverLibrary.dump.replace ("#Server 1#", "#x'); DROP TABLE presets; --#")
                             .replace ("#It's pack 2#", "#O'Brien's \"pack\"#");
    serverLibrary.dump = "\n" + serverLibrary.dump + "\n\n";
    LoopbackServer server;
    server.setScenario (serverLibrary.scenario (server));
    SyncFixture fixture (server.endpoint(), false);
    ASSERT_TRUE (fixture.pass());
    fixture.drain();
    EXPECT_TRUE (fixture.errors->texts.empty());
    EXPECT_EQ (fixture.library.rows ("SELECT name FROM presets WHERE hash = '" + serverLibrary.presets[1].hash + "';"),
               juce::StringArray ("x'); DROP TABLE presets; --"));
    EXPECT_EQ (fixture.library.rows ("SELECT COUNT(*) FROM presets;"), juce::StringArray ("3"))
        << "empty lines add no rows";
    EXPECT_EQ (fixture.library.rows ("SELECT teaser FROM packs WHERE name = 'Mood@Pack 2';"),
               juce::StringArray ("O'Brien's \"pack\""));
}

TEST (SyncThread, StoppingAPassInTheMiddleEndsItQuicklyWithoutTouchingTheLibrary)
{
    ServerLibrary serverLibrary (10);
    LoopbackServer server;
    server.setScenario (serverLibrary.scenario (server, object ({ { "hold", object ({ { "get_db", 1000 } }) } })));
    auto fixture = std::make_unique<SyncFixture> (server.endpoint(), false);
    auto timing = WebThread::Timing{};
    timing.holdWait = 600000;
    fixture->sync->setTiming (timing);
    ASSERT_TRUE (fixture->sync->startSync());
    ASSERT_TRUE (TestSupport::runMessageLoopUntil ([&] { return ! server.requests ("get_db").empty(); }));

    const auto started = juce::Time::getMillisecondCounter();
    EXPECT_TRUE (fixture->workerHandler->stopAllWorkers());
    EXPECT_EQ (fixture->library.rows ("SELECT COUNT(*) FROM presets;"), juce::StringArray ("0"));
    fixture.reset();
    // The posted status and timer calls of the stopped pass find nothing and do nothing.
    TestSupport::runMessageLoopUntil ([] { return false; }, 200);
    EXPECT_LT (juce::Time::getMillisecondCounter() - started, 10000u);
}

// A service that sends its replies or files a little at a time, yet always enough to count as progress, or that
// keeps asking the pass to wait, cannot keep a pass (and "Syncing...") going: the pass ends at its deadline with the
// timeout text and leaves the live library as it was.
TEST (SyncThread, APassEndsAtItsDeadlineWithTheTimeoutTextHoweverTheServiceDrawsItOut)
{
    EXPECT_EQ (WebThread::Timing{}.passDeadline, 60 * 60 * 1000);
    constexpr int deadline = 1500;

    ServerLibrary serverLibrary (20);
    // A name that does not compress: its reply is about 9 KB, a byte every 2 ms, so 1 KiB every 2 s or so.
    juce::Random random (68);
    juce::String longName;
    for (int i = 0; i < 12000; ++i)
        longName << juce::String::charToString (static_cast<juce::juce_wchar> ('a' + random.nextInt (26)));
    struct Case
    {
        const char* name;
        juce::var faults;
        juce::String soundFile;
    };
    const Case cases[]{
        { "a trickling reply",
          object ({ { "trickle", juce::var (juce::Array<juce::var>{ "get_username" }) },
                    { "trickle_ms", 2 },
                    { "username", longName } }),
          {} },
        { "a trickling sound file",
          object ({ { "trickle_downloads", true }, { "trickle_ms", 2 } }),
          "noise/02 Wind 48k.wav" },
        { "a service that keeps asking to wait", object ({ { "hold", object ({ { "get_db", 1000 } }) } }), {} },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        LoopbackServer server;
        auto scenario = serverLibrary.scenario (server);
        for (const auto& fault : c.faults.getDynamicObject()->getProperties())
            scenario.getDynamicObject()->setProperty (fault.name, fault.value);
        server.setScenario (scenario);
        SyncFixture fixture (server.endpoint());
        auto timing = WebThread::Timing{};
        timing.passDeadline = deadline;
        fixture.sync->setTiming (timing);
        fixture.preferences->setValue (PreferenceKeys::downloadFileDialog(), "12345");
        fixture.execute ("INSERT INTO presets(hash, name, author, liked, version, custom) VALUES('"
                         + serverLibrary.presets[0].hash + "', 'Kept', '', '0', '74', '');");
        serverLibrary.writeLocalFiles (fixture.dataFolder(), 0, 1);
        if (c.soundFile.isNotEmpty())
            fixture.execute ("INSERT INTO files1(kind, path, downloaded) VALUES('noise', '" + c.soundFile + "', '0');");
        const auto before = fixture.snapshot();

        const auto started = juce::Time::getMillisecondCounter();
        ASSERT_TRUE (fixture.pass());
        const auto took = juce::Time::getMillisecondCounter() - started;
        EXPECT_GE (took, static_cast<juce::uint32> (deadline - 100));
        EXPECT_LT (took, static_cast<juce::uint32> (deadline + 3000));
        EXPECT_EQ (fixture.errors->texts, std::vector<juce::String>{ texts().errorInternetConnectionTimeout.value });
        ASSERT_GE (fixture.seen.size(), 2u);
        EXPECT_EQ (fixture.seen[fixture.seen.size() - 2].state, 4);
        EXPECT_EQ (fixture.seen.back().state, 0);
        EXPECT_EQ (fixture.snapshot(), before);
        EXPECT_TRUE (server.requests ("get_files").empty()) << "nothing is asked for after the deadline";
        if (c.soundFile.isNotEmpty())
            EXPECT_EQ (fixture.preferences->getValue (PreferenceKeys::downloadFileDialog()), "");
    }
}

#include "library/PresetManager.h"
#include "support/engine/ProductTestInstance.h"

namespace
{
/** How many threads of this process carry the name. */
int threadsNamed (const juce::String& name)
{
    int count = 0;
    for (const auto& task : juce::File ("/proc/self/task").findChildFiles (juce::File::findDirectories, false))
        count += task.getChildFile ("comm").loadFileAsString().trim() == name ? 1 : 0;
    return count;
}
} // namespace

TEST (SyncThread, ClosingThePluginDuringASilentOrTricklingTransferDoesNotWaitForItAndLeavesNoWorker)
{
    struct Case
    {
        const char* name;
        juce::var scenario;
        const char* awaited;
    };
    const Case cases[]{
        { "a silent service", object ({ { "silent", juce::var (juce::Array<juce::var>{ "get_file" }) } }), "POST" },
        { "a trickling download", object ({ { "trickle_downloads", true } }), "GET" },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        LoopbackServer server (c.scenario);
        auto store = std::make_shared<CoreMemoryPreferenceStore>();
        store->setValue (ProductFactory::makeProductInfo().productIdentifier, "ServiceAddress", server.endpoint());
        auto processor = std::make_unique<TestableProcessor> (std::make_unique<MemoryPreferencesFactory> (store));
        auto* manager = processor->getProductFactory().getService<PresetManager> (ServiceDomain::shared);
        auto* sync = manager->getSyncThread();
        ASSERT_NE (sync, nullptr);
        EXPECT_EQ (sync->getEndpoint(), server.endpoint()) << "the service address is a setting";

        // The library's sound files are not in this home: the pass asks for the first one, and the service either
        // never answers or sends its file a byte at a time.
        ASSERT_TRUE (sync->startSync());
        const auto inTransfer = [&]
        {
            for (const auto& entry : server.log())
                if (entry["method"].toString() == c.awaited)
                    return true;
            return false;
        };
        ASSERT_TRUE (TestSupport::runMessageLoopUntil (inTransfer));
        TestSupport::runMessageLoopUntil ([] { return false; }, 600);
        ASSERT_TRUE (sync->isRunning());

        const auto started = juce::Time::getMillisecondCounter();
        processor.reset();
        const auto took = juce::Time::getMillisecondCounter() - started;
        // A close that waited for the transfer would wait for its timeout without progress, or for ever.
        EXPECT_LT (took, TestSupport::faultSeparatingBoundMs (WebThread::Timing{}.noProgressTimeout));
        RecordProperty (juce::String (c.name).replaceCharacter (' ', '_').toStdString(), static_cast<int> (took));
        std::cout << "closing during " << c.name << ": " << took << " ms" << std::endl;
        EXPECT_EQ (WorkerHandler::releaseParkedWorkers(), 0) << "no worker is left behind";
        EXPECT_EQ (threadsNamed ("SyncThread"), 0);
        // The posted status and heartbeat calls of the stopped pass find nothing and do nothing.
        TestSupport::runMessageLoopUntil ([] { return false; }, 700);
    }
}
