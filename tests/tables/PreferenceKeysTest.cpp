#include "tables/PreferenceKeys.h"
#include "core/Preferences.h"
#include "core/ServiceProvider.h"
#include "engine/AudioMath.h"
#include "support/core/CoreMemoryPreferenceStore.h"

#include <gtest/gtest.h>

TEST (PreferenceKeys, StoredKeyTextsArePlainOrVersionedWithTheSharedSuffix)
{
    EXPECT_EQ (PreferenceKeys::scaling().getKeyText(), "Scaling");
    EXPECT_EQ (PreferenceKeys::useConstantBaseLatency().getKeyText(), "UseConstantBaseLatency");
    EXPECT_EQ (PreferenceKeys::sync().getKeyText(), "Sync");

    const auto suffix = "3.6.1" + PreferenceKeyWithVersionAndSuffix::getBuildSuffix();
    EXPECT_EQ (PreferenceKeys::masterPolyphony().getKeyText(), "MasterPolyphony" + suffix);
    EXPECT_EQ (PreferenceKeys::lastUpdateCheckMessage().getKeyText(), "LastUpdateCheckMessage" + suffix);

    // One shared constant per key.
    EXPECT_EQ (&PreferenceKeys::scaling(), &PreferenceKeys::scaling());

    // Every stored key is distinct.
    std::set<juce::String> texts;
    for (auto* key : { &PreferenceKeys::username(),
                       &PreferenceKeys::showLegacyPresets(),
                       &PreferenceKeys::scaling(),
                       &PreferenceKeys::colourMode(),
                       &PreferenceKeys::useConstantBaseLatency(),
                       &PreferenceKeys::snapToGridByDefault(),
                       &PreferenceKeys::snapPitchToGridByDefault(),
                       &PreferenceKeys::fxpDirectory(),
                       &PreferenceKeys::textsFilePath(),
                       &PreferenceKeys::sync(),
                       &PreferenceKeys::downloadFileDialog(),
                       &PreferenceKeys::masterPolyphony(),
                       &PreferenceKeys::lastUpdateCheck(),
                       &PreferenceKeys::lastUpdateCheckWorked(),
                       &PreferenceKeys::lastUpdateCheckMessage() })
        texts.insert (key->getKeyText());
    EXPECT_EQ (texts.size(), 15u);
}

TEST (PreferenceKeys, ReadingsApplyEachKeysDefault)
{
    struct Case
    {
        const char* stored;
        int scaling;
        bool constantLatency;
        bool yesMeansOn;
        bool noMeansOff;
        bool highContrast;
    };

    const Case cases[]{
        { "", 100, true, false, true, false },
        { "150", 150, false, false, true, false },
        { "160", 100, false, false, true, false },
        { "abc", 100, false, false, true, false },
        { "Y", 100, true, false, true, false },
        { "y", 100, false, false, true, false },
        { "N", 100, false, false, true, false },
        { "Yes", 100, false, true, true, false },
        { "yes", 100, false, false, true, false },
        { "No", 100, false, false, false, false },
        { "no", 100, false, false, true, false },
        { "highContrast", 100, false, false, true, true },
        { "HighContrast", 100, false, false, true, false },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.stored);
        EXPECT_EQ (PreferenceKeys::readScaling (c.stored), c.scaling);
        EXPECT_EQ (PreferenceKeys::readUseConstantBaseLatency (c.stored), c.constantLatency);
        EXPECT_EQ (PreferenceKeys::readYesMeansOn (c.stored), c.yesMeansOn);
        EXPECT_EQ (PreferenceKeys::readNoMeansOff (c.stored), c.noMeansOff);
        EXPECT_EQ (PreferenceKeys::readHighContrast (c.stored), c.highContrast);
    }

    EXPECT_EQ (PreferenceKeys::readMasterPolyphony (""), 32);
    EXPECT_EQ (PreferenceKeys::readMasterPolyphony ("16"), 16);
    EXPECT_EQ (PreferenceKeys::readInt64 ("12abc"), 12);
}

