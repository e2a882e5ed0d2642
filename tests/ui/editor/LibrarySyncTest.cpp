#include "library/LoopbackServer.h"
#include "support/MessageLoop.h"
#include "support/engine/ProductTestInstance.h"
#include "support/ui/KitTestEditor.h"

#include "engine/KestrelonFilePathProvider.h"
#include "engine/NoiseFlexerNoiseDefinition.h"
#include "library/LibraryDataFiles.h"
#include "library/PresetManager.h"
#include "library/browser/LibraryView.h"
#include "library/browser/PresetBrowserControl.h"
#include "library/browser/PresetLine.h"
#include "library/browser/PresetTableView.h"
#include "library/database/Database.h"
#include "library/database/TemporaryTableHandler.h"
#include "library/sync/DownloadHandler.h"
#include "library/sync/SyncThread.h"
#include "library/sync/WebProtocol.h"
#include "model/FlexerCatalogue.h"
#include "model/PluginState.h"
#include "ui/editor/AudioEditor.h"
#include "ui/kit/SearchControl.h"
#include "ui/kit/UiKeys.h"
#include "ui/kit/elements/LabelElement.h"
#include "ui/kit/menus/CallbackPopupMenu.h"
#include "ui/kit/menus/SelectControl.h"
#include "ui/modules/ModuleFlexerUis.h"
#include "ui/texts/Texts.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include <map>
#include <set>

namespace LibrarySyncTestDetail
{
juce::var object (std::initializer_list<std::pair<juce::String, juce::var>> entries)
{
    auto* result = new juce::DynamicObject();
    for (const auto& [key, value] : entries)
        result->setProperty (juce::Identifier (key), value);
    return juce::var (result);
}

/** The cells of every row of `sql`. */
std::vector<juce::StringArray> cellsOf (Database& database, const juce::String& sql)
{
    struct Collector : DatabaseResultCollector
    {
        void reset() override { rows.clear(); }
        void addRow (int count, char** values, char**) override
        {
            juce::StringArray cells;
            for (int i = 0; i < count; ++i)
                cells.add (readCell (count, values, i));
            rows.push_back (cells);
        }
        std::vector<juce::StringArray> rows;
    } collector;
    database.executeRaw (sql, &collector);
    return collector.rows;
}

/** The service's dump of the library as it stands, plus `extra` rows per table (cells by column name): the pass
    then keeps every preset the other tests of this process rely on. */
juce::String dumpOf (Database& database, const std::map<juce::String, std::map<juce::String, juce::String>>& extra)
{
    juce::String dump;
    for (const auto& handler : TemporaryTableHandler::createLibraryHandlers (database))
    {
        const auto& table = handler->getDescriptor().getTableName();
        juce::StringArray names;
        for (const auto* column : handler->getDescriptor().getColumns())
            names.add (column->getName());
        dump << "#table:" << table << "#" << names.joinIntoString ("#") << "\n";
        for (const auto& row : cellsOf (database, "SELECT " + names.joinIntoString (", ") + " FROM " + table + ";"))
        {
            for (const auto& cell : row)
                EXPECT_FALSE (cell.containsAnyOf ("#\r\n")) << cell;
            dump << row.joinIntoString ("#") << "\n";
        }
        if (const auto added = extra.find (table); added != extra.end())
        {
            juce::StringArray cells;
            for (const auto& name : names)
            {
                const auto cell = added->second.find (name);
                cells.add (cell != added->second.end() ? cell->second : juce::String());
            }
            dump << cells.joinIntoString ("#") << "\n";
        }
    }
    return dump;
}

void click (juce::Component& component)
{
    const juce::Point<int> at{ component.getWidth() / 2, component.getHeight() / 2 };
    MouseDriver mouse (component);
    mouse.enter (at);
    mouse.move (at);
    mouse.press (at);
    mouse.release (at);
}

/** The text and enablement of the "PRESET LIBRARY" sync entry as the main menu shows it now. */
std::pair<juce::String, bool> syncEntry (const ServiceProvider& registry, LibraryView& view)
{
    CallbackPopupMenu menu (registry);
    view.addSyncEntry (menu);
    for (juce::PopupMenu::MenuItemIterator it (menu); it.next();)
        if (it.getItem().itemID > 0)
            return { it.getItem().text, it.getItem().isEnabled };
    return {};
}
} // namespace LibrarySyncTestDetail

