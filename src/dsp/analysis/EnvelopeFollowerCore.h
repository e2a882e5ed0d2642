#pragma once

#include "dsp/AudioNode.h"
#include "dsp/LookaheadEnvelope.h"
#include "dsp/Port.h"
#include "dsp/SamplerateListener.h"
#include "tables/OversamplingTables.h"

#include <cmath>
#include <memory>

/** A follower's level detector: reads a stereo detector signal and writes one control value per sample.
    The settings are plain values the owning processor keeps (times in seconds); the core picks up changes of
    attack, release and auto release at the start of each `process`. Audio thread; built on the message thread. */
class EnvelopeFollowerCore : public AudioNode, public SamplerateListener
{
public:
    struct Ports
    {
        /** The detector signal, per-sample. */
        const StereoPort* input = nullptr;
        /** Written per-sample; the varying flag is the owner's. */
        MonoPort* output = nullptr;
        const float* attack = nullptr;
        const float* hold = nullptr;
        const float* release = nullptr;
        /** Analog: threshold in dB relative to full scale; proportional: a linear amplitude. May be constant. */
        const MonoPort* threshold = nullptr;
        /** Factor on the level above threshold (analog: 1 - 1 / ratio). May be constant. */
        const MonoPort* slope = nullptr;
        const bool* autoRelease = nullptr;
    };

    EnvelopeFollowerCore (const AudioNode* parent, const Ports& ports, double sampleRate);
    ~EnvelopeFollowerCore() override;

    /** n samples (1..512). */
    virtual void process (int numSamples) noexcept = 0;
    virtual void reset() noexcept = 0;
    /** Drops the hold window; the next `process` with a hold of a sample or more starts an empty one. */
    void clearTail() noexcept;
    /** True while the last output level is below 1e-5. */
    bool isSilent() const noexcept { return std::abs (m_outputLevel) < 1.0e-5f; }
    float getOutputLevel() const noexcept { return m_outputLevel; }
    const SlidingMaximum* getHoldWindow() const noexcept { return m_holdWindow.get(); }

protected:
    /** The one-pole factor 1 - 2^(K / (m * T * sr)), or `previous` when T * sr is not above 0. */
    static float coefficient (float k, float m, float seconds, float sampleRate, float previous) noexcept;
    /** Hold samples for the current hold time; takes the spare window into use. Audio thread: no allocation. */
    int prepareHold() noexcept;
    /** Makes the hold window for the current rate (0.51 s), in use or as the spare. Message thread or the prepare
        call. */
    void replaceHoldWindow();

    Ports m_ports;
    float m_sampleRate = 44100.0f;
    float m_outputLevel = 0.0f;
    std::unique_ptr<SlidingMaximum> m_holdWindow;      // in use while a hold of a sample or more runs
    std::unique_ptr<SlidingMaximum> m_spareHoldWindow; // made for the current rate, waiting to be taken into use
    float m_lastAttack = -1.0f;
    float m_lastRelease = -1.0f;
    bool m_lastAutoRelease = false;
};

/** The detector in the decibel domain: how far the signal lies above the threshold, scaled by the slope, through a
    soft knee, with a cube-law attack and an exponential release (a second 0.7 s release with auto release). Output:
    gain reduction in dB. */
class EnvelopeFollowerCoreAnalog final : public EnvelopeFollowerCore
{
public:
    EnvelopeFollowerCoreAnalog (const AudioNode* parent, const Ports& ports, double sampleRate);

    void process (int numSamples) noexcept override;
    void reset() noexcept override;
    void sampleRateChanged (double sampleRate) override;

    /** What a follower does with the core's input and output in the same pass, where it costs little next to the
        core's own chain of dependent steps (see processTogether). */
    struct Extras
    {
        /** When set: each sample is multiplied by the gain the output stands for, 2^(-output / 6). */
        float* gainLane = nullptr;
        /** In and out: the held input peaks per channel, each sample max(|input|, peak x decay). */
        float peaks[2]{};
        float decay = 1.0f;
        /** Out: the lowest -output of the block, 0 at most. */
        float least = 0.0f;
    };

    /** Runs `count` cores over the same n samples, each on its own ports, with the results of one `process` call
        per core. The detector's feedback makes each core one long chain of dependent steps per sample; stepping
        several cores side by side lets those chains overlap. `extras`: null, or one record per core. */
    static void
    processTogether (EnvelopeFollowerCoreAnalog* const* cores, Extras* extras, int count, int numSamples) noexcept;

    float getAttackCoefficient() const noexcept { return m_attackCoefficient; }
    float getReleaseCoefficient() const noexcept { return m_releaseCoefficient; }
    float getLongReleaseCoefficient() const noexcept { return m_longReleaseCoefficient; }

    static constexpr float k = -9.518667f;
    static constexpr float m = 6.0f;

private:
    struct Run;
    /** varyingPorts: some core's threshold or slope is per-sample; otherwise both are read once per block. */
    template <int count, bool withExtras, bool varyingPorts>
    static void runTogether (Run* runs, Extras* extras, int numSamples) noexcept;
    void beginRun (Run& run) noexcept;
    void endRun (const Run& run) noexcept;
    void followSettings() noexcept;

    float m_envelope1 = 0.0f, m_envelope2 = 0.0f;
    float m_filter[2][3]{};
    float m_attackCoefficient = 0.0f, m_releaseCoefficient = 0.0f, m_longReleaseCoefficient = 0.0f;
};

/** The detector on linear amplitude: a linear attack and an exponential release towards the held peak, with an
    optional programme-dependent release. Output: an amplitude (about 1 at full scale). */
class EnvelopeFollowerCoreProportional final : public EnvelopeFollowerCore
{
public:
    EnvelopeFollowerCoreProportional (const AudioNode* parent, const Ports& ports, double sampleRate);

    void process (int numSamples) noexcept override;
    void reset() noexcept override;
    void sampleRateChanged (double sampleRate) override;

    enum Coefficient
    {
        attack,
        fastAttack,
        release,
        peakRelease,
        fastRelease,
        smoothing,
        slowRelease,
        numCoefficients
    };
    float getCoefficient (Coefficient which) const noexcept { return m_coefficients[which]; }

    static constexpr float k = OversamplingTables::limiterTimeConstantExponent;
    static constexpr float m = 3.0f;

    /** log2 by the fast bit-pattern approximation the programme-dependent release uses. */
    static float fastLog2 (float value) noexcept;

private:
    void followSettings() noexcept;
    void updateReleaseCoefficients() noexcept;

    float m_chain[7]{};
    float m_u0 = 0.0f, m_u1 = 0.0f;
    float m_envelope = 0.0f;
    float m_coefficients[numCoefficients]{};
};
