// The Standalone application: JUCE's own Standalone window around the plug-in, started by an application object of
// the product's so that the settings file is checked before JUCE opens it. Built into the Standalone program only
// (JUCE_USE_CUSTOM_PLUGIN_STANDALONE_APP), never into the plug-in library.

// In the order JUCE's own Standalone unit includes them: each needs the one before.
// clang-format off
#include <juce_core/system/juce_TargetPlatform.h>
#include <juce_audio_plugin_client/utility/juce_CheckSettingMacros.h>
#include <juce_audio_plugin_client/utility/juce_IncludeSystemHeaders.h>
#include <juce_audio_plugin_client/utility/juce_IncludeModuleHeaders.h>
// clang-format on

#include <juce_audio_devices/juce_audio_devices.h>
#include <juce_audio_utils/juce_audio_utils.h>
#include <juce_gui_extra/juce_gui_extra.h>

#include <juce_audio_plugin_client/Standalone/juce_StandaloneFilterWindow.h>

#include "core/ApplicationSettingsFile.h"
#include "core/EventFactory.h"
#include "core/ServiceDomain.h"
#include "engine/AudioProcessorBase.h"
#include "engine/ChildProcessRefusal.h"
#include "ui/texts/TextManager.h"
#include "ui/texts/Texts.h"

namespace
{
/** JUCE's Standalone application, with the settings file checked first: a file JUCE cannot read safely is kept
    aside, the application starts with its defaults and the editor says so once. */
class StandaloneApplication : public juce::JUCEApplication
{
public:
    StandaloneApplication()
    {
        juce::PropertiesFile::Options options;
        options.applicationName = getApplicationName();
        options.filenameSuffix = ".settings";
        options.osxLibrarySubFolder = "Application Support";
        options.folderName = "~/.config";
        m_settingsFile = options.getDefaultFile();
        m_properties.setStorageParameters (options);
    }

    const juce::String getApplicationName() override { return juce::CharPointer_UTF8 (JucePlugin_Name); }
    const juce::String getApplicationVersion() override { return JucePlugin_VersionString; }
    bool moreThanOneInstanceAllowed() override { return true; }
    void anotherInstanceStarted (const juce::String&) override {}

    void initialise (const juce::String&) override
    {
        // Before anything asks for the settings: asking opens and reads the file.
        const auto checked = ApplicationSettingsFile::keepAsideIfUnsafe (m_settingsFile);
        // A refused file that could not be moved is still in the way: the settings then live in memory only.
        const bool settingsUsable = ! checked.refused || checked.keptAs != juce::File();
        auto* settings = settingsUsable ? m_properties.getUserSettings() : nullptr;

        // JUCE's desktop, which the window's colour asks for first, is made without the child process its making
        // would start (gsettings, for a display that names no theme), as the plug-in makes it.
        {
            const ChildProcessRefusal refusal;
            juce::Desktop::getInstance();
        }
        m_window = std::make_unique<juce::StandaloneFilterWindow> (
            getApplicationName(),
            juce::LookAndFeel::getDefaultLookAndFeel().findColour (juce::ResizableWindow::backgroundColourId),
            settings,
            false);
        m_window->setVisible (true);

        if (checked.refused)
            tellSettingsRefused (checked);
    }

    void shutdown() override
    {
        m_window = nullptr;
        m_properties.saveIfNeeded();
    }

    void systemRequestedQuit() override
    {
        if (m_window != nullptr)
            m_window->pluginHolder->savePluginState();

        if (juce::ModalComponentManager::getInstance()->cancelAllModalComponents())
        {
            juce::Timer::callAfterDelay (100,
                                         []
                                         {
                                             if (auto* application = juce::JUCEApplicationBase::getInstance())
                                                 application->systemRequestedQuit();
                                         });
        }
        else
        {
            quit();
        }
    }

private:
    /** Once per refused file: the file is gone from its place afterwards, so the next start finds none. */
    void tellSettingsRefused (const ApplicationSettingsFile::Outcome& checked)
    {
        const auto& catalogue = texts();
        const auto text = checked.keptAs != juce::File()
                              ? TextManager::format (catalogue.standaloneSettingsKeptAside,
                                                     { { "file", checked.keptAs.getFullPathName() } })
                              : TextManager::format (catalogue.standaloneSettingsNotUsed,
                                                     { { "file", m_settingsFile.getFullPathName() } });
        juce::Logger::writeToLog (text);

        // The editor's dialogs show what the plug-in's shared event factory holds for them.
        auto* product = dynamic_cast<AudioProcessorBase*> (m_window->getAudioProcessor());
        if (auto* events = product != nullptr
                               ? product->getServiceProvider().findService<EventFactory> (ServiceDomain::shared)
                               : nullptr)
            postStringEvent (*events, text);
    }

    juce::File m_settingsFile;
    juce::ApplicationProperties m_properties;
    std::unique_ptr<juce::StandaloneFilterWindow> m_window;
};
} // namespace

juce::JUCEApplicationBase* juce_CreateApplication();
juce::JUCEApplicationBase* juce_CreateApplication()
{
    return new StandaloneApplication();
}