/** The product editor whose library syncs with the loopback service. */
struct LibrarySyncFixture : ::testing::Test
{
    LibrarySyncFixture()
    {
        editor = std::make_unique<AudioEditor> (*instance.processor,
                                                [] (juce::Point<int>) {
                                                    return std::optional<juce::Rectangle<int>> ({ 0, 0, 4000, 4000 });
                                                });
        EXPECT_TRUE (TestSupport::runMessageLoopUntil ([this] { return editor->getLibraryView() != nullptr; }));
        editor->setVisible (true);
        view = editor->getLibraryView();
        table = view->getBrowser()->getTableView();
    }

    ~LibrarySyncFixture() override
    {
        // The service's preset leaves the library the other tests of this process share.
        DatabaseMetaView meta (database());
        meta.execute ("DELETE FROM presets WHERE hash = '" + arrivalHash + "';");
        meta.execute ("DELETE FROM pack_positions WHERE preset = '" + arrivalHash + "';");
        meta.execute ("DELETE FROM queue;");
        if (arrivalHash.isNotEmpty())
            juce::File (presetDataFilePath (manager().getDataFolder().getFullPathName(), arrivalHash)).deleteFile();
        manager().getPresetFilter().m_searchText.set ({});
        // So do the sound files the pass fetched.
        for (const auto& row : soundFiles)
        {
            if (const auto file = downloads().localFile (row))
                file->deleteFile();
            downloads().setDownloaded (row, false);
        }
    }

    DownloadHandler& downloads() const { return *registry().getService<DownloadHandler> (ServiceDomain::shared); }

    /** The library has its sound files already (placeholders of the smallest size), so a pass goes straight on to
        the presets; the fetching of sound files is the sync worker's own tests' concern. */
    void placeSoundFiles()
    {
        const juce::MemoryBlock bytes (DownloadHandler::minimumFileSize, true);
        for (const auto& row : downloads().rows (downloads().fetchFilter()))
        {
            const auto file = downloads().localFile (row);
            ASSERT_TRUE (file && ! file->exists()) << row.path;
            soundFiles.push_back (row);
            ASSERT_TRUE (file->getParentDirectory().createDirectory());
            ASSERT_TRUE (file->replaceWithData (bytes.getData(), bytes.getSize()));
            downloads().setDownloaded (row, true);
        }
    }

    const ServiceProvider& registry() const { return instance.processor->getProductFactory(); }
    PresetManager& manager() const { return *registry().getService<PresetManager> (ServiceDomain::shared); }
    Database& database() const { return manager().getDatabase(); }

    juce::StringArray shownNames() const
    {
        juce::StringArray names;
        for (auto* row : table->getRows())
            if (row->isVisible())
                names.add (row->getPreset().name);
        return names;
    }

    LoopbackServer server;
    ProductTestInstance instance{ {}, 48000.0, 512, { { "ServiceAddress", server.endpoint() } } };
    std::unique_ptr<AudioEditor> editor;
    LibraryView* view = nullptr;
    PresetTableView* table = nullptr;
    std::vector<DownloadableFile> soundFiles;
    juce::String arrivalLine;
    juce::String arrivalHash;
};

