#pragma once

#include "dsp/LookaheadLimiter.h"
#include "state/StateModel.h"

#include <memory>
#include <vector>

class AbstractFlexerStateAccess;
class FlexerProcessor;
class LimiterFlexerBandState;
class OscilloscopeProcessor;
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

    /** Where the band's gain goes on screen: the selected section, the module (the band it shows) and the
        oscilloscope whose modulation trace draws the gain of the band on screen. */
    struct Display
    {
        const AbstractFlexerStateAccess* selection = nullptr;
        const FlexerProcessor* module = nullptr;
        OscilloscopeProcessor* oscilloscope = nullptr;
        int band = 1;
    };

    /** Message thread, before the first block. */
    void setDisplay (const Display& display) noexcept { m_display = display; }

    /** Limits the band, then feeds the applied gain to the oscilloscope's modulation trace while the Limiter's
        section is selected and this band is the one on screen. */
    void process (int numSamples) noexcept override;

    /** The linear ceiling of a threshold value t: 2^((60 t - 60) / 6). */
    static float thresholdGain (float t) noexcept;

    const MonoPort& getThresholdGain() const noexcept { return m_thresholdGain; }
    const MonoPort& getGainTrace() const noexcept { return m_gainTrace; }
    LookaheadLimiter& getLimiter() noexcept { return *m_limiter; }

private:
    bool isOnScreen() const noexcept;

    const MonoPort* m_threshold;
    MonoPort m_thresholdGain;
    MonoPort m_gainTrace;
    std::unique_ptr<LookaheadLimiter> m_limiter;
    SampleRateSource* m_rates;
    Display m_display;
    std::vector<std::unique_ptr<StateModel::Broadcaster::Listener>> m_listeners;
};
