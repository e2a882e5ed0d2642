#include "modules/dynamics/DynamicsFlexerModulation.h"

#include "model/EnvelopeFollowerKestrelonState.h"
#include "modules/LaneGain.h"

#include <algorithm>
#include <cmath>

DynamicsFlexerModulation::DynamicsFlexerModulation (const AudioNode* parent,
                                                    StereoPort* band,
                                                    const MonoPort* lane,
                                                    const SmoothedPort* envelope,
                                                    const EnvelopeFollowerKestrelonState& follower)
    : AudioClient (parent, AudioClient::Ports{ band })
    , m_lane (lane)
    , m_envelope (envelope)
    , m_follower (follower)
{
}

float DynamicsFlexerModulation::makeupDecibels (
    float threshold, float amount, float makeup, float attack, bool automatic) noexcept
{
    const float manual = 48.0f * makeup - 24.0f;
    if (! automatic)
        return manual;
    const float thresholdDb = 60.0f * threshold - 60.0f;
    const float inverseRatio = 1.0f - std::min (0.99f, 1.0f - amount);
    const float slow = 1.0f - attack;
    return manual - 0.75f * (1.0f - inverseRatio) * thresholdDb * slow * slow;
}

void DynamicsFlexerModulation::process (int numSamples) noexcept
{
    auto* audio = m_ports.audio;
    if (audio == nullptr || m_lane == nullptr)
        return;
    const int n = std::clamp (numSamples, 0, maxBlockSize);
    multiplyBlockByLane (*audio, *m_lane, n);

    // The makeup, while the follower is active.
    if (! m_follower.active.getValue() || m_envelope == nullptr)
        return;
    audio->expand (n);
    const bool automatic = m_follower.autoMakeup.getValue() && ! m_follower.useSidechain.getValue();
    const float attack = m_follower.attack.getValue();
    const auto& threshold = m_envelope[0].buffer;
    const auto& amount = m_envelope[1].buffer;
    const auto& makeup = m_envelope[3].buffer;
    const auto factorAt = [&] (int i) noexcept
    {
        const float db = makeupDecibels (threshold[threshold.isVarying() ? i : 0],
                                         amount[amount.isVarying() ? i : 0],
                                         makeup[makeup.isVarying() ? i : 0],
                                         attack,
                                         automatic);
        return std::exp2 (db * 0.16666667f);
    };
    if (! threshold.isVarying() && ! amount.isVarying() && ! makeup.isVarying())
    {
        m_makeupGain.setConstant (factorAt (0));
    }
    else
    {
        for (int i = 0; i < n; ++i)
            m_makeupGain[i] = factorAt (i);
        m_makeupGain.setVarying (true);
    }
    multiplyBlockByLane (*audio, m_makeupGain, n);
}
