#pragma once

#include "core/BaseServiceSetUp.h"
#include "core/EventDispatcher.h"
#include "core/JuceHeaders.h"
#include "core/MessageThreadHold.h"
#include "core/MessageTimer.h"
#include "core/Service.h"
#include "dsp/AudioNode.h"
#include "dsp/Port.h"
#include "engine/DocumentSwitchFade.h"
#include "engine/ProcessorListenerRelay.h"
#include "engine/SwitchWorkAccount.h"
#include "state/StagedTreeAssignment.h"
#include "state/StateModelUpdateFactory.h"

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

class AbstractDocumentState;
class AbstractInputMonitoringProcessor;
class AbstractMidiPortsProcessor;
class AbstractValueSmootherProcessor;
class AbstractWaveProcessor;
class AudioMath;
class BypassProcessor;
class DawParameterHandler;
class MasterVolume;
class PluginStateTransmitter;
class RunningPlayHead;
class SampleDelay;

/** The plug-in's juce::AudioProcessor, generic over the product: it owns the frame of every host call (the block
    call with its chunk loop of at most 512 samples, preparation, release and reset), the bypass and master-volume
    stages, the reporting of latency, the copying between host buffers and port buffers, the 50 ms timer that
    drains the message-side queue, and the host's state and program entry points. The product's processor plugs
    its processing into the virtual hooks; the base never knows the modules.

    Audio thread for the block, prepare, release and reset calls (the host serialises them); message thread for
    the timer. The state and program entry points come from any thread and never wait for the message thread, and no
    block waits for them: they read the audio side under the audio state's lock (`readSettledAudioState`), and a
    restore from a host thread is left for the message side's next tick. A host may build and destroy the processor from
   a thread of its own: the plug-in's jobs on the message thread are then kept away for the whole destruction (the hold
   is the first base, so it goes last) and `createPluginFilter` keeps them away for the construction
   (`MessageThreadHold::holdForLifetime`: a job of the host's or of JUCE's wrapper there is not waited for). Preparation
   and release never wait for the message thread: the callback lock guards what they touch.
*/
class AudioProcessorBase : private MessageThreadHold,
                           public juce::AudioProcessor,
                           public AudioNode,
                           public EventResponder,
                           public Service
{
public:
    KESTRELON_SERVICE_IDENTIFIER (AudioProcessorBase)

    /** ActionEvent ids posted by the processor. */
    enum ActionId
    {
        resourcesReleasedAction = 3,
        preparedAction = 4,
        transportStartedAction = 5,
        transportStoppedAction = 6
    };

    /** The timer's period, and how long without a host block before the timer does the audio side's queue work. */
    static constexpr int timerIntervalMs = 50;
    /** Stops the processor's tick for good (the destructor does it too). Message thread. */
    void stopTimer() noexcept { m_ticker.stopTimer(); }
    static constexpr juce::uint32 idleAudioMs = 1200;
    /** How long a restore from a host thread waits for the message thread before it leaves the document pending:
        short beside the load itself, so that every state call from a host thread returns within 100 ms. */
    static constexpr int restoreWaitMs = 20;

    /** The factory must have registered itself; the base takes ownership, builds the juce::AudioProcessor from the
        factory's bus layout and runs the base service start-up. Message thread. */
    explicit AudioProcessorBase (std::unique_ptr<ProductFactoryBase> factory);
    ~AudioProcessorBase() override;

    /** The memory of a processor taken down while its own tick stood inside a call into the host (after the last
        resort) stays until that tick is back: JUCE's listener loop it returns into still reads it. */
    static void operator delete (void* block) noexcept { MessageThreadHold::freeAfterAbandonedJob (block); }

    //==============================================================================
    const juce::String getName() const override;
    void prepareToPlay (double sampleRate, int maximumBlockSize) override;
    void releaseResources() override;
    void processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi) override;
    void processBlockBypassed (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi) override;
    double getTailLengthSeconds() const override;
    bool acceptsMidi() const override { return true; }
    bool producesMidi() const override { return true; }
    void reset() override;
    juce::AudioProcessorParameter* getBypassParameter() const override;

    /** The processor's listeners are the relay's (`ProcessorListenerRelay`): JUCE's reports walk their own list
        without its lock, so a listener added or removed from another thread (a wrapper's, as a host builds or frees
        an instance) while a report is under way (a tick handing over a restore) would change that list under the
        walk. Any thread; a removal waits only for a call into that listener under way on another thread. */
    void addListener (juce::AudioProcessorListener* listener) override;
    void removeListener (juce::AudioProcessorListener* listener) override;

    bool hasEditor() const override { return true; }
    juce::AudioProcessorEditor* createEditor() override;

    int getNumPrograms() override { return 1; }
    int getCurrentProgram() override { return 0; }
    void setCurrentProgram (int) override {}
    /** The program name of the document a save would write now. Any thread; never waits for the message thread. */
    const juce::String getProgramName (int index) override;
    /** Sets the program name as a host change (kind 4) when it differs: on the audio side, which passes it on to the
        message side, between two blocks. Any thread; never waits for the message thread. */
    void changeProgramName (int index, const juce::String& newName) override;

    /** Writes the state as a full document: the audio side's, once the message side's edits and the host's writes
        still on their way reached it, copied under the audio state's lock (or a restore the message side has not
        taken yet). Any thread; never waits for the message thread, and no block waits for it. */
    void getStateInformation (juce::MemoryBlock& destData) override;
    void getCurrentProgramStateInformation (juce::MemoryBlock& destData) override;
    /** Loads the bytes through the document road as a host ("Daw") load: the live state is replaced only when the
        load succeeds, and the outcome is reported as for every load. On the message thread at once; from a host
        thread the document is loaded and checked there, the host values become the restored ones and a save
        returns it at once, and the message side hands it over at its next tick (a later restore replaces one not
        taken yet). */
    void setStateInformation (const void* data, int sizeInBytes) override;
    void setCurrentProgramStateInformation (const void* data, int sizeInBytes) override;

    void processorLayoutsChanged() override;

    //==============================================================================
    /** The latency the product wants reported; applied by a preparation and at the start of the next block (from
        the second block on). */
    void setRequestedLatency (int samples) noexcept { m_requestedLatency = samples; }
    int getRequestedLatency() const noexcept { return m_requestedLatency; }
    /** The latency the audio side runs with: the last applied request, lengthened under the Audio Unit wrappers.
        The host hears of it in the block that applies it, or under VST3 at the next tick of the timer. Any thread. */
    int getProcessingLatency() const noexcept { return m_processingLatency.load (std::memory_order_relaxed); }

    /** The host parameter whose value above 0.5 bypasses the plug-in; null: none. */
    void setBypassHostParameter (juce::AudioProcessorParameter* parameter) noexcept { m_bypassParameter = parameter; }
    juce::AudioProcessorParameter* getBypassHostParameter() const noexcept { return m_bypassParameter; }

    /** The result of lengthening a latency so that it survives a host's conversion through seconds. */
    struct LengthenedLatency
    {
        int reported = 0;
        int extraDelay = 0;
    };

    /** For a positive latency a: the smallest k in 0..7 for which the integer part of ((a + k) / rate) x rate is
        a + k gives {a + k, k}; when none qualifies, {a, 0}. Used under the Audio Unit wrappers only. */
    static LengthenedLatency lengthenLatencyForSeconds (int latency, double sampleRate) noexcept;

    /** The host-visible name: the product name without trailing digits and blanks, a blank, and the major version
        (the version text up to its first "."); a major version of "1" leaves the number out. */
    static juce::String makeDisplayName (const juce::String& productName, const juce::String& version);

    /** The longest a block waits, rendering offline, for the files the state names to be prepared: well beyond the
        preparation of the longest response, short of a host's patience with a block that never comes. */
    static constexpr juce::uint32 offlineFileWaitMs = 30000;

    /** The references taken at start-up. */
    const BaseServiceReferences& getReferences() const noexcept { return m_references; }
    ProductFactoryBase& getProductFactory() const noexcept { return *m_productFactory; }

    /** Whether the block loop is skipping processing because the bypass fade rests fully on the dry signal. */
    bool isFullBypassActive() const noexcept { return m_fullBypassActive; }

    /** Drains the audio-domain task queue: before-drain objects, every pending task, after-drain objects. A switch
        that blocks are taking over in steps is completed first, at once. */
    void drainAudioQueue();

    /** How many nodes of a switched tree a piece of the road's floor assigns at most for each of its samples, and how
        many samples it has for each wave it renders (at least one a piece), in parts of `switchNodesPerPart` nodes and
        `switchWavesPerPart` waves, each begun only where it is likely to end within the piece's `switchShareOfTime` of
        its length (the piece's first part: within what the process's round of blocks has left, `SwitchWorkAccount`):
        a block's share of a switch grows with its budget and never takes much more than that share of it, instances
        switching together share one, and a switch spends as long at the floor at every block size. A part is a few
        nodes: one node's listeners may reset a module, and what a part costs is what the next is expected to. */
    static constexpr int switchNodesPerSample = 64;
    static constexpr int switchSamplesPerWave = 1;
    static constexpr int switchNodesPerPart = 16;
    static constexpr int switchWavesPerPart = 1;
    static constexpr double switchShareOfTime = 0.15;

    /** Whether a document switch is under way on the audio side: met by a block's drain and waiting for the road's
        floor, or being taken over there. On the thread of the blocks (or between them). */
    bool isTakingSwitch() const noexcept { return m_switchPhase != SwitchPhase::none; }

    /** Whether the audio-side tree's `node` stands as the switch under way leaves it: no switch's tree is being taken
        over, or every node of its subtree has been (see `StagedTreeAssignment::hasAssigned`). On the thread of the
        blocks. */
    bool isSwitchAssigned (const StateModel& node) const noexcept
    {
        return m_switchPhase != SwitchPhase::tree || m_switchTree.hasAssigned (node);
    }

