#include "engine/SystemInformationService.h"

#include "core/Preferences.h"
#include "core/ServiceProvider.h"
#include "engine/AudioMath.h"
#include "support/core/CoreMemoryPreferenceStore.h"
#include "support/engine/BusTestProcessor.h"
#include "tables/PreferenceKeys.h"

#include <gtest/gtest.h>

#include <cmath>
#include <pwd.h>
#include <unistd.h>

namespace
{
juce::StringArray keysOf (const juce::ValueTree& section)
{
    juce::StringArray keys;
    for (int i = 0; i < section.getNumProperties(); ++i)
        keys.add (section.getPropertyName (i).toString());
    return keys;
}

juce::String currentAccountName()
{
    const auto* account = ::getpwuid (::getuid());
    return account != nullptr ? juce::String (account->pw_name) : juce::String();
}

struct Report
{
    ServiceProvider services;
    ProductInfo productInfo{ 2956, "Kestrelon 3", "test.kestrelon.report", 1040, 635 };
    std::shared_ptr<CoreMemoryPreferenceStore> store = std::make_shared<CoreMemoryPreferenceStore>();
    Preferences* preferences = nullptr;
    AudioMath* audioMath = nullptr;
    BusTestProcessor processor{ BusTestProcessor::makeBuses (
        juce::AudioChannelSet::stereo(), juce::AudioChannelSet::stereo(), juce::AudioChannelSet::stereo()) };
    std::unique_ptr<SystemInformationService> service;
    juce::TemporaryFile missingPreferences; // never created: no "Permissions" line unless a case sets a file

    Report()
    {
        auto ownedPreferences = std::make_unique<Preferences> (services, productInfo, store);
        preferences = ownedPreferences.get();
        services.addService (ServiceDomain::shared, std::move (ownedPreferences));

        service = std::make_unique<SystemInformationService> (services);
        service->setProcessor (&processor);
        service->setPreferencesFile (missingPreferences.getFile());

        // Registered after the service: the deferred lookup still finds it.
        auto ownedMath = std::make_unique<AudioMath> (services);
        audioMath = ownedMath.get();
        services.addService (ServiceDomain::shared, std::move (ownedMath));
        audioMath->setSampleRate (512, 48000.0);
        juce::AudioPlayHead::PositionInfo position;
        position.setBpm (98.5);
        position.setIsPlaying (true);
        position.setPpqPosition (0.0);
        audioMath->syncToHost (position, 512);
    }
};
} // namespace

TEST (SystemInformationService, ValueFormats)
{
    using S = SystemInformationService;
    EXPECT_EQ (S::nameWithoutNumber ("Kestrelon 3"), "Kestrelon");

    EXPECT_EQ (S::formatTempo (120.0), "120");
    EXPECT_EQ (S::formatTempo (98.5), "98.5");
    EXPECT_EQ (S::formatTempo (0.0), "0");
    EXPECT_EQ (S::formatTempo (133.123456789), "133.12345679");

    EXPECT_EQ (S::formatSampleRate (48000.0f), "48000");
    EXPECT_EQ (S::formatSampleRate (44100.0f), "44100");
    EXPECT_EQ (S::formatSampleRate (1411200.0f), "1.4112e+06");

    EXPECT_EQ (S::formatMemory (16384), "16.000 GB (total)");
    EXPECT_EQ (S::formatMemory (1536), "1.500 GB (total)");

    EXPECT_EQ (S::formatUpTime (86400000u), "1.000 days");
    EXPECT_EQ (S::formatUpTime (0u), "0.000 days");
    EXPECT_EQ (S::formatUpTime (0xffffffffu), "49.710 days"); // the counter's largest value

    EXPECT_EQ (S::formatSpeed (0), "Unknown");
    EXPECT_EQ (S::formatSpeed (2400), "2.400 GHz (current)");

    EXPECT_EQ (S::formatPermissions (0600, true, true), "600UG");
    EXPECT_EQ (S::formatPermissions (0644, false, false), "644");
    EXPECT_EQ (S::formatPermissions (0, false, false), "000");

    EXPECT_EQ (S::vendorText ("  GenuineIntel ", "Intel(R) Core"), "GenuineIntel");
    EXPECT_EQ (S::vendorText ("", "Apple M2"), "Apple");
    EXPECT_EQ (S::vendorText (" ", "Some CPU"), "Unknown");

    EXPECT_EQ (S::wrapperTypeText (0), "Undefined");
    EXPECT_EQ (S::wrapperTypeText (3), "AU");
    EXPECT_EQ (S::wrapperTypeText (8), "LV2");
    EXPECT_EQ (S::wrapperTypeText (9), "");
    EXPECT_EQ (S::wrapperTypeText (-1), "");
}

