#pragma once

#include "core/JuceHeaders.h"

class RunningPlayHead;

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

/** Hands a state document of the plug-in's to it as its host's restore does: inside the envelope in which the
    hosting format keeps the plug-in's own state (the plug-in's current state). False with `error` set when the
    format keeps none. */
bool restoreDocument (juce::AudioPluginInstance& plugin, const juce::MemoryBlock& document, juce::String& error);

/** Processes `audio` in place through `plugin` in blocks of `blockSize`, with
    silence on any extra input channels. The plug-in must be prepared. A transport,
    when given, is moved on by each block processed (the plug-in is to play with it). */
void process (juce::AudioPluginInstance& plugin,
              juce::AudioBuffer<float>& audio,
              int blockSize,
              RunningPlayHead* transport = nullptr);
} // namespace PluginLoader
