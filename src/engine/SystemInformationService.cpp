#include "engine/SystemInformationService.h"

#include "core/FilePreferenceStore.h"
#include "core/Preferences.h"
#include "engine/AudioMath.h"
#include "tables/PreferenceKeys.h"
#include "tables/ProductIdentity.h"

#include <grp.h>
#include <pwd.h>
#include <sys/stat.h>

#ifndef KESTRELON_BUILD_ID
    // The build passes the commit's identifier; a build without one reports zeros.
    #define KESTRELON_BUILD_ID "0000000000000000000000000000000000000000---"
#endif

namespace
{
const juce::Identifier sectionType{ "Section" };
const juce::Identifier sectionTitle{ "SectionTitle" };

juce::ValueTree makeSection (const juce::String& title)
{
    juce::ValueTree section (sectionType);
    section.setProperty (sectionTitle, title, nullptr);
    return section;
}

juce::String architectureText()
{
#if defined(__x86_64__)
    return "Linux x86_64";
#elif defined(__aarch64__)
    return "Linux arm64";
#else
    return "Linux";
#endif
}

juce::String fixedDecimals (double value, int decimals)
{
    return juce::String (value, decimals, false);
}
} // namespace

SystemInformationService::SystemInformationService (const ServiceProvider& services)
    : ServiceProviderCarrier (services)
{
    services.fillServiceDelayed<AudioMath> (m_audioMath, ServiceDomain::shared);
    services.fillServiceDelayed<Preferences> (m_preferences, ServiceDomain::shared);
}

void SystemInformationService::addProductInformation (juce::ValueTree&) {}

juce::String SystemInformationService::nameWithoutNumber (const juce::String& pluginName)
{
    return pluginName.trimCharactersAtEnd ("0123456789 ");
}

juce::String SystemInformationService::formatTempo (double bpm)
{
    auto text = juce::String (bpm, 8, false);
    if (text.containsChar ('.'))
        text = text.trimCharactersAtEnd ("0");
    return text.trimCharactersAtEnd (".");
}

juce::String SystemInformationService::formatSampleRate (float sampleRate)
{
    char buffer[64];
    std::snprintf (buffer, sizeof (buffer), "%g", (double) sampleRate);
    return buffer;
}

juce::String SystemInformationService::formatMemory (int megabytes)
{
    const float gigabytes = (float) megabytes * (1.0f / 1024.0f);
    return fixedDecimals (gigabytes, 3) + " GB (total)";
}

juce::String SystemInformationService::formatUpTime (std::uint32_t milliseconds)
{
    const float days = (float) milliseconds / 24.0f / 60.0f / 60.0f / 1000.0f;
    return fixedDecimals (days, 3) + " days";
}

juce::String SystemInformationService::formatSpeed (int megahertz)
{
    if (megahertz == 0)
        return "Unknown";
    return fixedDecimals ((float) megahertz / 1000.0f, 3) + " GHz (current)";
}

juce::String SystemInformationService::formatPermissions (int modeBits, bool ownedByUser, bool inUsersGroup)
{
    char octal[32];
    std::snprintf (octal, sizeof (octal), "%03o", (unsigned) modeBits);
    return juce::String (octal) + (ownedByUser ? "U" : "") + (inUsersGroup ? "G" : "");
}

juce::String SystemInformationService::vendorText (const juce::String& vendor, const juce::String& model)
{
    const auto trimmed = vendor.trim();
    if (trimmed.isNotEmpty())
        return trimmed;
    return model.startsWith ("Apple") ? "Apple" : "Unknown";
}

juce::String SystemInformationService::wrapperTypeText (int wrapperType)
{
    static const char* const names[] = {
        "Undefined", "VST", "VST3", "AU", "AUv3", "AAX", "Standalone", "Unity", "LV2"
    };
    if (wrapperType < 0 || wrapperType >= (int) std::size (names))
        return {};
    return names[wrapperType];
}

