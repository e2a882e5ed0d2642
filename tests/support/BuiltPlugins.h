#pragma once

#include "core/JuceHeaders.h"

/** Where the build put the plug-in bundles the integration tests load. */
namespace BuiltPlugins
{
juce::File getVst3Bundle();
juce::File getLv2Bundle();
juce::File getStandaloneExecutable();

/** The two plug-in formats a test loads through JUCE's hosting. */
enum class Format
{
    vst3,
    lv2
};

/** The built bundle of `format`. */
inline juce::File getBundle (Format format)
{
    return format == Format::vst3 ? getVst3Bundle() : getLv2Bundle();
}
} // namespace BuiltPlugins
