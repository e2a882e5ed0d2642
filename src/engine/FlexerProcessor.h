#pragma once

#include "dsp/AudioClient.h"
#include "dsp/LfoSmoothingFilter.h"
#include "dsp/MultibandDryWetKestrelon.h"
#include "dsp/OscControllerAdapter.h"
#include "dsp/OscControllerKestrelonLfo.h"
#include "dsp/TransportInputs.h"
#include "dsp/TriggerSmootherAudio.h"
#include "dsp/TriggerSmootherModulation.h"
#include "dsp/TriggerSmootherModulationCubic.h"
#include "dsp/ValueSmootherProcessor.h"
#include "dsp/WaveOsc.h"
#include "engine/EnvelopeFollowerProcessorKestrelon.h"
#include "engine/TimedEvent.h"
#include "engine/WaveSet.h"
#include "model/FlexerCatalogue.h"
#include "model/FlexerPorts.h"

#include <array>
#include <memory>
#include <vector>

class AbstractFlexerStateAccess;
class AbstractInputMonitoringProcessor;
class AbstractWaveProcessor;
class AudioMath;
class OscilloscopeProcessor;
class FlexerLfoState;
class FlexerStateBase;
class PitchAudioMath;
class PluginState;
class RecentInput;

/** A section's LFO: the oscillator that plays the section's wave and the rate controller that drives it. */
using FlexerLfo = OscControllerAdapter<WaveOsc, OscControllerKestrelonLfo>;

/** One band of a section: its LFO, the smoothers on its lane and the lane's port block. */
struct BandLfo
{
    int band = 0;
    std::shared_ptr<FlexerLfo> lfo;
    std::shared_ptr<LfoSmoothingFilter> smoothingFilter;
    std::shared_ptr<TriggerSmootherModulation> triggerSmoother;
    std::shared_ptr<TriggerSmootherModulationCubic> cubicTriggerSmoother;
    /** The section's LFO state of this band (audio side). */
    FlexerLfoState* lfoState = nullptr;
    /** The section's port block of this band: its wave data and the lane the LFO writes. */
    FlexerPorts::SectionPorts* port = nullptr;
};

/** The three bands (low, mid, high) of one section row of the module's catalogue record. */
struct SectionLfos
{
    std::array<BandLfo, 3> bands;
    const FlexerSectionConfig* config = nullptr;
};

/** The audio-side base of every module processor.

    It owns what the modules share: per section and band the LFO and its smoothers, the module's time-sorted
    trigger events and the splitting of every chunk at them, the per-range modulation (pending wave selections,
    rendering, mapping to 0..1, trigger and LFO smoothing), the output declicker, the wave slots and the module's
    own value smoothers. A derived processor adds its band chain in `processAudio` and its own reset in
    `resetModule`.

    Built with the plug-in instance (message thread); everything else runs on the audio thread without
    allocation, except when the event list outgrows its reserve and when a wave switch replaces a section's wave.
*/
class FlexerProcessor : public AudioClient
{
public:
    /** The buffers of the audio-side port set that a module processor works on. */
    struct Ports
    {
        /** The chain signal (the modules' working signal, copied to the host after the chain). */
        StereoPort* chain = nullptr;
        /** The sidechain signal. */
        StereoPort* sidechain = nullptr;
        /** The running module's range dry copy. */
        StereoPort* rangeDry = nullptr;
        /** The running module's range sidechain. */
        StereoPort* rangeSidechain = nullptr;
        /** The running module's range signal, which its band chain processes in place. */
        StereoPort* rangeSignal = nullptr;
        /** The module's section port blocks of each band, in section order. */
        std::array<const std::vector<FlexerPorts::SectionPorts*>*, 3> sections{};
        /** The module's port set: split positions and band mixes for the band chain. */
        FlexerPorts* modulePorts = nullptr;
        /** The smoothed master mix. */
        const MonoPort* masterMix = nullptr;
        /** The three band buffers (low, mid, high) the band chains share. */
        StereoPort* bandBuffers = nullptr;
    };

    /** The event list's reserve: inserting up to this many pending events allocates nothing. */
    static constexpr std::size_t eventReserve = 4096;

