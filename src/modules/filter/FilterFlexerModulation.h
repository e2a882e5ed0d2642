#pragma once

#include "dsp/AudioClient.h"
#include "model/FilterFlexerState.h"
#include "modules/filter/FilterWrapper.h"

#include <memory>

class SharedObjects;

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

private:
    void holdPeaks (int numSamples) noexcept;

    FilterFlexerBandState& m_band;
    const MonoPort& m_cutoffLane;
    const MonoPort& m_resonanceLane;
    SharedObjects* m_sharedObjects;
    bool m_shown = false;
    EnumState<FilterWrapperType> m_filterType;
    std::unique_ptr<FilterWrapper> m_filter;
};
