#pragma once

#include "dsp/Port.h"

/** Multiplies a band block by a gain lane, keeping it constant where it can: a constant block of 0 stays as it is, a
    constant block under a varying lane becomes varying (both channels alike), a constant lane of 0 makes the block a
    constant 0 and a constant lane of 1 leaves it. Audio thread: no allocation. */
inline void multiplyBlockByLane (StereoPort& block, const MonoPort& lane, int n) noexcept
{
    float* left = block.getChannel (0);
    float* right = block.getChannel (1);
    if (! block.isVarying())
    {
        // A constant block holds the same value in both channels.
        const float e = left[0];
        if (e == 0.0f)
            return;
        if (lane.isVarying())
        {
            for (int i = 0; i < n; ++i)
                left[i] = right[i] = e * lane[i];
            block.setVarying (true);
        }
        else
        {
            left[0] = right[0] = e * lane[0];
        }
        return;
    }

    if (! lane.isVarying())
    {
        const float g = lane[0];
        if (g == 0.0f)
        {
            block.setConstant (0.0f);
            return;
        }
        if (g == 1.0f)
            return;
        for (int i = 0; i < n; ++i)
        {
            left[i] *= g;
            right[i] *= g;
        }
        return;
    }

    for (int i = 0; i < n; ++i)
    {
        left[i] *= lane[i];
        right[i] *= lane[i];
    }
}
