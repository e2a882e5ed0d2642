#pragma once

#include "dsp/AlignedBuffer.h"
#include "dsp/AudioClient.h"
#include "dsp/SamplerateListener.h"

#include <array>
#include <vector>

class ValueAdapter;
struct TransportInputs;

/** What a frequency-shifter engine reads: the band's settings and lanes and the fixed settings that every engine of
    the process shares. Non-owning; every entry must outlive the engine. */
struct FrequencyShifterInputs
{
    /** "shiftRange": the span of the shift, 0..4 in hertz (1, 10, 100, 1,000, 18,000), 5..7 a note length (one
        bar, a quarter, a sixteenth: the shift is one cycle per length). */
    const ValueAdapter* shiftRange = nullptr;
    /** The "shift" lane, 0..1: 0.5 shifts by nothing, 1 up by the whole span, 0 down by it. */
    const MonoPort* shiftLane = nullptr;
    const ValueAdapter* spreadMode = nullptr;
    const MonoPort* spread = nullptr;
    const ValueAdapter* modulationWave = nullptr;
    const ValueAdapter* switch1 = nullptr;
    const ValueAdapter* delayTime = nullptr;
    const ValueAdapter* delayTimeSetting = nullptr;
    const ValueAdapter* delaySpread = nullptr;
    const MonoPort* constantHalf = nullptr;
    const MonoPort* feedbackLane = nullptr;
    const ValueAdapter* switch2 = nullptr;
    const MonoPort* constantZero = nullptr;
    const MonoPort* constantOne = nullptr;
    const ValueAdapter* antiAlias = nullptr;
    const ValueAdapter* transitionBandwidth = nullptr;
    const MonoPort* constantOneSecond = nullptr;
};

/** A chain of first-order allpass sections in z^-2 taken a quarter of the sample rate up (each section
    (a - z^-2) / (1 - a z^-2)), with its per-section memory. Two such chains over the even- and odd-indexed
    coefficients of a half-band design, the second one sample later, give two outputs 90 degrees apart.
    Audio thread: no allocation. */
class FrequencyShifterAllpassChain
{
public:
    void setCoefficients (const double* coefficients, int count, int first);
    float process (float x) noexcept;
    void clear() noexcept;

    const std::vector<float>& getCoefficients() const noexcept { return m_coefficients; }
    /** True when every memory of the chain is zero. */
    bool isClear() const noexcept;

private:
    struct Memory
    {
        float x1 = 0.0f, x2 = 0.0f, y1 = 0.0f, y2 = 0.0f;
    };
    std::vector<float> m_coefficients;
    std::vector<Memory> m_memory;
};

/** The part of a frequency-shifter engine that does not depend on its stage count: its modulator phases. */
class FrequencyShifterEngine : public AudioClient, public SamplerateListener
{
public:
    using AudioClient::AudioClient;

    /** The stage count N of the main network. */
    virtual int getStageCount() const noexcept = 0;
    /** Both modulator phases back to 0 (trigger synchronisation). Audio thread. */
    void resetPhases() noexcept { m_phases = { 0.0, 0.0 }; }
    const std::array<double, 2>& getPhases() const noexcept { return m_phases; }
    void setPhases (double left, double right) noexcept { m_phases = { left, right }; }

    /** The shift in hertz of a "shift" lane value (0.5: none) under a "shiftRange" value at a tempo in beats per
        minute; a range out of 0..7 shifts by nothing. */
    static double shiftHertz (int range, float lane, double tempo) noexcept;

protected:
    /** The modulator phases of the left and right channel, in cycles 0..1. */
    std::array<double, 2> m_phases{ 0.0, 0.0 };
};

/** The engine of the Shift module for a stage count N (4, 8, ... 256): it moves every partial of the band by the
    same number of hertz (single-sideband modulation). Per channel the main network splits the signal into two
    branches 90 degrees apart (the N coefficients of `designHalfBandAllpassCoefficients`, alternately into the two
    branches), and the branches are mixed by a quadrature oscillator at the shift frequency. A larger N keeps the
    two branches in quadrature down to lower frequencies, so the mirrored image is weaker: with N = 32 more than
    60 dB below the shifted partial from about 1 kHz up at 44.1 kHz.

    It also holds the small network (min(N, 8) coefficients) and two delay rings of three seconds plus 511 samples
    (a power of two), resized at every sample-rate change; the block processing does not read them.

    Built on the message thread; sampleRateChanged comes with the host's prepare call; process and reset run on
    the audio thread without allocation or lock. */
template <int N>
class FrequencyShifterStereo final : public FrequencyShifterEngine
{
public:
    static_assert (N >= 4 && N % 4 == 0);

    /** A mono ring of floats. */
    struct Ring
    {
        AlignedBuffer<float, 16> data;
        int size = 0;
        int mask = 0;
        int capacity = 0;
        int writeIndex = 0;
    };

    FrequencyShifterStereo (const AudioNode* parent,
                            StereoPort* band,
                            const FrequencyShifterInputs& inputs,
                            const TransportInputs& transport,
                            SampleRateSource* rates);
    ~FrequencyShifterStereo() override;

    void process (int numSamples) noexcept override;
    /** Clears the networks' memories, the rings and both modulator phases; the coefficients stay. */
    void reset() noexcept override;
    void sampleRateChanged (double sampleRate) override;
    int getStageCount() const noexcept override { return N; }

    const Ring& getRing (int channel) const noexcept { return m_rings[(std::size_t) channel]; }
    /** The main (branch 0 and 1) and small network coefficients of a channel, in design order. */
    std::vector<float> getMainCoefficients (int channel) const;
    std::vector<float> getSmallCoefficients (int channel) const;
    bool networksAreClear() const noexcept;

private:
    struct Channel
    {
        std::array<FrequencyShifterAllpassChain, 2> main;
        std::array<FrequencyShifterAllpassChain, 2> small;
        float previous = 0.0f;
    };

    FrequencyShifterInputs m_inputs;
    const TransportInputs& m_transport;
    SampleRateSource* m_rates;
    std::array<Channel, 2> m_channels;
    std::array<Ring, 2> m_rings;
};

extern template class FrequencyShifterStereo<4>;
extern template class FrequencyShifterStereo<8>;
extern template class FrequencyShifterStereo<16>;
extern template class FrequencyShifterStereo<32>;
extern template class FrequencyShifterStereo<64>;
extern template class FrequencyShifterStereo<128>;
extern template class FrequencyShifterStereo<256>;