TEST_F (LibrarySyncFixture, TheSyncButtonRunsAPassAndThePresetTheServiceAddsAppearsInTheList)
{
    using namespace LibrarySyncTestDetail;
    auto* sync = manager().getSyncThread();
    ASSERT_NE (sync, nullptr);
    EXPECT_EQ (sync->getEndpoint(), server.endpoint());

    placeSoundFiles();
    // The service's library is the local one plus one new preset in one of its packs, whose data file it serves.
    const juce::String document ("<kestrelon preset=\"loopback arrival\"/>");
    arrivalLine = WebProtocol::base64UrlEncode (document.toRawUTF8(), document.getNumBytesAsUTF8());
    arrivalHash = juce::MD5 (arrivalLine.toUTF8()).toHexString().toLowerCase();
    const auto packs = cellsOf (database(), "SELECT name FROM packs ORDER BY name LIMIT 1;");
    ASSERT_EQ (packs.size(), 1u);
    const auto pack = packs[0][0];
    const auto dumpFile = server.folder().getChildFile ("dump.txt");
    dumpFile.replaceWithText (
        dumpOf (database(),
                { { "presets",
                    { { "hash", arrivalHash },
                      { "name", "Loopback Arrival" },
                      { "author", "Brellinox" },
                      { "liked", "0" },
                      { "version", "74" },
                      { "custom", "drive" } } },
                  { "pack_positions", { { "preset", arrivalHash }, { "pack", pack }, { "position", "999" } } } }));
    const auto filesFile = server.folder().getChildFile ("files.json");
    filesFile.replaceWithText (juce::JSON::toString (object ({ { arrivalHash, arrivalLine } })));
    server.setScenario (
        object ({ { "db_file", dumpFile.getFullPathName() }, { "files_file", filesFile.getFullPathName() } }));

    manager().getPresetFilter().m_packFilter.set ({ PackFilter::ALL, {} });
    manager().getPresetFilter().m_searchText.set ("Loopback Arrival");
    TestSupport::runMessageLoopUntil ([] { return false; }, 50);
    ASSERT_EQ (table->getCount(), 0);
    EXPECT_EQ (syncEntry (registry(), *view), std::make_pair (juce::String ("Sync Presets"), true));

    auto* button = view->getSyncButton();
    // The button sits in the editor's top bar, shown.
    ASSERT_TRUE (button->isVisible() && editor->isParentOf (button));
    click (*button);

    // From the click on the pass is requested: the entry reads "Syncing..." and neither it nor the button starts
    // another.
    EXPECT_EQ (view->getStatus().state, 1);
    EXPECT_EQ (syncEntry (registry(), *view), std::make_pair (juce::String ("Syncing..."), false));
    EXPECT_FALSE (button->isEnabled());
    EXPECT_TRUE (view->getSyncProgress()->isVisible());
    click (*button);
    view->startSync();

    // What the menu offers at every status of the running pass (the view hears the status first).
    std::set<juce::String> whileRunning;
    const auto watch = sync->getStatus().createSimpleListener (
        [&] (const SyncStatus& status)
        {
            if (status.state == 2 || status.state == 3)
                whileRunning.insert (syncEntry (registry(), *view).first);
        });
    ASSERT_TRUE (
        TestSupport::runMessageLoopUntil ([&] { return ! sync->isRunning() && view->getStatus().state == 0; }));

    // One pass reached the service, and its table swap refreshed the list without the filter being touched.
    EXPECT_EQ (server.requests ("get_username").size(), 1u);
    EXPECT_EQ (server.requests ("get_db").size(), 1u);
    EXPECT_EQ (whileRunning, std::set<juce::String>{ "Syncing..." });
    EXPECT_EQ (table->getCount(), 1);
    EXPECT_TRUE (shownNames().contains ("Loopback Arrival")) << shownNames().joinIntoString (", ");
    EXPECT_EQ (syncEntry (registry(), *view), std::make_pair (juce::String ("Sync Presets"), true));
    EXPECT_TRUE (button->isEnabled());
    EXPECT_FALSE (view->getSyncProgress()->isVisible());
    EXPECT_FALSE (view->getSyncLabel()->isVisible());
}

//==============================================================================
namespace LibrarySyncTestDetail
{
/** A mono 16-bit WAV of a 1 kHz sine at half scale, `frames` long at 48 kHz. */
juce::MemoryBlock sineWav (int frames)
{
    juce::MemoryBlock bytes;
    juce::WavAudioFormat format;
    std::unique_ptr<juce::AudioFormatWriter> writer (
        format.createWriterFor (new juce::MemoryOutputStream (bytes, false), 48000.0, 1, 16, {}, 0));
    juce::AudioBuffer<float> buffer (1, frames);
    for (int i = 0; i < frames; ++i)
        buffer.setSample (0, i, 0.5f * std::sin (juce::MathConstants<float>::twoPi * 1000.0f * (float) i / 48000.0f));
    writer->writeFromAudioSampleBuffer (buffer, 0, frames);
    writer.reset();
    return bytes;
}

/** The file menu a Noise or Reverb editor keeps up to date. */
SelectControl* fileMenuOf (juce::Component* moduleUi)
{
    auto* ui = dynamic_cast<FileMenuFlexerUi*> (moduleUi);
    return ui != nullptr && ui->getFileMenuUpdater() != nullptr ? ui->getFileMenuUpdater()->getControl() : nullptr;
}

struct MenuRow
{
    int id = 0;
    bool enabled = false;
};

/** The items of a menu by their text, sub-menus included, and its section headers in order. */
std::map<juce::String, MenuRow> menuItems (const juce::PopupMenu& menu, juce::StringArray* headers = nullptr)
{
    std::map<juce::String, MenuRow> items;
    for (juce::PopupMenu::MenuItemIterator it (menu, true); it.next();)
    {
        const auto& item = it.getItem();
        if (item.isSectionHeader && headers != nullptr && ! item.text.startsWith ("##"))
            headers->add (item.text);
        else if (item.itemID > 0)
            items[item.text] = { item.itemID, item.isEnabled };
    }
    return items;
}
} // namespace LibrarySyncTestDetail

