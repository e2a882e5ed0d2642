#pragma once

#include "dsp/AudioClient.h"
#include "model/FilterFlexerState.h"
#include "modules/BandGroupChoice.h"
#include "modules/filter/FilterWrapper.h"

#include <array>
#include <memory>

class EnvelopeFollowerBandSlot;
class FilterFlexerModulation;
class MultibandDryWetKestrelon;
class SharedObjects;

/** The bands of a Filter module that step their filters together in a chunk: bands that the chunk runs with the
    same type on constant lanes (a clean 6 dB one-pole, 12 dB stage or 24 dB cascade of the low-pass, high-pass,
    band-pass, notch or peak, or a warm 12 dB stage or 24 dB cascade of the low-pass, high-pass, band-pass or notch on
    one clipping curve). The band chain
    splits every band before it runs the first band's client; that first call makes every grouped band's block (its
    own in place, the others' into their clients' buffers), and the later bands' calls take their blocks from there,
    so that each band's dry copy, follower and taps still see its input. Each band's output is exactly what its
    own cascade gives.

    Armed by the processor before each chunk's band chain, disarmed after it. Audio thread, no allocation. */
class FilterBandGroup : private BandGroupBase
{
public:
    void setClient (int band, FilterFlexerModulation* client) noexcept;

    /** Chooses this chunk's group among the bands the chain will run (the low band when `lowOn`, the mid band, the
        high band when `highOn`, none whose dry mix skips it in `chain`): at least two bands of one type,
        the standard kernel, and no active follower on a band after the group's first (a follower rewrites its
        band's lanes just before the band runs). */
    void
    arm (bool lowOn, bool highOn, const EnvelopeFollowerBandSlot* followers, MultibandDryWetKestrelon* chain) noexcept;
    void disarm() noexcept;

    /** A band client's chunk: true when the band's block is made by the group (made now, or taken from its buffer),
        false when the band runs alone (also a band whose lanes vary this chunk). */
    bool process (int band, int n) noexcept;

    /** How many bands the chunk's group made together so far (0 before the first grouped band ran). */
    int getMadeCount() const noexcept;

private:
    /** How a type's bands step together. */
    enum class Family
    {
        none,
        onePole,
        stage,
        cascade,
        warm
    };
    static Family familyOf (int type) noexcept;

    std::array<FilterFlexerModulation*, 3> m_clients{};
    int m_count = 0;
    int m_type = 0;
};

/** One band of the Filter module: writes the band's filter type into its engine every block and runs the engine
    over the band's signal, under the band's cutoff and resonance lanes and smoothed stereo offset.

    Built with the module processor (message thread); `process` runs on the audio thread and allocates nothing. */
class FilterFlexerModulation final : public AudioClient
{
public:
    /** The lanes and the stereo-offset port belong to the module's ports and outlive the client. */
    FilterFlexerModulation (const AudioNode* parent,
                            StereoPort& audio,
                            FilterFlexerBandState& band,
                            const MonoPort& cutoffLane,
                            const MonoPort& stereoOffset,
                            const MonoPort& resonanceLane);
    ~FilterFlexerModulation() override;

    /** Sets the engine type from the band's filter type (a stored type outside the 20 leaves the band unfiltered),
        expands a constant block and runs the engine. */
    void process (int numSamples) noexcept override;

    /** Clears every filter model of the band's engine. */
    void reset() noexcept override;

    /** True when a warm low-pass, high-pass or band-pass filter with safe resonance off may ring on by itself
        after its input falls silent. */
    bool hasTail() const noexcept override;

    /** Whether this band is the one the editor shows (the Filter module's section selected and this band its
        selected band): only then does `process` write the lanes' extremes into the peak-hold records. */
    void setShownInEditor (bool shown) noexcept { m_shown = shown; }

    /** The engine type for a stored filter type: t + 1 for 0..19, 0 (bypass) otherwise. */
    static int engineTypeFor (int typeWithoutBypass) noexcept;

    FilterWrapper& getFilter() noexcept { return *m_filter; }

    /** The engine type that the band's settings choose now. */
    int currentEngineType() const noexcept;

private:
    friend class FilterBandGroup;

    void holdPeaks (int numSamples) noexcept;

    /** The chunk's engine type set and the band's block expanded, as every chunk starts. */
    void beginChunk (int numSamples) noexcept;

    FilterFlexerBandState& m_band;
    const MonoPort& m_cutoffLane;
    const MonoPort& m_resonanceLane;
    SharedObjects* m_sharedObjects;
    bool m_shown = false;
    EnumState<FilterWrapperType> m_filterType;
    std::unique_ptr<FilterWrapper> m_filter;
    FilterBandGroup* m_group = nullptr;
    int m_bandIndex = 0;
    /** The band's block made by the group ahead of the band's own call. */
    StereoPort m_groupOutput;
};
