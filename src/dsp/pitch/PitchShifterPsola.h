#pragma once

#include "dsp/AudioClient.h"
#include "dsp/RingBuffer.h"
#include "dsp/SamplerateListener.h"
#include "dsp/SpreadFill.h"
#include "dsp/analysis/PitchDetector.h"
#include "dsp/pitch/PitchPeriodAnalysis.h"
#include "dsp/pitch/PitchShifterQueues.h"
#include "dsp/pitch/PitchSincReader.h"

#include <array>
#include <cstdint>
#include <memory>

class ValueAdapter;

/** The Pitch module's pitch-synchronous overlap-add engine (modes 1 and 2). Analysis marks are placed one detected
    pitch period apart on the delayed input; output grains two periods wide are started at the pitch ratio and each
    plays its source at the formant ratio, so that pitch and formants move independently. Onsets (from the
    processor's transient queue, and the return of sound after silence) start an onset grain that plays the onset
    unshifted; with both ratios exactly 1 the engine becomes the plain delayed input.

    Constant latency R = max(b + ceil(2 x default period), b + O + P + 7) samples, b being the processor's
    look-ahead. Histories are sized on rate changes (prepare call); process allocates nothing and takes no lock. */
class PitchShifterPsola final : public AudioClient, public SamplerateListener
{
public:
    struct Inputs
    {
        StereoPort* band = nullptr;
        const MonoPort* pitchRatios = nullptr;
        const MonoPort* formantRatios = nullptr;
        /** "linkFormant": on, the formant follows the pitch. */
        const ValueAdapter* linkFormant = nullptr;
        /** "fillGaps" (0..1). */
        const ValueAdapter* fillGaps = nullptr;
        const PitchTransientQueue* transients = nullptr;
    };

    PitchShifterPsola (const AudioNode* parent, const Inputs& inputs, double sampleRate);
    ~PitchShifterPsola() override;

    void process (int numSamples) noexcept override;
    void reset() noexcept override;
    bool hasLatency() const noexcept override { return true; }
    /** ceil(r x 0.05943990929705216) + 7: R at a 10 ms look-ahead. */
    int getMaxLatency() const noexcept override { return maxLatencyFor (m_rate); }
    static int maxLatencyFor (double sampleRate) noexcept;
    int getLatency() const noexcept override { return m_delay; }
    /** R at an onset look-ahead b, at the current rate. Any thread. */
    int getLatencyFor (int lookAhead) const noexcept;

    /** Derived lengths, histories and the detector for a rate, then reset. Prepare call / message thread. */
    void sampleRateChanged (double sampleRate) override;

    /** The processor's onset look-ahead b: recomputes R, R - P and the detector's read offset; histories stay.
        Returns whether b changed. Audio thread, no allocation. */
    bool setLookAhead (int samples) noexcept;
    /** Starts afresh as `reset` does, but zeroes the histories a slice per block (`SpreadFill`) instead of all at
        once; the engine is silent until they are zero. A mode change does this on the audio thread. */
    void restartSpread() noexcept;
    /** Whether the histories are still being zeroed. */
    bool isRestarting() const noexcept { return m_spreadFill.isPending(); }
    /** Zeroes at once what a restart left for the next blocks, where no block plays (a preparation). */
    void finishRestart() noexcept;

    /** Onset grains from the transient queue (mode 2) or not (mode 1); switching it recomputes the delays. */
    void setTransientHandling (bool on) noexcept;
    /** Grains end at the formant rate when the pitch rises above it (mode 1). */
    void setFormantBoundGrainRate (bool on) noexcept { m_formantBound = on; }
    /** Whether the grain sum may step four grains at a time where it can (on by default: without the fill-gaps
        repeat, with three grains or more sounding); off, it takes one grain at a time everywhere. Both give the
        same samples. */
    void setGrainSumInVectors (bool on) noexcept { m_grainVectors = on; }
    /** Whether the grain reads from the sinc table may use registers of eight floats where the processor has them
        (on by default); off, they take four-float registers everywhere. Both give the same samples. */
    void setReadsInEightLanes (bool on) noexcept;
    /** Whether grain reads from the sinc table may be located four at a time (on by default); off, one at a time.
        Both give the same samples. */
    void setLocateInFours (bool on) noexcept { m_locateInFours = on; }

    PitchDetector& getDetector() noexcept { return *m_detector; }
    PitchPeriodAnalysis& getAnalysis() noexcept { return m_analysis; }
    int getLookAhead() const noexcept { return m_lookAhead; }
    bool getTransientHandling() const noexcept { return m_transientHandling; }
    int getOnsetLead() const noexcept { return m_onsetLead; }

private:
    /** What `reset` and `restartSpread` start afresh besides the histories. */
    void restartState() noexcept;
    struct Mark
    {
        float position = 0.0f;
        float period = 0.0f;
        bool onset = false;
    };