TEST_F (LibrarySyncFixture, TheNoiseMenuListsTheLibrarysFilesAndOneASyncFetchedCanBeChosenAndLoads)
{
    using namespace LibrarySyncTestDetail;
    const juce::String wind ("2 TEXTURE/03 Field/10 Wind 48k.wav");
    // The Noise module alone in the chain, its editor shown as the module line shows it.
    ProductTestInstance::showOnly (instance.message(), NoiseFlexerId);
    instance.message().selectedSection.set (
        SectionId{ NoiseFlexerId, getFlexerConfig (NoiseFlexerId).mainSectionIndex });
    editor->timerCallback();
    auto* menu = fileMenuOf (editor->getFlexerUi());
    ASSERT_NE (menu, nullptr);
    ASSERT_TRUE (menu->m_beforeOpen);

    // A new library: the generated noises can be chosen, the files are listed but not yet on disk.
    juce::StringArray headers;
    auto items = menuItems (menu->getMenu(), &headers);
    EXPECT_TRUE (headers.contains ("NOISE") && headers.contains ("Basic")) << headers.joinIntoString (", ");
    EXPECT_TRUE (items["Off"].enabled && items["White Noise"].enabled);
    EXPECT_FALSE (items["Pink Noise"].enabled) << "listed, greyed until downloaded";
    EXPECT_FALSE (items["TEXTURE"].enabled) << "a folder with nothing downloaded is one greyed row";
    EXPECT_EQ (items.count ("Wind"), 0u);
    EXPECT_EQ (menu->getSelectedStyleIndex(), 0) << "the default noise is available";
    int infoTexts = 0;
    for (juce::PopupMenu::MenuItemIterator it (menu->getMenu(), true); it.next();)
        infoTexts += it.getItem().text.endsWith (texts().kestrelonNoiseMissingMenuInfo.value) ? 1 : 0;
    EXPECT_EQ (infoTexts, 1) << "the menu says why entries are greyed";

    // Every sound file but the wind is on disk already; opening the menu shows them.
    placeSoundFiles();
    DownloadableFile windRow{ "noise", wind, true };
    downloads().setDownloaded (windRow, false);
    ASSERT_TRUE (downloads().localFile (windRow)->deleteFile());
    menu->m_beforeOpen();
    items = menuItems (menu->getMenu());
    EXPECT_TRUE (items["Light Rain"].enabled);
    ASSERT_EQ (items.count ("Wind"), 1u);
    EXPECT_FALSE (items["Wind"].enabled);

    // A pass fetches it from the service (the library otherwise as it is).
    const auto bytes = sineWav (24000);
    const auto dumpFile = server.folder().getChildFile ("dump.txt");
    dumpFile.replaceWithText (dumpOf (database(), {}));
    server.setScenario (
        object ({ { "db_file", dumpFile.getFullPathName() },
                  { "downloads", object ({ { wind, juce::Base64::toBase64 (bytes.getData(), bytes.getSize()) } }) } }));
    view->startSync();
    ASSERT_TRUE (TestSupport::runMessageLoopUntil (
        [&] { return ! manager().getSyncThread()->isRunning() && view->getStatus().state == 0; }));
    const auto fetches = server.requests ("get_file");
    ASSERT_EQ (fetches.size(), 1u);
    EXPECT_EQ (fetches[0]["request"]["path"].toString(), wind);
    const auto windFile = downloads().localFile (windRow);
    ASSERT_TRUE (windFile && windFile->existsAsFile());
    EXPECT_EQ (windFile->getSize(), (juce::int64) bytes.getSize());

    // Opening the menu again offers it; choosing it loads the file into the band.
    menu->m_beforeOpen();
    items = menuItems (menu->getMenu());
    ASSERT_TRUE (items["Wind"].enabled);
    SelectControl::menuItemChosen (items["Wind"].id, menu);
    auto& band = *instance.message().noise.getBand (Defs::Band::mid);
    EXPECT_EQ (band.file.getValue(), wind);
    ASSERT_TRUE (TestSupport::runMessageLoopUntil (
        [&] {
            return band.noiseDefinition.getValue() != nullptr
                   && band.noiseDefinition.getValue()->getSamples() != nullptr;
        }));
    const auto* samples = band.noiseDefinition.getValue()->getSamples();
    ASSERT_EQ (samples->channels.size(), 1u);
    EXPECT_EQ (samples->channels[0].length, 24000);
    EXPECT_EQ (samples->sampleRate, 48000.0);
    EXPECT_FALSE (band.noiseDefinition.getValue()->basic);
    EXPECT_EQ (menu->getSelectedStyleIndex(), 0);
    auto* value = dynamic_cast<LabelElement*> (menu->findPart (PartKeys::VALUE));
    ASSERT_NE (value, nullptr);
    EXPECT_EQ (value->getCurrentText(), "Wind");
    ASSERT_NE (menu->getTipClient(), nullptr);
    EXPECT_EQ (menu->getTipClient()->getTip(), texts().kestrelonNoiseAvailable.value);

    // A file of the user's own noise folder joins the menu under "User"; its tip names it inside the folder.
    const auto userFile = juce::File (KestrelonFilePathProvider::userContentFolder ("Kestrelon 3 User Noises"))
                              .getChildFile ("Field/Rain.wav");
    ASSERT_TRUE (userFile.getParentDirectory().createDirectory());
    ASSERT_TRUE (userFile.replaceWithData (bytes.getData(), bytes.getSize()));
    menu->m_beforeOpen();
    items = menuItems (menu->getMenu());
    ASSERT_TRUE (items["Rain"].enabled);
    SelectControl::menuItemChosen (items["Rain"].id, menu);
    EXPECT_EQ (band.file.getValue(), ":custom/Field/Rain.wav");
    EXPECT_EQ (menu->getTipClient()->getTip(),
               TextManager::format (texts().kestrelonNoiseCustomAvailable, { { "file", "Field/Rain.wav" } }));
    userFile.getParentDirectory().getParentDirectory().deleteRecursively();
}