juce::String SystemInformationService::channelsText (const juce::AudioProcessor& processor)
{
    const auto stereo = [&processor] (bool input)
    {
        const auto* bus = processor.getBus (input, 0);
        return bus != nullptr && bus->getNumberOfChannels() >= 2;
    };

    auto text =
        juce::String (stereo (true) ? "Stereo In" : "Mono In") + ", " + (stereo (false) ? "Stereo Out" : "Mono Out");

    const auto layout = processor.getBusesLayout();
    if (layout.inputBuses.size() > 1 && layout.inputBuses.getReference (1).size() > 0)
        text << ", Sidechain";
    return text;
}

juce::String SystemInformationService::permissionsOf (const juce::File& file, const juce::String& userName)
{
    struct stat status
    {
    };
    if (::stat (file.getFullPathName().toRawUTF8(), &status) != 0 || S_ISDIR (status.st_mode))
        return {};

    juce::String owner, group, usersGroup;
    if (const auto* account = ::getpwuid (status.st_uid))
        owner = account->pw_name;
    if (const auto* entry = ::getgrgid (status.st_gid))
        group = entry->gr_name;
    if (const auto* user = ::getpwnam (userName.toRawUTF8()))
        if (const auto* primary = ::getgrgid (user->pw_gid))
            usersGroup = primary->gr_name;

    return formatPermissions ((int) (status.st_mode & 07777),
                              owner.isNotEmpty() && owner == userName,
                              group.isNotEmpty() && group == usersGroup);
}

juce::String SystemInformationService::readCpuModel()
{
    juce::StringArray lines;
    lines.addLines (juce::File ("/proc/cpuinfo").loadFileAsString());
    for (const auto& line : lines)
        if (line.upToFirstOccurrenceOf (":", false, false).trim() == "model name")
            return line.fromFirstOccurrenceOf (":", false, false).trim().substring (0, 63);
    return {};
}

juce::ValueTree SystemInformationService::makeBuildSection() const
{
    auto section = makeSection ("Build");
    section.setProperty ("Hash", juce::String (KESTRELON_BUILD_ID).substring (0, 10), nullptr);
    section.setProperty ("Architecture", architectureText(), nullptr);
    section.setProperty ("Timestamp", juce::String (__DATE__) + ", " + __TIME__, nullptr);
    return section;
}

juce::ValueTree SystemInformationService::makePluginSection()
{
    auto section = makeSection ("Plugin");
    section.setProperty ("Name", nameWithoutNumber (ProductIdentity::getDisplayName()), nullptr);
    section.setProperty ("Version ", ProductIdentity::getVersion(), nullptr);

    if (m_preferences != nullptr)
    {
        const auto user = m_preferences->getValue (PreferenceKeys::username());
        if (user.isNotEmpty())
            section.setProperty ("User", user, nullptr);
    }

    addProductInformation (section);

    if (m_processor != nullptr)
    {
        section.setProperty ("Channels", channelsText (*m_processor), nullptr);
        section.setProperty ("Type", wrapperTypeText ((int) m_processor->wrapperType), nullptr);
    }

    // Unless told otherwise, the file in which the user's preference store keeps this plug-in's preferences.
    const auto preferencesFile =
        m_preferencesFile != juce::File()
            ? m_preferencesFile
            : FilePreferenceStore::getUserStore()->getFileFor (ProductIdentity::getBundleIdentifier());
    const auto userName = juce::File::getSpecialLocation (juce::File::userHomeDirectory).getFileName();
    const auto permissions = permissionsOf (preferencesFile, userName);
    if (permissions.isNotEmpty())
        section.setProperty ("Permissions", permissions, nullptr);

    section.setProperty ("Path",
                         juce::File::getSpecialLocation (juce::File::currentExecutableFile).getFullPathName(),
                         nullptr);
    return section;
}

juce::ValueTree SystemInformationService::makeHostSection() const
{
    auto section = makeSection ("Host");
    const juce::PluginHostType host;
    const juce::String description = host.getHostDescription();
    section.setProperty ("Name", description.isNotEmpty() ? description : juce::String ("Unknown"), nullptr);
    section.setProperty ("BPM", formatTempo (m_audioMath != nullptr ? m_audioMath->getTempo() : 0.0), nullptr);
    section.setProperty ("Sample rate",
                         formatSampleRate (m_audioMath != nullptr ? m_audioMath->getSampleRateFloat() : 0.0f),
                         nullptr);
    section.setProperty ("Path",
                         juce::File::getSpecialLocation (juce::File::hostApplicationPath).getFullPathName(),
                         nullptr);
    return section;
}

