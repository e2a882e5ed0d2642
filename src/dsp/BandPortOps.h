#pragma once

#include "dsp/Port.h"
#include "dsp/VectorOps.h"

#include <algorithm>

/** Copies and sums of stereo band blocks that honour the varying flag (Port.h): a constant block carries only
    element 0 of each channel. Audio thread: no allocation, no lock. */
namespace BandPortOps
{
/** dest = src with src's flag; a constant source gives element 0 of its left channel to both channels. */
inline void copy (StereoPort& dest, const StereoPort& src, int numSamples) noexcept
{
    if (&dest == &src)
        return;
    if (src.isVarying())
    {
        const int n = std::clamp (numSamples, 0, maxBlockSize);
        VectorOps::copy (dest.getChannel (0), src.getChannel (0), n);
        VectorOps::copy (dest.getChannel (1), src.getChannel (1), n);
        dest.setVarying (true);
    }
    else
    {
        dest.setConstant (src.getChannel (0)[0]);
    }
}

/** dest = numSamples zeros per channel, marked varying. */
inline void zero (StereoPort& dest, int numSamples) noexcept
{
    dest.setConstant (0.0f);
    dest.expand (numSamples);
}

/** dest += src. A varying source is added sample by sample (dest is expanded first); a constant source adds its
    element 0 of each channel to every sample of that channel, leaving a constant dest constant; a silent constant
    source adds nothing. */
inline void addVarying (StereoPort& dest, const StereoPort& src, int numSamples) noexcept
{
    const int n = std::clamp (numSamples, 0, maxBlockSize);
    if (! src.isVarying())
    {
        for (int c = 0; c < 2; ++c)
        {
            const float value = src.getChannel (c)[0];
            if (value == 0.0f)
                continue;
            float* d = dest.getChannel (c);
            if (! dest.isVarying())
                d[0] += value;
            else
                for (int i = 0; i < n; ++i)
                    d[i] += value;
        }
        return;
    }
    dest.expand (n);
    VectorOps::add (dest.getChannel (0), src.getChannel (0), n);
    VectorOps::add (dest.getChannel (1), src.getChannel (1), n);
}

/** dest = (a + b) + c in one pass when all three are varying (the sum `copy` then two `addVarying` calls give, with
    the same rounding); otherwise those three steps. dest must not be one of the sources. */
inline void
sumOfThree (StereoPort& dest, const StereoPort& a, const StereoPort& b, const StereoPort& c, int numSamples) noexcept
{
    const int n = std::clamp (numSamples, 0, maxBlockSize);
    if (! (a.isVarying() && b.isVarying() && c.isVarying()))
    {
        copy (dest, a, n);
        addVarying (dest, b, n);
        addVarying (dest, c, n);
        return;
    }
    for (int ch = 0; ch < 2; ++ch)
    {
        float* __restrict d = dest.getChannel (ch);
        const float* __restrict x = a.getChannel (ch);
        const float* __restrict y = b.getChannel (ch);
        const float* __restrict z = c.getChannel (ch);
        for (int i = 0; i < n; ++i)
            d[i] = (x[i] + y[i]) + z[i];
    }
    dest.setVarying (true);
}
} // namespace BandPortOps
