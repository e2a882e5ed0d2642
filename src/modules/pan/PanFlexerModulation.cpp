#include "modules/pan/PanFlexerModulation.h"

#include <algorithm>
#include <cmath>

namespace PanFlexerModulationDetail
{
const float sqrt2 = std::sqrt (2.0f);
const float twoPow075 = std::pow (2.0f, 0.75f);
constexpr float curve = 1.3431457f; // 7 - 4 sqrt 2

/** The balance curve: 1 at 0, 1/sqrt 2 at 0.5, 0 at 1. */
inline float balance (float a) noexcept
{
    const float a2 = a * a;
    const float a3 = a2 * a;
    return 1.0f - a3 - curve * (a2 - a3);
}
} // namespace PanFlexerModulationDetail

PanFlexerModulation::PanFlexerModulation (const AudioNode* parent,
                                          StereoPort& band,
                                          const EnumState<PanFlexerModulationMode>& panMode,
                                          const NormalisedFloatState& haasTime,
                                          const MonoPort& haasMix,
                                          const MonoPort& lane,
                                          const TransportInputs& transport)
    : AudioClient (parent, Ports{ &band })
    , m_panMode (panMode)
    , m_haasTime (haasTime)
    , m_haasMix (haasMix)
    , m_lane (lane)
{
    m_haas = std::make_unique<HaasEffect> (this, Ports{ &band }, m_position, m_wet, transport);
}

PanFlexerModulation::~PanFlexerModulation() = default;

void PanFlexerModulation::reset() noexcept
{
    m_haas->reset();
    m_haasPaused = false;
}

std::pair<float, float> PanFlexerModulation::lawGains (int mode, float p) noexcept
{
    using namespace PanFlexerModulationDetail;
    const float a = std::clamp (1.0f - p, 0.0f, 1.0f);
    switch (mode)
    {
        case 0:
            return { sqrt2 * balance (a), sqrt2 * balance (1.0f - a) };
        case 1:
            return { twoPow075 * std::pow (balance (a), 1.5f), twoPow075 * std::pow (balance (1.0f - a), 1.5f) };
        case 2:
        {
            const float c = std::clamp (2.0f * (1.0f - p), 0.0f, 2.0f);
            return { 2.0f - c, c };
        }
        case 3:
        {
            const float e = std::clamp (1.0f - 2.0f * p, -1.0f, 1.0f);
            return e < 0.0f ? std::pair{ 1.0f, 1.0f + e } : std::pair{ 1.0f - e, 1.0f };
        }
        default:
            return { 1.0f, 1.0f };
    }
}

void PanFlexerModulation::applyLaw (int mode, int n) noexcept
{
    float* left = m_panned.getChannel (0);
    float* right = m_panned.getChannel (1);
    const bool laneVaries = m_lane.isVarying();

    if (mode == static_cast<int> (PanFlexerModulationMode::Combined))
    {
        for (int i = 0; i < n; ++i)
        {
            const float f = std::clamp (2.0f * (laneVaries ? m_lane[i] : m_lane[0]) - 1.0f, -1.0f, 1.0f);
            const float l = left[i];
            const float r = right[i];
            if (f < 0.0f)
            {
                right[i] = r - f * l;
                left[i] = (1.0f + f) * l;
            }
            else
            {
                left[i] = l + f * r;
                right[i] = (1.0f - f) * r;
            }
        }
        return;
    }
    if (mode < 0 || mode > 3)
        return; // an unknown law (only from a document) leaves the copy as it is

    if (! laneVaries)
    {
        const auto [gainLeft, gainRight] = lawGains (mode, m_lane[0]);
        for (int i = 0; i < n; ++i)
        {
            left[i] *= gainLeft;
            right[i] *= gainRight;
        }
        return;
    }
    for (int i = 0; i < n; ++i)
    {
        const auto [gainLeft, gainRight] = lawGains (mode, m_lane[i]);
        left[i] *= gainLeft;
        right[i] *= gainRight;
    }
}

void PanFlexerModulation::process (int numSamples) noexcept
{
    auto& band = *m_ports.audio;
    const int n = std::clamp (numSamples, 0, maxBlockSize);
    const bool laneVaries = m_lane.isVarying();
    if (! laneVaries && m_lane[0] == 0.5f)
    {
        m_haasPaused = true;
        return;
    }

    const bool mixVaries = m_haasMix.isVarying();
    if (! band.isVarying())
    {
        if (m_haasMix[0] == 0.0f)
        {
            m_haasPaused = true;
            return;
        }
        band.expand (n);
    }

    for (int c = 0; c < 2; ++c)
        std::copy_n (band.getChannel (c), n, m_panned.getChannel (c));
    m_panned.setVarying (true);
    applyLaw (static_cast<int> (m_panMode.getValue()), n);

    // Level panning, fully panned up to a Haas Mix of 0.5, none at 1.
    for (int c = 0; c < 2; ++c)
    {
        float* out = band.getChannel (c);
        const float* panned = m_panned.getChannel (c);
        if (mixVaries)
            for (int i = 0; i < n; ++i)
                out[i] += (panned[i] - out[i]) * std::min (1.0f, 2.0f - 2.0f * m_haasMix[i]);
        else
        {
            const float share = std::min (1.0f, 2.0f - 2.0f * m_haasMix[0]);
            for (int i = 0; i < n; ++i)
                out[i] += (panned[i] - out[i]) * share;
        }
    }

    const auto wetOf = [] (float m)
    {
        const float d = 1.0f - 2.0f * m;
        return std::min (1.0f, 1.0f - d * d * d);
    };
    if (mixVaries)
    {
        for (int i = 0; i < n; ++i)
            m_wet[i] = wetOf (m_haasMix[i]);
        m_wet.setVarying (true);
    }
    else
    {
        if (m_haasMix[0] == 0.0f)
        {
            m_haasPaused = true;
            return;
        }
        m_wet.setConstant (wetOf (m_haasMix[0]));
    }

    const float range = m_haasTime.getValue();
    if (laneVaries)
    {
        for (int i = 0; i < n; ++i)
            m_position[i] = 0.5f + (0.5f - m_lane[i]) * range;
        m_position.setVarying (true);
    }
    else
        m_position.setConstant (0.5f + (0.5f - m_lane[0]) * range);

    // After a pause the rings hold audio from before it: the Haas stage starts from silence instead of replaying it.
    if (m_haasPaused)
    {
        m_haas->reset();
        m_haasPaused = false;
    }
    m_haas->process (n);
}