TEST (SystemInformationService, ChannelsFollowTheCurrentBuses)
{
    BusTestProcessor processor (BusTestProcessor::makeBuses (juce::AudioChannelSet::mono(),
                                                             juce::AudioChannelSet::disabled(),
                                                             juce::AudioChannelSet::stereo()));
    EXPECT_EQ (SystemInformationService::channelsText (processor), "Mono In, Stereo Out");

    auto layout = processor.getBusesLayout();
    layout.inputBuses.getReference (1) = juce::AudioChannelSet::stereo();
    ASSERT_TRUE (processor.setBusesLayout (layout));
    EXPECT_EQ (SystemInformationService::channelsText (processor), "Mono In, Stereo Out, Sidechain");
}

TEST (SystemInformationService, PermissionsOfThePreferencesFile)
{
    const auto user = currentAccountName();
    ASSERT_TRUE (user.isNotEmpty());

    juce::TemporaryFile temporary (".settings");
    const auto file = temporary.getFile();
    ASSERT_TRUE (file.replaceWithText ("x"));

    ASSERT_EQ (::chmod (file.getFullPathName().toRawUTF8(), 0600), 0);
    EXPECT_EQ (SystemInformationService::permissionsOf (file, user), "600UG");

    ASSERT_EQ (::chmod (file.getFullPathName().toRawUTF8(), 0644), 0);
    EXPECT_EQ (SystemInformationService::permissionsOf (file, "no-such-account-here"), "644");

    EXPECT_EQ (SystemInformationService::permissionsOf (file.getParentDirectory(), user), "");
    EXPECT_EQ (SystemInformationService::permissionsOf (file.getSiblingFile ("missing.settings"), user), "");
}

TEST (SystemInformationService, ReportHasTheSixSectionsWithTheirLinesInOrder)
{
    Report report;
    const auto root = report.service->buildSystemInformationReport();

    EXPECT_EQ (root.getType().toString(), "Section");
    EXPECT_EQ (keysOf (root), juce::StringArray ({ "SectionTitle" }));
    EXPECT_EQ (root["SectionTitle"].toString(), "System Information");
    ASSERT_EQ (root.getNumChildren(), 6);
    juce::StringArray titles;
    for (const auto& child : root)
        titles.add (child["SectionTitle"].toString());
    EXPECT_EQ (titles, juce::StringArray ({ "Build", "Plugin", "Host", "System", "CPU", "UI" }));

    const auto build = root.getChild (0);
    EXPECT_EQ (keysOf (build), juce::StringArray ({ "SectionTitle", "Hash", "Architecture", "Timestamp" }));
    EXPECT_EQ (build["Hash"].toString().length(), 10);
    EXPECT_TRUE (build["Timestamp"].toString().matchesWildcard ("??? ?? ????, ??:??:??", false));

    // No user name stored: "Channels" follows "Version " directly.
    const auto plugin = root.getChild (1);
    EXPECT_EQ (keysOf (plugin), juce::StringArray ({ "SectionTitle", "Name", "Version ", "Channels", "Type", "Path" }));
    EXPECT_EQ (plugin["Name"].toString(), "Kestrelon");
    EXPECT_EQ (plugin["Version "].toString(), "3.6.1");
    EXPECT_EQ (plugin["Channels"].toString(), "Stereo In, Stereo Out, Sidechain");
    EXPECT_TRUE (juce::File (plugin["Path"].toString()).existsAsFile());

    const auto host = root.getChild (2);
    EXPECT_EQ (keysOf (host), juce::StringArray ({ "SectionTitle", "Name", "BPM", "Sample rate", "Path" }));
    EXPECT_EQ (host["BPM"].toString(), "98.5");
    EXPECT_EQ (host["Sample rate"].toString(), "48000");
    EXPECT_TRUE (host["Name"].toString().isNotEmpty());

    const auto system = root.getChild (3);
    EXPECT_EQ (keysOf (system),
               juce::StringArray ({ "SectionTitle", "OS name", "Region", "Memory", "Up Time", "Time" }));
    EXPECT_TRUE (system["OS name"].toString().isNotEmpty());
    EXPECT_TRUE (system["Memory"].toString().endsWith (" GB (total)"));
    EXPECT_TRUE (system["Up Time"].toString().endsWith (" days"));
    EXPECT_TRUE (system["Time"].toString().matchesWildcard (
        juce::String ("####-##-##T##:##:##.###*").replaceCharacter ('#', '?'),
        false));

    const auto cpu = root.getChild (4);
    EXPECT_EQ (keysOf (cpu), juce::StringArray ({ "SectionTitle", "Model", "Vendor", "Cores", "Threads", "Speed" }));
    EXPECT_TRUE (cpu["Cores"].isInt());
    EXPECT_TRUE (cpu["Threads"].isInt());
    EXPECT_EQ ((int) cpu["Threads"], juce::SystemStats::getNumCpus());
    EXPECT_GE ((int) cpu["Threads"], (int) cpu["Cores"]);
    EXPECT_TRUE (cpu["Vendor"].toString().isNotEmpty());

    const auto ui = root.getChild (5);
    ASSERT_GE (ui.getNumProperties(), 3);
    EXPECT_EQ (keysOf (ui)[1], "Scale");
    EXPECT_EQ (ui["Scale"].toString(), "100%");
    EXPECT_EQ (ui["Host scale"].toString(), "100%");
}

