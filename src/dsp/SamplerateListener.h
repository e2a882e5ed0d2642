#pragma once

/** Told when the sample rate changes, so per-rate coefficients can be recomputed.
    Called from the host's prepare call, never during block processing. */
class SamplerateListener
{
public:
    virtual ~SamplerateListener() = default;
    virtual void sampleRateChanged (double sampleRate) = 0;
};

/** Where nodes subscribe to sample-rate changes: the plug-in's clock ("AudioMath") implements it, so that DSP blocks
    follow the rate without knowing the engine. Message thread and the prepare call. */
class SampleRateSource
{
public:
    virtual ~SampleRateSource() = default;

    /** Tells the listener every new rate from now on, and the current one at once. A listener follows once. */
    virtual void followSampleRate (SamplerateListener& listener) = 0;

    /** The listener is told nothing more; call it before the listener goes. */
    virtual void stopFollowing (SamplerateListener& listener) noexcept = 0;
};
