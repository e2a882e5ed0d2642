#pragma once

#include "dsp/LookaheadLimiter.h"
#include "state/StateModel.h"

#include <memory>
#include <vector>

class LimiterFlexerBandState;
class SampleRateSource;

/** One Limiter band: the band's threshold (60 t - 60 dB, 6 dB per doubling) becomes a linear ceiling for the band's
    look-ahead limiter, which limits the band buffer in place and reports the gain it applied. The look-ahead is not
    reported as latency.

    Built on the message thread; process runs on the audio thread without allocation or lock. */
class LimiterFlexerModulation final : public AudioClient
{
public:
    LimiterFlexerModulation (const AudioNode* parent,
                             StereoPort* band,
                             const MonoPort* threshold,
                             LimiterFlexerBandState& state,
                             SampleRateSource* rates,
                             double sampleRate);
    ~LimiterFlexerModulation() override;

    void process (int numSamples) noexcept override;

    /** The linear ceiling of a threshold value t: 2^((60 t - 60) / 6). */
    static float thresholdGain (float t) noexcept;

    const MonoPort& getThresholdGain() const noexcept { return m_thresholdGain; }
    const MonoPort& getGainTrace() const noexcept { return m_gainTrace; }
    LookaheadLimiter& getLimiter() noexcept { return *m_limiter; }

private:
    const MonoPort* m_threshold;
    MonoPort m_thresholdGain;
    MonoPort m_gainTrace;
    std::unique_ptr<LookaheadLimiter> m_limiter;
    SampleRateSource* m_rates;
    std::vector<std::unique_ptr<StateModel::Broadcaster::Listener>> m_listeners;
};
