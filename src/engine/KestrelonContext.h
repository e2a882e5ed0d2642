#pragma once

#include "core/Service.h"
#include "core/ServiceProviderCarrier.h"
#include "engine/KestrelonFilePathProvider.h"
#include "engine/NoiseFlexerNoiseDefinition.h"
#include "engine/QuickPresetDescriptor.h"
#include "engine/RecentInput.h"
#include "model/FlexerId.h"
#include "state/FloatState.h"

#include <array>
#include <functional>
#include <map>
#include <optional>

class FactoryWaveProvider;
class DefaultFactoryWaveProvider;
class FlexerFavoriteWaveHandler;
class FlexerStateBase;
class NoiseFlexerBandState;
class PluginState;
class PluginStateTransmitter;
class StreamCryptFactory;
class Text;
class ThreadedImpulseResponseLoader;
class ThreadedNoiseDefinitionLoader;
class WaveStateModel;
struct ImpulseResponseSource;

/** The per-instance home of the product's content: the factory wave library, the noise and impulse-response file
    trees with their folder dialogs, the favourite waves and the quick-preset rows; and the message-side machinery
    that turns content choices into audio-side objects (noise definitions, impulse responses, delay rings, the wave
    tables of a shown module's lanes), handed over through the bands' transfer states and the lanes' wave data.

    Registered in the shared domain as "KestrelonContext". Built on the thread that constructs the processor; the
    state hook and its listeners then run on the message thread. Readers only read; the providers' rescans are the
    only changes made from outside.
*/
class KestrelonContext : public ServiceProviderCarrier, public Service
{
public:
    KESTRELON_SERVICE_IDENTIFIER (KestrelonContext)

    /** What the editor's user-folder dialog of one content kind needs. */
    struct DialogSettings
    {
        KestrelonFilePathProvider* provider = nullptr;
        const Text* title = nullptr;
        const Text* confirmButtonText = nullptr;
        const Text* text = nullptr;
        const Text* cannotCreateFolderErrorTitle = nullptr;
        const Text* cannotCreateFolderErrorText = nullptr;
        /** The kind's name in capitals, used in the name of the placeholder file of a new folder. */
        juce::String caption;
    };

    /** One entry of a quick-preset row as the base services give it: label, bank resource and tooltip. */
    struct QuickPresetEntry
    {
        juce::String name;
        const BinaryObject* bank = nullptr;
        juce::String description;
    };

    /** The parts of the message-side plug-in state that the context watches: the nine user waves and the sixteen
        module states by FlexerId. */
    struct StateView
    {
        std::array<WaveStateModel*, 9> userWaves{};
        std::array<FlexerStateBase*, numFlexerIds> modules{};
    };

    /** Texts of the reasons a noise file gives no definition. */
    static constexpr const char* missingNoiseFileError = "The noise file cannot be found.";
    static constexpr const char* unusableNoiseFileError =
        "The noise file cannot be used: it is damaged, not audio, shorter than 2 samples or above 192 kHz.";

    /** Where the context keeps and finds its files; empty folders stand for the product's defaults. */
    struct Locations
    {
        /** The favourite waves live in its "favoriteWaves" (default: getProductDataFolder). */
        juce::File productDataFolder;
        /** The folder holding the two user content folders (default: the documents folder's "Brellinox"). */
        juce::File userContentBase;
    };

    /** Builds the factory waves, both file trees with their dialogs and the favourite waves. Finds
        "PluginStateTransmitter" and "StreamCryptFactory" in the shared domain where they are registered, and runs
        the state hook with the message side's "PluginStateBase" as soon as it is registered (at once when it
        already is). */
    explicit KestrelonContext (const ServiceProvider& services, const Locations& locations = {});
    ~KestrelonContext() override;

    /** The parts of a plug-in state that the hook watches. */
    static StateView viewOf (PluginState& state);

    /** The message-side plug-in state once it is registered; null before. */
    PluginState* getPluginState() const noexcept { return m_pluginState; }

    /** The state hook: attaches the user-wave, noise-file and module-visibility listeners and creates the
        noise and impulse-response loaders with their workers. Runs once; later calls do nothing. Message thread. */
    void attachState (const StateView& state);
    bool isStateAttached() const noexcept { return m_stateAttached; }

    /** Appends module `flexerId`'s row of quick presets, each entry with this context's transmitter, the module id and
        its index in the row. Called for every module in ascending order. */
    void addQuickPresets (int flexerId, const std::vector<QuickPresetEntry>& entries);
    const std::vector<std::vector<QuickPresetDescriptor>>& getQuickPresets() const noexcept { return m_quickPresets; }

    /** The factory waves; read-only for every reader, any thread. */
    const FactoryWaveProvider& getFactoryWaveProvider() const noexcept;

