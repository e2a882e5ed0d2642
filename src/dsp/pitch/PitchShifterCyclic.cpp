#include "dsp/pitch/PitchShifterCyclic.h"

#include "dsp/pitch/PitchShifterQueues.h"

#include <algorithm>
#include <cmath>

PitchShifterCyclic::PitchShifterCyclic (const AudioNode* parent,
                                        StereoPort& band,
                                        const MonoPort& pitchRatios,
                                        const MonoPort& grainSize,
                                        double sampleRate)
    : AudioClient (parent, Ports{ &band })
    , m_band (band)
    , m_pitchRatios (pitchRatios)
    , m_grainSize (grainSize)
{
    sampleRateChanged (sampleRate >= 1000.0 ? sampleRate : 44100.0);
}

PitchShifterCyclic::~PitchShifterCyclic() = default;

void PitchShifterCyclic::sampleRateChanged (double sampleRate)
{
    // A clock not yet prepared reports a rate of 1: the sizes of the last real rate stay.
    if (! (sampleRate >= 1000.0))
        return;
    m_rate = sampleRate;
    // The smallest power of two above twice the longest window plus the interpolation's span.
    const int size = PitchShifterMath::powerOfTwoAtLeast (2 * (int) (0.1 * sampleRate) + 6 + 1);
    m_spreadFill.reset(); // its spans were the old history
    m_historiesSilent = true;
    m_history = std::make_unique<RingBuffer> (size, 2);
    m_history->taps = 15;
    m_history->gain = RingBuffer::computeGain (15);
}

void PitchShifterCyclic::reset() noexcept
{
    m_spreadFill.reset();
    if (m_history != nullptr)
        m_history->clear();
    m_historiesSilent = true;
    m_position = 0.0f;
    m_window = -1.0f;
}

void PitchShifterCyclic::restartSpread() noexcept
{
    // A history that nothing was written into since it was zeroed is left as it is: the engine plays at once.
    m_spreadFill.reset();
    if (m_history != nullptr)
    {
        if (! m_historiesSilent)
        {
            m_spreadFill.add (m_history->getLeft(), m_history->getSize(), 0.0f);
            m_spreadFill.add (m_history->getRight(), m_history->getSize(), 0.0f);
        }
        m_history->restart();
    }
    m_position = 0.0f;
    m_window = -1.0f;
}

void PitchShifterCyclic::finishRestart() noexcept
{
    if (! m_spreadFill.isPending())
        return;
    m_spreadFill.finish();
    m_historiesSilent = true;
}

void PitchShifterCyclic::listen (int numSamples) noexcept
{
    const int n = std::clamp (numSamples, 0, maxBlockSize);
    if (n == 0 || m_history == nullptr)
        return;
    if (m_spreadFill.isPending())
    {
        m_historiesSilent = m_spreadFill.step();
        return;
    }
    m_band.expand (n);
    m_historiesSilent = false;
    m_history->write (m_band, n);
}

void PitchShifterCyclic::startWarm() noexcept
{
    if (m_spreadFill.isPending() || m_history == nullptr || m_history->validFrames < m_history->getSize())
    {
        restartSpread();
        return;
    }
    m_fadeIn = false;
    m_position = 0.0f;
    m_window = -1.0f;
}

float PitchShifterCyclic::weightAt (float t) noexcept
{
    return PitchShifterMath::smoothstep (std::clamp (1.0f - std::abs (2.0f * t - 1.0f), 0.0f, 1.0f));
}

void PitchShifterCyclic::process (int numSamples) noexcept
{
    const int n = std::clamp (numSamples, 0, maxBlockSize);
    if (n == 0 || m_history == nullptr)
        return;
    if (m_spreadFill.isPending())
    {
        m_historiesSilent = m_spreadFill.step();
        m_band.setConstant (0.0f);
        return;
    }

    m_band.expand (n);
    float* left = m_band.getChannel (0);
    float* right = m_band.getChannel (1);

    if (m_fadeIn)
    {
        const int length = (int) (0.002 * m_rate);
        const int m = std::max (1, length);
        for (int i = 0; i < n && m_fadeIn; ++i)
        {
            const float gain = PitchShifterMath::smoothstep ((float) m_fadeCounter / (float) m);
            left[i] *= gain;
            right[i] *= gain;
            if (++m_fadeCounter >= length)
                m_fadeIn = false;
        }
    }

    m_historiesSilent = false;
    m_history->write (m_band, n);
    const auto rate = (float) m_rate;
    for (int i = 0; i < n; ++i)
    {
        const int k = n - i;
        const float p = m_pitchRatios.isVarying() ? m_pitchRatios[i] : m_pitchRatios[0];
        const float x = m_grainSize.isVarying() ? m_grainSize[i] : m_grainSize[0];

        const float target = (0.099f * x * x + 0.001f) * rate;
        m_window = m_window < 0.0f ? target : m_window + std::clamp (target - m_window, -1.0f, 1.0f);
        const float W = m_window;

        while (m_position < 0.0f)
            m_position += W;
        while (m_position > W)
            m_position -= W;
        float e = m_position - W / 2.0f;
        if (e < 0.0f)
            e += W;

        const auto a = m_reader.read (*m_history, k, m_position + 7.0f, p);
        const auto b = m_reader.read (*m_history, k, e + 7.0f, p);
        const float wa = weightAt (m_position / W);
        const float wb = weightAt (e / W);
        left[i] = a.left * wa + b.left * wb;
        right[i] = a.right * wa + b.right * wb;

        m_position -= p - 1.0f;
    }
}
