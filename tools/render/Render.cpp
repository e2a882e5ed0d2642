// Offline render tool: reads a WAV, processes it through a built VST3 or LV2
// bundle as a host would, and writes the result as a 32-bit float WAV, which keeps levels above full scale.
//
//   kestrelon_render [--preset FILE] [--tempo BPM] <bundle.vst3|bundle.lv2> <input.wav> <output.wav> [block size]
//
// FILE is a preset file (".fxp") or a state document in any of its byte forms; the plug-in is given it as a host
// restores a project before the input plays. The tool renders as a host's offline render does: on a thread of its
// own, with the message loop running, the transport playing from the input's start at BPM (120 by default), and
// the plug-in told it renders offline, so that it prepares the files its state names before its first block.

#include "../QuietAlsa.h"
#include "../ToolTexts.h"
#include "../ToolUsage.h"
#include "../sounds/FactorySounds.h"
#include "PluginLoader.h"
#include "core/BoundedInput.h"
#include "document/DocumentFilePaths.h"
#include "document/FxpFile.h"
#include "document/migration/StateMigration.h"
#include "engine/KestrelonContext.h"
#include "engine/KestrelonFilePathProvider.h"
#include "engine/NoiseDefinitionLoader.h"
#include "engine/RunningPlayHead.h"
#include "engine/ThreadedImpulseResponseLoader.h"
#include "library/DatabaseInitializer.h"
#include "library/sync/DownloadHandler.h"
#include "tables/FilePathProviderIds.h"

#include <sqlite3.h>

#include <cerrno>
#include <cstdlib>
#include <functional>
#include <iostream>

namespace
{
const char* const renderUsage =
    "usage: kestrelon_render [--preset FILE] [--tempo BPM] <bundle.vst3|bundle.lv2> <input.wav> <output.wav> "
    "[block size]\n"
    "FILE is a preset file (.fxp) or a state document; BPM is the tempo of the transport, which plays from the\n"
    "input's start (20 to 999, default 120); the block size is 1 to 8192 samples (default 512).\n"
    "The output is a 32-bit float WAV: levels above full scale stay as the plug-in gave them.\n";

/** A tempo from 20 to 999 BPM, whole or with decimals, with nothing else around it. */
bool readTempo (const char* text, double& tempo)
{
    if (text == nullptr || text[0] < '0' || text[0] > '9')
        return false;
    errno = 0;
    char* end = nullptr;
    const double number = std::strtod (text, &end);
    if (errno != 0 || end == text || *end != '\0' || ! (number >= 20.0 && number <= 999.0))
        return false;
    tempo = number;
    return true;
}

/** Processes the audio through the plug-in on a thread of its own, as a host's render does, while the calling
    (message) thread turns the message loop; it stops turning when the render has ended. No quit message ends it:
    JUCE's loop never dispatches again after one, and what the plug-in tells its host late in the render (its latency,
    which the instance's freeing waits for) would never arrive. */
class RenderThread final : public juce::Thread
{
public:
    RenderThread (juce::AudioPluginInstance& plugin, juce::AudioBuffer<float>& audio, int blockSize, double tempo)
        : juce::Thread ("kestrelon_render")
        , m_plugin (plugin)
        , m_audio (audio)
        , m_blockSize (blockSize)
        , m_transport (tempo)
    {
    }

    void renderWithMessageLoop()
    {
        m_plugin.setPlayHead (&m_transport);
        startThread();
        while (isThreadRunning())
            juce::MessageManager::getInstance()->runDispatchLoopUntil (5);
        waitForThreadToExit (-1);
        m_plugin.setPlayHead (nullptr);
    }

