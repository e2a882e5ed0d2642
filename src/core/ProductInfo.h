#pragma once

#include "core/JuceHeaders.h"

/** The product record of a plug-in instance's factory. */
struct ProductInfo
{
    /** Number of host parameters; the task queues and host-parameter tables are sized from it. */
    int parameterCount = 0;
    /** Product name without a blank. */
    juce::String productName;
    /** The plug-in's bundle identifier: the application identifier of the preferences. */
    juce::String productIdentifier;
    /** Editor size in pixels at 100 % scale. */
    int editorWidth = 0;
    int editorHeight = 0;
};
