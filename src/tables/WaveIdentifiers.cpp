#include "tables/WaveIdentifiers.h"

namespace WaveIdentifiers
{
const juce::Identifier& getWaveTypeName()
{
    static const juce::Identifier name ("WaveStateModel");
    return name;
}

const juce::String& getPointsKey()
{
    static const juce::String key ("points");
    return key;
}

const juce::Identifier& getPointTypeName()
{
    static const juce::Identifier name ("Point");
    return name;
}

const std::array<juce::String, 3>& getPointMemberNames()
{
    static const std::array<juce::String, 3> names{ "x", "y", "factor" };
    return names;
}

const std::array<juce::String, 9>& getFavoriteWaveFileNames()
{
    static const std::array<juce::String, 9> names{ "Wave1.json", "Wave2.json", "Wave3.json",
                                                    "Wave4.json", "Wave5.json", "Wave6.json",
                                                    "Wave7.json", "Wave8.json", "Wave9.json" };
    return names;
}

const juce::String& getFavoriteWavesFolderName()
{
    static const juce::String name ("favoriteWaves");
    return name;
}

const juce::String& getWaveClipboardPath()
{
    static const juce::String path ("Brellinox/WaveClipboard.json");
    return path;
}
} // namespace WaveIdentifiers
