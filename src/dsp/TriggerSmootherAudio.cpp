#include "dsp/TriggerSmootherAudio.h"

#include <algorithm>
#include <cmath>

TriggerSmootherAudio::TriggerSmootherAudio (const AudioNode* parent,
                                            StereoPort& audio,
                                            const TransportInputs& transport,
                                            float timeSeconds) noexcept
    : AudioNode (parent)
    , m_audio (audio)
    , m_transport (transport)
    , m_time (timeSeconds)
{
}

void TriggerSmootherAudio::reset() noexcept
{
    for (auto& channel : m_channels)
        channel = {};
    m_resetMark = true;
    m_armed = false;
    m_active = false;
}

void TriggerSmootherAudio::start (Channel& channel, float input) const noexcept
{
    const double sampleRate = m_transport.sampleRate;
    const float slope = input - channel.last;
    const float slopeBefore = channel.last - channel.older;

    // How sharply the audio moves: a steep step and a change of slope both ask for a longer transition.
    const float e = 8.0f * slope * slope + 32.0f * std::abs (slope - slopeBefore);
    const float v = std::clamp (e, -3.0f, 3.0f);
    const float t = std::clamp (v * (v * v + 27.0f) / (9.0f * v * v + 27.0f), -1.0f, 1.0f);

    channel.duration = std::max (1.0 / sampleRate, static_cast<double> (t * m_time)) * sampleRate;
    channel.step = static_cast<float> (1.0 / channel.duration);
    channel.progress = 1.0f;
    channel.state = channel.last;
}

void TriggerSmootherAudio::step (float* left, float* right, double sampleRate) noexcept
{
    for (auto& channel : m_channels)
        channel.progress = std::max (0.0f, channel.progress - channel.step);

    if (m_channels[0].progress == 0.0f && m_channels[1].progress == 0.0f)
    {
        m_active = false;
        return;
    }

    const double half = sampleRate * 0.5;
    float* samples[2] = { left, right };
    for (int c = 0; c < 2; ++c)
    {
        auto& channel = m_channels[c];
        const double p = std::min (1.0f, channel.progress);
        const double weight = p * p * p * (p * (p * 6.0 - 15.0) + 10.0);
        const double opening = 1.0 - (1.0 - p) * (1.0 - p);
        const double f = ((half - 10.0) - (half - 15.0) * opening) / sampleRate;
        const double k = f < 0.0 ? 0.0 : (f <= 0.4999 ? std::tan (3.141592653589793 * f) : std::tan (1.5704822));
        const double a = k / (1.0 + k);

        const double x = *samples[c];
        const double v = (x - channel.state) * a;
        const double y = channel.state + v;
        channel.state = static_cast<float> (y + v);
        *samples[c] = static_cast<float> (x + (y - x) * weight);
    }
}

void TriggerSmootherAudio::process (int numSamples, bool triggerSmoothing, int autoSuspendLevel) noexcept
{
    if (autoSuspendLevel == 1)
        return;
    if (! triggerSmoothing)
    {
        reset();
        return;
    }
    const int n = std::clamp (numSamples, 0, StereoPort::size);
    if (n == 0 || ! m_audio.isVarying())
        return;

    int startAt = -1;
    if (m_resetMark)
    {
        for (int c = 0; c < 2; ++c)
        {
            auto& channel = m_channels[c];
            channel.progress = channel.step = 0.0f;
            channel.older = 0.0f;
            channel.last = m_audio.getChannel (c)[0];
        }
        m_resetMark = m_armed = m_active = false;
    }
    else if (m_armed)
    {
        // The declick starts at the sample at which the countdown is found at 0.
        for (int i = 0; i < n && startAt < 0; ++i)
        {
            if (m_countdown == 0)
                startAt = i;
            else
                --m_countdown;
        }
    }

    const double sampleRate = m_transport.sampleRate;
    float* left = m_audio.getChannel (0);
    float* right = m_audio.getChannel (1);

    // Neither declicking nor starting to in this range: the audio passes untouched and only the last two samples
    // are remembered.
    if (! m_active && startAt < 0)
    {
        float* samples[2] = { left, right };
        for (int c = 0; c < 2; ++c)
        {
            auto& channel = m_channels[c];
            channel.older = n >= 2 ? samples[c][n - 2] : channel.last;
            channel.last = samples[c][n - 1];
        }
        return;
    }

    for (int i = 0; i < n; ++i)
    {
        if (i == startAt)
        {
            start (m_channels[0], left[i]);
            start (m_channels[1], right[i]);
            m_armed = false;
            m_active = true;
        }

        if (m_active)
            step (left + i, right + i, sampleRate);

        m_channels[0].older = m_channels[0].last;
        m_channels[0].last = left[i];
        m_channels[1].older = m_channels[1].last;
        m_channels[1].last = right[i];
    }
}
