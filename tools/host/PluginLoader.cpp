#include "PluginLoader.h"

namespace PluginLoader
{
namespace
{
std::unique_ptr<juce::AudioPluginFormat> makeFormatFor (const juce::File& bundle)
{
    if (bundle.hasFileExtension ("vst3"))
        return std::make_unique<juce::VST3PluginFormat>();
    if (bundle.hasFileExtension ("lv2"))
        return std::make_unique<juce::LV2PluginFormat>();
    return {};
}

/** The URIs that a bundle's manifest declares as plug-ins ("<uri>" followed by "a lv2:Plugin"). */
juce::StringArray pluginUrisInManifest (const juce::File& bundle)
{
    juce::StringArray uris;
    const auto manifest = bundle.getChildFile ("manifest.ttl").loadFileAsString();
    int start = 0;
    while ((start = manifest.indexOfChar (start, '<')) >= 0)
    {
        const auto end = manifest.indexOfChar (start, '>');
        if (end < 0)
            break;
        const auto uri = manifest.substring (start + 1, end);
        if (manifest.substring (end + 1).trimStart().startsWith ("a lv2:Plugin"))
            uris.addIfNotAlreadyThere (uri);
        start = end + 1;
    }
    return uris;
}

juce::StringArray findIdentifiers (juce::AudioPluginFormat& format, const juce::File& bundle)
{
    // JUCE's LV2 hosting ignores LV2_PATH: search the bundle's folder and use the URIs found. The search also lists
    // plug-ins installed system-wide, so only those that the bundle's own manifest declares are kept.
    if (dynamic_cast<juce::LV2PluginFormat*> (&format) != nullptr)
    {
        const auto found =
            format.searchPathsForPlugins (juce::FileSearchPath (bundle.getParentDirectory().getFullPathName()), false);
        const auto own = pluginUrisInManifest (bundle);
        if (own.isEmpty())
            return found;
        juce::StringArray kept;
        for (const auto& uri : found)
            if (own.contains (uri))
                kept.add (uri);
        return kept;
    }
    return { bundle.getFullPathName() };
}
} // namespace

std::unique_ptr<juce::AudioPluginInstance> load (const juce::File& bundle,
                                                 double sampleRate,
                                                 int blockSize,
                                                 juce::String& error)
{
    auto format = makeFormatFor (bundle);
    if (format == nullptr)
    {
        error = "Not a VST3 or LV2 bundle: " + bundle.getFullPathName();
        return nullptr;
    }
    if (! bundle.exists())
    {
        error = "No such bundle: " + bundle.getFullPathName();
        return nullptr;
    }

    juce::OwnedArray<juce::PluginDescription> descriptions;
    for (const auto& identifier : findIdentifiers (*format, bundle))
        format->findAllTypesForFile (descriptions, identifier);

    if (descriptions.isEmpty())
    {
        error = "No plug-in found in " + bundle.getFullPathName();
        return nullptr;
    }

    auto instance = format->createInstanceFromDescription (*descriptions.getFirst(), sampleRate, blockSize, error);
    return instance;
}

void process (juce::AudioPluginInstance& plugin, juce::AudioBuffer<float>& audio, int blockSize)
{
    const auto channels = juce::jmax (plugin.getTotalNumInputChannels(), plugin.getTotalNumOutputChannels());
    juce::AudioBuffer<float> block (channels, blockSize);
    juce::MidiBuffer midi;

    for (int start = 0; start < audio.getNumSamples(); start += blockSize)
    {
        const auto length = juce::jmin (blockSize, audio.getNumSamples() - start);
        block.setSize (channels, length, false, false, true);
        block.clear();
        for (int channel = 0; channel < juce::jmin (channels, audio.getNumChannels()); ++channel)
            block.copyFrom (channel, 0, audio, channel, start, length);

        midi.clear();
        plugin.processBlock (block, midi);

        for (int channel = 0; channel < audio.getNumChannels(); ++channel)
            audio.copyFrom (channel, start, block, juce::jmin (channel, plugin.getTotalNumOutputChannels() - 1), 0, length);
    }
}
} // namespace PluginLoader
