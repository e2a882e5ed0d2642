#pragma once

#include "core/JuceHeaders.h"
#include "core/Service.h"
#include "core/ServiceProviderCarrier.h"

#include <cstdint>

class AudioMath;
class Preferences;

/** Builds the support report: the build, the plug-in instance, the host, the computer and the editor at the
    moment it is asked for. Registered in the shared domain under "SystemInformationService".

    The report is a tree of "Section" nodes: the root ("System Information") holds the sections "Build",
    "Plugin", "Host", "System", "CPU" and "UI", whose properties after "SectionTitle" are the report's lines in
    order. Message thread; nothing is locked (the tempo and sample rate are read as they stand).
*/
class SystemInformationService : public ServiceProviderCarrier, public Service
{
public:
    KESTRELON_SERVICE_IDENTIFIER (SystemInformationService)

    /** Finds "AudioMath" and "Preferences" in the shared domain when they are registered. */
    explicit SystemInformationService (const ServiceProvider& services);
    ~SystemInformationService() override = default;

    /** The plug-in processor whose buses, wrapper type and editor the report describes. */
    void setProcessor (juce::AudioProcessor* processor) noexcept { m_processor = processor; }

    /** The file that holds this plug-in's preferences ("Permissions" describes it). */
    void setPreferencesFile (const juce::File& file) { m_preferencesFile = file; }

    /** Gathers everything anew and returns the root section. Message thread. */
    juce::ValueTree buildSystemInformationReport();

    /** Called after "User" while the "Plugin" section is filled; adds nothing here. */
    virtual void addProductInformation (juce::ValueTree& pluginSection);

    // The report's value formats.
    static juce::String nameWithoutNumber (const juce::String& pluginName);
    static juce::String formatTempo (double bpm);
    static juce::String formatSampleRate (float sampleRate);
    static juce::String formatMemory (int megabytes);
    static juce::String formatUpTime (std::uint32_t milliseconds);
    static juce::String formatSpeed (int megahertz);
    static juce::String formatPermissions (int modeBits, bool ownedByUser, bool inUsersGroup);
    static juce::String vendorText (const juce::String& vendor, const juce::String& model);
    static juce::String wrapperTypeText (int wrapperType);
    static juce::String channelsText (const juce::AudioProcessor& processor);

    /** Permission bits, owner and group of a file as the report shows them; empty when the file is missing or is
        a folder. The user is the name of the home folder; the group compared is that user's primary group. */
    static juce::String permissionsOf (const juce::File& file, const juce::String& userName);

    /** The CPU model name from /proc/cpuinfo; empty when it cannot be read. */
    static juce::String readCpuModel();

protected:
    /** The editor's own scale setting in percent; 100 until the editor exposes one. */
    virtual int getEditorScalePercent() const { return 100; }

private:
    juce::ValueTree makeBuildSection() const;
    juce::ValueTree makePluginSection();
    juce::ValueTree makeHostSection() const;
    static juce::ValueTree makeSystemSection();
    static juce::ValueTree makeCpuSection();
    juce::ValueTree makeUiSection() const;

    AudioMath* m_audioMath = nullptr;
    Preferences* m_preferences = nullptr;
    juce::AudioProcessor* m_processor = nullptr;
    juce::File m_preferencesFile;
};
