#include "engine/ProductTexts.h"

#include "engine/AudioProcessorBase.h"

juce::String ProductTexts::makeProductTitle (const juce::String& pluginName, const juce::String& version)
{
    return AudioProcessorBase::makeDisplayName (pluginName, version);
}

juce::String ProductTexts::getProductTitle()
{
    return makeProductTitle (JucePlugin_Name, KESTRELON_VERSION_STRING);
}

juce::String ProductTexts::md5HexString (const juce::String& text)
{
    const auto utf8 = text.toRawUTF8();
    return juce::MD5 (utf8, std::strlen (utf8)).toHexString().toLowerCase();
}

void ProductTexts::fillWebLinkParameters (WebLinkParameters& parameters)
{
    if (! parameters.empty())
        return;
    parameters["product"] = getProductTitle();
    parameters["version"] = KESTRELON_VERSION_STRING;
    parameters["system"] = juce::SystemStats::getOperatingSystemName();
}
