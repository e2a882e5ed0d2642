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
    m_first = true;
    m_triggered = false;
    m_active = false;
}

void TriggerSmootherAudio::start (Channel& channel, float input) const noexcept
{
    const double sampleRate = m_transport.sampleRate;
    const float delta0 = channel.previous - channel.beforePrevious;
    const float delta1 = input - channel.previous;

    // How sharply the audio moves: larger changes of slope get a longer transition.
    float c = std::clamp (std::abs (delta1 - delta0) * 32.0f + delta1 * delta1 * 8.0f, -3.0f, 3.0f);
    c = std::clamp (c * (27.0f + c * c) / (27.0f + 9.0f * c * c), -1.0f, 1.0f);

    const double duration = std::max (1.0 / sampleRate, static_cast<double> (m_time * c));
    channel.decrement = static_cast<float> (1.0 / (duration * sampleRate));
    channel.remaining = 1.0f;
    // The low-pass starts from where the audio was, so the transition leaves it smoothly.
    channel.state = channel.previous;
}

void TriggerSmootherAudio::process (int numSamples, bool triggerSmoothing, int autoSuspendLevel) noexcept
{
    if (autoSuspendLevel == 1)
        return;
    if (!triggerSmoothing)
    {
        reset();
        return;
    }
    const int n = std::clamp (numSamples, 0, StereoPort::size);
    if (n == 0 || !m_audio.isVarying())
        return;

    if (m_first)
    {
        for (int c = 0; c < 2; ++c)
            m_channels[c].previous = m_channels[c].beforePrevious = m_audio.getChannel (c)[0];
        m_first = false;
    }

    if (m_triggered)
    {
        for (int c = 0; c < 2; ++c)
            start (m_channels[c], m_audio.getChannel (c)[0]);
        m_triggered = false;
        m_active = true;
    }

    // The raw input's last two samples, kept for the next trigger.
    float lastInputs[2][2];
    for (int c = 0; c < 2; ++c)
    {
        const float* samples = m_audio.getChannel (c);
        lastInputs[c][0] = n > 1 ? samples[n - 2] : m_channels[c].previous;
        lastInputs[c][1] = samples[n - 1];
    }

    if (m_active)
    {
        const double sampleRate = m_transport.sampleRate;
        const double top = sampleRate / 2.0 - 10.0;

        for (int c = 0; c < 2; ++c)
        {
            auto& channel = m_channels[c];
            float* samples = m_audio.getChannel (c);
            for (int i = 0; i < n; ++i)
            {
                channel.remaining = std::max (0.0f, channel.remaining - channel.decrement);
                const double a = channel.remaining;
                const double fade = std::min (1.0, a);
                const double opening = 1.0 - (1.0 - a) * (1.0 - a);
                const double f = (top - (top - 5.0) * opening) / sampleRate;
                const double t = f < 0.0 ? 0.0 : (f > 0.4999 ? std::tan (1.5704823) : std::tan (3.141592653589793 * f));

                const double input = samples[i];
                const double h = t / (t + 1.0) * (input - channel.state);
                const double y = channel.state + h;
                channel.state = static_cast<float> (y + h);
                const double shape = fade * fade * fade * (fade * (fade * 6.0 - 15.0) + 10.0);
                samples[i] = static_cast<float> (input + (y - input) * shape);
            }
        }

        if (m_channels[0].remaining == 0.0f && m_channels[1].remaining == 0.0f)
            m_active = false;
    }

    for (int c = 0; c < 2; ++c)
    {
        m_channels[c].beforePrevious = lastInputs[c][0];
        m_channels[c].previous = lastInputs[c][1];
    }
}
