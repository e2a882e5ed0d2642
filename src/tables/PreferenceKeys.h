#pragma once

#include "core/JuceHeaders.h"
#include "core/PreferenceKey.h"

/** The user preferences' keys, each a process-wide constant built once on first use, and the readings that
    turn their stored texts into values. Defaults live here, with the readers, not in the keys.
    Numbers are read with C atoi/atoll semantics (leading digits count, anything else gives 0); switches by
    exact, case-sensitive comparison. Any thread.
*/
namespace PreferenceKeys
{
const PreferenceKey& username();
const PreferenceKey& showLegacyPresets();
const PreferenceKey& scaling();
const PreferenceKey& colourMode();
const PreferenceKey& useConstantBaseLatency();
const PreferenceKey& snapToGridByDefault();
const PreferenceKey& snapPitchToGridByDefault();
const PreferenceKey& fxpDirectory();
const PreferenceKey& textsFilePath();
const PreferenceKey& sync();
const PreferenceKey& downloadFileDialog();
const PreferenceKey& masterPolyphony();
const PreferenceKey& lastUpdateCheck();
const PreferenceKey& lastUpdateCheckWorked();
const PreferenceKey& lastUpdateCheckMessage();

/** The editor scales offered, in percent. */
inline constexpr std::array<int, 6> offeredScales{ 75, 100, 125, 150, 175, 200 };

/** "Scaling": one of the offered scales, else 100. */
int readScaling (const juce::String& stored);

/** "ColourMode": true exactly for "highContrast". */
bool readHighContrast (const juce::String& stored);

/** "UseConstantBaseLatency": empty is on; otherwise on exactly for "Y". */
bool readUseConstantBaseLatency (const juce::String& stored);

/** "ShowLegacyPresets" and "SnapToGridByDefault": on exactly for "Yes". */
bool readYesMeansOn (const juce::String& stored);

/** "SnapPitchToGridByDefault": on unless exactly "No". */
bool readNoMeansOff (const juce::String& stored);

/** "FxpDirectory": the stored folder when it exists, else the user's documents folder. */
juce::File readFxpDirectory (const juce::String& stored);

/** "MasterPolyphony": the stored number when the text is not empty (atoi) and the number is at least 1, else the
    given default. */
int readMasterPolyphony (const juce::String& stored, int defaultPolyphony = 32);

/** Decimal numbers as stored: C atoi / atoll semantics. */
int readInt (const juce::String& stored);
juce::int64 readInt64 (const juce::String& stored);

/** True when an update check is due: at least 172,800 s after one that worked ("Y"), 1,800 s otherwise. */
bool isUpdateCheckDue (juce::int64 nowSeconds, const juce::String& lastCheck, const juce::String& lastCheckWorked);

/** True when the "Sync" heartbeat shows another instance syncing: not empty and at most 1,999 ms old. */
bool isSyncRunningElsewhere (juce::int64 nowMilliseconds, const juce::String& stored);
} // namespace PreferenceKeys
