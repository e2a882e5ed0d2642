#pragma once

#include "core/JuceHeaders.h"

/** Where the build put the plug-in bundles the integration tests load. */
namespace BuiltPlugins
{
juce::File getVst3Bundle();
juce::File getLv2Bundle();
juce::File getStandaloneExecutable();
} // namespace BuiltPlugins
