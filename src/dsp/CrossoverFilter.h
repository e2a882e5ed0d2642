#pragma once

#include "dsp/AudioNode.h"
#include "dsp/Port.h"
#include "tables/SharedConstants.h"

class ValueAdapter;
struct TransportInputs;

/** One side of a crossover split: a lowpass or a highpass at the split's position, 6, 12 or 24 dB per octave.

    6 dB is one topology-preserving one-pole stage; 12 dB is two one-pole stages in series followed by a first-order
    allpass (inverted for the highpass), so that the lowpass and highpass of a split sum to the square of a
    first-order allpass; 24 dB is a pair of Butterworth biquads (a fourth-order Linkwitz-Riley section). The position
    is normalised: v stands for 20.60172230705437 x 2^(10 v) Hz. Coefficients follow the position sample by sample
    while its port is varying, otherwise once per run. Audio thread: no allocation, no lock. */
class CrossoverFilter : public AudioNode
{
public:
    enum class Kind
    {
        lowpass = 0,
        highpass = 1
    };

    /** The split's slope state (index 0 "6dB", 1 "12dB", 2 "24dB"), its position port and the band buffer that the
        filter processes in place. */
    struct Ports
    {
        const ValueAdapter* slope = nullptr;
        const MonoPort* frequency = nullptr;
        StereoPort* audio = nullptr;
    };

    /** The lowest frequency of the crossover law, in Hz. */
    static constexpr double lowestFrequency = SharedConstants::lowestScaleFrequency;

    CrossoverFilter (const AudioNode* parent, const TransportInputs& transport, Kind kind, const Ports& ports) noexcept;

    /** Filters the first numSamples samples of the audio port in place, treating them as valid, and marks the port
        varying. */
    void process (int numSamples) noexcept;

    /** Clears every stage: state, history and coefficients. */
    void clear() noexcept;

    /** The three bands of two 6 dB splits in one pass: low = highLowpass (lowLowpass (x)), high =
        lowHighpass (highHighpass (x)), mid = x - low - high. Each filter gives exactly what
        its own `process` over a copy of x (or of the previous filter's output) would, including the clearing on a
        slope change and the varying flags; stepping the four filters together lets their recursions overlap. Every
        filter must have complete ports, slope index 0, its kind and split as named; x must be varying. */
    static void splitSixDb (CrossoverFilter& lowLowpass,
                            CrossoverFilter& highLowpass,
                            CrossoverFilter& highHighpass,
                            CrossoverFilter& lowHighpass,
                            const StereoPort& x,
                            StereoPort& low,
                            StereoPort& mid,
                            StereoPort& high,
                            int numSamples) noexcept;

    /** The six 6 dB filters of a split-after-processing band division in one pass over the three band buffers:
        band b is filtered in place by `stages[b][0]` (the low split's side) and then `stages[b][1]` (the high
        split's side), and sum = (0 + band 0) + band 1 + band 2 over the bands whose `summed` flag is set. Each filter
        gives exactly what its own `process` would, including the clearing on a slope change and the varying flags;
        stepping the six together (both channels of the three bands as the lanes of one vector) lets their recursions
        overlap. Every filter must have complete ports and slope index 0; the first stages share one position port,
        the second stages another. */
    static void filterAndSumSixDb (CrossoverFilter* const (&stages)[3][2],
                                   StereoPort* const (&bands)[3],
                                   const bool (&summed)[3],
                                   StereoPort& sum,
                                   int numSamples) noexcept;

    /** Whether the slope, position and audio ports are all linked (otherwise `process` leaves the audio alone). */
    bool hasPorts() const noexcept
    {
        return m_ports.audio != nullptr && m_ports.frequency != nullptr && m_ports.slope != nullptr;
    }

    Kind getKind() const noexcept { return m_kind; }

    /** One-pole coefficient G = g / (1 + g), g = tan(pi a), a = frequency / rate capped at 0.4999. */
    static float onePoleCoefficient (float position, float sampleRate) noexcept;

    /** A first-order topology-preserving stage on both channels. */
    struct OnePole
    {
        float state[2]{};
        float lastInput[2]{};
        float lastOutput[2]{};

        void clear() noexcept { *this = {}; }
        /** Returns the lowpass output of channel c for input x, with coefficient G. */
        float lowpass (int c, float x, float G) noexcept
        {
            const float t = (x - state[c]) * G;
            const float lp = state[c] + t;
            state[c] = lp + t;
            lastInput[c] = x;
            lastOutput[c] = lp;
            return lp;
        }
    };

    /** A direct-form-I biquad on both channels with Q = 1/sqrt 2. */
    struct Biquad
    {
        float b0 = 0, b1 = 0, b2 = 0, a1 = 0, a2 = 0;
        float x1[2]{}, x2[2]{}, y1[2]{}, y2[2]{};

        void clear() noexcept { *this = {}; }
        /** Coefficients for a lowpass or highpass at the position, capped at rate / 2.02. */
        void setCoefficients (Kind kind, float position, double sampleRate) noexcept;
        float tick (int c, float x) noexcept
        {
            const float y = b0 * x + b1 * x1[c] + b2 * x2[c] - a1 * y1[c] - a2 * y2[c];
            x2[c] = x1[c];
            x1[c] = x;
            y2[c] = y1[c];
            y1[c] = y;
            return y;
        }
    };

private:
    /** Clears the stages a slope uses when the slope differs from the previous run's. */
    void enterSlope (int slope) noexcept;

    template <int NumStages, bool WithAllpass>
    void processOnePoles (int numSamples) noexcept;
    template <bool Low, int NumStages, bool WithAllpass, bool Moving>
    void runOnePoles (int numSamples) noexcept;
    template <bool Moving>
    void runBiquads (int numSamples) noexcept;

    const TransportInputs& m_transport;
    Ports m_ports;
    Kind m_kind;
    OnePole m_onePoles[3];
    Biquad m_biquads[2];
    int m_lastSlope = 0;
};
