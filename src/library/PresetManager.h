#pragma once

#include "core/Service.h"
#include "core/ServiceProviderCarrier.h"
#include "library/DatabaseController.h"
#include "library/DatabaseInitializer.h"
#include "library/PresetViewState.h"

class PluginStateMetaData;
class CustomPresetColumnHandler;

/** Keeps the plug-in's state document and the preset library in step: owns the library database, its views, the
    preset filter with the browser's filter states and the view state, and the program tag that a document carries
    ("programTag" in its metadata: "[*]|hash|KIND|pack name", "*" while the state is changed since the preset was
    loaded). Restoring a document whose tag names a preset of the library selects its pack again and restores the
    changed mark. Registered as "PresetManager" (shared domain). Message thread (the thread that creates the
    plug-in builds it). */
class PresetManager : public ServiceProviderCarrier, public Service
{
public:
    KESTRELON_SERVICE_IDENTIFIER (PresetManager)

    struct Settings
    {
        /** The library database file; empty for an in-memory library. */
        juce::File databaseFile;
        /** The pack the browser opens on. */
        juce::String showcasePack;
        /** The preset the first start's default state names (empty: none). */
        juce::String defaultPresetHash;
    };

    PresetManager (const ServiceProvider& services, const Settings& settings);
    ~PresetManager() override;

    /** Follows the metadata of the message-side state: the document loads (change kind 5) and the dirty flag. Called
        once, when that state exists. */
    virtual void prepareForMetaData (PluginStateMetaData& metaData);

    /** Records that the library preset `hash` was loaded from the pack selection `packFilter`. Requires
        `prepareForMetaData`. */
    virtual void setCurrentPreset (const juce::String& hash, const PackFilter& packFilter);

    /** The tag "|hash|KIND|name". */
    static juce::String makeProgramTag (const juce::String& hash, const PackFilter& packFilter);

    Database& getDatabase() noexcept { return m_initializer.getDatabase(); }
    DatabaseController& getDatabaseController() noexcept { return *m_controller; }
    PresetFilter& getPresetFilter() noexcept { return m_presetFilter; }
    PresetViewState& getPresetViewState() noexcept { return m_presetViewState; }
    SimpleStateModel<juce::String>& getCurrentPresetHash() noexcept { return m_currentPresetHash; }
    SimpleStateModel<juce::String>& getUserName() noexcept { return m_userName; }

private:
    void documentLoaded (StateUpdateContext context);
    void dirtyFlagChanged();

    PluginStateMetaData* m_metaData = nullptr;
    juce::String m_pendingPresetHash;
    DatabaseInitializer m_initializer;
    std::unique_ptr<DatabaseController> m_controller;
    SimpleStateModel<juce::String> m_userName;
    SimpleStateModel<juce::String> m_currentPresetHash;
    PresetFilter m_presetFilter;
    PresetViewState m_presetViewState;
    std::vector<std::unique_ptr<StateModel::Broadcaster::Listener>> m_listeners;
};
