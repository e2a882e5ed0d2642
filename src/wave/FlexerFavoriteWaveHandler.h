#pragma once

#include "core/JuceHeaders.h"
#include "state/AbstractBroadcaster.h"
#include "wave/FileSystemWatcher.h"
#include "wave/WaveStateModel.h"

#include <array>
#include <memory>
#include <unordered_map>
#include <vector>

/** Told when a favourite wave changed, whatever the source (this instance, another one, the
    favourites import, the user in the file system). Message thread.
*/
class FlexerFavoriteWaveFileChangeListener
{
public:
    virtual ~FlexerFavoriteWaveFileChangeListener() = default;

    /** `module` is the FlexerId, `slot` 0 to 8. */
    virtual void favoriteWaveFileChanged (int module, int slot) = 0;
};

/** The nine favourite waves of every module, kept in files "Wave1.json" to "Wave9.json" in
    one folder per module inside "favoriteWaves" of the product data folder.

    Loads every favourite at construction, writes a slot's file when the user stores or removes
    a favourite, and follows the folders of the modules that have factory waves and are offered,
    so that a change by another instance, the favourites import or the user is reloaded (within
    about a second) and told to the listeners once. A slot file is re-read only when its
    modification time differs from the one this store last read or wrote. One store per plug-in
    instance. Message thread: construction, file callbacks, edits and notifications.
*/
class FlexerFavoriteWaveHandler : public AbstractBroadcaster<FlexerFavoriteWaveFileChangeListener>
{
public:
    static constexpr int numModules = 16;
    static constexpr int numSlots = 9;

    using Wave = WaveStateModel;
    using Listener = AbstractBroadcaster<FlexerFavoriteWaveFileChangeListener>::Listener;

    /** Creates the favourites folders, loads every favourite and starts watching.
        `watchLatencyMs`: how long the folder watcher gathers a burst of changes, measured
        with `watchClock` (the system's millisecond counter when empty).
    */
    explicit FlexerFavoriteWaveHandler (const juce::File& productDataFolder,
                                        int watchLatencyMs = 1000,
                                        FileSystemWatcher::Clock watchClock = {});
    ~FlexerFavoriteWaveHandler();

    /** The slot's favourite, owned by the store until the slot changes; null when the slot
        is empty or module and slot are out of range.
    */
    const Wave* getFavoriteWave (int module, int slot) const noexcept;

    /** Stores (or, with an empty pointer, removes) a favourite: writes (or deletes) the slot's
        file and notifies. When the file cannot be written the slot keeps its previous wave,
        nobody is notified and the result is false, so the editor never shows a favourite that
        would be gone at the next start. False also for a module or slot out of range.
    */
    bool setFavoriteWave (int module, int slot, std::unique_ptr<Wave> wave);

    /** Re-reads every slot file of the module whose modification time changed, and notifies
        each changed slot.
    */
    void reloadChangedFiles (int module);

    /** Tells every listener that (module, slot) changed. */
    void notifyWaveFileChanged (int module, int slot);

    const juce::File& getFavoritesFolder() const noexcept { return m_favoritesFolder; }

    /** The module's favourites folder (whether or not it exists). */
    juce::File getModuleFolder (int module) const;

    /** The slot's favourite file. */
    juce::File getSlotFile (int module, int slot) const;

private:
    struct Slot
    {
        int slot = 0;
        juce::File file;
        juce::int64 lastModification = 0;
        std::unique_ptr<Wave> wave;
    };

    struct Module
    {
        int module = 0;
        juce::File folder;
        std::array<Slot, numSlots> slots;
    };

    class WatchListener : public FileSystemWatcher::Listener
    {
    public:
        explicit WatchListener (FlexerFavoriteWaveHandler& owner)
            : m_owner (owner)
        {
        }
        void folderChanged (const juce::String& folderPath) override;

    private:
        FlexerFavoriteWaveHandler& m_owner;
    };

    void initModuleFiles (int module);
    /** The wave of a slot file, read with the wave text bounds; empty (and logged) when the file is refused. */
    static std::unique_ptr<Wave> readFavoriteFile (const juce::File& file);
    bool notify (int module, int slot);
    static bool isValid (int module, int slot) noexcept;

    // Declared in the order of construction; destroyed in reverse, the listener list (the base) last.
    juce::File m_productDataFolder;
    WatchListener m_watchListener{ *this };
    FileSystemWatcher m_watcher;
    juce::File m_favoritesFolder;
    std::unordered_map<juce::String, int> m_folderMap;
    std::array<Module, numModules> m_modules;

    JUCE_DECLARE_NON_COPYABLE (FlexerFavoriteWaveHandler)
};
