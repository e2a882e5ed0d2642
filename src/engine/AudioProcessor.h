#pragma once

#include "core/TaskQueue.h"
#include "dsp/SamplerateListener.h"
#include "engine/AudioProcessorBase.h"
#include "engine/OutputPad.h"
#include "engine/TimedEvent.h"
#include "model/FlexerId.h"
#include "model/PluginStateDefs.h"
#include "state/AbstractBroadcaster.h"

#include <array>
#include <memory>
#include <vector>

class AbstractAudioTriggerProcessor;
class AllPorts;
class BandLinking;
class DelayedNotificationBroker;
class OscilloscopeProcessor;
class SpectrumProcessor;
class DawParameterHandler;
class Flexers;
class FlexerProcessor;
class KestrelonContext;
class PluginState;
class ProductFactory;
class SharedObjects;
class StartupPreset;

/** The product's processor, one per plug-in instance: it builds the instance through its factory, runs every chunk
    through the modules in processing order, keeps the reported latency and the output pad that holds it fixed, and
    turns host MIDI into trigger events. Audio thread for the block hooks; message thread for construction. */
class AudioProcessor : public AudioProcessorBase, public AbstractBroadcaster<SamplerateListener>::Listener
{
public:
    AudioProcessor();
    /** factory: the composition root to build on; null makes the product's own. */
    explicit AudioProcessor (std::unique_ptr<ProductFactory> factory);
    ~AudioProcessor() override;

    /** The latency the current state asks for: 16 for the constant base latency (0 while Drive is visible and on,
        which counts 16 itself), plus the latencies of the other offered modules that are visible and on, plus the
        audio trigger's detection window and alignment delay while audio triggering is active. */
    static int computeRequestedLatency (const PluginState& state,
                                        const Flexers& flexers,
                                        const AbstractAudioTriggerProcessor* trigger = nullptr);

    bool isBusesLayoutSupported (const BusesLayout& layout) const override;
    void prepareToPlay (double sampleRate, int maximumBlockSize) override;
    void processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi) override;
    void processBlockBypassed (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi) override;
    void reset() override;
    void sampleRateChanged (double sampleRate) override;

    /** Recomputes the requested latency and each module's place in the latency chain. */
    void updateLatency() noexcept;

    PluginState& getAudioState() const noexcept { return *m_state; }
    const TimedEventList& getPendingEvents() const noexcept { return m_events; }
    int getPadDelay() const noexcept { return m_padAmount; }
    /** Consecutive output samples at or below 1e-12 (saturating). */
    std::uint32_t getSilentOutputCount() const noexcept { return m_silentOutputCount; }
    /** Whether modules are still starting afresh after a reset of the whole plug-in (a host reset, controller 123): a
        few modules restart per chunk, and while an active one waits the output is silent. */
    bool isRestartingModules() const noexcept { return m_restartsPending; }
    /** Whether the "no MIDI triggers" (midi true) or "no audio triggers" notification is shown. */
    bool isTriggerNotificationShown (bool midi) const noexcept;

    /** The visible modules that are switched on, in the order they became active (at most 16). */
    std::vector<FlexerId> getActiveFlexers() const
    {
        return { m_activeFlexers.begin(), m_activeFlexers.begin() + m_numActiveFlexers };
    }

    /** The delay, in samples, by which the oscilloscope's traces follow the selected module: its latency less its
        modulation latency, so that the traces line up with the module's lane. */
    int getOscilloscopeTraceDelay() const noexcept { return m_oscilloscopeTraceDelay; }

    /** Notification type of the missing-noise notification (the value of its show and hide events). */
    static constexpr int missingNoiseNotification = 4;

    /** The processor's answer to the audio domain's action events: a release resets, a transport start re-phases
        every module's LFOs, a transport stop clears the latency-changed notification. Audio thread (the audio
        queue's drain). */
    void handleActionEvent (int actionId) noexcept;

    /** Type of the latency-changed notification (the value of its show and hide events). */
    static constexpr int latencyChangedNotification = 3;