    KestrelonFilePathProvider& getNoiseFiles() noexcept { return m_noiseFiles; }
    KestrelonFilePathProvider& getReverbFiles() noexcept { return m_reverbFiles; }
    const DialogSettings& getNoiseDialog() const noexcept { return m_noiseDialog; }
    const DialogSettings& getReverbDialog() const noexcept { return m_reverbDialog; }
    FlexerFavoriteWaveHandler& getFavoriteWaves() noexcept { return *m_favoriteWaves; }

    /** The impulse-response loaders, one per Reverb band once the state is attached. */
    const juce::OwnedArray<ThreadedImpulseResponseLoader>& getImpulseResponseLoaders() const noexcept
    {
        return m_impulseResponseLoaders;
    }

    /** True while a file the state names is still being prepared for the audio side (an impulse response or a noise
        on its worker, or a request for one on its way). Any thread. */
    bool isPreparingFiles() const noexcept;

    /** Why the noise file band `band` decoded last gave no definition; empty when it gave one. Message thread. */
    const juce::String& getNoiseError (int band) const noexcept;

    /** The impulse-response source of a Reverb band path (built-in hall, library or user file). Worker thread. */
    ImpulseResponseSource getImpulseResponseSource (const juce::String& path) const;

    /** The two loader inputs that hold 0 for the whole life of the instance (start trim and fade-in). */
    const FloatState& getLoaderInputA() const noexcept { return m_loaderInputA; }
    const FloatState& getLoaderInputB() const noexcept { return m_loaderInputB; }

    /** The product's data folder: the user's application data folder (or the one `setApplicationDataFolder` gave),
        "Brellinox", the product's folder name. */
    static juce::File getProductDataFolder();
    /** The folders the library's sound files of each kind ("noise", "reverb") are downloaded into, in the product's
        data folder. */
    static std::map<juce::String, juce::File> getLibrarySoundFolders();
    /** Makes the processors this process builds from now on keep their data folder (the library among it) under
        `folder` instead of the user's application data folder: the library tool's "--config DIR". The empty file
        goes back to the user's folder. Any thread; before the processor is built. */
    static void setApplicationDataFolder (const juce::File& folder);

    /** The chain's recent input, which the audio side keeps while the transport plays; a Time module that joins
        the chain takes its history from it. */
    RecentInput& getRecentInput() noexcept { return m_recentInput; }
    const RecentInput& getRecentInput() const noexcept { return m_recentInput; }

    /** Frames per channel of the Time and Reverb rings. */
    static constexpr int timeRingFrames = 1 << 21;
    static constexpr int reverbRingFrames = 1 << 19;

private:
    void createUserWaveListeners (const StateView& state);
    void createNoiseFlexerFileStateListeners (const StateView& state);
    void createTimeFlexerActiveListener (const StateView& state);
    void createReverbFlexerActiveListener (const StateView& state);
    /** A module shown by an edit gives its lanes wave tables, so that the audio side can render them from the next
        block on without allocating. */
    void createWaveTableListeners (const StateView& state);
    void createImpulseResponseLoaders (const StateView& state);

    void userWaveChanged (const StateView& state, int slot, StateUpdateContext context);
    void noiseFileChanged (NoiseFlexerBandState& band, int bandIndex, StateUpdateContext context);

    /** Attaches a listener calling f (context), keeps it, and runs it once when asked; `detached` runs if the model
        goes away first. */
    template <typename F>
    void listen (StateModel& model, F function, bool runNow, std::function<void()> detached = {});

    PluginStateTransmitter* m_transmitter = nullptr;
    PluginState* m_pluginState = nullptr;
    StreamCryptFactory* m_crypt = nullptr;
    std::vector<std::vector<QuickPresetDescriptor>> m_quickPresets;
    std::unique_ptr<DefaultFactoryWaveProvider> m_factoryWaves;
    KestrelonFilePathProvider m_noiseFiles;
    DialogSettings m_noiseDialog;
    KestrelonFilePathProvider m_reverbFiles;
    DialogSettings m_reverbDialog;
    std::unique_ptr<FlexerFavoriteWaveHandler> m_favoriteWaves;
    std::unique_ptr<StateView> m_state;
    std::array<juce::String, 3> m_noiseErrors;
    juce::OwnedArray<ThreadedImpulseResponseLoader> m_impulseResponseLoaders;
    /** One per Noise band once the state is attached: each decodes its band's file on the noise worker. */
    juce::OwnedArray<ThreadedNoiseDefinitionLoader> m_noiseLoaders;
    juce::OwnedArray<StateModel::Broadcaster::Listener> m_listeners;
    RecentInput m_recentInput;
    FloatState m_loaderInputA;
    FloatState m_loaderInputB;
    bool m_stateAttached = false;

    JUCE_DECLARE_NON_COPYABLE (KestrelonContext)
};