TEST_F (LibrarySyncFixture, TheReverbMenuListsTheLibrarysImpulseResponses)
{
    using namespace LibrarySyncTestDetail;
    ProductTestInstance::showOnly (instance.message(), ReverbFlexerId);
    instance.message().selectedSection.set (
        SectionId{ ReverbFlexerId, getFlexerConfig (ReverbFlexerId).mainSectionIndex });
    editor->timerCallback();
    auto* menu = fileMenuOf (editor->getFlexerUi());
    ASSERT_NE (menu, nullptr);
    juce::StringArray headers;
    auto items = menuItems (menu->getMenu(), &headers);
    for (const auto* header : { "HALL", "Standard" })
        EXPECT_TRUE (headers.contains (header)) << headers.joinIntoString (", ");
    EXPECT_TRUE (items["Off"].enabled && items["Standard Hall 1"].enabled) << "the generated ones are always there";
    EXPECT_FALSE (items["Standard Hall 2"].enabled);
    EXPECT_FALSE (items["EPIC"].enabled);
}

TEST_F (LibrarySyncFixture, ANoiseMenuOpenedWhileAnotherInstanceHoldsTheLibraryKeepsItsLastScanAndReadsAgainNextTime)
{
    using namespace LibrarySyncTestDetail;
    ProductTestInstance::showOnly (instance.message(), NoiseFlexerId);
    instance.message().selectedSection.set (
        SectionId{ NoiseFlexerId, getFlexerConfig (NoiseFlexerId).mainSectionIndex });
    editor->timerCallback();
    auto* menu = fileMenuOf (editor->getFlexerUi());
    ASSERT_NE (menu, nullptr);
    ASSERT_TRUE (menu->m_beforeOpen);
    menu->m_beforeOpen();
    const auto before = menuItems (menu->getMenu());
    ASSERT_FALSE (before.at ("Pink Noise").enabled);

    // The files arrive; then the sync thread holds the connection for a transaction while the menu opens.
    placeSoundFiles();
    {
        std::atomic<int> state{ 0 };
        std::thread sync (
            [&]
            {
                const std::lock_guard<std::recursive_timed_mutex> lock (downloads().getDatabase().getLock());
                state = 1;
                while (state == 1)
                    std::this_thread::sleep_for (std::chrono::milliseconds (1));
            });
        while (state == 0)
            std::this_thread::sleep_for (std::chrono::milliseconds (1));
        const auto start = juce::Time::getMillisecondCounterHiRes();
        menu->m_beforeOpen();
        // A read that waits for the lock takes the statement's whole budget of seconds.
        EXPECT_LT (juce::Time::getMillisecondCounterHiRes() - start,
                   TestSupport::faultSeparatingBoundMs (Database::statementBudgetMilliseconds));
        state = 2;
        sync.join();
    }
    auto items = menuItems (menu->getMenu());
    EXPECT_EQ (items.size(), before.size());
    EXPECT_FALSE (items["Pink Noise"].enabled) << "the last scan stays";

    menu->m_beforeOpen();
    items = menuItems (menu->getMenu());
    EXPECT_TRUE (items["Pink Noise"].enabled) << "the next opening reads the library";
}
