#pragma once

#include "dsp/AudioClient.h"
#include "model/LiquidFlexerState.h"
#include "modules/filter/FilterWrapper.h"

#include <memory>

/** One band of the Liquid module: chooses the engine's phaser or flanger type from the band's effect, mode and
    stage count every block and runs the engine over the band's signal under the band's Center and Feedback lanes
    and smoothed stereo offset.

    Built with the module processor (message thread); `process` runs on the audio thread and allocates nothing. */
class LiquidFlexerModulation final : public AudioClient
{
public:
    /** The lanes and the stereo-offset port belong to the module's ports and outlive the client. */
    LiquidFlexerModulation (const AudioNode* parent,
                            StereoPort& audio,
                            LiquidFlexerBandState& band,
                            const MonoPort& centerLane,
                            const MonoPort& stereoOffset,
                            const MonoPort& feedbackLane);
    ~LiquidFlexerModulation() override;

    void process (int numSamples) noexcept override;

    /** Clears every filter model of the band's engine: phaser chains, comb lines and damping. */
    void reset() noexcept override;

    /** The engine type: "Phaser" 25 + stages - 4 mode, "Flanger" 29 + mode, anything else 0 (unfiltered). */
    static int engineTypeFor (int effect, int mode, int stages) noexcept;

    FilterWrapper& getFilter() noexcept { return *m_filter; }

private:
    LiquidFlexerBandState& m_band;
    EnumState<FilterWrapperType> m_filterType;
    FloatState m_drive;
    EnumState<KorgClippingCurve> m_clippingCurve;
    std::unique_ptr<FilterWrapper> m_filter;
};