    /** A grain as it is started; the active grains are kept by field (`GrainFields`). */
    struct Grain
    {
        bool onset = false;
        float p0 = 0.0f, p1 = 0.0f, p2 = 0.0f;
        float period = 0.0f;
        int onsetLength = 1;
        int age = 0;
        float readOffset = 0.0f;
        float phase = 0.0f;
        float g1 = 1.0f, g2 = 1.0f;
        int repeats = 0;
        float floor = 0.0f;
        bool finished = false;
    };

    static constexpr int maxGrains = 128;
    /** Slots before the oldest grain that a four-grain step may read and write (never a grain of its own). */
    static constexpr int grainLead = 4;
    /** The active grains lie in slots m_grainFirst .. m_grainFirst + m_grainCount - 1; they move back to the start
        once the newest reaches the end. */
    static constexpr int grainSlots = grainLead + 2 * maxGrains;

    /** The active grains by field, oldest first, so that the grain sum steps four grains at a time. The flags are
        lane masks (0 or -1). */
    struct GrainFields
    {
        alignas (16) std::array<float, grainSlots> p0{};
        alignas (16) std::array<float, grainSlots> p1{};
        alignas (16) std::array<float, grainSlots> p2{};
        alignas (16) std::array<float, grainSlots> period{};
        alignas (16) std::array<float, grainSlots> readOffset{};
        alignas (16) std::array<float, grainSlots> phase{};
        alignas (16) std::array<float, grainSlots> floor{};
        alignas (16) std::array<float, grainSlots> g1{};
        alignas (16) std::array<float, grainSlots> g2{};
        alignas (16) std::array<std::int32_t, grainSlots> onset{};
        alignas (16) std::array<std::int32_t, grainSlots> onsetLength{};
        alignas (16) std::array<std::int32_t, grainSlots> age{};
        alignas (16) std::array<std::int32_t, grainSlots> repeats{};
        alignas (16) std::array<std::int32_t, grainSlots> finished{};
    };

    /** Grain reads are gathered over a run of samples and then made together: the grain bookkeeping never depends
        on what is read, so the reads go into a loop of their own, which checks the sinc table once per rate. At
        most 128 grains sound in a sample, so a run ends once fewer than 128 slots remain. */
    static constexpr int grainReadCapacity = 256;
    /** Room for a four-grain step's lanes beyond the last read. */
    static constexpr int grainReadSlots = grainReadCapacity + 4;

    /** The gathered reads by field: one grain's part of an output sample, as the grain sum computes it (the read
        and, while the grain repeats, the second read, with the gains and fades that scale them, and the grain's
        window weight). The repeat fields are only set (and read) where `repeat` is set. */
    struct GrainReads
    {
        /** k, the samples of the block left counting the one the read belongs to. */
        alignas (16) std::array<std::int32_t, grainReadSlots> offset{};
        alignas (16) std::array<float, grainReadSlots> delay{};
        alignas (16) std::array<float, grainReadSlots> fade{};
        alignas (16) std::array<float, grainReadSlots> weight{};
        alignas (16) std::array<float, grainReadSlots> rate{};
        alignas (16) std::array<std::int32_t, grainReadSlots> repeat{};
        alignas (16) std::array<float, grainReadSlots> secondDelay{};
        alignas (16) std::array<float, grainReadSlots> secondFade{};
        alignas (16) std::array<float, grainReadSlots> g1{};
        alignas (16) std::array<float, grainReadSlots> g2{};
        alignas (16) std::array<float, grainReadSlots> blend{};
    };

    /** How long a ratio ring has held one value: the newest value and the number of newest entries equal to it
        (capped). A block whose delayed ratios all lie in that run reads its ratio once. */
    struct HeldRatio
    {
        float value = 1.0f;
        int run = 0;
        /** All entries equal to `v` (the ring was filled). */
        void fill (float v) noexcept
        {
            value = v;
            run = 1 << 30;
        }
        /** The block just written to the ring. */
        void write (const MonoPort& ratios, int numSamples) noexcept;
    };

    /** What the grain sum of one sample needs besides the grains. */
    struct GrainStep
    {
        int k = 0;
        float M = 1.0f;
        float limit = 0.0f;
        float openFloor = 0.0f;
        float phaseStep = 0.0f;
        float repeatShift = 1.0f;
        bool repeatEnabled = false;
    };

    /** Below this many grains the grain sum takes one grain at a time: with one or two grains sounding (pitch near
        the formant) the four-grain step costs more time than it saves instructions. */
    static constexpr int fewestGrainsForVectors = 3;

