// Offline render tool: reads a WAV, processes it through a built VST3 or LV2
// bundle as a host would, and writes the result as a 24-bit WAV.
//
//   kestrelon_render [--preset FILE] <bundle.vst3|bundle.lv2> <input.wav> <output.wav> [block size]
//
// FILE is a preset file (".fxp") or a state document in any of its byte forms; the plug-in is given it as a host
// restores a project before the input plays.

#include "../QuietAlsa.h"
#include "../ToolUsage.h"
#include "PluginLoader.h"
#include "core/BoundedInput.h"
#include "document/FxpFile.h"
#include "document/migration/StateMigration.h"

#include <iostream>

namespace
{
const char* const renderUsage =
    "usage: kestrelon_render [--preset FILE] <bundle.vst3|bundle.lv2> <input.wav> <output.wav> [block size]\n"
    "FILE is a preset file (.fxp) or a state document; the block size is 1 to 8192 samples (default 512).\n";

int fail (const juce::String& message)
{
    std::cerr << "kestrelon_render: " << message << std::endl;
    return 1;
}

/** The state document of a preset file or of a document file, checked as the plug-in's own loader reads it: empty
    with `error` set when it is none. */
juce::MemoryBlock readPreset (const juce::File& file, juce::String& error)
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
                + (problem.isNotEmpty() ? ": " + problem : juce::String());
        return {};
    }
    return bytes;
}

/** The text of the Turtle string literal that follows `predicate` in `turtle` (range of its characters), or an
    empty range. Base64 text holds no quote, so the literal ends at the next quote. */
juce::Range<int> findTurtleLiteral (const juce::String& turtle, const juce::String& predicate)
{
    const auto at = turtle.indexOf (predicate);
    if (at < 0)
        return {};
    const auto open = turtle.indexOfChar (at + predicate.length(), '"');
    if (open < 0)
        return {};
    auto start = open + 1;
    while (start < turtle.length() && turtle[start] == '"' && start < open + 3)
        ++start; // a long literal opens with three quotes
    const auto close = turtle.indexOfChar (start, '"');
    return close < 0 ? juce::Range<int>() : juce::Range<int> (start, close);
}

/** Hands `document` to the plug-in as its host's restore does: inside the envelope in which the hosting format keeps
    the plug-in's own state (JUCE's VST3 host: the element "IComponent" of its state in base64; JUCE's LV2 host: the
    plug-in's "StateString" property, base64 in a Turtle state). The envelope is the plug-in's own current state. */
bool restoreDocument (juce::AudioPluginInstance& plugin, const juce::MemoryBlock& document, juce::String& error)
{
    juce::MemoryBlock current;
    plugin.getStateInformation (current);
    const auto format = plugin.getPluginDescription().pluginFormatName;
    const auto encoded = document.toBase64Encoding();

    if (format == "VST3")
    {
        auto state = juce::AudioProcessor::getXmlFromBinary (current.getData(), (int) current.getSize());
        auto* component = state != nullptr ? state->getChildByName ("IComponent") : nullptr;
        if (component == nullptr)
        {
            error = "the VST3 host keeps no component state for the preset";
            return false;
        }
        component->deleteAllChildElements();
        component->addTextElement (encoded);
        juce::MemoryBlock restored;
        juce::AudioProcessor::copyXmlToBinary (*state, restored);
        plugin.setStateInformation (restored.getData(), (int) restored.getSize());
        return true;
    }

    auto turtle = current.toString();
    const auto literal = findTurtleLiteral (turtle, "StateString>");
    if (literal.isEmpty())
    {
        error = "the " + format + " host keeps no state string for the preset";
        return false;
    }
    turtle = turtle.replaceSection (literal.getStart(), literal.getLength(), encoded);
    const juce::MemoryBlock restored (turtle.toRawUTF8(), turtle.getNumBytesAsUTF8());
    plugin.setStateInformation (restored.getData(), (int) restored.getSize());
    return true;
}

/** The audio as a 24-bit WAV file, written through a temporary file that replaces `output` only when every byte
    is written (the preset files' way of writing). */
juce::Result writeWav (const juce::File& output, const juce::AudioBuffer<float>& audio, double sampleRate)
{
    juce::MemoryBlock bytes;
    {
        auto stream = std::make_unique<juce::MemoryOutputStream> (bytes, false);
        juce::WavAudioFormat wav;
        std::unique_ptr<juce::AudioFormatWriter> writer (
            wav.createWriterFor (stream.get(), sampleRate, (unsigned int) audio.getNumChannels(), 24, {}, 0));
        if (writer == nullptr)
            return juce::Result::fail ("no 24-bit WAV writer for " + juce::String (audio.getNumChannels())
                                       + " channels at " + juce::String (sampleRate) + " Hz");
        stream.release(); // the writer owns it now, and completes the header when it goes
        if (! writer->writeFromAudioSampleBuffer (audio, 0, audio.getNumSamples()))
            return juce::Result::fail ("the WAV writer failed");
    }
    return FxpFile::replaceFile (output, bytes);
}

int run (const juce::StringArray& args, const juce::File& preset)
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
    if (preset != juce::File() && (document = readPreset (preset, error)).isEmpty())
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

    if (! document.isEmpty() && ! restoreDocument (*plugin, document, error))
        return fail (error);
    plugin->setRateAndBufferSizeDetails (sampleRate, blockSize);
    plugin->prepareToPlay (sampleRate, blockSize);
    PluginLoader::process (*plugin, audio, blockSize);
    plugin->releaseResources();

    if (const auto written = writeWav (output, audio, sampleRate); written.failed())
        return fail ("cannot write " + output.getFullPathName() + ": " + written.getErrorMessage());

    std::cout << "Rendered " << length << " samples at " << sampleRate << " Hz through " << plugin->getName() << " ("
              << plugin->getPluginDescription().pluginFormatName << ")"
              << (preset != juce::File() ? " with " + preset.getFileName() : juce::String()) << " into "
              << output.getFullPathName() << std::endl;
    return ToolUsage::finishOutput ("kestrelon_render") ? 0 : 1;
}
} // namespace

int main (int argc, char* argv[])
{
    static const char* const options[]{ "--preset", nullptr };
    if (const auto answered = ToolUsage::check (argc, argv, renderUsage, options); answered >= 0)
        return answered;
    QuietAlsa::install();
    juce::ScopedJuceInitialiser_GUI juce;
    const auto cwd = juce::File::getCurrentWorkingDirectory();
    juce::StringArray args;
    juce::File preset;
    for (int i = 1; i < argc; ++i)
    {
        const auto argument = juce::String::fromUTF8 (argv[i]);
        if (argument == "--preset")
            preset = cwd.getChildFile (juce::String::fromUTF8 (argv[++i]));
        else
            args.add (argument);
    }
    return run (args, preset);
}
