#include "engine/OutputPad.h"

#include "dsp/LatencyCompensationDelay.h"

#include <algorithm>

void OutputPad::allocate (const AudioNode* parent, StereoPort& port, int span)
{
    const auto capacity = std::max (0, span) + holdSamples;
    SampleDelay::Ports ports;
    ports.audio = &port;
    m_delay = std::make_unique<SampleDelay> (parent, ports, static_cast<unsigned> (capacity));

    const auto size = SampleDelay::roundUpToPowerOfTwo (static_cast<unsigned> (capacity));
    m_history.assign (std::max<size_t> (holdSamples, size), 0.0f);
    m_mask = static_cast<int> (m_history.size()) - 1;
    m_write = 0;
}

void OutputPad::clear() noexcept
{
    if (m_delay != nullptr)
        m_delay->clear();
    std::fill (m_history.begin(), m_history.end(), 0.0f);
    m_write = 0;
}

void OutputPad::process (StereoPort& port, int numSamples, int amount) noexcept
{
    if (m_delay == nullptr || m_history.empty())
        return;

    const int n = std::clamp (numSamples, 0, StereoPort::size);
    port.expand (n);
    auto* left = port.getChannel (0);
    auto* right = port.getChannel (1);
    // Each sample is delayed by the larger of this block's amount and the amount 16 samples before. Settled (none of
    // the last 16 amounts above this one), every sample takes this amount, in one run.
    bool settled = n > 0;
    for (int k = 1; k <= holdSamples && settled; ++k)
        settled = static_cast<int> (m_history[static_cast<size_t> ((m_write - k) & m_mask)]) <= amount;
    if (settled)
    {
        const auto value = static_cast<float> (amount);
        const int size = static_cast<int> (m_history.size());
        if (n >= size)
        {
            std::fill (m_history.begin(), m_history.end(), value);
        }
        else
        {
            const int first = std::min (n, size - m_write);
            std::fill_n (m_history.begin() + m_write, first, value);
            std::fill_n (m_history.begin(), n - first, value);
        }
        m_write = (m_write + n) & m_mask;
        m_delay->setDelays (amount, amount);
        LatencyCompensationDelay::processInPlace (*m_delay, left, right, n);
        return;
    }

    // Otherwise the samples that share a delay go through the ring together.
    for (int i = 0; i < n;)
    {
        int delay = 0;
        int end = i;
        for (; end < n; ++end)
        {
            const auto held = static_cast<int> (m_history[static_cast<size_t> ((m_write - holdSamples) & m_mask)]);
            const auto sampleDelay = std::max (held, amount);
            if (end > i && sampleDelay != delay)
                break;
            delay = sampleDelay;
            m_history[static_cast<size_t> (m_write)] = static_cast<float> (amount);
            m_write = (m_write + 1) & m_mask;
        }
        m_delay->setDelays (delay, delay);
        LatencyCompensationDelay::processInPlace (*m_delay, left + i, right + i, end - i);
        i = end;
    }
}
