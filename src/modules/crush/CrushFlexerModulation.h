#pragma once

#include "dsp/AudioClient.h"

#include <array>
#include <cstdint>

class AudioMath;
class BoolState;
class CrushFlexerBandState;

/** The Crush module's band client: a band-limited quantiser whose resolution follows the "bits" lane (with optional
    triangular dither and a DC push), a level compensation, a sample-and-hold whose rate follows the "decimate" lane
    (with clock jitter and an optional eight-pole pre-filter), a treble control that darkens the crushed part above
    350 Hz, and a fixed 10 Hz high-pass. Each channel keeps its own memory; the dither and the clock jitter draw
    from generators whose seeds are the same for both channels. While the host plays, the generators and the hold
    clock follow the transport: the first block after a reset finds them where a play from the modules' start (the
    first chunk they played after last starting afresh together) would have them at that block's position (the
    generators moved on by as many draws, the clock's phase at the fraction of its period that position lies in);
    after a document switch the generators land there too, and a steady clock lands on the phase its rate has at that
    position. So a crusher that joins or changes rate mid-play sounds as one that has played from the start. While the
    transport stands still a reset restarts the generators at their seed and the clock at phase 0, and a switch keeps
    both, so the same input after a reset gives the same output. A wandering (jittered) clock's phase is the steady
    clock's: its wander from the start is not followed. Audio thread: no allocation, no lock. */
class CrushFlexerModulation final : public AudioClient
{
public:
    struct BandPorts
    {
        StereoPort* signal = nullptr;
        const MonoPort* bits = nullptr;
        const MonoPort* push = nullptr;
        const MonoPort* decimate = nullptr;
        const MonoPort* jitter = nullptr;
        const MonoPort* treble = nullptr;
    };

    CrushFlexerModulation (const AudioNode* parent,
                           const BandPorts& ports,
                           const BoolState& dither,
                           const BoolState& damp,
                           const AudioMath& audioMath);

    void process (int numSamples) noexcept override;
    /** All memory back to 0; the generators and the clock follow the transport from the next block. */
    void reset() noexcept override;
    /** A document switch has been taken: while the host plays, the generators land at the next block where a play
        from the modules' start has them at that block's position, and the clock lands on the steady phase of the new
        rate at the first block whose clock is steady (neither moving nor wandering). Audio thread. */
    void takeSwitchFromNextBlock() noexcept;

    /** Quantiser steps per unit amplitude for a bits lane value: 32767 b (d) + 1. */
    static float stepsFor (float bitsLane) noexcept;
    /** The fraction of a hold period one sample advances for a decimate lane value at a sample rate. */
    static float holdStepFor (float decimateLane, float sampleRate) noexcept;

    static constexpr std::uint32_t seed = 923763u;

    /** Whether the 8-lane kernels may run where the processor offers them (allowed by default): the quantiser with
        both channels in one register, the noise generators and the jittered hold clock eight samples at a time.
        Both ways give the same output bit for bit; the switch lets the two be compared. Any thread. */
    static void setWideKernels (bool allowed) noexcept;
    /** Whether the 8-lane kernels run: offered by the processor and allowed. */
    static bool hasWideKernels() noexcept;

private:
    struct Stage
    {
        float value = 0.0f;
        float floor = 0.0f;
        float inv = 0.0f;
    };

    struct Channel
    {
        Stage signalStage;
        float previousInput = 0.0f;
        float held = 0.0f;
        float phase = 0.0f;
        std::array<float, 8> filterOut{};
        std::array<float, 8> filterState{};
        std::uint32_t holdSeed = seed;
        float trebleState = 0.0f;
        float dcState = 0.0f;
    };

    /** Per sample, the sum u1 + u2 of one draw of two uniform values in -1..1; moves the generator on by n draws. */
    static void drawSums (std::uint32_t& state, float* sums, int n) noexcept;
    static std::uint32_t skipDraws (std::uint32_t state, std::int64_t draws) noexcept;
    /** The transport's sample position of the block about to be processed, counted from the first chunk the modules
        played after they last started afresh together. */
    std::int64_t transportPosition() const noexcept;
    /** Puts the hold clock on the phase a steady clock of the block's rate has at `position`: with `aligned` (the
        first block after a reset), and after a switch taken while `playing` at the first block whose clock is steady
        and unjittered. */
    void followHoldRate (std::int64_t position, bool aligned, bool playing) noexcept;
    /** Puts the hold clock on the phase a clock of step `e` from sample 0 has at `position`. */
    void setSteadyPhase (std::int64_t position, float e) noexcept;

