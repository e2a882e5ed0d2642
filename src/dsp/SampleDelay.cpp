#include "dsp/SampleDelay.h"

#include <algorithm>

SampleDelay::SampleDelay (const AudioNode* parent, const Ports& ports, unsigned maxDelay)
    : AudioNode (parent)
    , m_ports (ports)
{
    resize (maxDelay);
}

unsigned SampleDelay::roundUpToPowerOfTwo (unsigned value) noexcept
{
    unsigned v = value - 1;
    v |= v >> 1;
    v |= v >> 2;
    v |= v >> 4;
    v |= v >> 8;
    v |= v >> 16;
    return v + 1;
}

void SampleDelay::resize (unsigned maxDelay)
{
    m_capacity = static_cast<int> (roundUpToPowerOfTwo (maxDelay));
    for (auto* ring : { &m_left, &m_right })
    {
        ring->size = m_capacity;
        ring->mask = m_capacity > 0 ? m_capacity - 1 : 0;
        const int allocation = std::max (m_capacity, 1);
        if (ring->samples.size() != allocation)
            ring->samples.allocate (allocation);
    }
    clear();
    m_leftDelay = std::min (m_leftDelay, m_capacity);
    m_rightDelay = std::min (m_rightDelay, m_capacity);
}

void SampleDelay::clear() noexcept
{
    for (auto* ring : { &m_left, &m_right })
    {
        ring->writeIndex = 0;
        ring->filled = 0;
    }
}

void SampleDelay::setDelays (int left, int right) noexcept
{
    m_leftDelay = std::clamp (left, 0, m_capacity);
    m_rightDelay = std::clamp (right, 0, m_capacity);
}
