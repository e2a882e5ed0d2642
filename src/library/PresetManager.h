#pragma once

#include "core/MessageTimer.h"
#include "core/Service.h"
#include "core/ServiceProviderCarrier.h"
#include "library/DatabaseController.h"
#include "library/DatabaseInitializer.h"
#include "library/PresetViewState.h"

class PluginStateMetaData;
class CustomPresetColumnHandler;
class TransmitTarget;
class SyncThread;

/** Keeps the plug-in's state document and the preset library in step: owns the library database, its views, the
    preset filter with the browser's filter states and the view state, and the program tag that a document carries
    ("programTag" in its metadata: "[*]|hash|KIND|pack name", "*" while the state is changed since the preset was
    loaded). Restoring a document whose tag names a preset of the library selects its pack again and restores the
    changed mark. Registered as "PresetManager" (shared domain). Message thread (the thread that creates the
    plug-in builds it). */
class PresetManager : public ServiceProviderCarrier, public Service, private MessageTimer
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
        /** Brings an older library up to date once it is open; true when it changed the database. */
        std::function<bool (Database&)> upgrade;
        /** The web service's address for the library sync; empty: the preference, else the product's address. */
        juce::String serviceAddress;
    };

    /** The outcome of `addPreset`. */
    enum class AddStatus : int
    {
        /** Stored: data file, row and queued series. */
        stored = 0,
        /** The library already holds a preset with these document bytes; nothing was stored. */
        known = 1,
        /** The data file could not be written (a partial file is removed); nothing was stored. */
        writeFailed = 2,
        /** The row could not be added (reported as a database error); nothing was queued. */
        insertFailed = 3,
        /** No live state to save yet. */
        noState = 4,
        /** The data file is stored; the library is held elsewhere and the row is written when it is free (the
            callback of `addPreset` tells the outcome then). */
        queued = 5,
    };

    /** The key of the factory default preset in the shipped library. */
    static const juce::String& getDefaultPresetHash();

    /** The folder that holds "presets.db" and the presets' data files. */
    const juce::File& getDataFolder() const noexcept { return m_dataFolder; }

    /** Follows the live state's target: keeps it for saving and follows its metadata. */
    void setTransmitTarget (TransmitTarget& target);

    /** Saves the live state as a library preset named `name`: the document is stored under its content hash as a
        data file, a row is added to "presets" and the new row is queued for the next sync. The document carries
        `timestamp` (milliseconds since 1970; 0: now). The row and its queued series are one write of the
        database controller's write queue: on a library held elsewhere the call returns `queued` at once and
        `landed` later tells `stored`, `known` or `insertFailed`; otherwise `landed` is called with the status
        returned, before the return. Message thread. */
    std::pair<AddStatus, juce::String>
    addPreset (const juce::String& name, juce::int64 timestamp = 0, std::function<void (AddStatus)> landed = {});

    /** Loads the library preset `hash` into the plug-in through the document road (requester "PresetManager") and,
        when that succeeds, records it as the current preset chosen in `packFilter`. A missing row or data file, or a
        rejected document, leaves the state, the current preset and the metadata untouched. Message thread. */
    bool loadPreset (const juce::String& hash, const PackFilter& packFilter);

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
    /** The library sync worker (owned by the worker handler); null when the plug-in has no worker handler. */
    SyncThread* getSyncThread() const noexcept { return m_syncThread; }

    /** Whether the library is made and up to date (a start beside another process's may catch up later). */
    bool isLibraryReady() const noexcept { return m_initializer.isReady(); }
    /** Why this start gave up on the library, as the user was told; empty while it has not (it never will be ready). */
    const juce::String& getLibraryFailure() const noexcept { return m_initializer.getFailure(); }
    /** Who holds the library while its start waits to try again. */
    DatabaseInitializer::Holder getLibraryHolder() const noexcept { return m_initializer.getHolder(); }

    /** The user has seen the message `text` on screen: a notice of the library's (a kept-aside file) is not told
        again. Message thread. */
    void messageSeen (const juce::String& text);

    /** How long a restore that found the library busy waits before it looks again. */
    static constexpr int busyRetryMilliseconds = 200;

private:
    /** What a loaded document's program tag asks to restore. */
    struct Restore
    {
        juce::String hash;
        PackFilter packFilter;
        bool changed = false;
    };

    void documentLoaded (StateUpdateContext context);
    void dirtyFlagChanged();
    /** Restores the tag's preset and pack when the library holds the preset. Looks the preset up without holding up
        the message thread: when the library is busy it tries again later (false). */
    bool restore (const Restore& restore, StateUpdateContext context);
    void timerCallback() override;

    /** Writes the row of a saved preset with its queued series, unless the library has it (`known`); kept until it
        lands however long the library is held; `note` (the preset's note) goes when it lands; `done` is told whether
        it was written. */
    LibraryWriteQueue::Outcome writePresetRow (const Preset& row,
                                               const juce::File& note,
                                               std::shared_ptr<bool> known,
                                               std::function<void (bool written)> done);
    /** Keeps the note of a saved preset whose row is not written yet (a file named by its hash among the write
        queue's notes); none when it could not be written. */
    juce::File recordPendingPreset (const Preset& row);
    /** Writes the rows that a former start (or this one, before its library was ready) left noted, then the edits a
        close kept. */
    void landPendingPresets();
    void libraryReady();

    TransmitTarget* m_target = nullptr;
    PluginStateMetaData* m_metaData = nullptr;
    juce::File m_dataFolder;
    juce::String m_pendingPresetHash;
    std::optional<Restore> m_pendingRestore;
    DatabaseInitializer m_initializer;
    std::unique_ptr<DatabaseController> m_controller;
    SimpleStateModel<juce::String> m_userName;
    SimpleStateModel<juce::String> m_currentPresetHash;
    PresetFilter m_presetFilter;
    PresetViewState m_presetViewState;
    std::vector<std::unique_ptr<StateModel::Broadcaster::Listener>> m_listeners;
    SyncThread* m_syncThread = nullptr;
};
