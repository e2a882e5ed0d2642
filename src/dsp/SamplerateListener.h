#pragma once

/** Told when the sample rate changes, so per-rate coefficients can be recomputed.
    Called from the host's prepare call, never during block processing. */
class SamplerateListener
{
public:
    virtual ~SamplerateListener() = default;
    virtual void sampleRateChanged (double sampleRate) = 0;
};
