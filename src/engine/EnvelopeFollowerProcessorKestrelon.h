#pragma once

#include "dsp/AbstractBandFollower.h"
#include "dsp/AudioNode.h"
#include "dsp/Bandsplit.h"
#include "dsp/Port.h"
#include "dsp/analysis/EnvelopeFollowerCore.h"

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

class AbstractFlexerStateAccess;
class AbstractInputMonitoringProcessor;
class AudioClient;
class LatencyCompensationDelay;
class OscilloscopeProcessor;
class EnvelopeFollowerKestrelonState;
class RecentInput;
class InputMonitoringStateModel;
struct EnvelopeFollowerSharedObjects;
struct FlexerSectionConfig;
struct SmoothedPort;

/** One section's envelope follower in one band: reads a detector signal (the band, the module input or the
    sidechain, optionally band-limited), runs its level core and rewrites the section's lane for the chunk before
    the band's processing reads it. Feeds the follower's meters and, when asked, input monitoring.
    Built with its module processor (message thread); `process` runs on the audio thread without allocation. */
class EnvelopeFollowerProcessorKestrelon : public AudioNode
{
public:
    struct Setup
    {
        const StereoPort* moduleInput = nullptr;
        /** Null when the module has no sidechain input. */
        const StereoPort* sidechain = nullptr;
        const StereoPort* bandInput = nullptr;
        EnvelopeFollowerKestrelonState* state = nullptr;
        /** The section's four smoothed ports: threshold, amount, offset, makeup. */
        SmoothedPort* envelopePorts = nullptr;
        MonoPort* lane = nullptr;
        EnvelopeFollowerSharedObjects* meters = nullptr;
        const FlexerSectionConfig* row = nullptr;
        int flexerId = 0;
        int band = 1;
        /** Optional: the plug-in state's input monitoring, for listening to the detector. */
        const InputMonitoringStateModel* inputMonitoring = nullptr;
        AbstractInputMonitoringProcessor* monitor = nullptr;
        double sampleRate = 44100.0;
        /** Optional: the module's crossover (its split ports and switches; the signal and band buffers are the
            follower's own) and transport, so that a sidechain is split at the module's own frequencies. */
        const Bandsplit::Ports* crossover = nullptr;
        const TransportInputs* transport = nullptr;
        /** Optional: where the detector is drawn (layer 3) while this follower's section and band are shown, the
            selection it asks, and the module whose latency the drawing is delayed by to line up with its output. */
        OscilloscopeProcessor* oscilloscope = nullptr;
        const AbstractFlexerStateAccess* selection = nullptr;
        const AudioClient* module = nullptr;
        /** Optional: the chain's recent input, and how many active modules come before this one: a follower of the
            first module, which hears the chain's input, starts where it would stand had it been following that input
            when it joins while the transport plays. */
        const RecentInput* recentInput = nullptr;
        const int* modulesBefore = nullptr;
    };

    EnvelopeFollowerProcessorKestrelon (const AudioNode* parent, const Setup& setup);
    ~EnvelopeFollowerProcessorKestrelon() override;

    /** One chunk: rewrites the lane while "active"; otherwise resets the meters and leaves the lane alone.
        bandInput: this chunk's band signal when the band chain hands it over, else the one set up. */
    void process (int numSamples, const StereoPort* bandInput = nullptr) noexcept;
    /** `process` for `count` followers of different bands, each on its own band input, with the same results as
        one `process` call each; their analog detectors step side by side. */
    static void processTogether (EnvelopeFollowerProcessorKestrelon* const* followers,
                                 const StereoPort* const* bandInputs,
                                 int count,
                                 int numSamples) noexcept;
    /** True when this chunk's run may come before the other bands of the module are processed: the follower is
        active with the analog detector, reads its band input or the sidechain, and is neither monitored nor shown. */
    bool canRunAhead() const noexcept;
    void reset() noexcept;
    /** The follower's next range begins at `frame` of the chain's recent input: a module warmed over that input as it
        joins plays those frames through its followers ahead of its chunk's own. Audio thread. */
    void placeAt (std::int64_t frame) noexcept;
    /** Whether the follower's detector signal replaces the plug-in's output (the editor's input monitoring). */
    bool isMonitored() const noexcept;
    void clearTail() noexcept { m_core->clearTail(); }
    bool isActive() const noexcept;
    bool isSilent() const noexcept { return m_core->isSilent(); }
    void sampleRateChanged (double sampleRate);

    /** Gives the drawn detector a delay that follows the module's latency, once the module has latency and if it
        has none yet, so that it lines up with the module's output trace. Message thread. */
    void prepareTraceDelay();

    /** module id x 65,536 + band x 256 + section index. */
    int getId() const noexcept { return m_id; }
    EnvelopeFollowerCore& getCore() noexcept { return *m_core; }
    const StereoPort& getDetector() const noexcept { return m_detector; }

    /** The depth factor of the current "depth" (bounded to the row's three factors). */
    float getDepthFactor() const noexcept;

    /** Hold, attack and release in seconds for the normalised settings (analog: the compressor's release law). */
    static float holdSeconds (float hold) noexcept { return 0.5f * hold * hold; }
    static float attackSeconds (float attack) noexcept { return 0.19999f * attack * attack * attack + 0.00001f; }
    static float releaseSeconds (float release, bool analog) noexcept;