    /** Builds the base for a module; with createSectionLfos false the derived processor calls `buildSectionLfos`
        itself once its own construction is done. The services "AudioMath", "AbstractWaveProcessor" and
        "AbstractFlexerStateAccess" must be registered; "AbstractInputMonitoringProcessor" and "PitchAudioMath"
        are used when they are. */
    FlexerProcessor (const AudioNode* parent,
                     const Ports& ports,
                     const FlexerConfig& config,
                     FlexerStateBase& state,
                     bool createSectionLfos = true);
    ~FlexerProcessor() override;

    /** The module's band chain for the current range (the range ports). */
    virtual void processAudio (int numSamples) noexcept = 0;

    /** Processes one chunk without events. */
    void process (int numSamples) noexcept override;

    /** Oscillators and controllers back to their start, smoothing cleared, the module's own reset, the events
        dropped and the wave selections forgotten. */
    void reset() noexcept override;

    /** Adds, for every section and band, listeners on the LFO's timing and trigger mode that retrigger a free
        running hertz LFO at once (they also run once when added). Message thread, once. */
    virtual void registerStateListeners();

    /** Latency compensation of the envelope followers' traces: once the module delays its bands, each follower
        without one gets a delay that follows the module's latency. Message thread. */
    virtual void prepareEnvelopeFollowers();

    /** Registers one section's envelope follower in one band: the module's follower slot (made on the first call)
        gets a follower on the section's lane and env ports, with the analog core when the row is a compressor's.
        Message thread, before the band chain is built. */
    void addEnvelopeFollower (int band,
                              const FlexerSectionConfig& row,
                              FlexerPorts::SectionPorts& port,
                              EnvelopeFollowerKestrelonState& state);

    /** Every follower of the module, in the order they were added. */
    const std::vector<EnvelopeFollowerProcessorKestrelon*>& getEnvelopeFollowers() const noexcept
    {
        return m_envelopeFollowers;
    }
    /** The band chain's follower slot holding the module's followers, or null when the module has none. */
    EnvelopeFollowerBandSlot* getEnvelopeFollowerSlot() const noexcept { return m_envelopeFollowerSlot.get(); }

    /** Moves the chunk's events into the module's list (delayed by the latency in front of the module) and
        processes the chunk in ranges between the events the module acts on. */
    virtual void processChunk (const TimedEventList& events, int numSamples) noexcept;

    /** One range: copies its slice into the range ports, advances the value smoothers, computes the modulation,
        runs the band chain (unless about to suspend), analyses and copies the slice back. */
    virtual void processRange (int start, int numSamples) noexcept;

    /** A note trigger: retriggers the LFOs whose source it is and arms the trigger smoothers. */
    virtual void handleTrigger (const TimedEvent& event) noexcept;

    /** A user-wave fire event: queues the user wave for the lane it is aimed at. */
    virtual void handleWaveFire (const TimedEvent& event) noexcept;

    /** A pre-trigger event: starts the look-ahead glide towards the retriggered wave's start. */
    virtual void handlePreTrigger (const TimedEvent& event) noexcept;

    /** Every section's modulation lane of every band for the current range. */
    virtual void computeModulation (int numSamples) noexcept;

    /** After the band chain: the output declicker. */
    virtual void analyseRange (int numSamples) noexcept;

    /** The module's own reset. */
    virtual void resetModule() noexcept = 0;

