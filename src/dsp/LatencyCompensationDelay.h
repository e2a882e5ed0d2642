#pragma once

#include "dsp/SampleDelay.h"
#include "dsp/SamplerateListener.h"

class AudioClient;

/** A `SampleDelay` that keeps its rings large enough by itself: on every sample-rate
    change it re-sizes (clearing its history) to the maximum latency of the client it
    follows, or to a time in seconds plus a number of samples. It follows the rate of the
    plug-in's clock (the shared "AudioMath" service) when its tree has one; the rate given
    at construction serves until then, or for good in a tree without a clock.

    The static operations run any `SampleDelay` over a chunk on the audio thread, with
    no allocation and no lock; re-sizing runs on the prepare call.
*/
class LatencyCompensationDelay : public SampleDelay, public SamplerateListener
{
public:
    /** Follows a time: ceil(seconds * sample rate) + extraSamples. */
    LatencyCompensationDelay (
        const AudioNode* parent, const Ports& ports, int extraSamples, double seconds, double sampleRate);

    /** Follows the maximum latency of a client. */
    LatencyCompensationDelay (const AudioNode* parent,
                              const Ports& ports,
                              const AudioClient* client,
                              double sampleRate);

    ~LatencyCompensationDelay() override;

    /** Re-sizes now, for the current sample rate or client. */
    virtual void updateSize();

    void sampleRateChanged (double sampleRate) override;

    /** Delays a stereo port in place, each channel by its own delay, for n samples. A
        constant port is expanded first. */
    static void processPort (SampleDelay& delay, StereoPort& port, int numSamples) noexcept;

    /** The same, except that a constant port whose delayed samples all equal its value (a settled signal, such as
        a silent sidechain) stays constant: the rings take the chunk as `processPort` would leave them, and the
        port is not spelled out. The output is sample for sample that of `processPort`. */
    static void processPortKeepingConstant (SampleDelay& delay, StereoPort& port, int numSamples) noexcept;

    /** Feeds the rings with a port's samples (a constant port stands for numSamples equal samples) and leaves them
        as `processPort` would, without producing the delayed output. */
    static void feed (SampleDelay& delay, const StereoPort& port, int numSamples) noexcept;

    /** The same on two plain channel arrays. */
    static void processInPlace (SampleDelay& delay, float* left, float* right, int numSamples) noexcept;

    /** The same from two input arrays into two output arrays. */
    static void processInto (SampleDelay& delay,
                             const float* inLeft,
                             const float* inRight,
                             float* outLeft,
                             float* outRight,
                             int numSamples) noexcept;

private:
    void followClock();

    SampleRateSource* m_clock = nullptr;
    double m_sampleRate = 44100.0;
    int m_extraSamples = 0;
    double m_seconds = 0.0;
    const AudioClient* m_client = nullptr;
};
