#include "FuzzTargets.h"

#include "core/BoundedInput.h"
#include "document/DocumentBytes.h"
#include "document/FxpFile.h"
#include "document/LegacyBankStateLoader.h"
#include "document/migration/DocumentConverter.h"
#include "document/migration/StateMigration.h"
#include "library/DatabaseInitializer.h"
#include "library/LibraryCarry.h"
#include "library/LibrarySyncTables.h"
#include "library/database/LibraryTables.h"
#include "library/sync/SyncThread.h"
#include "library/sync/UpdateCheck.h"
#include "library/sync/WebProtocol.h"
#include "support/ScratchFolder.h"
#include "support/document/RootDocumentRoad.h"
#include "ui/texts/Texts.h"
#include "wave/WaveClipboard.h"
#include "wave/WaveJson.h"
#include "wave/WaveStateModel.h"

#include <cstring>

namespace FuzzTargets
{
namespace
{
/** What every target shares, made on first use: JUCE (when the caller has not initialised it), a scratch folder, and
    the document road around two real plug-in states with the transmitter registered as the product registers it. */
struct Environment
{
    Environment()
    {
        if (juce::MessageManager::getInstanceWithoutCreating() == nullptr)
            juce = std::make_unique<juce::ScopedJuceInitialiser_GUI>();

        road = std::make_unique<RootDocumentRoad>();
        road->core.provider.addExternalService (ServiceDomain::shared, road->transmitter.get());
    }

    static Environment& get()
    {
        static Environment environment;
        return environment;
    }

    /** Delivers what a load posted, so that nothing piles up from one input to the next. */
    void settle()
    {
        road->takeEvents();
        road->audioQueue.processTasks();
    }

