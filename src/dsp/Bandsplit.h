#pragma once

#include "dsp/CrossoverFilter.h"

#include <array>
#include <memory>

/** Divides a module's signal into the low, mid and high band buffers at two crossover splits (mode `split`), or
    band-limits three separately processed band buffers and sums them into the module's signal (mode
    `filterAndSum`).

    A split whose position is at its end (low at 0, high at 1) is off unless its position port is moving; the bands
    it would separate merge into the mid band. With both splits at 6 dB the three bands sum back to the input sample
    for sample; at steeper slopes they sum to an allpass of it (the low band is passed through the high split's pair
    so that it carries the same phase as the other two).

    Users clear the ran flags before a run (`beginRun`) and copy them into the ranLast flags after it (`endRun`); a
    filter that did not run in the previous run starts from a cleared state. Audio thread: no allocation, no lock. */
class Bandsplit : public AudioNode
{
public:
    enum class Mode
    {
        split = 0,
        filterAndSum = 1
    };

    /** A split's normalised position port and the state whose value (0..1) tells whether the split is on. */
    struct SplitPort
    {
        const MonoPort* position = nullptr;
        const ValueAdapter* state = nullptr;
    };

    /** The ports record the band chain hands over: the two splits with their slopes, the selected band (index 0 low,
        1 mid, 2 high), the solo switch, the module signal and the three consecutive band buffers. */
    struct Ports
    {
        SplitPort lowFrequency;
        const ValueAdapter* lowSlope = nullptr;
        SplitPort highFrequency;
        const ValueAdapter* highSlope = nullptr;
        const ValueAdapter* selectedBand = nullptr;
        const ValueAdapter* soloSelectedBand = nullptr;
        StereoPort* audio = nullptr;
        /** Three consecutive buffers: low, mid, high. */
        StereoPort* bands = nullptr;
    };

    static constexpr int numSlots = 7;

    Bandsplit (const AudioNode* parent, const TransportInputs& transport, const Ports& ports, Mode mode);
    ~Bandsplit();

    /** Writes the three band buffers from the module signal. Requires mode `split`. */
    void processMode0 (int numSamples) noexcept;
    /** Filters the band buffers and sums them (solo-gated) into the module signal. Requires mode `filterAndSum`. */
    void processMode1 (int numSamples) noexcept;

    /** Clears every slot's ran flag; call before a run. */
    void beginRun() noexcept;
    /** Copies every slot's ran flag into its ranLast flag; call after a run. */
    void endRun() noexcept;
    /** Clears both flags of every slot, so each filter starts from silence at its next run. */
    void forgetRuns() noexcept;

    /** Whether the split is on: its port is moving, or its state is above 0 (low) / below 1 (high). */
    static bool isLowOn (const Ports& ports) noexcept;
    static bool isHighOn (const Ports& ports) noexcept;

    Mode getMode() const noexcept { return m_mode; }
    /** The filter of slot 1..7, or null for an empty slot. */
    CrossoverFilter* getFilter (int slot) const noexcept;
    /** Whether slot 1..7 ran in the current run. */
    bool hasRun (int slot) const noexcept;

private:
    struct Slot
    {
        std::unique_ptr<CrossoverFilter> filter;
        bool ran = false;
        bool ranLast = false;
    };

    /** Clears the filter of a slot (which must have one) unless it ran in the previous run, and marks it run. */
    void prepareSlot (int slot) noexcept;
    void runSlot (int slot, int numSamples) noexcept;
    StereoPort& band (int index) noexcept { return m_ports.bands[index]; }

    Ports m_ports;
    std::array<Slot, numSlots> m_slots;
    Mode m_mode;
};