protected:
    //==============================================================================
    /** Registers the processor as "AudioProcessorBase" in the audio domain, loads the start-up document into the
        live state, and starts the timer. The product constructor calls it last. */
    void postInit();

    /** Keeps the plug-in's jobs on the message thread away until the processor is gone; the most derived destructor
        calls it first. It waits for a job of the plug-in's that stands inside a call into the host (see the
        destructor), never for a job that is not the plug-in's. */
    void holdMessageThread()
    {
        if (! holdForLifetime (HostCalls::waitForThem, static_cast<const void*> (this)))
            m_tookDownBesideAJob = true;
    }

    /** The product's hooks, called by the block loop. Audio thread: no allocation, no lock. */
    virtual void onFullBypassStarted() noexcept {}
    virtual void handleMidiInput (juce::MidiBuffer&, int) noexcept {}
    virtual void beforeChunks (juce::AudioBuffer<float>&) noexcept {}
    virtual void
    processChunk (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi, int offset, int length) noexcept = 0;
    virtual void processBypassedChunk (juce::AudioBuffer<float>&, juce::MidiBuffer&, int, int) noexcept {}
    virtual void afterChunks (juce::AudioBuffer<float>&, juce::MidiBuffer&) noexcept {}
    /** After an applied latency change, except the first. */
    virtual void latencyChanged() noexcept {}
    /** A part of a switch's tree phase ahead of the rest of its tree: renders one wave that a module whose state the
        switch has assigned needs to join inside the take-over; false when none waits. Audio thread. */
    virtual bool renderJoiningWave() noexcept { return false; }
    /** The latency a whole document asks for once the audio side has taken it, or -1 when the product cannot tell: a
        host's restore tells the host by it before it returns. Any thread: reads the document, never the audio side's
        tree. */
    virtual int getRequestedLatencyOf (const AbstractDocumentState& document) const noexcept
    {
        juce::ignoreUnused (document);
        return -1;
    }
    /** Whether a file the state names is still being prepared on the message side or a worker: an offline render
        waits for it before a block. Any thread. */
    virtual bool isPreparingFiles() const noexcept { return false; }

    /** Copies a chunk of the main input (and of the sidechain, when it is enabled) into the input and sidechain
        ports; a missing sidechain becomes a constant 0. Audio thread. */
    void readInputIntoPorts (const juce::AudioBuffer<float>& buffer, int offset, int length) noexcept;
    /** Copies the output port into the main output at the chunk's offset, expanding a constant block first. */
    void writePortsToOutput (juce::AudioBuffer<float>& buffer, int offset, int length) noexcept;

    /** The ports the base copies through; the product points them at its port set. */
    StereoPort* m_inputPort = nullptr;
    StereoPort* m_sidechainPort = nullptr;
    StereoPort* m_outputPort = nullptr;

    /** The timer: drains the message-side queue; when no host block came for 1,200 ms, or after a release, and
        not while rendering offline, it also drains the audio-side queue under a try-lock of the callback lock. */
    void timerCallback();

    /** Objects made after construction (listeners), deleted front to back by the destructor. */
    std::vector<std::shared_ptr<void>> m_ownedObjects;

    MasterVolume* getMasterVolume() const noexcept { return m_masterVolume.get(); }

