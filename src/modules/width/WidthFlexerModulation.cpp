#include "modules/width/WidthFlexerModulation.h"

#include "model/NormalisedFloatState.h"

#include <algorithm>
#include <cmath>

WidthFlexerModulation::WidthFlexerModulation (const AudioNode* parent,
                                              StereoPort& band,
                                              const MonoPort& lane,
                                              const NormalisedFloatState& gain)
    : AudioClient (parent, Ports{ &band })
    , m_lane (lane)
    , m_gain (gain)
{
}

float WidthFlexerModulation::gainOf (float value) noexcept
{
    return std::exp2 (((2.0f * value) - 1.0f) * 12.0f * 0.16666667f);
}

void WidthFlexerModulation::process (int numSamples) noexcept
{
    auto& band = *m_ports.audio;
    if (! band.isVarying())
        return;

    float* left = band.getChannel (0);
    float* right = band.getChannel (1);
    if (m_lane.isVarying())
    {
        for (int i = 0; i < numSamples; ++i)
        {
            const float w = std::min (m_lane[i], 1.0f) - 0.5f;
            const float d = (left[i] - right[i]) * w;
            left[i] += d;
            right[i] -= d;
        }
    }
    else if (const float w = std::min (m_lane[0], 1.0f) - 0.5f; w != 0.0f)
    {
        for (int i = 0; i < numSamples; ++i)
        {
            const float d = (left[i] - right[i]) * w;
            left[i] += d;
            right[i] -= d;
        }
    }

    const float g = gainOf (m_gain.getValue());
    if (g == 1.0f)
        return;
    for (int i = 0; i < numSamples; ++i)
    {
        left[i] *= g;
        right[i] *= g;
    }
}
