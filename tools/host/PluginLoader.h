#pragma once

#include "core/JuceHeaders.h"

class RunningPlayHead;

/** Loads a built plug-in bundle as a host would, through JUCE's hosting classes.
    Message thread. */
namespace PluginLoader
{
/** Frees an instance as a host that goes on running does: a VST3 plug-in tells of its changes (latency, parameters)
    from a thread of its own, which JUCE's VST3 host answers with an update posted to its message loop through the
    instance's host context; that context points at the instance, and the plug-in's factory keeps the context JUCE
    handed it last (of the instance set up or described last), so news delivered after the instance went read freed
    memory. On the message thread the host's loop runs until the host has heard the latency the plug-in told (at most
    `unloadWaitMs`, a guard against a plug-in that never tells); then the factory lets go of its host context, so that
    the instance's goes with the instance, and with it whatever news is still on its way. */
struct Unloader
{
    void operator() (juce::AudioPluginInstance* plugin) const;
};

using Instance = std::unique_ptr<juce::AudioPluginInstance, Unloader>;

/** The guard of an instance's freeing against a plug-in that never tells its host of a latency change it made. */
inline constexpr int unloadWaitMs = 20000;

/** Creates an instance of the plug-in in a ".vst3" or ".lv2" bundle. Returns
    nullptr and fills `error` when the bundle cannot be loaded. */
Instance load (const juce::File& bundle, double sampleRate, int blockSize, juce::String& error);

/** The latency a VST3 plug-in has told its host it now runs with (what it answers the host's question itself), or
    the host's value for any other format, whose host reads it with every block. */
int toldLatency (juce::AudioPluginInstance& plugin);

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