    std::unique_ptr<juce::ScopedJuceInitialiser_GUI> juce;
    TestSupport::ScratchFolder scratch{ "kestrelon-fuzz" };
    std::unique_ptr<RootDocumentRoad> road;
};

PluginStateLoader::Source sourceOf (const std::uint8_t* data, std::size_t size)
{
    PluginStateLoader::Source source;
    source.data = data;
    source.size = (int) juce::jmin (size, (std::size_t) std::numeric_limits<int>::max());
    source.requester = LoadingRequester::PresetManager;
    return source;
}

/** Bytes as text, converted as the product converts every outside text. */
juce::String textOf (const std::uint8_t* data, std::size_t size)
{
    return BoundedInput::textFromBytes (data, size);
}
} // namespace

void state_document (const std::uint8_t* data, std::size_t size)
{
    auto& environment = Environment::get();
    auto result = environment.road->transmitter->loadDocument (sourceOf (data, size));
    if (result.success)
        environment.road->transmitter->transmitLoaded (result);
    environment.settle();

    juce::String error;
    auto tree = StateMigration::readDocument (data, size, error);
    if (tree.isValid())
        StateMigration::upgrade (tree, StateMigration::getCurrentVersion(), error);
}

void xml_text (const std::uint8_t* data, std::size_t size)
{
    std::unique_ptr<juce::XmlElement> element;
    if (BoundedInput::parseXml (textOf (data, size), element, DocumentBytes::documentLimits)
        == BoundedInput::XmlOutcome::ok)
        juce::ValueTree::fromXml (*element);
}

void legacy_bank (const std::uint8_t* data, std::size_t size)
{
    auto& environment = Environment::get();
    LegacyBankStateLoader loader (*environment.road->transmitter, DocumentConverter::getShared());
    const auto source = sourceOf (data, size);
    if (loader.canLoad (source))
        loader.load (source);
    environment.settle();
}

void fxp_file (const std::uint8_t* data, std::size_t size)
{
    auto& environment = Environment::get();
    const auto file = environment.scratch.folder.getChildFile ("fuzz.fxp");
    file.replaceWithData (data, size);
    FxpFile::load (environment.road->core.provider, file);
    environment.settle();
}

void wave_json (const std::uint8_t* data, std::size_t size)
{
    auto& environment = Environment::get();
    WaveStateModel::fromJsonText (textOf (data, size));

    // The same bytes as the clipboard file that another instance (or any program) left.
    const auto file = environment.scratch.folder.getChildFile ("WaveClipboard.json");
    file.replaceWithData (data, size);
    WaveClipboard clipboard (file);
    clipboard.refresh();
}

void texts_file (const std::uint8_t* data, std::size_t size)
{
    // The bytes as a texts file on disk, read by the catalogue's own loader.
    auto& environment = Environment::get();
    const auto file = environment.scratch.folder.getChildFile ("texts.txt");
    file.replaceWithData (data, size);
    Texts catalogue;
    catalogue.initialise ({ TextSource::file, file.getFullPathName() }, false);
    catalogue.verifyTexts();
}

void web_reply (const std::uint8_t* data, std::size_t size)
{
    const auto reply = WebProtocol::parseReply (juce::MemoryBlock (data, size));
    if (reply.outcome != WebProtocol::Reply::Outcome::ok)
        return;

    UpdateCheck::isAcceptableMessage (reply.payload);

    SyncThread::readFileList (reply.payload);
}

void library_dump (const std::uint8_t* data, std::size_t size)
{
    auto& environment = Environment::get();

    struct Library
    {
        explicit Library (const juce::File& folder)
            : database (
                folder.getChildFile ("presets.db").getFullPathName(), [] (juce::String) {}, false)
        {
            DatabaseInitializer::createSchema (database);
        }

        Database database;
    };

    // One library for every input: the import replaces the copies each time, and the swap the live rows.
    static Library library (environment.scratch.folder);
    SyncThread sync (environment.road->core.provider, library.database, environment.scratch.folder, {});
    if (sync.importDump (textOf (data, size)))
        sync.runFinalize();
    environment.settle();
}

juce::String keptLibraryPresetHash (int n)
{
    return juce::MD5 (("own preset " + juce::String (n)).toUTF8()).toHexString();
}

void kept_library (const std::uint8_t* data, std::size_t size)
{
    auto& environment = Environment::get();

    struct Library
    {
        explicit Library (const juce::File& folderToUse)
            : folder (folderToUse)
            , database ((folder.createDirectory(), folder.getChildFile ("presets.db").getFullPathName()),
                        [] (juce::String) {},
                        false)
        {
            DatabaseInitializer::createSchema (database);
            // The seeds' own presets have their data files, so that their rows are carried.
            for (int n = 0; n < 4; ++n)
            {
                const auto file = presetDataFilePath (folder, keptLibraryPresetHash (n));
                file.getParentDirectory().createDirectory();
                file.replaceWithText ("preset " + juce::String (n));
            }
        }

        juce::File folder;
        Database database;
    };

    static Library library (environment.scratch.folder.getChildFile ("kept"));
    const auto kept = library.folder.getChildFile ("presets-kept.db");
    const juce::File log (kept.getFullPathName() + "-wal");
    const auto length = size < 4
                            ? (std::size_t) 0
                            : juce::jmin ((std::size_t) ((juce::uint32) data[0] << 24 | (juce::uint32) data[1] << 16
                                                         | (juce::uint32) data[2] << 8 | data[3]),
                                          size - 4);
    const auto* file = data + juce::jmin (size, (std::size_t) 4);
    kept.replaceWithData (file, length);
    if (const auto rest = size - (std::size_t) (file - data) - length; rest > 0)
        log.replaceWithData (file + length, rest);
    else
        log.deleteFile();

    LibraryCarry::carry (kept, library.database);
    // The library as it was for the next input.
    library.database.executeRaw ("DELETE FROM presets; DELETE FROM pack_positions; DELETE FROM packs; DELETE FROM "
                                 "queue; DELETE FROM files1;",
                                 nullptr);
}

Function find (const char* name)
{
    static const std::pair<const char*, Function> table[] = {
        { "state_document", state_document }, { "xml_text", xml_text },
        { "legacy_bank", legacy_bank },       { "fxp_file", fxp_file },
        { "wave_json", wave_json },           { "texts_file", texts_file },
        { "web_reply", web_reply },           { "library_dump", library_dump },
        { "kept_library", kept_library },
    };

    for (const auto& [key, function] : table)
        if (std::strcmp (key, name) == 0)
            return function;

    return nullptr;
}
} // namespace FuzzTargets
