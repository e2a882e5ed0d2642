#pragma once

#include "dsp/AudioClient.h"
#include "engine/SharedObjects.h"
#include "model/ModuleEnumTraits.h"
#include "state/IntBasedState.h"

#include <array>
#include <atomic>
#include <cstdint>
#include <memory>

class AudioMath;
class DriveBandGroup;

/** The Drive module's per-band client: input gain, oversampling (four times below 88.2 kHz, twice below 176.4 kHz,
    none above), one shaping kernel of the band's style, decimation, a tone stage, a 10 Hz DC blocker and the output
    gain, all in place on the band's signal. It reports 16 samples of latency on the oversampled paths and publishes
    four meters for the editor's transfer-curve display.

    Built on the message thread by the Drive processor; process and reset run on the audio thread (no allocation, no
    lock). */
class DriveFlexerModulation final : public AudioClient
{
public:
    /** The band's signal and its parameter buffers: the modulated drive lane and the six smoothed parameters. */
    struct BandPorts
    {
        StereoPort* signal = nullptr;
        const MonoPort* drive = nullptr;
        const MonoPort* grip = nullptr;
        const MonoPort* push = nullptr;
        const MonoPort* accent = nullptr;
        const MonoPort* tone = nullptr;
        const MonoPort* inputGain = nullptr;
        const MonoPort* outputGain = nullptr;
    };

    /** Meters: [0] negated minimum and [1] maximum of the drive lane, [2] negated minimum and [3] maximum of the
        band's input. */
    using Meters = std::array<AtomicPeakValue, 4>;

    /** The oversampling factor of a path: 4, 2 or 1 (native rate). */
    static int getOversamplingFactor (double sampleRate) noexcept;

    /** The working memory of one call of `process` (nothing in it is kept from one call to the next): the bands of a
        module, which run one after the other, share one, so that the module's blocks touch a third of the memory. */
    struct Scratch
    {
        std::array<std::array<float, 4 * maxBlockSize>, 2> oversampled{};
        std::array<float, 4 * maxBlockSize + 64> firWork{};
        alignas (16) std::array<float, 4 * (maxBlockSize + 15)> broadcast{}; // the up-sampler's inputs, four lanes each
        // Both channels side by side for the four-times filters on processors with 8-lane registers: per base-rate
        // sample, four floats of the left channel, then four of the right.
        alignas (32) std::array<float, 8 * (maxBlockSize + 15)> pairWork{};
    };

    /** A band on its ports; `scratch` is the working memory it shares with its module's other bands (it keeps one
        of its own without). */
    DriveFlexerModulation (const AudioNode* parent,
                           const BandPorts& ports,
                           const EnumState<Defs::DriveStyle>& style,
                           Meters& meters,
                           const AudioMath& audioMath,
                           Scratch* scratch = nullptr);
    ~DriveFlexerModulation() override;

    void process (int numSamples) noexcept override;
    void reset() noexcept override;

    /** Joins the module's band group as band `band`: while the group is armed for this band, `process` leaves the
        band to the group. Message thread, before the band chain runs. */
    void setGroup (DriveBandGroup* group, int band) noexcept
    {
        m_group = group;
        m_groupBand = band;
    }
    StereoPort& getSignalPort() const noexcept { return *m_bandPorts.signal; }

    // The steps of `process` on a given block (the band's own, or a group's copy of it). Audio thread.
    /** Meters, input gain, oversampled shaping and tone. */
    void processBeforeDcBlocker (StereoPort& signal, int numSamples) noexcept;
    /** The 10 Hz DC blocker. */
    void processDcBlocker (StereoPort& signal, int count) noexcept;
    /** The output gain. */
    void applyOutputGain (StereoPort& signal, int numSamples) noexcept;
    /** The DC blockers of up to three bands (each on its block) in one pass, each band exactly as its own
        `processDcBlocker` would. */
    static void
    blockDcTogether (DriveFlexerModulation* const* bands, StereoPort* const* signals, int numBands, int count) noexcept;
    float dcBlockerCoefficient() const noexcept;
    float getDcState (int channel) const noexcept { return m_dcState[(size_t) channel]; }
    void setDcState (int channel, float value) noexcept { m_dcState[(size_t) channel] = value; }
    bool hasLatency() const noexcept override { return true; }
    int getMaxLatency() const noexcept override { return getLatency(); }
    /** 16 below 176.4 kHz (a rate that is not a number counts as below), else 0. */
    int getLatency() const noexcept override;

    //==============================================================================
    // The shaping kernels, on the oversampled buffer's first count x factor sub-samples of each channel. count is
    // the number of base-rate samples; 0 or less does nothing. Public for tests.
    void shapeFull4x (int count) noexcept;
    void shapeLight4x (int count) noexcept;
    void shapeFull2x (int count) noexcept;
    void shapeLight2x (int count) noexcept;
    void shapeFull1x (int count) noexcept;
    void shapeLight1x (int count) noexcept;

    /** The grip stage of each path: a downward expansion of quiet sub-samples with a make-up lift. */
    void applyGrip4x (int count) noexcept;
    void applyGrip2x (int count) noexcept;
    void applyGrip1x (int count) noexcept;

    /** The oversampled buffer the kernels work on: 2 x 2048 sub-samples. */
    float* getOversampled (int channel) noexcept { return m_scratch->oversampled[(size_t) channel].data(); }

    double getHardClipHistory (int channel) const noexcept { return m_hardClipHistory[(size_t) channel]; }
    double getHardSquareHistory (int channel) const noexcept { return m_hardSquareHistory[(size_t) channel]; }

private:
    template <int Factor>
    void shapeFull (int style, int count) noexcept;
    template <int Factor>
    void shapeLight (int style, int count) noexcept;
    template <int Factor>
    void applyGrip (int count) noexcept;
    template <int Factor>
    void upsample (const StereoPort& signal, int count) noexcept;
    template <int Factor>
    void decimate (StereoPort& signal, int count) noexcept;
    bool needsFullKernel (int style) const noexcept;
    void clearPathHistories (int factor) noexcept;
    void processTone (StereoPort& signal, int count) noexcept;

    struct Upsampler
    {
        std::array<float, 15> history{}; // the scaled inputs of the last 15 samples, oldest first
    };
    struct Decimator
    {
        std::array<float, 60> history{}; // the sub-samples of the last 15 samples, oldest first
        float delayed = 0.0f;            // the one-sample output delay
    };

    BandPorts m_bandPorts;
    const EnumState<Defs::DriveStyle>& m_style;
    Meters& m_meters;
    const AudioMath& m_audioMath;

    std::array<float, 2> m_toneLowState{};
    std::array<float, 2> m_toneHighState{};
    std::array<double, 2> m_hardClipHistory{};
    std::array<double, 2> m_hardSquareHistory{};
    std::array<float, 2> m_dcState{};
    std::array<Upsampler, 2> m_up2{}, m_up4{};
    std::array<Decimator, 2> m_down2{}, m_down4{};
    std::unique_ptr<Scratch> m_ownScratch;
    Scratch* m_scratch = nullptr;
    int m_lastFactor = 0;
    DriveBandGroup* m_group = nullptr;
    int m_groupBand = 0;
};
