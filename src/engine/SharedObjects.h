#pragma once

#include "core/JuceHeaders.h"
#include "core/Service.h"
#include "dsp/AlignedBuffer.h"

#include <array>
#include <atomic>
#include <memory>
#include <vector>

/** One displayed column of a scope: the range of the samples it covers and whether it has been written. */
struct ScopeColumn
{
    float minimum = 0.0f;
    float maximum = 0.0f;
    /** 0 in a column that was reset, 1 in a written one. */
    float weight = 0.0f;
};

/** A meter written by the audio thread and read by the editor: the value is exchanged atomically, the count
    incremented atomically. */
struct SharedMeter
{
    std::atomic<float> value{ 0.0f };
    std::atomic<std::int32_t> count{ 1 };

    /** Takes a candidate when the count is 0 (the reader took the last one) or it is larger than the value. */
    void update (float candidate) noexcept
    {
        if (count.load() == 0 || candidate > value.load())
        {
            value.exchange (candidate);
            ++count;
        }
    }

    void reset (float initial) noexcept
    {
        value.exchange (initial);
        count.store (1);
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

    std::array<SharedMeter, 3> meters;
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
    static constexpr int columnCount = 1019;
    static constexpr int numMeters = 5;
    static constexpr int spectrumSize = 2048;
    static constexpr int vectorScopeBytes = 80000;
    static constexpr int numFlexers = 16;
    static constexpr int numBands = 3;

    /** A column buffer of the scopes; slot 4 has one channel, the others two. */
    struct ScopeSlot
    {
        std::unique_ptr<ScopeColumn[]> columns;
        std::unique_ptr<ScopeColumn[]> columns2;
        std::int32_t columnCount = SharedObjects::columnCount;
        bool resetRequested = false;
        std::int32_t writtenColumns = 0;
        float resetValue = 0.0f;
        float scale = 1.0f;
    };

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

    std::array<ScopeSlot, numScopeSlots> scopes;
    std::array<SharedMeter, numMeters> meters;

    /** Published by the chunk processing: the selected section's oscillator position and rate. */
    float publishedPosition = 0.0f;
    float publishedRate = 0.0f;
    /** Kept by the Time module's processor. */
    std::int32_t timeModuleInt = 0;
    bool timeModuleFlag = false;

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
    std::array<SharedMeter, 4> filterPeakHold;

private:
    AlignedBuffer<float, 64> m_spectrum;
    int m_spectrumSize = 0;
    std::array<std::array<std::vector<std::unique_ptr<EnvelopeFollowerSharedObjects>>, numBands>, numFlexers>
        m_envelopeMeters;

    JUCE_DECLARE_NON_COPYABLE (SharedObjects)
};
