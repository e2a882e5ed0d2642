#include "modules/pitch/PitchShifterTransientDetector.h"

#include <algorithm>
#include <cmath>

PitchShifterTransientDetector::PitchShifterTransientDetector (const AudioNode* parent,
                                                              PitchTransientQueue& queue,
                                                              const PitchFlexerSettings::OnsetSettings& settings,
                                                              double sampleRate)
    : AudioNode (parent)
    , m_queue (queue)
    , m_settings (settings)
    , m_onsets (this, sampleRate >= 1000.0 ? sampleRate : 44100.0, settings.algorithm.getValueIndex())
{
    sampleRateChanged (sampleRate >= 1000.0 ? sampleRate : 44100.0);
}

void PitchShifterTransientDetector::sampleRateChanged (double sampleRate)
{
    // A clock not yet prepared reports a rate of 1: the sizes of the last real rate stay.
    if (! (sampleRate >= 1000.0))
        return;
    m_rate = sampleRate;
    m_highPassGain = PitchShifterMath::onePoleGain (82.4, sampleRate);
    m_envelope.sampleRateChanged (sampleRate);
    m_onsets.setAlgorithm (m_settings.algorithm.getValueIndex());
    m_onsets.sampleRateChanged (sampleRate);
    reset();
}

void PitchShifterTransientDetector::reset() noexcept
{
    m_highPass = {};
    m_envelope.reset();
    m_onsets.reset();
}

void PitchShifterTransientDetector::process (const StereoPort& input, int numSamples) noexcept
{
    const int n = std::clamp (numSamples, 0, maxBlockSize);
    m_queue.clear();

    for (int c = 0; c < 2; ++c)
    {
        const float* x = input.getChannel (c);
        float* y = m_filtered.getChannel (c);
        auto& states = m_highPass[(size_t) c];
        for (int i = 0; i < n; ++i)
        {
            float v = input.isVarying() ? x[i] : x[0];
            for (auto& s : states)
            {
                const float d = (v - s) * m_highPassGain;
                const float low = s + d;
                s = low + d;
                v -= low;
            }
            y[i] = v;
        }
    }
    m_filtered.setVarying (true);

    m_envelope.process (m_filtered, m_flux, n);

    AudioTriggerOnsetDetector::Context context;
    context.sensitivity = m_settings.peakThreshold.getValue();
    context.threshold = m_settings.secondThreshold.getValue();
    context.delaySamples = (int) std::round (m_settings.outputDelay.getValue() * 0.008f * (float) m_rate);
    const auto rateScale = (float) (m_rate / 44100.0);
    for (int i = 0; i < n; ++i)
    {
        m_onsets.processSample (context,
                                m_flux[i],
                                m_filtered.getChannel (0)[i],
                                m_filtered.getChannel (1)[i],
                                rateScale);
        if (m_flux[i] > 0.0f)
            m_queue.push (i);
    }
}