private:
    static const BusesProperties& registerAndGetLayout (ProductFactoryBase& factory);
    /** Whether the host is shown the processor's bypass parameter under this wrapper: always under VST3, otherwise
        only in Pro Tools. */
    static bool hostTakesBypassParameter (WrapperType wrapper);
    void applyRequestedLatency() noexcept;
    /** Tells the host the latency it is to compensate by (`getLatencyToTell`), when it has not heard of it yet. */
    void reportProcessingLatency() noexcept;
    /** A restored document's latency, told to the host ahead of the audio side while the document is on its way; else
        the latency the audio side runs with. Any thread. */
    int getLatencyToTell() const noexcept;
    /** A successful restore, its document handed on (or left for the message side): the host is told the latency the
        document asks for before the host's call returns. */
    void tellRestoredLatency (int requested);
    /** Where the audio side applies the requested latency: a latency told ahead is dropped once the audio side runs
        with it, or once no document is on its way any more (the audio side's own then stands). */
    void settleLatencyAhead() noexcept;
    void snapshotLiveState (juce::MemoryBlock& destination);
    void restoreHostState (const void* data, int sizeInBytes);
    /** Loads a host document and hands it over; message thread. */
    void restoreOnMessageSide (const void* data, int sizeInBytes);
    /** Hands over the restore a host thread left for the message side, if there is one; message thread. */
    void takePendingRestore();
    /** The state of a successful restore the message side has not handed over yet, or null. Any thread. */
    std::shared_ptr<AbstractDocumentState> getPendingRestoredState();

    /** Rendering offline, waits (at most offlineFileWaitMs) for a restore left for the message side and for the
        files being prepared, so that the block plays what the state names; never on the message thread, which does
        that work. It keeps the callback lock (a host's preparation, reset or release waits for the block) and
        leaves the audio state's lock to a save or a program name asked for meanwhile, on any thread, which is
        answered at once; true when it waited, and then it holds the audio state's lock for the block. After a wait
        that ran out, the next blocks wait again only once nothing was pending. */
    bool waitForPreparedFiles();
    /** Whether a document switch is on its way to the audio side's tree. */
    bool isSwitchWaiting() const noexcept;
    /** Whether the message side is assigning a document that comes to the audio side's tree next. */
    bool isSwitchComing() const noexcept;
    /** The length of `samples` samples at the audio side's rate, in high-resolution ticks. */
    juce::int64 ticksOfSamples (double samples) const noexcept;
    /** At the road's floor, after a piece of it: that piece's share of a switch (see `SwitchPhase`), within what the
        process's round of blocks leaves (`SwitchWorkAccount`). Audio thread. */
    void takeSwitchStep (int numSamples) noexcept;
    /** A drain at the floor: a whole document it meets is taken over in steps, and the tasks behind it wait. */
    void drainAudioQueueAtFloor();
    /** A block's drain before its chunks: a whole document it meets waits for the road's floor, nothing of it assigned,
        and the tasks behind it wait with it. */
    void drainAudioQueueInBlock();
    /** Completes a switch under way at once, its waves left to the next rendering. */
    void finishSwitch() noexcept;

    /** How the blocks take a whole document over: met by a block's drain (or by the drain at the floor), nothing of it
        is assigned while the sound heads down; at the floor its tree a bounded slice a piece, then its waves a few a
        piece; then the queue that waited behind it is drained and the output rises. */
    enum class SwitchPhase
    {
        none,
        tree,
        waves
    };
    /** Hands a whole document a block's drain meets to the steps at the floor. */
    class SwitchTakeOver final : public StateModelUpdateFactoryContext::RootTakeOver
    {
    public:
        explicit SwitchTakeOver (AudioProcessorBase& owner) noexcept
            : m_owner (owner)
        {
        }
        bool
        takeOver (StateUpdateContext context, std::shared_ptr<StateModel> source, StateModel& root) noexcept override;

    private:
        AudioProcessorBase& m_owner;
    };

    /** Runs `read` on the audio-side tree once every change posted to the audio side before the call has reached
        it, under the audio state's lock (`m_audioStateLock`), never under the callback lock while blocks play: the
        drain that brings the changes is the next block's, or, when no block is under way nor due (or one waits
        offline), one made here. A host that holds its lock without playing for `settleWaitMs` gets the tree as it
        stands. Any thread but the audio thread; waits for blocks, never makes one wait. */
    void readSettledAudioState (const std::function<void()>& read);
    /** Takes the audio state's lock by trying: a block that lets go of it has no waiter to wake. */
    void lockAudioStateBesideBlocks() noexcept;
    /** Whether a host is playing blocks on another thread: one came within two blocks' length (and 5 ms), and no
        release since. */
    bool areBlocksPlaying() const noexcept;
    /** The audio state's lock held for the scope, beside the callback lock the caller holds. */
    struct AudioStateHold
    {
        explicit AudioStateHold (AudioProcessorBase& owner) noexcept
            : m_owner (owner)
        {
            m_owner.lockAudioStateBesideBlocks();
        }
        ~AudioStateHold() { m_owner.m_audioStateLock.unlock(); }
        AudioStateHold (const AudioStateHold&) = delete;
        AudioStateHold& operator= (const AudioStateHold&) = delete;

    private:
        AudioProcessorBase& m_owner;
    };
    /** The longest a save or a program name waits for a block's drain while a host holds its lock without playing. */
    static constexpr juce::uint32 settleWaitMs = 200;

    /** A host restore made on a host thread, loaded and checked there, waiting for the message side. */
    struct PendingRestore;
    /** The only listener in JUCE's own list, from construction to destruction; the host's are its. Before the other
        members, so that it outlives whatever reports as it goes. */
    ProcessorListenerRelay m_listenerRelay{ *this };
    std::atomic<juce::uint32> m_lastBlockTime{ 0 };
    /** The thread of the last block, and the length of the longest block the host prepared for (ms). */
    std::atomic<juce::Thread::ThreadID> m_lastBlockThread{ nullptr };
    std::atomic<juce::uint32> m_blockIntervalMs{ 12 };
    std::atomic<bool> m_resourcesReleased{ false };
    std::unique_ptr<MasterVolume> m_masterVolume;
    /** In the Standalone, the transport of a host that plays from its start (JUCE's player never plays). */
    std::unique_ptr<RunningPlayHead> m_standaloneTransport;
    bool m_offlineWaitRanOut = false;
    std::unique_ptr<ProductFactoryBase> m_productFactory;
    BaseServiceReferences m_references;
    juce::AudioProcessorParameter* m_bypassParameter = nullptr;
    /** Found at construction: `getBypassParameter` is asked in every block call. */
    bool m_hostTakesBypassParameter = false;
    bool m_bypassedCall = false;
    std::atomic<int> m_requestedLatency{ 0 };
    int m_appliedLatency = 0;
    // Written by the block (or a preparation), read by the audio side.
    std::atomic<int> m_processingLatency{ 0 };
    /** The latency JUCE's wrapper was last given (JUCE starts at 0); only reportProcessingLatency changes it. */
    std::atomic<int> m_toldLatency{ 0 };
    /** The latency of a restored document told to the host before the audio side takes the document (-1: none): the
        host compensates by it from the restore's return, while the audio side, its output at the road's floor, takes
        the document some milliseconds later. */
    std::atomic<int> m_latencyAhead{ -1 };
    /** Whether a restore from a host thread waits for the message side (`m_pendingRestore` set), for the audio side. */
    std::atomic<bool> m_restorePending{ false };
    bool m_fullBypassActive = false;
    bool m_latencyUpdateHeld = true;
    bool m_latencyHookSuppressed = true;
    BusesLayout m_cachedLayout;
    std::unique_ptr<SampleDelay> m_outputDelay;
    StereoPort m_outputDelayPort;
    int m_extraOutputDelay = 0;
    bool m_isAudioUnit = false;
    DawParameterHandler* m_dawParameterHandler = nullptr;
    /** The audio side's update context, which counts the document switches on their way to its tree. */
    StateModelUpdateFactoryContext* m_audioUpdates = nullptr;
    /** The message side's, whose queue a restore on the message side reaches first. */
    StateModelUpdateFactoryContext* m_messageUpdates = nullptr;
    DocumentSwitchFade m_switchFade;
    SwitchTakeOver m_switchTakeOver{ *this };
    StagedTreeAssignment m_switchTree;
    SwitchPhase m_switchPhase = SwitchPhase::none;
    /** This instance's place in the process's rounds of switch work. */
    SwitchWorkAccount::Taker m_switchTaker;
    /** What the last part of the switch's phase cost (high-resolution ticks): what the next part is expected to. */
    juce::int64 m_switchPartTicks = 0;
    /** Set for a drain at the floor and for a block's drain before its chunks: only there is a whole document taken
        over in steps. */
    bool m_drainAtFloor = false;
    bool m_drainInBlock = false;
    /** Whether a block with samples came since the last preparation. */
    bool m_playedSincePreparation = false;
    // Set by the destructor: a tick that comes after it does nothing. No lock: a tick may stand inside a call into
    // the host that waits for a lock of the host's, which the thread taking the processor down may hold.
    std::atomic<bool> m_timerStopped{ false };
    /** Set when the take-down went on, after the last resort, beside a job of the plug-in's still on the message
        thread. */
    bool m_tookDownBesideAJob = false;

    /** The timer as an object of its own: each tick is a job of the plug-in's (`MessageTimer`), and the processor's
        type changes as its destructors run while the ticker's stays until the timer is stopped. */
    class Ticker final : public MessageTimer
    {
    public:
        explicit Ticker (AudioProcessorBase& owner) noexcept
            : MessageTimer (static_cast<const void*> (&owner))
            , m_owner (owner)
        {
        }
        void timerCallback() override { m_owner.timerCallback(); }

    private:
        AudioProcessorBase& m_owner;
    };
    Ticker m_ticker{ *this };

    /** Under VST3 the host hears of a latency change from this thread, which the tick starts when the audio side
        applied one the host has not heard of: told from a thread other than the message thread, JUCE's VST3 wrapper
        calls the host later from an update of its own (nothing of the plug-in's on that stack, so no construction
        or take-down waits for it), and the audio thread posts nothing. */
    class LatencyReport final : public juce::Thread
    {
    public:
        explicit LatencyReport (AudioProcessorBase& owner);
        void run() override;

    private:
        AudioProcessorBase& m_owner;
    };
    std::unique_ptr<LatencyReport> m_latencyReport;
    // The latest restore from a host thread until the message side takes it (a later one replaces it); a save
    // meanwhile writes its document. Held briefly, never around a call into the host or the message side.
    std::mutex m_pendingRestoreLock;
    std::shared_ptr<const PendingRestore> m_pendingRestore;

    /** The audio state's lock, the product's own: whoever drains the audio queue or writes what a save reads of the
        audio-side tree holds it, and a save or a program name reads the tree under it. A block only tries it, at its
        start, and holds it to its end when it got it (`m_blockHoldsAudioState`); a block that did not leaves its
        drain and the saved values (a wave a MIDI note fires) to the next one. Never held across a call into the host
        or the message side. */
    std::mutex m_audioStateLock;
    bool m_blockHoldsAudioState = false;
    /** Drains of the audio queue so far; each one under the audio state's lock. */
    std::atomic<juce::uint64> m_audioStateDrains{ 0 };
    /** Set, under the audio state's lock, while a block waits offline for its files. */
    bool m_offlineWaitStands = false;

    JUCE_DECLARE_WEAK_REFERENCEABLE (AudioProcessorBase)
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (AudioProcessorBase)
};
