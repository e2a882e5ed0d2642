#include "dsp/ValueSmoother.h"

#include <cmath>

ValueSmoother::ValueSmoother (const AudioNode* parent,
                              MonoPort& port,
                              const float* state,
                              const Parameters& parameters,
                              double sampleRate) noexcept
    : AudioNode (parent)
    , m_port (port)
    , m_state (state)
    , m_parameters (parameters)
{
    sampleRateChanged (sampleRate);
}

void ValueSmoother::sampleRateChanged (double sampleRate)
{
    // fc = 50 Hz * 2^(8.5 * speed); one pole per stage at that cutoff.
    const double cutoff = 50.0 * std::exp (m_parameters.speed * 5.891751034759535);
    m_pole = std::exp (-2.0 * cutoff * 3.141592653589793 / sampleRate);
    m_gain = 1.0 - m_pole;
}

bool ValueSmoother::step (int n) noexcept
{
    if (m_state != nullptr)
        m_port.setConstant (*m_state);

    if (!m_started)
    {
        m_y1 = m_y2 = m_y3 = m_port[0];
        m_started = true;
    }

    float* samples = m_port.data();
    const double c = m_gain, d = m_pole;

    if (!m_port.isVarying())
    {
        const double x = samples[0];
        if (std::abs (x - m_y3) <= settleThreshold)
            return false;

        m_port.setVarying (true);
        for (int i = 0; i < n; ++i)
        {
            m_y1 = c * x + d * m_y1;
            m_y2 = c * m_y1 + d * m_y2;
            m_y3 = c * m_y2 + d * m_y3;
            samples[i] = static_cast<float> (m_y3);
        }
        return true;
    }

    for (int i = 0; i < n; ++i)
    {
        m_y1 = c * samples[i] + d * m_y1;
        m_y2 = c * m_y1 + d * m_y2;
        m_y3 = c * m_y2 + d * m_y3;
        samples[i] = static_cast<float> (m_y3);
    }
    return true;
}
