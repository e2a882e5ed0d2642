#pragma once

#include "core/JuceHeaders.h"

/** Loads a built plug-in bundle as a host would, through JUCE's hosting classes.
    Message thread. */
namespace PluginLoader
{
/** Creates an instance of the plug-in in a ".vst3" or ".lv2" bundle. Returns
    nullptr and fills `error` when the bundle cannot be loaded. */
std::unique_ptr<juce::AudioPluginInstance>
load (const juce::File& bundle, double sampleRate, int blockSize, juce::String& error);

/** The URI of the plug-in that an LV2 bundle's manifest declares ("<uri> a lv2:Plugin"), or empty when the
    bundle has no manifest or declares none. */
juce::String findLv2PluginUri (const juce::File& bundle);

/** Processes `audio` in place through `plugin` in blocks of `blockSize`, with
    silence on any extra input channels. The plug-in must be prepared. */
void process (juce::AudioPluginInstance& plugin, juce::AudioBuffer<float>& audio, int blockSize);
} // namespace PluginLoader