juce::ValueTree SystemInformationService::makeSystemSection()
{
    auto section = makeSection ("System");
    section.setProperty ("OS name", juce::SystemStats::getOperatingSystemName(), nullptr);
    section.setProperty ("Region", juce::SystemStats::getUserRegion(), nullptr);
    section.setProperty ("Memory", formatMemory (juce::SystemStats::getMemorySizeInMegabytes()), nullptr);
    section.setProperty ("Up Time", formatUpTime (juce::Time::getMillisecondCounter()), nullptr);
    section.setProperty ("Time", juce::Time::getCurrentTime().toISO8601 (true), nullptr);
    return section;
}

juce::ValueTree SystemInformationService::makeCpuSection()
{
    auto section = makeSection ("CPU");
    const auto model = readCpuModel();
    section.setProperty ("Model", model, nullptr);
    section.setProperty ("Vendor", vendorText (juce::SystemStats::getCpuVendor(), model), nullptr);
    section.setProperty ("Cores", juce::SystemStats::getNumPhysicalCpus(), nullptr);
    section.setProperty ("Threads", juce::SystemStats::getNumCpus(), nullptr);
    section.setProperty ("Speed", formatSpeed (juce::SystemStats::getCpuSpeedInMegahertz()), nullptr);
    return section;
}

juce::ValueTree SystemInformationService::makeUiSection() const
{
    auto section = makeSection ("UI");
    auto* editor = m_processor != nullptr ? m_processor->getActiveEditor() : nullptr;
    const float hostScale = editor != nullptr ? juce::Component::getApproximateScaleFactorForComponent (editor) : 1.0f;
    section.setProperty ("Scale", juce::String (getEditorScalePercent()) + "%", nullptr);
    section.setProperty ("Host scale", juce::String ((int) (hostScale * 100.0f)) + "%", nullptr);

    juce::Rectangle<int> editorArea;
    juce::Point<int> centre;
    if (editor != nullptr)
    {
        editorArea = editor->localAreaToGlobal (editor->getLocalBounds());
        centre = editor->localPointToGlobal (juce::Point<int> (editor->getWidth() / 2, editor->getHeight() / 2));
    }

    juce::Point<int> origin;
    const auto& displays = juce::Desktop::getInstance().getDisplays().displays;
    for (int i = 0; i < displays.size(); ++i)
    {
        const auto& display = displays.getReference (i);
        const auto key = "Screen " + juce::String (i + 1);
        auto text = juce::String (display.totalArea.getWidth()) + "*" + juce::String (display.totalArea.getHeight());
        if (editor != nullptr && display.totalArea.contains (centre))
        {
            text << " (current)";
            origin = display.totalArea.getTopLeft();
        }
        section.setProperty (key, text, nullptr);
        const auto& user = display.userArea;
        section.setProperty (key + " user area",
                             juce::String (user.getX()) + " " + juce::String (user.getY()) + " "
                                 + juce::String (user.getWidth()) + " " + juce::String (user.getHeight()),
                             nullptr);
    }

    if (editor != nullptr)
    {
        const auto area = editorArea - origin;
        section.setProperty ("Editor area",
                             juce::String (area.getX()) + " " + juce::String (area.getY()) + " "
                                 + juce::String (area.getWidth()) + " " + juce::String (area.getHeight()),
                             nullptr);
    }
    return section;
}

juce::ValueTree SystemInformationService::buildSystemInformationReport()
{
    auto build = makeBuildSection();
    auto plugin = makePluginSection();
    auto host = makeHostSection();
    auto system = makeSystemSection();
    auto cpu = makeCpuSection();
    auto ui = makeUiSection();

    auto root = makeSection ("System Information");
    for (auto& section : { build, plugin, host, system, cpu, ui })
        root.appendChild (section, nullptr);
    return root;
}
