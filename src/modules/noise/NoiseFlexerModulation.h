#pragma once

#include "dsp/AudioClient.h"
#include "dsp/GaussianNoiseGenerator.h"
#include "engine/NoiseFlexerNoiseDefinition.h"

#include <array>
#include <cstdint>

class AudioMath;
class BoolState;
class NoiseFlexerBandState;
class NoiseBandGroup;
class NoisePositionProvider;

/** The Noise module's band client: plays the band's noise (white noise or a sampled file, pitched by the pitch lane),
    shapes it by the volume lane, the trim gain and a 12 dB/octave low-pass and high-pass pair, and adds it to the
    band or, with the band's solo on, replaces the band with it. Noise plays while the host transport runs, or
    always while the volume lane's follower ducks it (then 12 dB louder before the lane).

    The noise is bounded before its filters: a white noise value is drawn within `whiteNoiseBound`, a file plays its
    own values. What the filters make of it passes whole; `largestFilterGain` tells how far they can lift it, so that
    a design can hold the noise under a ceiling of its own.

    Audio thread: no allocation, no lock. */
class NoiseFlexerModulation final : public AudioClient
{
public:
    struct BandPorts
    {
        StereoPort* signal = nullptr;
        const MonoPort* volume = nullptr;
        const MonoPort* pitch = nullptr;
        const MonoPort* gain = nullptr;
        const MonoPort* hpCutoff = nullptr;
        const MonoPort* lpCutoff = nullptr;
    };

    NoiseFlexerModulation (const AudioNode* parent,
                           const BandPorts& ports,
                           const NoiseFlexerBandState& state,
                           const AudioMath& audioMath,
                           const NoisePositionProvider& position);

    void process (int numSamples) noexcept override;
    /** Clears the eight filter memories; the noise, its phase and the generator go on. */
    void reset() noexcept override;

    /** Joins the module's band group as band `band`: while the group is armed for this band, `process` leaves the
        band to the group. Message thread, before the band chain runs. */
    void setGroup (NoiseBandGroup* group, int band) noexcept
    {
        m_group = group;
        m_groupBand = band;
    }
    StereoPort& getSignalPort() const noexcept { return *m_bandPorts.signal; }

    // The steps of `process`, for a band group. Audio thread.
    /** Makes and shapes the range's noise (`active` tells whether the band plays); with deferMonoHighPass the
        high-pass of mono noise in its unblended form is left out and true returned, for `highPassTogether`. */
    bool processBeforeHighPass (int numSamples,
                                bool deferMonoHighPass,
                                bool& active,
                                const NoiseFlexerModulation* clockSource = nullptr) noexcept;
    /** Whether this range's white noise ran its own clock, which a later band of the range can take as
        `clockSource`. */
    bool ranWhiteClock() const noexcept { return m_clock.valid; }
    /** The mono noise's right channel, then the noise onto (or, soloed, instead of) `band`. */
    void finish (StereoPort& band, bool active, int numSamples) noexcept;
    /** The left-out mono high-passes of up to three bands in one pass, each band exactly as its own call. */
    static void highPassTogether (NoiseFlexerModulation* const* bands, int count, int numSamples) noexcept;
    /** True while the band has something to play and plays it: the transport runs or the follower ducks. */
    bool hasTail() const noexcept override;

    /** Restarts the white noise from a seed (the processor's) and a sampled noise from its start. */
    void seed (std::uint32_t seed) noexcept;

    /** The trim factor of a gain value g: 0.5 x 2^((60 g - 48) / 6). */
    static float gainFactor (float g) noexcept;
    /** The cut-off in Hz of a normalised setting x: 20.6 Hz x 1024^x. */
    static float cutoffFor (float x) noexcept;
    /** The playback ratio of a pitch lane value p: 2^(4 p - 2). */
    static double ratioFor (float p) noexcept;

