#include "modules/limiter/LimiterFlexerModulation.h"

#include "dsp/SamplerateListener.h"
#include "engine/AbstractFlexerStateAccess.h"
#include "engine/FlexerProcessor.h"
#include "engine/OscilloscopeProcessor.h"
#include "model/LimiterFlexerState.h"

#include <algorithm>
#include <cmath>

LimiterFlexerModulation::LimiterFlexerModulation (const AudioNode* parent,
                                                  StereoPort* band,
                                                  const MonoPort* threshold,
                                                  LimiterFlexerBandState& state,
                                                  SampleRateSource* rates,
                                                  double sampleRate)
    : AudioClient (parent, AudioClient::Ports{ band })
    , m_threshold (threshold)
    , m_rates (rates)
{
    m_thresholdGain.setConstant (1.0f);
    m_gainTrace.setConstant (1.0f);

    LookaheadLimiter::Ports own;
    own.threshold = &m_thresholdGain;
    own.lookahead = &state.lookahead;
    own.release = &state.release;
    own.autoRelease = &state.autoRelease;
    own.transientBoost = &state.transientBoost;
    own.transientAttack = &state.transientAttack;
    own.gain = &m_gainTrace;
    m_limiter = std::make_unique<LookaheadLimiter> (this, m_ports, own, sampleRate);
    if (m_rates != nullptr)
        m_rates->followSampleRate (*m_limiter);

    m_listeners.push_back (state.lookahead.createFunctionListener ([this] { m_limiter->setLookahead(); }));
    m_listeners.push_back (state.release.createFunctionListener ([this] { m_limiter->setRelease(); }));
}

LimiterFlexerModulation::~LimiterFlexerModulation()
{
    m_listeners.clear();
    if (m_rates != nullptr)
        m_rates->stopFollowing (*m_limiter);
    m_limiter.reset();
}

float LimiterFlexerModulation::thresholdGain (float t) noexcept
{
    return std::exp2 ((60.0f * t - 60.0f) * 0.16666667f);
}

void LimiterFlexerModulation::process (int numSamples) noexcept
{
    const int n = std::clamp (numSamples, 0, maxBlockSize);
    if (m_threshold != nullptr && m_threshold->isVarying())
    {
        for (int i = 0; i < n; ++i)
            m_thresholdGain[i] = thresholdGain ((*m_threshold)[i]);
        m_thresholdGain.setVarying (true);
    }
    else
    {
        m_thresholdGain.setConstant (thresholdGain (m_threshold != nullptr ? (*m_threshold)[0] : 1.0f));
    }
    m_limiter->process (n);

    // The oscilloscope checks for an open editor and a display that is not frozen; a constant trace is expanded.
    if (n > 0 && m_display.oscilloscope != nullptr && isOnScreen())
        m_display.oscilloscope->writeOscilloscopeLayer4 (m_gainTrace, n);
}

bool LimiterFlexerModulation::isOnScreen() const noexcept
{
    if (m_display.selection == nullptr || m_display.module == nullptr)
        return false;
    const auto selected = m_display.selection->getSelectedSection();
    return selected.flexerId == LimiterFlexerId && selected.localSectionIndex == 0
           && m_display.module->getDisplayedBand() == m_display.band;
}