    /** While the module is out of the chain: the chain signal of the chunk (`Ports::chain`, as the chain's first
        module takes it), for a module that keeps its histories current so that it joins the chain as if it had been
        playing. Nothing in the base. Audio thread, before the chunk's modules run. */
    virtual void listenWhileAway (int numSamples) noexcept { juce::ignoreUnused (numSamples); }
    /** Whether the next `reset` leaves the band chain as it stands (a module joining the chain with what its band
        chain heard while away); false in the base. */
    virtual bool keepsBandChainAtReset() const noexcept { return false; }
    /** A document switch has been taken over whole (its tree and its waves): the chunk that follows is the first to
        play it. Nothing in the base. Audio thread, before that chunk's modules run. */
    virtual void switchTaken() noexcept {}
    /** Whether the chunk being played lies inside a switch's take-over, the new document assigned in part (its
       latencies and processing order not yet told): set by the product before the chunk's modules run. */
    void setTakingSwitch (bool taking) noexcept { m_takingSwitch = taking; }
    bool isTakingSwitch() const noexcept { return m_takingSwitch; }
    /** How far back in the chain's recent input the module's histories (filters, delay lines, oversampling, DC
        blockers) reach: on its first range after joining the chain while the transport plays, a module that hears
        the chain's input runs over that much of it, its output discarded, so that it holds what it would hold had its
        document been playing. 0 in the base: the module starts empty. */
    virtual double getJoinWarmSeconds() const noexcept { return 0.0; }
    /** Whether what the module played over the last moments may stand for its input, once its latency is taken
        into account: a gain, a width, a read a few milliseconds behind. A module behind none but such modules warms at
        its join over the chain's input as it reaches it; false in the base. */
    virtual bool passesItsInputAlong() const noexcept { return false; }
    /** How many active modules come before this one that do not pass their input along (`passesItsInputAlong`); set
        with the latency. */
    void setReshapingModulesBefore (int count) noexcept { m_reshapingBefore = count; }
    /** What a frame of the module's warm-up costs, in units of the warm-up share (about 0.1 us each); 1 in the base. */
    virtual int getJoinWarmCost() const noexcept { return 1; }
    /** The share of each host block the joins' warm-ups take together, in cost units per frame of the block: about an
        eighth of the block's time in a block of up to 128 frames, where the switch's own work takes a large part of
        it, a third in a larger one, where that work weighs little. */
    static constexpr int joinWarmUnitsPerFrame = 24, joinWarmUnitsPerFrameOfALargeBlock = 64;
    /** The share for a host block of `blockLength` frames. */
    static std::int64_t joinWarmShareOf (int blockLength) noexcept
    {
        return (std::int64_t) std::max (0, blockLength)
               * (blockLength > 128 ? joinWarmUnitsPerFrameOfALargeBlock : joinWarmUnitsPerFrame);
    }
    /** The instance's warm-up share left in the current host block, which every join draws on; set by the product
        (null: `joinWarmShareOf` the chunk, the module's own). */
    void setJoinWarmShare (std::int64_t* units) noexcept { m_joinWarmShare = units; }
    /** While a switch is taken over and the module, which joins the chain with it, does not play yet: its warm-up
        runs over the recent input up to the chunk's end as far as the block's warm-up share goes, so that the block
        that takes the switch has little or none of it left. Audio thread, before the chunk's modules run. */
    void warmWhileAway (int numSamples) noexcept;
    /** Whether the module is running over the recent input as it joins (`getJoinWarmSeconds`): nothing it plays now
        is heard or shown. */
    bool isWarmingAtJoin() const noexcept { return m_warmingAtJoin; }
    /** Carries out at once what the module's last reset left for its next blocks (a large history zeroed a slice per
        block), where no block plays: a preparation. Nothing in the base. */
    virtual void finishRestart() noexcept {}

    /** True when the module may be suspended on silent input: every active follower's core is silent and the
        module has no tail. */
    virtual bool canSuspend() const noexcept;

    /** The host transport started: trigger smoothers cleared and every LFO resynchronised (mode 2). */
    virtual void restartLfos() noexcept;
    /** The host position jumped: every LFO resynchronised (mode 2); the smoothers glide on. */
    void rephaseLfos() noexcept;

    /** The latency of the module's band clients (the band chain's), in samples. */
    int getLatency() const noexcept override { return m_bandChain != nullptr ? m_bandChain->getLatency() : 0; }
    /** The latency the module has once `document` (a whole document, on its way to the audio side or there already)
        is its state: the modules whose latency follows their settings read them from the document, the others answer
        `getLatency`. Any thread: reads the document and the lengths the rate fixes. */
    virtual int getLatencyFor (const PluginState& document) const noexcept
    {
        juce::ignoreUnused (document);
        return getLatency();
    }
    int getMaxLatency() const noexcept override { return m_bandChain != nullptr ? m_bandChain->getMaxLatency() : 0; }
    bool hasLatency() const noexcept override { return getMaxLatency() > 0; }

    /** Samples by which the module's modulation lags its input; 0 in the base. */
    virtual int getModulationLatency() const noexcept { return 0; }

    /** Whether the module itself reads the range's unprocessed copy (`Ports::rangeDry`); false in the base. Each
        range makes that copy only when the module or one of its envelope followers reads it. Any thread. */
    virtual bool readsDrySignal() const noexcept { return false; }
    /** Whether the module rewrites the range sidechain (`Ports::rangeSidechain`), as a module that delays it by its
        latency does; false in the base. Only then does each range copy it back for the modules after this one.
        Any thread. */
    virtual bool writesSidechain() const noexcept { return false; }

