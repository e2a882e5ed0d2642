#include "tables/ProductIdentity.h"

namespace ProductIdentity
{
namespace
{
constexpr const char* defaultWebServiceBase = "https://www.brellinox.com/kestrelon3";
constexpr const char* webServiceEnvironmentKey = "KESTRELON_WEB_SERVICE";
} // namespace

const juce::String& getProductName()
{
    static const juce::String name{ "Kestrelon3" };
    return name;
}

const juce::String& getDisplayName()
{
    static const juce::String name{ JucePlugin_Name };
    return name;
}

const juce::String& getBundleIdentifier()
{
    static const juce::String identifier{ KESTRELON_BUNDLE_ID };
    return identifier;
}

const juce::String& getVersion()
{
    static const juce::String version{ KESTRELON_VERSION_STRING };
    return version;
}

const juce::String& getShortCode()
{
    static const juce::String code{ "KST3" };
    return code;
}

juce::String getWebServiceBase()
{
    auto base = juce::SystemStats::getEnvironmentVariable (webServiceEnvironmentKey, defaultWebServiceBase).trim();
    if (base.isEmpty())
        base = defaultWebServiceBase;
    while (base.endsWithChar ('/'))
        base = base.dropLastCharacters (1);
    return base;
}

juce::String getUpdateCheckAddress()
{
    return getWebServiceBase() + "/update_check.php?product=" + getShortCode() + "&version=" + getVersion();
}

juce::String getTutorialsAddress()
{
    return getWebServiceBase() + "/tutorials";
}

const juce::String& getDefaultPresetKey()
{
    static const juce::String key{ "d2c454b00ad3c16bb6608238ae7d0dc9" };
    return key;
}
} // namespace ProductIdentity