    /** The most a white noise value reaches as drawn: four standard deviations (a draw further out is held there,
        one value in about 16,000, which the ear cannot tell from the full Gaussian). */
    static constexpr float whiteNoiseBound = 4.0f * GaussianNoiseGenerator::sigma;
    /** The most the cubic read between the values of a noise raises its peak: its weights at the half-way point,
        whose magnitudes sum to 1.25 (white noise above 44.1 kHz, a file read more slowly than its own rate). A file
        read faster passes the windowed sinc instead, which band-limits it. */
    static constexpr double interpolationGain = 1.25;
    /** The most the band's low-pass and high-pass (lp, hp as the ports hold them, 0..1) at a sample rate raise any
        signal's peak: the sum of the magnitudes of their impulse response. 1 with both open; a high-pass near the
        bottom of its range lifts a steep edge by up to about 2.3. Any thread. */
    static double largestFilterGain (float lp, float hp, double sampleRate) noexcept;
    /** The largest magnitude of `count` values played `loops` times in a row through the band's low-pass and
        high-pass (lp, hp) at a sample rate, from silence: what the filters make of a known noise. Any thread. */
    static float
    peakThroughFilters (const float* values, int count, int loops, float lp, float hp, double sampleRate) noexcept;

    /** The noise buffer of the last range (the shaped noise, before it meets the band). */
    const StereoPort& getNoise() const noexcept { return m_noise; }

private:
    class FiltersAtRest;

    struct OnePole
    {
        float z = 0.0f;

        float lowPass (float in, float k) noexcept
        {
            const float v = (in - z) * k;
            const float y = z + v;
            z = y + v;
            return y;
        }
    };

    bool ducks() const noexcept;
    bool isActive (const NoiseFlexerNoiseDefinition* definition) const noexcept;
    void playSamples (const NoiseFlexerNoiseDefinition& definition, int numSamples) noexcept;
    void playWhite (int numSamples) noexcept;
    /** Volume, trim and filters; returns true when it left out a mono high-pass that deferMonoHighPass let go. */
    bool shape (int numSamples, bool deferMonoHighPass) noexcept;
    bool hasUnblendedMonoHighPass() const noexcept;
    void lowPass (int numSamples) noexcept;
    void highPass (int numSamples) noexcept;
    void output (StereoPort& band, bool active, int numSamples) noexcept;
    /** Holds `count` drawn white noise values within `whiteNoiseBound`. */
    static void boundDraws (float* values, int count) noexcept;

    BandPorts m_bandPorts;
    const NoiseFlexerBandState& m_state;
    const AudioMath& m_audioMath;
    const NoisePositionProvider& m_position;

    GaussianNoiseGenerator m_generator;
    /** Whether the second value of the last drawn pair is still unused (mono white noise takes values one by one). */
    bool m_spare = false;
    /** The 44.1 kHz time base of white noise at higher rates: the phase between the second and third history value
        and four values per channel. */
    float m_whitePhase = 0.0f;
    std::array<std::array<float, 4>, 2> m_history{};
    /** White noise's working memory for one range: the drawn values, and per sample its window and phase. Stereo
        keeps both channels side by side (left, right) in `pairs` and in the polynomials. */
    struct WhiteScratch
    {
        // Room for the two histories, the new pairs and a group of two windows past them.
        alignas (16) std::array<float, 2 * maxBlockSize + 16> pairs{};
        // Room for the history, the new values and a group of four windows past them.
        std::array<float, maxBlockSize + 8> values{};
        alignas (16) std::array<float, 2 * maxBlockSize + 8> c1{};
        alignas (16) std::array<float, 2 * maxBlockSize + 8> c2{};
        alignas (16) std::array<float, 2 * maxBlockSize + 8> c3{};
        std::array<int, maxBlockSize> index{};
        std::array<float, maxBlockSize> phase{};
    };
    WhiteScratch m_whiteScratch;

    /** Two stages per channel of each filter. */
    std::array<std::array<OnePole, 2>, 2> m_lowPass{};
    std::array<std::array<OnePole, 2>, 2> m_highPass{};

    StereoPort m_noise;
    /** 1 while the noise is mono: only the left channel is made and shaped, then copied. */
    int m_channels = 2;
    /** The read position in the sampled noise, in its samples. */
    double m_phase = 0.0;
    NoiseBandGroup* m_group = nullptr;
    int m_groupBand = 0;

    /** The 44.1 kHz clock of this range's white noise (valid once run this range): its length, step, phase before
        and after, and the values it took. A band whose range starts from the same phase takes the same clock. */
    struct WhiteClock
    {
        bool valid = false;
        int length = 0;
        float step = 0.0f;
        float start = 0.0f;
        float end = 0.0f;
        int taken = 0;
    };
    WhiteClock m_clock;
    const NoiseFlexerModulation* m_clockSource = nullptr;
};
