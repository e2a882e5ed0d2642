// Offline render tool: reads a WAV, processes it through a built VST3 or LV2
// bundle as a host would, and writes the result as a 24-bit WAV.
//
//   kestrelon_render <bundle.vst3|bundle.lv2> <input.wav> <output.wav> [block size]

#include "../ToolUsage.h"
#include "PluginLoader.h"

#include <alsa/asoundlib.h>
#include <iostream>

namespace
{
/** The plug-in lists MIDI ports when it starts; on a machine without a sound card ALSA prints an error line for
    each try. An offline render uses no device, so those lines only hide the tool's own output. */
void quietAlsaError (const char*, int, const char*, int, const char*, ...) {}

const char* const renderUsage =
    "usage: kestrelon_render <bundle.vst3|bundle.lv2> <input.wav> <output.wav> [block size]\n";

int fail (const juce::String& message)
{
    std::cerr << "kestrelon_render: " << message << std::endl;
    return 1;
}

int run (const juce::StringArray& args)
{
    if (args.size() < 3)
        return ToolUsage::print (renderUsage, false);

    const auto cwd = juce::File::getCurrentWorkingDirectory();
    const auto bundle = cwd.getChildFile (args[0]);
    const auto input = cwd.getChildFile (args[1]);
    const auto output = cwd.getChildFile (args[2]);
    const auto blockSize = args.size() > 3 ? juce::jlimit (1, 8192, args[3].getIntValue()) : 512;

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
    reader->read (&audio, 0, length, 0, true, true);

    juce::String error;
    auto plugin = PluginLoader::load (bundle, sampleRate, blockSize, error);
    if (plugin == nullptr)
        return fail (error);

    plugin->setRateAndBufferSizeDetails (sampleRate, blockSize);
    plugin->prepareToPlay (sampleRate, blockSize);
    PluginLoader::process (*plugin, audio, blockSize);
    plugin->releaseResources();

    output.deleteFile();
    std::unique_ptr<juce::OutputStream> stream = std::make_unique<juce::FileOutputStream> (output);
    juce::WavAudioFormat wav;
    std::unique_ptr<juce::AudioFormatWriter> writer (
        wav.createWriterFor (stream.get(), sampleRate, (unsigned int) channels, 24, {}, 0));
    if (writer == nullptr)
        return fail ("cannot write " + output.getFullPathName());
    stream.release();
    writer->writeFromAudioSampleBuffer (audio, 0, length);
    writer.reset();

    std::cout << "Rendered " << length << " samples at " << sampleRate << " Hz through " << plugin->getName()
              << " (" << plugin->getPluginDescription().pluginFormatName << ") into " << output.getFullPathName()
              << std::endl;
    return 0;
}
} // namespace

int main (int argc, char* argv[])
{
    if (const auto answered = ToolUsage::check (argc, argv, renderUsage); answered >= 0)
        return answered;
    snd_lib_error_set_handler (&quietAlsaError);
    juce::ScopedJuceInitialiser_GUI juce;
    juce::StringArray args;
    for (int i = 1; i < argc; ++i)
        args.add (juce::String::fromUTF8 (argv[i]));
    return run (args);
}