    /** Brings one band's LFO up to date after a trigger (mode 1), a transport start (2) or a mode change or
        activation (3), `m_latencyBefore + m_triggerLatency` samples behind the transport, then wraps its phase. */
    virtual void retriggerLfo (BandLfo& slot, int mode) noexcept;

    /** The LFO of a section's band, playing into the section's lane. Message thread. */
    virtual std::shared_ptr<FlexerLfo> createLfo (FlexerLfoState& lfo, FlexerPorts::SectionPorts& port);

    /** Whether a retrigger of this band makes its lane jump: the band is not empty, is the soloed band when one
        is soloed, and the LFO's current value differs from the start of the section's wave. */
    virtual bool retriggerNeedsSmoothing (const FlexerSectionConfig& row, int band) const noexcept;

    /** Builds one `SectionLfos` per section row, with the smoothers the catalogue flags ask for. Message thread. */
    void buildSectionLfos();

    /** Clears the smoothers (only those of sections that stop while suspended when keepRunningSections) and
        resets the module's value smoothers. */
    void resetSmoothing (bool keepRunningSections) noexcept;

    /** Summed latency of the active modules before this one; set by the product's latency computation. */
    void setLatencyBefore (int samples) noexcept { m_latencyBefore = samples; }
    int getLatencyBefore() const noexcept { return m_latencyBefore; }
    /** How many active modules come before this one in the chain (0: it hears the chain's input); set with the
        latency. */
    void setModulesBefore (int count) noexcept { m_modulesBefore = count; }

    /** The audio trigger's detection latency, added to MIDI-sourced events only. */
    void setTriggerLatency (int samples) noexcept { m_triggerLatency = samples; }
    int getTriggerLatency() const noexcept { return m_triggerLatency; }

    FlexerId getFlexerId() const noexcept { return m_flexerId; }
    const FlexerConfig& getConfig() const noexcept { return *m_config; }
    FlexerStateBase& getState() const noexcept { return m_state; }
    const std::vector<std::unique_ptr<SectionLfos>>& getSections() const noexcept { return m_sections; }
    WaveSet& getWaveSet() noexcept { return *m_waveSet; }
    ValueSmootherProcessor& getValueSmoothers() noexcept { return *m_valueSmoothers; }
    TriggerSmootherAudio* getOutputTriggerSmoother() const noexcept { return m_outputTriggerSmoother.get(); }
    const TimedEventList& getEvents() const noexcept { return m_events; }
    const Ports& getModulePorts() const noexcept { return m_modulePorts; }

    /** The transport as the LFOs and smoothers read it; refreshed from "AudioMath" before each range. */
    const TransportInputs& getTransport() const noexcept { return m_transport; }

    /** The module's band chain, once `createBandChain` has built it. */
    MultibandDryWetKestrelon* getBandChain() const noexcept { return m_bandChain.get(); }

    /** The band that the editor shows for a module state: the selected band, with an empty low or high band
        taken as the mid band. */
    int getDisplayedBand() const noexcept;

protected:
    /** The module's split positions, slopes and band switches, as a crossover of the module's bands reads them
        (no signal or band buffers). */
    Bandsplit::Ports getCrossoverPorts() const noexcept;

    /** Builds the module's band chain around its three band clients, which process the band buffers
        (`Ports::bandBuffers` + band) in place and must outlive the chain; a module with envelope followers passes
        them as `follower`. `runsWhenDry` and `splitAfterProcessing` are the module's flags of the band chain
        (`MultibandDryWetKestrelon`). Message thread, once, from the derived processor's constructor. */
    void createBandChain (const MultibandDryWetKestrelon::BandClients& bandClients,
                          DryWet::Mode dryWetMode,
                          bool runsWhenDry,
                          bool splitAfterProcessing,
                          AbstractBandFollower* follower = nullptr);

    /** Runs the band chain on the range signal; the range signal passes unchanged without one. */
    void processBandChain (int numSamples) noexcept;

    /** Whether a section keeps running while the plug-in is about to suspend. */
    static bool keepsRunningWhileSuspending (const FlexerLfoState& lfo) noexcept;

