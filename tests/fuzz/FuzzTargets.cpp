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

#include <algorithm>
#include <cstring>
#include <vector>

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

/** The log of a kept-library input as the target hands it to the salvage (`mend`): each frame's checksum, and the
    header's, made again over what the fuzzer left in it (page number, database size, page image), in the chain SQLite
    builds and the salvage checks. A mutation inside a frame then changes what the salvage reads instead of ending the
    log there; the salts are left as they are (a frame whose salts differ from the header's still ends it, as an old
    frame of a reused log does). A header whose format version is odd (SQLite writes 3007000) keeps the log's bytes as
    they are, so that the fuzzer also reaches the checks of a log SQLite would not apply. `taken` (may be null) receives
   the frames the salvage takes, each as its page number, the database size and the MD5 digest of its page image, with
   spaces between: every frame up to the first whose salts or checksum do not match or whose page number is 0. */
void mendLog (juce::MemoryBlock& log, bool mend, juce::StringArray* taken)
{
    auto* bytes = static_cast<juce::uint8*> (log.getData());
    const auto size = log.getSize();
    const auto word = [] (const juce::uint8* p)
    { return (juce::uint32) p[0] << 24 | (juce::uint32) p[1] << 16 | (juce::uint32) p[2] << 8 | p[3]; };
    if (size < 32)
        return;
    const auto magic = word (bytes), frameSize = word (bytes + 8);
    if ((magic != 0x377f0682 && magic != 0x377f0683) || frameSize < 512 || frameSize > 65536
        || (frameSize & (frameSize - 1)) != 0)
        return;
    mend = mend && (word (bytes + 4) & 1) == 0;
    const bool bigEndianWords = (magic & 1) != 0;
    juce::uint32 s0 = 0, s1 = 0;
    const auto sum = [&] (const juce::uint8* from, size_t count)
    {
        for (size_t i = 0; i + 8 <= count; i += 8)
        {
            const auto first = bigEndianWords ? word (from + i) : juce::ByteOrder::littleEndianInt (from + i);
            const auto second = bigEndianWords ? word (from + i + 4) : juce::ByteOrder::littleEndianInt (from + i + 4);
            s0 += first + s1;
            s1 += second + s0;
        }
    };
    // Mended, the checksum at `p` is the chain's; either way it passes when it is.
    const auto check = [&] (juce::uint8* p)
    {
        for (int i = 0; mend && i < 4; ++i)
        {
            p[i] = (juce::uint8) (s0 >> (24 - 8 * i));
            p[4 + i] = (juce::uint8) (s1 >> (24 - 8 * i));
        }
        return word (p) == s0 && word (p + 4) == s1;
    };
    sum (bytes, 24);
    bool passing = check (bytes + 24);
    for (size_t at = 32; at + 24 + frameSize <= size; at += 24 + frameSize)
    {
        auto* frame = bytes + at;
        sum (frame, 8);
        sum (frame + 24, frameSize);
        passing = check (frame + 16) && passing && std::memcmp (frame + 8, bytes + 16, 8) == 0 && word (frame) != 0;
        if (! passing && ! mend)
            break;
        if (passing && taken != nullptr)
            taken->add (juce::String (word (frame)) + " " + juce::String (word (frame + 4)) + " "
                        + juce::MD5 (frame + 24, frameSize).toHexString());
    }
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
    // A measurement of the fuzzing: KESTRELON_FUZZ_LOG_AS_IS hands the log over as the fuzzer left it, and
    // KESTRELON_FUZZ_FRAMES names a file that gets a line for each input, the frames the salvage takes of its log
    // (`scripts/fuzz frames --executed` compares them with the committed corpus's).
    static const auto asIs = juce::SystemStats::getEnvironmentVariable ("KESTRELON_FUZZ_LOG_AS_IS", {}).isNotEmpty();
    static const juce::File frames (juce::SystemStats::getEnvironmentVariable ("KESTRELON_FUZZ_FRAMES", {}));
    juce::StringArray taken;
    if (const auto rest = size - (std::size_t) (file - data) - length; rest > 0)
    {
        juce::MemoryBlock bytes (file + length, rest);
        mendLog (bytes, ! asIs, frames != juce::File() ? &taken : nullptr);
        log.replaceWithData (bytes.getData(), bytes.getSize());
    }
    else
        log.deleteFile();
    if (frames != juce::File())
        frames.appendText (taken.joinIntoString (";") + "\n");

    LibraryCarry::carry (kept, library.database);
    // The library as it was for the next input.
    library.database.executeRaw ("DELETE FROM presets; DELETE FROM pack_positions; DELETE FROM packs; DELETE FROM "
                                 "queue; DELETE FROM files1;",
                                 nullptr);
}

std::size_t
mutateKeptLibrary (std::uint8_t* data, std::size_t size, std::size_t maxSize, unsigned int seed, Mutate mutate)
{
    juce::Random random ((juce::int64) seed);
    const auto word = [] (const std::uint8_t* p)
    { return (juce::uint32) p[0] << 24 | (juce::uint32) p[1] << 16 | (juce::uint32) p[2] << 8 | p[3]; };
    const auto put = [] (std::uint8_t* p, juce::uint32 value)
    {
        for (int i = 0; i < 4; ++i)
            p[i] = (std::uint8_t) (value >> (24 - 8 * i));
    };
    if (size >= 4 && random.nextBool())
    {
        const auto length = juce::jmin ((std::size_t) word (data), size - 4);
        auto* log = data + 4 + length;
        const auto logSize = size - 4 - length;
        const auto frameSize = logSize >= 32 ? (std::size_t) word (log + 8) : 0;
        const auto frames = frameSize >= 512 && frameSize <= 65536 ? (logSize - 32) / (24 + frameSize) : 0;
        if (frames > 0)
        {
            auto* frame = log + 32 + (std::size_t) random.nextInt ((int) frames) * (24 + frameSize);
            // Page numbers and sizes about the database's own (the file's pages and a few beyond), and anywhere.
            const auto filePages = (juce::uint32) (length / frameSize) + 1;
            const auto near = [&] { return (juce::uint32) random.nextInt ((int) filePages + 8); };
            const auto any = [&] { return (juce::uint32) random.nextInt64(); };
            switch (random.nextInt (3))
            {
                case 0:
                    put (frame, random.nextInt (4) == 0 ? any() : near());
                    break;
                case 1:
                    put (frame + 4, random.nextInt (3) == 0 ? 0 : random.nextInt (4) == 0 ? any() : near());
                    break;
                default:
                {
                    // The page image stays its size: what the mutation made of it, cut or padded with zeros.
                    std::vector<std::uint8_t> image (frame + 24, frame + 24 + frameSize);
                    const auto made = mutate (image.data(), image.size(), image.size());
                    std::fill (std::copy_n (image.begin(), juce::jmin (made, frameSize), frame + 24),
                               frame + 24 + frameSize,
                               (std::uint8_t) 0);
                    break;
                }
            }
            return size;
        }
    }
    return mutate (data, size, maxSize);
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
