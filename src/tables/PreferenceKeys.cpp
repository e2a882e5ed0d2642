#include "tables/PreferenceKeys.h"

#include <algorithm>
#include <cstdlib>

namespace PreferenceKeys
{
#define KESTRELON_PREFERENCE_KEY(function, KeyClass, name) \
    const PreferenceKey& function()                        \
    {                                                      \
        static const KeyClass key{ name };                 \
        return key;                                        \
    }

KESTRELON_PREFERENCE_KEY (username, PreferenceKey, "Username")
KESTRELON_PREFERENCE_KEY (showLegacyPresets, PreferenceKey, "ShowLegacyPresets")
KESTRELON_PREFERENCE_KEY (scaling, PreferenceKey, "Scaling")
KESTRELON_PREFERENCE_KEY (colourMode, PreferenceKey, "ColourMode")
KESTRELON_PREFERENCE_KEY (useConstantBaseLatency, PreferenceKey, "UseConstantBaseLatency")
KESTRELON_PREFERENCE_KEY (snapToGridByDefault, PreferenceKey, "SnapToGridByDefault")
KESTRELON_PREFERENCE_KEY (snapPitchToGridByDefault, PreferenceKey, "SnapPitchToGridByDefault")
KESTRELON_PREFERENCE_KEY (fxpDirectory, PreferenceKey, "FxpDirectory")
KESTRELON_PREFERENCE_KEY (textsFilePath, PreferenceKey, "TextsFilePath")
KESTRELON_PREFERENCE_KEY (sync, PreferenceKey, "Sync")
KESTRELON_PREFERENCE_KEY (downloadFileDialog, PreferenceKeyWithVersionAndSuffix, "DownloadFileDialog")
KESTRELON_PREFERENCE_KEY (masterPolyphony, PreferenceKeyWithVersionAndSuffix, "MasterPolyphony")
KESTRELON_PREFERENCE_KEY (lastUpdateCheck, PreferenceKeyWithVersionAndSuffix, "LastUpdateCheck")
KESTRELON_PREFERENCE_KEY (lastUpdateCheckWorked, PreferenceKeyWithVersionAndSuffix, "LastUpdateCheckWorked")
KESTRELON_PREFERENCE_KEY (lastUpdateCheckMessage, PreferenceKeyWithVersionAndSuffix, "LastUpdateCheckMessage")

#undef KESTRELON_PREFERENCE_KEY

int readInt (const juce::String& stored)
{
    return std::atoi (stored.toRawUTF8());
}

juce::int64 readInt64 (const juce::String& stored)
{
    return std::atoll (stored.toRawUTF8());
}

int readScaling (const juce::String& stored)
{
    const auto value = readInt (stored);
    return std::find (offeredScales.begin(), offeredScales.end(), value) != offeredScales.end() ? value : 100;
}

bool readHighContrast (const juce::String& stored)
{
    return stored == "highContrast";
}

bool readUseConstantBaseLatency (const juce::String& stored)
{
    return stored.isEmpty() || stored == "Y";
}

bool readYesMeansOn (const juce::String& stored)
{
    return stored == "Yes";
}

bool readNoMeansOff (const juce::String& stored)
{
    return stored != "No";
}

juce::File readFxpDirectory (const juce::String& stored)
{
    if (juce::File::isAbsolutePath (stored) && juce::File (stored).isDirectory())
        return juce::File (stored);

    return juce::File::getSpecialLocation (juce::File::userDocumentsDirectory);
}

int readMasterPolyphony (const juce::String& stored, int defaultPolyphony)
{
    const auto value = stored.isNotEmpty() ? readInt (stored) : defaultPolyphony;
    return value >= 1 ? value : defaultPolyphony;
}

bool isUpdateCheckDue (juce::int64 nowSeconds, const juce::String& lastCheck, const juce::String& lastCheckWorked)
{
    const auto interval = lastCheckWorked == "Y" ? juce::int64{ 172800 } : juce::int64{ 1800 };
    return nowSeconds - readInt64 (lastCheck) >= interval;
}

bool isSyncRunningElsewhere (juce::int64 nowMilliseconds, const juce::String& stored)
{
    return stored.isNotEmpty() && nowMilliseconds - readInt64 (stored) <= 1999;
}
} // namespace PreferenceKeys