    void run() override { PluginLoader::process (m_plugin, m_audio, m_blockSize, &m_transport); }

private:
    juce::AudioPluginInstance& m_plugin;
    juce::AudioBuffer<float>& m_audio;
    const int m_blockSize;
    RunningPlayHead m_transport;
};

int fail (const juce::String& message)
{
    std::cerr << "kestrelon_render: " << message << std::endl;
    return 1;
}

/** The state document of a preset file or of a document file, checked as the plug-in's own loader reads it (the
    upgraded tree in `tree`): empty with `error` set when it is none. */
juce::MemoryBlock readPreset (const juce::File& file, juce::ValueTree& tree, juce::String& error)
{
    juce::MemoryBlock bytes;
    if (BoundedInput::readFile (file, FxpFile::maximumFileSize, bytes) != BoundedInput::ReadOutcome::ok)
    {
        error = "cannot read " + file.getFullPathName();
        return {};
    }
    if (const auto chunk = FxpFile::findChunk (bytes.getData(), bytes.getSize()))
        bytes = juce::MemoryBlock (static_cast<const char*> (bytes.getData()) + *chunk, bytes.getSize() - *chunk);

    juce::String problem;
    auto document = StateMigration::readDocument (bytes.getData(), bytes.getSize(), problem);
    if (! document.isValid() || ! StateMigration::upgrade (document, {}, problem))
    {
        error = file.getFullPathName() + " is no state document the plug-in loads"
                + (problem.isNotEmpty() ? ": " + ToolTexts::documentError (problem) : juce::String());
        return {};
    }
    tree = document;
    return bytes;
}

/** The value of a state element's member `id` (a child holding "id" and "value"). */
juce::String memberOf (const juce::ValueTree& element, const juce::String& id)
{
    for (const auto& child : element)
        if (child.getProperty ("id").toString() == id)
            return child.getProperty ("value").toString();
    return {};
}

/** The paths the library's table ("files1" of the library database in the product's data folder) lists for a kind,
    read without writing anything; empty when there is no library yet or it cannot be read. */
juce::StringArray libraryListedPaths (const juce::String& kind)
{
    juce::StringArray paths;
    const auto file = KestrelonContext::getProductDataFolder().getChildFile (DatabaseInitializer::getFileName());
    if (! file.existsAsFile())
        return paths;
    sqlite3* db = nullptr;
    if (sqlite3_open_v2 (file.getFullPathName().toRawUTF8(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK)
    {
        sqlite3_stmt* statement = nullptr;
        if (sqlite3_prepare_v2 (db, "SELECT path FROM files1 WHERE kind = ?1;", -1, &statement, nullptr) == SQLITE_OK)
        {
            sqlite3_bind_text (statement, 1, kind.toRawUTF8(), -1, SQLITE_TRANSIENT);
            while (sqlite3_step (statement) == SQLITE_ROW)
                paths.add (juce::String::fromUTF8 (reinterpret_cast<const char*> (sqlite3_column_text (statement, 0))));
        }
        sqlite3_finalize (statement);
    }
    sqlite3_close (db);
    return paths;
}

/** Whether an impulse-response file opens as the plug-in's loader opens one. */
bool readsAsImpulseResponse (const juce::File& file)
{
    ImpulseResponseSource source;
    source.kind = ImpulseResponseSource::downloaded;
    source.file = file;
    juce::String error;
    return ThreadedImpulseResponseLoader::openReader (source, error) != nullptr;
}

/** One sound a state document names that does not play: what is wrong with it and what the tool advises (none when
    nothing the user runs here makes it), and the sound with what the plug-in plays in its place. */
struct UnplayedSound
{
    juce::String problem;
    juce::String advice;
    juce::String entry;
};

/** Every sound the shown Reverb and Noise modules of a state document name that cannot play as named: a library
    sound not on this computer, cut short or unreadable, a sound the library does not hold, a user's own file that is
    not there or cannot be read. Each with what the plug-in plays instead (the built-in hall for a response, no noise
   for a noise) and, for a library sound that `kestrelon_library install-sounds` makes, that advice. */
std::vector<UnplayedSound> unplayedSoundsOf (const juce::ValueTree& document)
{
    struct Kind
    {
        const char* module;
        const char* band;
        const char* member;
        const char* kind;
        const char* instead;
        const char* userFolder;
        const char* known[2];
    };
    const Kind kinds[] = { { "ReverbState",
                             "ReverbBandState",
                             "impulseResponseFile",
                             "reverb",
                             "the built-in hall",
                             "Kestrelon 3 User Reverbs",
                             { FilePathProviderIds::reverbOffEntry, FilePathProviderIds::reverbStandardHallEntry } },
                           { "NoiseState",
                             "NoiseBandState",
                             "file",
                             "noise",
                             "no noise",
                             "Kestrelon 3 User Noises",
                             { FilePathProviderIds::noiseOffEntry, FilePathProviderIds::noiseWhiteEntry } } };
    const auto folders = KestrelonContext::getLibrarySoundFolders();
    std::map<juce::String, juce::StringArray> listed;
    std::vector<UnplayedSound> unplayed;
    const auto add = [&unplayed] (const juce::String& problem, const juce::String& advice, const juce::String& entry)
    {
        for (const auto& known : unplayed)
            if (known.entry == entry)
                return;
        unplayed.push_back ({ problem, advice, entry });
    };
    const std::function<void (const juce::ValueTree&, const Kind*)> visit =
        [&] (const juce::ValueTree& element, const Kind* within)
    {
        for (const auto& kind : kinds)
            if (element.hasType (kind.module))
                within = memberOf (element, "VISIBLE") == "0" ? nullptr : &kind;
        if (within == nullptr || ! element.hasType (within->band))
        {
            for (const auto& child : element)
                visit (child, within);
            return;
        }
        const auto path = memberOf (element, within->member);
        if (path.isEmpty())
            return;
        const auto entry = "\"" + path + "\" (" + within->instead + " plays in its place)";
        if (path.endsWith (FilePathProviderIds::generatedSuffix))
        {
            // The built-in sounds; any other generated name plays as off.
            if (path != within->known[0] && path != within->known[1])
                add ("names sounds that are not in the library", {}, entry);
            return;
        }
        const bool isNoise = juce::String (within->kind) == "noise";
        MultiSourceFilePathProvider paths ({}, ':', '/');
        const auto folder = folders.find (within->kind);
        paths.setSource ({}, folder != folders.end() ? folder->second.getFullPathName() : juce::String());
        paths.setSource ("custom", KestrelonFilePathProvider::userContentFolder (within->userFolder));
        const auto file = DocumentFilePaths::resolve (paths, path);
        const bool plays =
            isNoise ? NoiseDefinitionLoader::load (path, file, {}) != nullptr : readsAsImpulseResponse (file);
        if (plays)
            return;
        if (path.startsWith (":"))
        {
            add (file.existsAsFile() ? "names sounds of your own that cannot be read"
                                     : "names sounds of your own that are not on this computer",
                 {},
                 entry);
            return;
        }
        auto& libraryPaths = listed[within->kind];
        if (libraryPaths.isEmpty())
            libraryPaths = libraryListedPaths (within->kind);
        if (! libraryPaths.contains (path))
        {
            add ("names sounds that are not in the library", {}, entry);
            return;
        }
        // A file the library lists that is not there or cut short, which the library tool makes when it holds it.
        const bool cutShort = file.existsAsFile() && file.getSize() < DownloadHandler::minimumFileSize;
        const bool makes =
            (! file.existsAsFile() || cutShort) && FactorySounds::render (within->kind, path).has_value();
        if (! file.existsAsFile())
            add ("names library sounds that are not on this computer",
                 makes ? "kestrelon_library install-sounds puts them there" : "",
                 entry);
        else
            add (cutShort ? "names library sounds that are cut short on this computer"
                          : "names library sounds that cannot be read",
                 makes ? "kestrelon_library install-sounds makes them again" : "",
                 entry);
    };
    visit (document, nullptr);
    return unplayed;
}

/** The tool's report of the sounds that did not play, one line for each kind of problem, on standard error. */
void reportUnplayedSounds (const std::vector<UnplayedSound>& unplayed)
{
    std::vector<std::pair<juce::String, juce::String>> problems;
    for (const auto& sound : unplayed)
        if (std::find (problems.begin(), problems.end(), std::pair{ sound.problem, sound.advice }) == problems.end())
            problems.emplace_back (sound.problem, sound.advice);
    for (const auto& [problem, advice] : problems)
    {
        juce::StringArray entries;
        for (const auto& sound : unplayed)
            if (sound.problem == problem && sound.advice == advice)
                entries.add (sound.entry);
        std::cerr << "kestrelon_render: the preset " << problem << (advice.isNotEmpty() ? " (" + advice + ")" : "")
                  << ": " << entries.joinIntoString (", ") << std::endl;
    }
}

/** The audio as a 32-bit float WAV file (JUCE writes its 32-bit WAV as floats): what the plug-in gave, levels above
    full scale included, where an integer file would clip them without a word. Written through a temporary file that
    replaces `output` only when every byte is written (the preset files' way of writing). */
juce::Result writeWav (const juce::File& output, const juce::AudioBuffer<float>& audio, double sampleRate)
{
    juce::MemoryBlock bytes;
    {
        auto stream = std::make_unique<juce::MemoryOutputStream> (bytes, false);
        juce::WavAudioFormat wav;
        std::unique_ptr<juce::AudioFormatWriter> writer (
            wav.createWriterFor (stream.get(), sampleRate, (unsigned int) audio.getNumChannels(), 32, {}, 0));
        if (writer == nullptr)
            return juce::Result::fail ("no 32-bit float WAV writer for " + juce::String (audio.getNumChannels())
                                       + " channels at " + juce::String (sampleRate) + " Hz");
        stream.release(); // the writer owns it now, and completes the header when it goes
        if (! writer->writeFromAudioSampleBuffer (audio, 0, audio.getNumSamples()))
            return juce::Result::fail ("the WAV writer failed");
    }
    return FxpFile::replaceFile (output, bytes);
}

int run (const juce::StringArray& args, const juce::File& preset, double tempo)
{
    if (args.size() < 3 || args.size() > 4)
        return ToolUsage::print (renderUsage, false);
    int blockSize = 512;
    if (args.size() > 3 && ! ToolUsage::readInteger (args[3].toRawUTF8(), 1, 8192, blockSize))
        return ToolUsage::print (renderUsage, false);

    const auto cwd = juce::File::getCurrentWorkingDirectory();
    const auto bundle = cwd.getChildFile (args[0]);
    const auto input = cwd.getChildFile (args[1]);
    const auto output = cwd.getChildFile (args[2]);

    juce::String error;
    juce::MemoryBlock document;
    juce::ValueTree tree;
    if (preset != juce::File() && (document = readPreset (preset, tree, error)).isEmpty())
        return fail (error);

    juce::AudioFormatManager formats;
    formats.registerBasicFormats();
    std::unique_ptr<juce::AudioFormatReader> reader (formats.createReaderFor (input));
    if (reader == nullptr)
        return fail ("cannot read " + input.getFullPathName());
    if (reader->lengthInSamples <= 0 || reader->lengthInSamples > std::numeric_limits<int>::max())
        return fail ("unsupported length in " + input.getFullPathName());

    const auto length = (int) reader->lengthInSamples;
    const auto sampleRate = reader->sampleRate;
    const auto channels = (int) reader->numChannels;
    juce::AudioBuffer<float> audio (channels, length);
    if (! reader->read (&audio, 0, length, 0, true, true))
        return fail ("cannot read the samples of " + input.getFullPathName());

    auto plugin = PluginLoader::load (bundle, sampleRate, blockSize, error);
    if (plugin == nullptr)
        return fail (error);

    if (! document.isEmpty() && ! PluginLoader::restoreDocument (*plugin, document, error))
        return fail (error);
    plugin->setRateAndBufferSizeDetails (sampleRate, blockSize);
    plugin->setNonRealtime (true);
    plugin->prepareToPlay (sampleRate, blockSize);
    RenderThread (*plugin, audio, blockSize, tempo).renderWithMessageLoop();
    plugin->releaseResources();

    if (const auto written = writeWav (output, audio, sampleRate); written.failed())
        return fail ("cannot write " + output.getFullPathName() + ": " + written.getErrorMessage());

    // A preset whose sounds are not all here plays without them: the output is what the plug-in gives, and the tool
    // names each sound that did not play, with what played in its place.
    reportUnplayedSounds (unplayedSoundsOf (tree));

    std::cout << "Rendered " << length << " samples at " << sampleRate << " Hz through " << plugin->getName() << " ("
              << plugin->getPluginDescription().pluginFormatName << ")"
              << (preset != juce::File() ? " with " + preset.getFileName() : juce::String()) << " into "
              << output.getFullPathName() << std::endl;
    return ToolUsage::finishOutput ("kestrelon_render") ? 0 : 1;
}
} // namespace

int main (int argc, char* argv[])
{
    static const char* const options[]{ "--preset", "--tempo", nullptr };
    if (const auto answered = ToolUsage::check (argc, argv, renderUsage, options); answered >= 0)
        return answered;
    QuietAlsa::install();
    juce::ScopedJuceInitialiser_GUI juce;
    const auto cwd = juce::File::getCurrentWorkingDirectory();
    juce::StringArray args;
    juce::File preset;
    double tempo = RunningPlayHead::defaultTempo;
    for (int i = 1; i < argc; ++i)
    {
        const auto argument = juce::String::fromUTF8 (argv[i]);
        if (argument == "--preset")
            preset = cwd.getChildFile (juce::String::fromUTF8 (argv[++i]));
        else if (argument == "--tempo")
        {
            if (! readTempo (argv[++i], tempo))
                return ToolUsage::print (renderUsage, false);
        }
        else
            args.add (argument);
    }
    return run (args, preset, tempo);
}