TEST (PreferenceKeys, UpdateCheckAndSyncIntervals)
{
    const juce::int64 now = 2'000'000'000;
    const auto ago = [&] (juce::int64 seconds) { return juce::String (now - seconds); };

    EXPECT_TRUE (PreferenceKeys::isUpdateCheckDue (now, "", ""));
    EXPECT_FALSE (PreferenceKeys::isUpdateCheckDue (now, ago (172799), "Y"));
    EXPECT_TRUE (PreferenceKeys::isUpdateCheckDue (now, ago (172800), "Y"));
    EXPECT_FALSE (PreferenceKeys::isUpdateCheckDue (now, ago (47 * 3600), "Y"));
    EXPECT_TRUE (PreferenceKeys::isUpdateCheckDue (now, ago (31 * 60), "N"));
    EXPECT_TRUE (PreferenceKeys::isUpdateCheckDue (now, ago (31 * 60), ""));
    EXPECT_FALSE (PreferenceKeys::isUpdateCheckDue (now, ago (1799), "N"));

    const juce::int64 nowMs = 1'700'000'000'000;
    EXPECT_TRUE (PreferenceKeys::isSyncRunningElsewhere (nowMs, juce::String (nowMs - 1999)));
    EXPECT_FALSE (PreferenceKeys::isSyncRunningElsewhere (nowMs, juce::String (nowMs - 2000)));
    EXPECT_FALSE (PreferenceKeys::isSyncRunningElsewhere (nowMs, ""));
}

TEST (PreferenceKeys, FxpDirectoryFallsBackToDocumentsForAMissingFolder)
{
    const auto documents = juce::File::getSpecialLocation (juce::File::userDocumentsDirectory);
    EXPECT_EQ (PreferenceKeys::readFxpDirectory ("/no/such/folder/anywhere"), documents);
    EXPECT_EQ (PreferenceKeys::readFxpDirectory (""), documents);

    const auto existing = juce::File::getSpecialLocation (juce::File::tempDirectory);
    EXPECT_EQ (PreferenceKeys::readFxpDirectory (existing.getFullPathName()), existing);
}

TEST (PreferenceKeys, MasterPolyphonyIgnoresNumbersBelowOneAndKeepsEveryChange)
{
    for (const auto* stored : { "0", "-4", "x", "" })
        EXPECT_EQ (PreferenceKeys::readMasterPolyphony (stored), 32) << stored;
    EXPECT_EQ (PreferenceKeys::readMasterPolyphony ("1"), 1);

    struct Case
    {
        const char* stored;
        int readAs;
        int changedTo;
        const char* storedAfterwards;
    };
    const Case cases[]{
        { "16", 16, 32, "32" },                                         // a change back to 32 is written too
        { "16", 16, 16, "16" }, { "", 32, 8, "8" }, { "", 32, 32, "" }, // nothing changed: nothing written
        { "0", 32, 0, "0" }, // 0 is no polyphony: read and set, it is ignored
        { "-3", 32, 64, "64" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.stored);
        ProductInfo info;
        info.productName = "Kestrelon3";
        info.productIdentifier = "com.example.kestrelon-polyphony";
        auto store = std::make_shared<CoreMemoryPreferenceStore>();
        {
            ServiceProvider provider;
            provider.addService (ServiceDomain::shared, std::make_unique<Preferences> (provider, info, store));
            auto* preferences = provider.getService<Preferences> (ServiceDomain::shared);
            if (juce::String (c.stored).isNotEmpty())
                preferences->setValue (PreferenceKeys::masterPolyphony(), c.stored);

            auto audioMath = std::make_unique<AudioMath> (provider);
            audioMath->setPolyphonyFromPreference (preferences->getValue (PreferenceKeys::masterPolyphony()));
            EXPECT_EQ (audioMath->getPolyphony(), c.readAs);
            audioMath->setPolyphony (c.changedTo);
            provider.addService (ServiceDomain::shared, std::move (audioMath));
        }
        EXPECT_EQ (store->getValue (info.productIdentifier, PreferenceKeys::masterPolyphony().getKeyText()),
                   juce::String (c.storedAfterwards));
    }
}