    FlexerId m_flexerId;
    const FlexerConfig* m_config;
    FlexerStateBase& m_state;
    int m_latencyBefore = 0;
    int m_modulesBefore = 0;
    int m_triggerLatency = 0;
    bool m_takingSwitch = false;
    std::vector<std::unique_ptr<SectionLfos>> m_sections;
    std::unique_ptr<TriggerSmootherAudio> m_outputTriggerSmoother;
    std::unique_ptr<ValueSmootherProcessor> m_valueSmoothers;
    AudioMath* m_audioMath = nullptr;
    AbstractWaveProcessor* m_waveProcessor = nullptr;
    AbstractInputMonitoringProcessor* m_inputMonitoring = nullptr;
    AbstractFlexerStateAccess* m_pluginState = nullptr;
    std::unique_ptr<WaveSet> m_waveSet;
    std::vector<std::unique_ptr<StateModel::Broadcaster::Listener>> m_stateListeners;
    TimedEventList m_events;

private:
    void applyPendingWaves() noexcept;
    void refreshTransport() noexcept;
    bool passesSource (const BandLfo& slot, const TimedEvent& event) const noexcept;
    static void makeVarying (StereoPort& port, int numSamples) noexcept;
    /** Whether this range needs the dry copy: the module reads it, or a follower takes the module input. */
    bool needsDryCopy() const noexcept;
    /** Whether this range needs the range sidechain: the module delays it, its scope taps may show it or one of its
        followers detects on it. */
    bool needsSidechainCopy() const noexcept;

    /** Whether a join may warm the module over the chain's recent input now (`getJoinWarmSeconds`). */
    bool canWarmAtJoin() const noexcept;
    /** A join's warm-up begins: from as far back in the recent input as the module's histories reach towards `end`
        (a frame of the recent input), when it may warm at all; what the module played since its reset is forgotten. */
    void beginJoinWarm (std::int64_t end) noexcept;
    /** Runs the module over the next frames of the recent input towards `end`, as many as the warm-up share left
        pays for (a chunk of `chunkLength` frames), with its LFOs, smoothers and followers over that past, its output
        discarded; `position` is the frame the transport stands at. `whileAway`: the module is out of the chain (a
        take-over), and one that catches up goes on from `end` with the next chunk. */
    void continueJoinWarm (std::int64_t end, std::int64_t position, int chunkLength, bool whileAway = false) noexcept;
    /** The frames of warm-up the block's share left pays for (a chunk of `chunkLength` frames). */
    std::int64_t affordableWarmFrames (int chunkLength) const noexcept;
    /** A warm-up given up: the module starts over empty. */
    void forgetJoinWarm() noexcept;

    /** The selected section's slot in the shown band when this module holds the selected section, else null. */
    BandLfo* getSelectedSlot() noexcept;
    /** Points the oscilloscope at the shown LFO and takes its sweep for the chunk. */
    void followSelectedLfo() noexcept;
    /** Runs every band's followers over their lanes when no band chain does. */
    void runEnvelopeFollowers (int numSamples) noexcept;
    /** Feeds the shown follower's detector signal to the oscilloscope. */
    void writeFollowerTrace (int numSamples) noexcept;

    Ports m_modulePorts;
    TransportInputs m_transport;
    /** The band chain's follower slot with the module's followers (null without followers); goes before the chain. */
    std::unique_ptr<EnvelopeFollowerBandSlot> m_envelopeFollowerSlot;
    std::vector<EnvelopeFollowerProcessorKestrelon*> m_envelopeFollowers;
    /** The followers' states, in the same order: whether a follower takes the module input is asked per range. */
    std::vector<const EnvelopeFollowerKestrelonState*> m_envelopeFollowerStates;
    OscilloscopeProcessor* m_oscilloscope = nullptr;
    /** Tells the followers about a new sample rate. */
    std::unique_ptr<AbstractBroadcaster<SamplerateListener>::Listener> m_followerRateListener;
    std::unique_ptr<MultibandDryWetKestrelon> m_bandChain;
    std::unique_ptr<SamplerateListener> m_bandChainRateListener;
    std::unique_ptr<PitchAudioMath> m_ownPitchMath;
    const PitchAudioMath* m_pitchMath = nullptr;
    /** The chain's recent input (null without a product context); a reset left a join's warm-up to begin; the module
        played a range since its reset; the warm-up runs; the length of the chunk being played. */
    const RecentInput* m_joinInput = nullptr;
    bool m_joinWarmPending = false;
    bool m_playedSinceReset = false;
    bool m_warmingAtJoin = false;
    /** The next frame of the recent input a join's warm-up takes; -1 while none runs. */
    std::int64_t m_warmedUpTo = -1;
    std::int64_t* m_joinWarmShare = nullptr;
    int m_chunkLength = 0;
    int m_reshapingBefore = 0;
};
