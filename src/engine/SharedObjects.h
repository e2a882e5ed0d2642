#pragma once

#include "core/JuceHeaders.h"
#include "core/Service.h"
#include "dsp/AlignedBuffer.h"
#include "dsp/analysis/OscilloscopeTrace.h"

#include <array>
#include <atomic>
#include <memory>
#include <vector>

/** A meter value written by the audio thread and read by the editor. A writer stores its value only when the count
    is 0 (the reader took the last one) or the new value beats the stored one, then increments the count; the reader
    takes the value and sets the count back to 0 with a compare-and-swap from the count it read. Relaxed atomics:
    only the value itself is shared. A new record holds nothing yet (count 0), so the first value offered is taken
    whatever its sign: records that keep a negated minimum would otherwise hold a made-up 0 until the first read. */
struct AtomicPeakValue
{
    std::atomic<float> value{ 0.0f };
    std::atomic<std::int32_t> count{ 0 };

    /** Keeps the largest value since the last read. Audio thread. */
    void updateMaximum (float candidate) noexcept
    {
        if (count.load (std::memory_order_relaxed) == 0 || candidate > value.load (std::memory_order_relaxed))
            store (candidate);
    }

    /** Keeps the smallest value since the last read. Audio thread. */
    void updateMinimum (float candidate) noexcept
    {
        if (count.load (std::memory_order_relaxed) == 0 || candidate < value.load (std::memory_order_relaxed))
            store (candidate);
    }

    /** The same as updateMaximum. */
    void update (float candidate) noexcept { updateMaximum (candidate); }

    /** Holds `initial` as if it had been offered: only a value that beats it replaces it before the next read. */
    void reset (float initial) noexcept
    {
        value.exchange (initial, std::memory_order_relaxed);
        count.store (1, std::memory_order_relaxed);
    }

    /** Back to a new record: value 0 and nothing offered, so the next value offered is taken. Audio thread. */
    void clear() noexcept
    {
        value.store (0.0f, std::memory_order_relaxed);
        count.store (0, std::memory_order_relaxed);
    }

    /** The extreme value since the previous read. Message thread. */
    float read() noexcept
    {
        auto seen = count.load (std::memory_order_relaxed);
        const auto result = value.load (std::memory_order_relaxed);
        count.compare_exchange_strong (seen, 0, std::memory_order_relaxed);
        return result;
    }

private:
    void store (float candidate) noexcept
    {
        value.store (candidate, std::memory_order_relaxed);
        count.fetch_add (1, std::memory_order_relaxed);
    }
};

/** The meters of one module section's envelope follower in one band. */
struct EnvelopeFollowerSharedObjects
{
    EnvelopeFollowerSharedObjects() { reset(); }

    void reset() noexcept
    {
        meters[0].reset (-120.0f);
        meters[1].reset (-120.0f);
        meters[2].reset (0.0f);
    }

    std::array<AtomicPeakValue, 3> meters;
};

/** The block of memory through which the audio side hands display data to the editor without locks: the scope
    column buffers, meters, published values, the spectrum display buffer, the envelope-follower meters per module,
    band and section, and the vector-scope blocks of the Pan and Width modules. Registered as the shared service
    "SharedObjects". Written on the audio thread, read by the editor's timers; the columns tolerate torn reads. */
class SharedObjects : public Service
{
public:
    KESTRELON_SERVICE_IDENTIFIER (SharedObjects)

    static constexpr int numScopeSlots = 6;
    static constexpr int columnCount = OscilloscopeTrace::maxColumns;
    static constexpr int numMeters = 5;
    static constexpr int spectrumSize = 2048;
    static constexpr int vectorScopeBytes = 80000;
    static constexpr int numFlexers = 16;
    static constexpr int numBands = 3;
    /** The trace of the Reverb's impulse-response display. */
    static constexpr std::size_t reverbDisplayTrace = 5;

    SharedObjects();
    ~SharedObjects() override;

    /** Sizes the spectrum display buffer and zeroes it (the spectrum analyser, when the processor is built). */
    void resizeSpectrum (int size);
    float* getSpectrum() noexcept { return m_spectrum.data(); }
    int getSpectrumSize() const noexcept { return m_spectrumSize; }

    /** The meter object of a module section in a band, made on first request. Called while module processors and
        editors are built (message thread); never on the audio thread. */
    EnvelopeFollowerSharedObjects& getEnvelopeFollowerMeter (int flexerId, int band, int sectionIndex);
    /** The meter object if it exists, else null. */
    EnvelopeFollowerSharedObjects* findEnvelopeFollowerMeter (int flexerId, int band, int sectionIndex) const noexcept;

    /** The oscilloscope traces: 0 band input, 1 band output, 2 sidechain, 3 envelope-follower detector,
        4 modulation (one channel), 5 the Reverb module's band signal. */
    std::array<OscilloscopeTrace, numScopeSlots> traces;
    std::array<AtomicPeakValue, numMeters> meters;

    /** The Reverb's impulse-response display: set by the shown band's client whenever the display starts over (the
        display clears it), and the peak-hold record of the shown band's Volume lane. */
    std::atomic<bool> reverbDisplayRestart{ false };
    AtomicPeakValue reverbPeakHold;

    /** Published by the chunk processing: the selected section's oscillator position and rate. */
    float publishedPosition = 0.0f;
    float publishedRate = 0.0f;
    /** Published by the Time module's processor while its lane is the one shown: the shown band's lane value at
        the end of the last range, and whether that band's one-shot play has finished. */
    std::atomic<float> timeLaneValue{ 1.0f };
    std::atomic<bool> timeOneShotFinished{ false };

    /** The Pan (first) and Width (second) vector-scope blocks. */
    std::array<std::unique_ptr<std::uint8_t[]>, 2> vectorScopes;

    /** The Filter module's peak-hold records of what its displayed band's lanes swept, for the transfer-function
        display: cut-off lower edge (stored negated), cut-off upper edge, resonance lower edge (negated), resonance
        upper edge. Written by the displayed band's client only. */
    enum FilterPeakHold
    {
        cutoffLower = 0,
        cutoffUpper = 1,
        resonanceLower = 2,
        resonanceUpper = 3
    };
    std::array<AtomicPeakValue, 4> filterPeakHold;

    /** The Drive module's records per band for the transfer-curve display: the Drive lane's negated minimum and its
        maximum, the band input's negated minimum and its maximum. Written by each band's client once per block. */
    std::array<std::array<AtomicPeakValue, 4>, numBands> drivePeakHold;

private:
    AlignedBuffer<float, 64> m_spectrum;
    int m_spectrumSize = 0;
    std::array<std::array<std::vector<std::unique_ptr<EnvelopeFollowerSharedObjects>>, numBands>, numFlexers>
        m_envelopeMeters;

    JUCE_DECLARE_NON_COPYABLE (SharedObjects)
};