TEST (SystemInformationService, StoredUserAndPreferencesFileAddTheirLines)
{
    Report report;
    report.preferences->setValue (PreferenceKeys::username(), "ada");

    juce::TemporaryFile temporary (".settings");
    ASSERT_TRUE (temporary.getFile().replaceWithText ("x"));
    ASSERT_EQ (::chmod (temporary.getFile().getFullPathName().toRawUTF8(), 0600), 0);
    report.service->setPreferencesFile (temporary.getFile());

    const auto plugin = report.service->buildSystemInformationReport().getChild (1);
    EXPECT_EQ (
        keysOf (plugin),
        juce::StringArray ({ "SectionTitle", "Name", "Version ", "User", "Channels", "Type", "Permissions", "Path" }));
    EXPECT_EQ (plugin["User"].toString(), "ada");
    EXPECT_TRUE (plugin["Permissions"].toString().startsWith ("600"));
}

TEST (SystemInformationService, ReportShowsThisMachinesValues)
{
    Report report;
    const auto root = report.service->buildSystemInformationReport();
    const auto system = root.getChild (3);
    const auto cpu = root.getChild (4);

    // The kernel's own figures, read here independently of the service.
    const auto field = [] (const juce::String& fileName, const juce::String& key)
    {
        juce::StringArray lines;
        lines.addLines (juce::File (fileName).loadFileAsString());
        for (const auto& line : lines)
            if (line.upToFirstOccurrenceOf (":", false, false).trim() == key)
                return line.fromFirstOccurrenceOf (":", false, false).trim();
        return juce::String();
    };

    const auto totalKilobytes = field ("/proc/meminfo", "MemTotal").getLargeIntValue();
    ASSERT_GT (totalKilobytes, 0);
    const auto gigabytes = system["Memory"].toString().upToFirstOccurrenceOf (" ", false, false).getDoubleValue();
    EXPECT_NEAR (gigabytes, (double) totalKilobytes / (1024.0 * 1024.0), 0.01);

    const auto upSeconds = juce::File ("/proc/uptime").loadFileAsString().upToFirstOccurrenceOf (" ", false, false);
    const auto upDays = system["Up Time"].toString().upToFirstOccurrenceOf (" ", false, false).getDoubleValue();
    // The counter wraps every 2^32 ms (about 49.71 days).
    EXPECT_NEAR (upDays, std::fmod (upSeconds.getDoubleValue() / 86400.0, 4294967.296 / 86400.0), 0.002);

    EXPECT_EQ (system["OS name"].toString(), juce::SystemStats::getOperatingSystemName());
    EXPECT_EQ (cpu["Model"].toString(), field ("/proc/cpuinfo", "model name"));
    const auto vendor = field ("/proc/cpuinfo", "vendor_id");
    if (vendor.isNotEmpty())
        EXPECT_EQ (cpu["Vendor"].toString(), vendor);
}
