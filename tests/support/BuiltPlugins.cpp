#include "BuiltPlugins.h"

namespace BuiltPlugins
{
namespace
{
juce::File artefacts()
{
    return juce::File (KESTRELON_PLUGIN_ARTEFACTS);
}
} // namespace

juce::File getVst3Bundle()
{
    return artefacts().getChildFile ("VST3/Kestrelon 3.vst3");
}

juce::File getLv2Bundle()
{
    return artefacts().getChildFile ("LV2/Kestrelon 3.lv2");
}

juce::File getStandaloneExecutable()
{
    return artefacts().getChildFile ("Standalone/Kestrelon 3");
}
} // namespace BuiltPlugins
