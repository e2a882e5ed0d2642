#pragma once

#include "dsp/AudioClient.h"
#include "dsp/RingBuffer.h"
#include "dsp/SpreadFill.h"
#include "dsp/SamplerateListener.h"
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

    /** Onset grains from the transient queue (mode 2) or not (mode 1); switching it recomputes the delays. */
    void setTransientHandling (bool on) noexcept;
    /** Grains end at the formant rate when the pitch rises above it (mode 1). */
    void setFormantBoundGrainRate (bool on) noexcept { m_formantBound = on; }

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

    /** One grain's part of an output sample, as the grain sum computes it: the read (and, while the grain repeats,
        the second read) with the gains and fades that scale it, and the grain's window weight. */
    struct GrainRead
    {
        /** k, the samples of the block left counting the one this read belongs to. */
        int offset = 0;
        float delay = 0.0f;
        float fade = 0.0f;
        float weight = 0.0f;
        float rate = 1.0f;
        bool repeat = false;
        float secondDelay = 0.0f;
        float secondFade = 0.0f;
        float g1 = 1.0f, g2 = 1.0f;
        float blend = 0.0f;
    };

    /** Grain reads are gathered over a run of samples and then made together: the grain bookkeeping never depends
        on what is read, so the reads go into a loop of their own, which checks the sinc table once per rate. At
        most 128 grains sound in a sample, so a run ends once fewer than 128 slots remain. */
    static constexpr int grainReadCapacity = 256;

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
    Grain& grain (int oldestFirst) noexcept { return m_grains[(size_t) ((m_grainHead + oldestFirst) & 127)]; }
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
    std::array<Grain, 128> m_grains{};
    int m_grainHead = 0;
    int m_grainCount = 0;
    PitchPendingOnsets m_pending;
    std::array<GrainRead, grainReadCapacity> m_grainReads{};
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
};
