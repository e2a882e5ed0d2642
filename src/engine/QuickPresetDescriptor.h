#pragma once

#include "core/JuceHeaders.h"

class PluginStateTransmitter;
struct BinaryObject;

/** One built-in quick preset of a module: the transmitter that loads it, its module and place in the module's row,
    its label, the embedded ".fxb" bank it comes from and its tooltip (empty for "Init"). A plain record; any thread
    once the rows are built. */
struct QuickPresetDescriptor
{
    PluginStateTransmitter* transmitter = nullptr;
    int flexerId = 0;
    int index = 0;
    juce::String name;
    const BinaryObject* bank = nullptr;
    juce::String description;
};