    /** The longest history a joining follower is warmed over (a release of 0.87 s settles to a hundredth in it); the
        frames of it a chunk takes per frame it plays (about 2.5 % of the chunk's time), a frame through a hold counting
        `heldWarmCost` frames. */
    static constexpr double warmSeconds = 2.0;
    static constexpr int warmRate = 48, heldWarmCost = 10;

private:
    const StereoPort& getInputSource() const noexcept;
    void fetchInput (int n) noexcept;
    void filterInput (int n) noexcept;
    void splitSidechain (int n) noexcept;
    bool usesThresholdGate() const noexcept;
    void applyThresholdGate (int n) noexcept;
    float meterDecay() const noexcept;
    void updateInputMeters (int n) noexcept;
    void publishInputMeters() noexcept;
    /** The core step of active analog followers whose chunk has begun, with their input meters and lanes. */
    static void runAnalogCores (EnvelopeFollowerProcessorKestrelon* const* followers, int count, int n) noexcept;
    /** Everything of a chunk before the core runs; false when the follower is not active. */
    bool beginChunk (int n, const StereoPort* bandInput) noexcept;
    void prepareCore (int n) noexcept;
    void applyToLane (int n) noexcept;
    void resetMeters() noexcept;
    /** The frames of recent input a core with the current settings needs to forget where it started: its hold, its
        attack and its release down to a hundredth, at most `warmSeconds`. */
    int warmFrames() const noexcept;
    /** A follower that joined (reset, or switched on) while the transport plays and hears the chain's input starts its
        core over from silence that many frames back; false when it starts where it stands (see `Setup`). */
    bool startWarming (int n) noexcept;
    /** Runs the core over the next frames of the recent input, `warmRate` times the chunk's length, towards the frame
        the chunk begins at; true while it has not reached it (its chunk then plays `applyWarmingLevel`). */
    bool continueWarming (int n) noexcept;
    void applyWarmingLevel (int n) noexcept;
    bool isDisplayed() const noexcept;
    void writeTraces (int n) noexcept;

    Setup m_setup;
    bool m_analog = false;
    int m_id = 0;
    double m_sampleRate = 44100.0;

    StereoPort m_detector;
    MonoPort m_coreOutput;
    MonoPort m_coreThreshold;
    MonoPort m_coreSlope;
    float m_attackSeconds = 0.0f, m_holdSeconds = 0.0f, m_releaseSeconds = 0.0f;
    bool m_autoRelease = false;
    /** Free filters: [high-pass, low-pass][channel][stage] one-pole states. */
    float m_filters[2][2][2]{};
    float m_peaks[2]{};
    std::unique_ptr<EnvelopeFollowerCore> m_core;
    /** The own crossover over the detector, and its three band outputs; null without a sidechain or crossover. */
    std::array<StereoPort, 3> m_splitBands;
    std::unique_ptr<Bandsplit> m_split;
    /** The module's split switches, for the band the editor shows; empty without a crossover. */
    Bandsplit::Ports m_crossover;
    StereoPort m_trace;
    std::unique_ptr<LatencyCompensationDelay> m_traceDelay;
    /** The follower joined since its last chunk: its next active chunk warms it over the recent input. */
    bool m_joining = true;
    bool m_wasActive = false;
    /** Where this chunk's next range begins among the recent input's frames (the chunk's start plus the ranges the
        follower ran in it). */
    std::int64_t m_chunkSeen = -1;
    std::int64_t m_rangeOffset = 0;
    /** The next frame of the recent input the warming core takes; -1 while it follows the chunks. */
    std::int64_t m_warmedUpTo = -1;
};

/** The follower slot of a module's band chain: holds the module's followers per band and runs a band's followers on
    the band's input inside the chain's dry/wet step, before the band's client reads the rewritten lanes. Resetting it
    resets every follower; `clearTail` drops the followers' hold windows. Audio thread, except `add`. */
class EnvelopeFollowerBandSlot final : public AbstractBandFollower
{
public:
    EnvelopeFollowerBandSlot();
    ~EnvelopeFollowerBandSlot() override;

    /** Appends a follower to its band (message thread). */
    void add (int band, std::unique_ptr<EnvelopeFollowerProcessorKestrelon> follower);
    const std::vector<std::unique_ptr<EnvelopeFollowerProcessorKestrelon>>& getFollowers (int band) const noexcept
    {
        return m_bands[static_cast<size_t> (band < 0 ? 0 : (band > 2 ? 2 : band))];
    }

    void prepareBands (const StereoPort* const (&bandInputs)[3], int numSamples) noexcept override;
    void processBand (int band, const StereoPort& bandInput, int numSamples) noexcept override;
    void reset() noexcept override;
    void clearTail() noexcept;

private:
    std::array<std::vector<std::unique_ptr<EnvelopeFollowerProcessorKestrelon>>, 3> m_bands;
    /** Per band: the followers (by index, the first 64) already run for this chunk by `prepareBands`, and the band
        input they ran on. */
    std::array<std::uint64_t, 3> m_ranAhead{};
    std::array<const StereoPort*, 3> m_ranAheadInput{};
};