protected:
    void processBypassedChunk (juce::AudioBuffer<float>& buffer,
                               juce::MidiBuffer& midi,
                               int offset,
                               int length) noexcept override;
    void latencyChanged() noexcept override;
    /** `computeRequestedLatency` on the document, with the module processors' latencies for its settings. */
    int getRequestedLatencyOf (const AbstractDocumentState& document) const noexcept override;
    bool isPreparingFiles() const noexcept override;
    void handleMidiInput (juce::MidiBuffer& midi, int numSamples) noexcept override;
    void
    processChunk (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi, int offset, int length) noexcept override;

private:
    /** With a start-up document of the user's own, the host parameters' defaults come from the built-in default
        state. */
    void takeHostDefaultsFromBuiltInState();
    void createFlexers();
    void createHostParameters();
    void registerStateListeners();
    void registerWaveButtonListeners();
    /** Calls function (module id, LFO state) for every band of every section of the standard modules. */
    template <typename Function>
    void forEachStandardSectionLfo (Function&& function);
    /** Sets "audioTriggering"/"active" to whether an active module has an audio-triggered LFO. */
    void updateAudioTriggeringActive();
    /** Keeps the list of active modules; a module becoming active is reset with its LFOs brought in place. The
        latency follows unless `deferLatency` (a load, which works it out once after its drain). */
    void updateActiveFlexer (FlexerId id, bool deferLatency = false);
    /** Whether module `id`, which the switch being taken over makes active, has what it sounds with in the new
        document: its whole state, and its lanes' waves, which the switch's tree phase renders for a joining room ahead
        of the rest of its tree (`renderJoiningWave`). Audio thread, inside a take-over. */
    bool isReadyToJoin (FlexerId id) const noexcept;
    bool renderJoiningWave() noexcept override;
    /** What the leaves of a load asked to be worked out once, after the drain that brought it. Where "audio"
        drains. */
    void runDeferredUpdates() noexcept;
    /** Marks a shown module's lanes in use for the wave registry. Where "audio" drains: sets flags, never allocates. */
    void markLanesInUse (FlexerId id);
    /** Shows the missing-noise notification while the visible Noise module of `state` (either side's tree, on its
        own thread) has a band without a usable file. */
    void updateMissingNoiseNotification (const PluginState& state);
    void aimOscilloscope() noexcept;
    /** Every offered module's LFOs restarted at the transport start, their trigger smoothers cleared. */
    void restartAllLfos() noexcept;
    /** Every offered module's LFOs re-phased to a new host position, the smoothers left gliding. */
    void rephaseAllLfos() noexcept;
    /** Posts a show (true) or hide event of a notification type through the shared event factory. */
    void postNotification (bool show, int notificationType) noexcept;
    /** Triggered LFOs (and note-timed ones) back to phase 0, waiting for their next trigger. */
    void resetTriggeredLfos() noexcept;
    void allocateDelayLines();
    /** What a module still owes of a restart of the whole plug-in. */
    enum class PendingRestart : std::uint8_t
    {
        none,
        reset
    };
    /** Marks every module for a reset or restart, which the next chunks carry out a few modules at a time. */
    void scheduleModuleRestarts (PendingRestart kind) noexcept;
    /** Carries out pending resets, the engine's own first and then the active modules' in processing order, as many
        as the chunk's share of time allows (at least one); true when the chunk is to be silent: an active module
        still waits, or the chunk carried resets out. Audio thread. */
    bool continueModuleRestarts (int length) noexcept;
    /** Carries out every pending reset at once, the engine's own and the active modules' in processing order, and
        what the modules' restarts left for their next blocks: where no block plays (a preparation). */
    void finishModuleRestarts() noexcept;
    /** The engine's own histories cleared: the output pad, the scope traces, the audio trigger's look-ahead delays. */
    void restartEngine() noexcept;
    /** Carries out one module's pending reset and notes how long it took. */
    void restartModule (FlexerId id) noexcept;
    /** The time a module's reset is expected to take, in seconds. */
    double expectedRestartCost (FlexerId id) const noexcept;
    void consumeEvents (int numSamples) noexcept;
    /** The auto-suspend level this chunk asks for, or -1 to leave the stored level as it is. Audio thread. */
    int decideAutoSuspendLevel() const noexcept;
    void autoSuspendLevelChanged() noexcept;
    void createTriggerNotificationBrokers();
    void updateTriggerNotifications (int length) noexcept;
    /** The module after which the analyser is fed, or -1 while no editor shows it. Audio thread. */
    int getSpectrumFlexer() const noexcept;

    PluginState* m_state = nullptr;
    AllPorts* m_ports = nullptr;
    Flexers* m_flexers = nullptr;
    SharedObjects* m_sharedObjects = nullptr;
    AbstractAudioTriggerProcessor* m_audioTrigger = nullptr;
    DawParameterHandler* m_parameters = nullptr;
    /** Keeps linked bands' LFO settings equal in both trees; goes before the trees. */
    std::unique_ptr<BandLinking> m_bandLinking;
    StartupPreset* m_startupPreset = nullptr;
    KestrelonContext* m_context = nullptr;
    TimedEventList m_events;
    std::array<FlexerId, numFlexerIds> m_processingOrder{};
    int m_processingOrderSize = 0;
    /** The active modules in the order the chunks play them: the processing order's, held through a switch's take-over
        (the modules that leave with it play on to the take); and the modules that left inside a take-over whose tails
        go at the take. */
    std::array<FlexerId, numFlexerIds> m_playedOrder{};
    int m_playedOrderSize = 0;
    /** The modules the chunk plays: the chain as it stood, with the modules joining inside a take-over that do not warm
        placed as the processing order has them. */
    std::array<FlexerId, numFlexerIds> m_chunkOrder{};
    int m_chunkOrderSize = 0;
    std::array<bool, numFlexerIds> m_tailClearAtTake{};
    /** What is left of the host block's share for the joins' warm-ups (`FlexerProcessor::setJoinWarmShare`). */
    std::int64_t m_joinWarmShare = 0;
    OutputPad m_pad;
    int m_padAmount = 0;
    bool m_padApplies = false;
    bool m_processedSinceReset = true;
    /** Module resets still to do after a reset of the whole plug-in, and what each module's last reset took (seconds;
        0 until it has been timed). */
    std::array<PendingRestart, numFlexerIds> m_pendingRestarts{};
    std::array<double, numFlexerIds> m_restartCosts{};
    bool m_restartsPending = false;
    // Whether the last chunk carried module restarts out: the next one is the first the modules play.
    bool m_modulesRestarted = false;
    /** The output pad, scope traces and audio trigger wait to be cleared by the next chunk. */
    bool m_engineResetPending = false;
    /** When the current chunk (the first: its block) started, in high-resolution ticks. */
    juce::int64 m_chunkStartTicks = 0;
    /** The analyser behind the editors' spectrum displays; fed while an editor is open. */
    std::unique_ptr<SpectrumProcessor> m_spectrum;
    /** Show "no audio triggers" / "no MIDI triggers" when triggering is on, the transport plays and nothing
        arrives for twice the sample rate's samples. */
    int m_triggerNotificationDelay = 0;
    std::unique_ptr<DelayedNotificationBroker> m_noAudioTriggerNotificationBroker;
    std::unique_ptr<DelayedNotificationBroker> m_noMidiTriggerNotificationBroker;
    /** Consecutive silent output samples, and samples spent about to suspend; both saturate. */
    std::uint32_t m_silentOutputCount = 0;
    /** Whether the last chunk came while a switch was being taken over. */
    bool m_wasTakingSwitch = false;
    /** Consecutive samples of silent input (and sidechain) the modules processed; saturates. */
    std::uint32_t m_silentInputCount = 0;
    std::uint32_t m_suspendCount = 0;
    /** The auto-suspend level the processor last acted on: a load that leaves the level as it was (its document
        carries the live level) changes nothing of the processing. */
    Defs::AutoSuspendLevel m_actedSuspendLevel = Defs::AutoSuspendLevel::processing;
    std::array<FlexerId, numFlexerIds> m_activeFlexers{};
    int m_numActiveFlexers = 0;
    int m_oscilloscopeTraceDelay = 0;
    OscilloscopeProcessor* m_oscilloscope = nullptr;

    std::vector<std::shared_ptr<void>> m_listeners;
    /** The audio queue's after-drain task that runs `runDeferredUpdates`, and what it is to work out. */
    TaskQueue::Task* m_deferredUpdates = nullptr;
    bool m_deferredLatency = false;
    bool m_deferredMidiTriggering = false;
    bool m_deferredAudioTriggering = false;
    /** Hears the action events of the audio domain for the processor; goes before the registry. */
    std::unique_ptr<EventResponder> m_actionResponder;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (AudioProcessor)
};
