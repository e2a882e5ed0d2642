#include "ui/kit/TimerSlaves.h"

#include <algorithm>

TimerSlaves::TimerSlaves (const ServiceProvider& serviceProvider)
    : ServiceProviderCarrier (serviceProvider)
{
}

TimerSlaves::~TimerSlaves() = default;

void TimerSlaves::add (TimerSlave& slave)
{
    m_slaves.emplace_back (&slave, m_nextSerial++);
}

void TimerSlaves::remove (TimerSlave& slave)
{
    m_stop = true;
    m_slaves.remove_if ([&slave] (const auto& entry) { return entry.first == &slave; });
    ++m_removals;
    m_stop = false;
}

void TimerSlaves::tickAll()
{
    if (m_stop)
        return;

    // A tick may add or remove slaves: walk a snapshot and tick only those still registered.
    const std::vector<std::pair<TimerSlave*, juce::uint64>> snapshot (m_slaves.begin(), m_slaves.end());
    const auto removalsAtStart = m_removals;
    for (const auto& entry : snapshot)
    {
        if (m_removals != removalsAtStart && std::find (m_slaves.begin(), m_slaves.end(), entry) == m_slaves.end())
            continue;
        entry.first->tick();
    }
}

TimerSlave::TimerSlave (const ServiceProvider& serviceProvider)
    : m_timerSlaves (serviceProvider.getService<TimerSlaves> (ServiceDomain::editor))
{
    m_timerSlaves->add (*this);
}

TimerSlave::~TimerSlave()
{
    m_timerSlaves->remove (*this);
}
