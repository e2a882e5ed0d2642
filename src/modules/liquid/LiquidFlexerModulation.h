#pragma once

#include "dsp/AudioClient.h"
#include "model/LiquidFlexerState.h"
#include "modules/BandGroupChoice.h"
#include "modules/filter/FilterWrapper.h"

#include <array>
#include <memory>

class AudioMath;
class EnvelopeFollowerBandSlot;
class LiquidFlexerModulation;

/** The bands of a Liquid module that step their phasers or flangers together in a chunk: bands that the chunk runs
    with the same phaser or flanger type. The band chain splits every band before it runs the first band's client;
    that first call makes every grouped band's block (its own in place, the others' into their clients' buffers), and
    the later bands' calls take their blocks from there, so that each band's dry copy, follower and taps still see its
    input. Each band's output is exactly what its own run gives.

    Armed by the processor before each chunk's band chain, disarmed after it. Audio thread, no allocation. */
class LiquidBandGroup : private BandGroupBase
{
public:
    void setClient (int band, LiquidFlexerModulation* client) noexcept;

    /** Chooses this chunk's group among the bands the chain will run (the low band when `lowOn`, the mid band,
        the high band when `highOn`): at least two bands of one phaser or flanger type, the standard kernel, and no
        active follower on a band after the group's first (a follower rewrites its band's lanes just before the band
        runs). */
    void arm (bool lowOn, bool highOn, const EnvelopeFollowerBandSlot* followers) noexcept;
    void disarm() noexcept;

    /** A band client's chunk: true when the band's block is made by the group (made now, or taken from its buffer),
        false when the band runs alone. */
    bool process (int band, int n) noexcept;

    int getGroupSize() const noexcept { return m_count; }

private:
    /** Runs the bands of this chunk's group from `first` on together; false when they could not. */
    bool runGroup (int first, int n) noexcept;

    std::array<LiquidFlexerModulation*, 3> m_clients{};
    int m_count = 0;
    int m_type = 0;
};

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

    /** The engine type that the band's settings choose now. */
    int currentEngineType() const noexcept;

private:
    friend class LiquidBandGroup;

    /** The chunk's engine type set and the band's block expanded, as every chunk starts. */
    void beginChunk (int numSamples) noexcept;

    LiquidFlexerBandState& m_band;
    EnumState<FilterWrapperType> m_filterType;
    FloatState m_drive;
    EnumState<KorgClippingCurve> m_clippingCurve;
    std::unique_ptr<FilterWrapper> m_filter;
    const AudioMath* m_audioMath;
    LiquidBandGroup* m_group = nullptr;
    int m_bandIndex = 0;
    /** The band's block made by the group ahead of the band's own call. */
    StereoPort m_groupOutput;
};
