#include "modules/volume/VolumeFlexerModulation.h"

#include <cmath>

VolumeFlexerModulation::VolumeFlexerModulation (const AudioNode* parent,
                                                StereoPort& band,
                                                const MonoPort& lane,
                                                const MonoPort& gain)
    : AudioClient (parent, Ports{ &band })
    , m_lane (lane)
    , m_gain (gain)
{
}

float VolumeFlexerModulation::trimToGain (float trim) noexcept
{
    return std::exp2 ((48.0f * trim - 24.0f) * 0.16666667f);
}

void VolumeFlexerModulation::process (int numSamples) noexcept
{
    auto& band = *m_ports.audio;
    if (! band.isVarying())
        return;

    float* left = band.getChannel (0);
    float* right = band.getChannel (1);
    const bool laneVaries = m_lane.isVarying();
    if (! m_gain.isVarying())
    {
        const float gain = trimToGain (m_gain[0]);
        if (! laneVaries)
        {
            const float factor = m_lane[0] * gain;
            for (int i = 0; i < numSamples; ++i)
            {
                left[i] *= factor;
                right[i] *= factor;
            }
            return;
        }
        for (int i = 0; i < numSamples; ++i)
        {
            const float factor = m_lane[i] * gain;
            left[i] *= factor;
            right[i] *= factor;
        }
        return;
    }

    for (int i = 0; i < numSamples; ++i)
    {
        const float factor = (laneVaries ? m_lane[i] : m_lane[0]) * trimToGain (m_gain[i]);
        left[i] *= factor;
        right[i] *= factor;
    }
}