    /** The grain sum of one sample, newest grain first: gathers each grain's read and moves the grain on; grains
        fully covered by newer onset grains are dropped. `repeatEnabled` is step.repeatEnabled, fixed at compile
        time so that a sum without the fill-gaps repeat carries none of its tests. */
    template <bool repeatEnabled>
#if defined(__GNUC__)
    [[gnu::always_inline]]
#endif
    inline void
    sumGrains (const GrainStep& step) noexcept;
    /** The same, four grains at a time; only without the fill-gaps repeat. */
    void sumGrainsFourAtATime (const GrainStep& step) noexcept;
    /** Window weights within the budget the onset grains leave, newest first, from the sample's first read on;
        drops the grains the onset grains cover. */
    void applyOnsetBudget (int firstRead) noexcept;

    void updateDelays (int lookAhead) noexcept;
    /** Makes the gathered grain reads and sums them into samples first..end - 1 of the band buffer. */
    void sumGrainReads (int first, int end) noexcept;
    /** Makes the gathered grain reads, in their order, into m_firstReads and m_secondReads. */
    void makeGrainReads() noexcept;
    void pushMark (float position, float period, bool onset) noexcept;
    /** A mark, its position first moved on by the samples since it was last read. */
    Mark mark (int newestFirst) noexcept
    {
        const auto slot = (size_t) ((m_markHead + newestFirst) & 15);
        m_markPositions[slot] = PitchShifterMath::addOnes (m_markPositions[slot], m_markClock - m_markMoved[slot]);
        m_markMoved[slot] = m_markClock;
        return { m_markPositions[slot], m_markPeriods[slot], m_markOnsets[slot] };
    }
    /** The slot of a grain, 0 the oldest. */
    size_t grainSlot (int oldestFirst) const noexcept
    {
        return (size_t) (m_grainFirst + oldestFirst);
    }
    void appendGrain (const Grain& grain) noexcept;
    void appendOnsetGrain (float position, float period) noexcept;
    void dropOldestGrains (int count) noexcept;

    StereoPort& m_band;
    const MonoPort& m_pitchRatios;
    const MonoPort& m_formantRatios;
    const ValueAdapter& m_linkFormant;
    const ValueAdapter& m_fillGaps;
    const PitchTransientQueue& m_transients;

    std::unique_ptr<PitchDetector> m_detector;
    PitchPeriodAnalysis m_analysis;
    bool m_transientHandling = true;
    bool m_formantBound = false;

    double m_rate = 44100.0;
    int m_window = 0;
    float m_minimumPeriod = 0.0f;
    float m_defaultPeriod = 0.0f;
    int m_detectionInterval = 1;
    float m_fallbackPeriod = 0.0f;
    int m_onsetLead = 0;
    int m_lookAhead = 0;
    /** R, the analysis delay and latency. */
    int m_delay = 0;

    std::unique_ptr<RingBuffer> m_input;
    PitchSincReader m_reader;
    PitchRatioRing m_pitchRing;
    PitchRatioRing m_formantRing;
    HeldRatio m_pitchHeld;
    HeldRatio m_formantHeld;
    SpreadFill m_spreadFill;
    /** Whether the histories hold nothing written since they were last zeroed: a restart then has nothing to zero, and
        plays from its first block (a module that joins a fresh or prepared instance). */
    bool m_historiesSilent = true;
    StereoPort m_detectorBlock;

    // The mark queue by field. Mark positions move on one sample at a time; they are only read when a grain
    // looks for its source, so each slot is brought up to date when read: m_markMoved holds the sample count
    // (m_markClock) at which its position was last moved on.
    std::array<float, 16> m_markPositions{};
    std::array<std::uint64_t, 16> m_markMoved{};
    std::uint64_t m_markClock = 0;
    std::array<float, 16> m_markPeriods{};
    std::array<bool, 16> m_markOnsets{};
    int m_markHead = 0;
    int m_markCount = 0;
    GrainFields m_grains;
    int m_grainFirst = grainLead;
    int m_grainCount = 0;
    PitchPendingOnsets m_pending;
    GrainReads m_grainReads;
    /** The samples the gathered reads gave (the second read of a repeating grain in m_secondReads). */
    std::array<RingBuffer::Stereo, grainReadCapacity> m_firstReads{};
    std::array<RingBuffer::Stereo, grainReadCapacity> m_secondReads{};
    int m_grainReadCount = 0;
    /** Per sample of the block: the end of its grain reads in m_grainReads, or -1 when the sample was written
        directly (neutral pass-through). */
    std::array<int, maxBlockSize> m_grainReadEnd{};

    float m_markPosition = 0.0f;
    float m_period = 0.0f;
    float m_toNextMark = 0.0f;
    float m_lastPeriod = 0.0f;
    bool m_lastPeriodValid = false;
    int m_sinceAnalysis = 0;
    double m_grainClock = 0.0;
    int m_silence = 0;
    int m_signal = 0;
    bool m_neutral = false;
    bool m_grainVectors = true;
    bool m_readsInEightLanes = false;
    bool m_locateInFours = true;
};