    /** What the lanes set at each sample of the block, for both channels. */
    void computeLanes (int n, bool holdActive, bool trebleActive, bool damp, float rate) noexcept;
    /** The hold clock's step (after jitter) and fade at each sample, for both channels; moves the hold generators
        on by the block's draws; returns whether any sample fades towards the input. */
    bool computeClockSteps (int n) noexcept;
    /** Runs the hold clock over the block's steps and lists the samples where it crosses; returns their number. */
    int listCrossings (int n) noexcept;
    /** Quantiser and level compensation of both channels, in place. */
    template <bool steady>
    void quantise (float* left, float* right, int n, bool dither) noexcept;
    /** The quantiser's loop over the block in 8-lane registers, from the staircase inputs that `quantise` prepared;
        `lastScaled` receives each channel's last scaled input. */
    template <bool steady>
    void quantiseWide (float* left, float* right, int n, bool offsetSteady, float* lastScaled) noexcept;
    /** Hold (with its clock's phase), treble and DC stages of both channels, in place. */
    template <bool holdActive, bool damp, bool trebleActive>
    void runFilters (float* left, float* right, int n, int numCrossings, float trebleGain, float dcGain) noexcept;
    /** The hold's eight-pole pre-filter of both channels with one coefficient for the block, in place. Each sample
        is handed to `follower.step (i)` as soon as it is final, in order from 0, so that the follower's own chain
        runs beside the filter's; the follower's `next` tells how far it got. */
    template <typename Follower>
    void preFilter (float* left, float* right, int n, float gain, Follower& follower) noexcept;
    /** Hold (with its clock's phase), treble and DC stages of both channels, in place, for a hold whose output is
        the held value at every sample (no fade to the input); with `preFiltered` the pre-filter of coefficient
        `filterGain` runs first, in step with them. */
    template <bool trebleActive>
    void runPureHold (float* left,
                      float* right,
                      int n,
                      bool trebleVaries,
                      float trebleGain,
                      float dcGain,
                      bool preFiltered,
                      float filterGain) noexcept;

    /** Per sample of the block, what the lanes set for both channels. `inv` and the quantiser's staircase inputs
        keep the previous sample's value in front (entry 0), so that each sample finds its predecessor one entry
        back; the arrays have room for whole groups of four. */
    struct LaneValues
    {
        std::array<float, maxBlockSize> steps{};
        std::array<float, maxBlockSize + 4> inv{};
        std::array<float, maxBlockSize> level{};
        std::array<float, maxBlockSize> holdStep{}; // E from the lane, then the clock's step e
        std::array<float, maxBlockSize> filterGain{};
        std::array<float, maxBlockSize> treble{};
        std::array<float, maxBlockSize> offset{};
        std::array<float, maxBlockSize + 4> scaled{};
        std::array<float, maxBlockSize + 4> scaledRight{};
        std::array<float, maxBlockSize + 4> offsets{};
        // The hold's fade to the input at each sample.
        std::array<float, maxBlockSize> fade{};
        // Sums of the generators' draws.
        std::array<float, maxBlockSize> draws{};
        // Outputs in pairs (left, right).
        std::array<float, 2 * maxBlockSize> pairs{};
        // The treble and DC filters' coefficients and the treble amount, four times each: read from memory in the
        // loops that step them beside the pre-filter, whose memories take every register.
        alignas (16) std::array<float, 12> filterGains{};
    };

    /** The samples of a block where the hold clock crosses, and how far into each the crossing lies. */
    struct Crossings
    {
        std::array<int, maxBlockSize> index{};
        std::array<float, maxBlockSize> at{};
    };

    BandPorts m_bandPorts;
    LaneValues m_laneValues;
    Crossings m_crossings;
    const BoolState& m_dither;
    const BoolState& m_damp;
    const AudioMath& m_audioMath;
    std::array<Channel, 2> m_channels{};
    // The quantiser's offset stage and dither generator, shared by both channels: the channels' generators would
    // start from the same seed and draw alike, so their offsets (and the offset's staircase) are the same.
    Stage m_offsetStage;
    std::uint32_t m_quantiserSeed = seed;
    // Whether the next block is the first after a reset, whether a switch waits for the clock to settle, and whether
    // the generators are yet to land after a switch.
    bool m_followsTransport = true;
    bool m_phaseAfterSwitch = false;
    bool m_generatorsAfterSwitch = false;
};
