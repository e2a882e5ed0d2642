#include "ui/kit/TimerSlaves.h"

#include <algorithm>

TimerSlaves::TimerSlaves (const ServiceProvider& serviceProvider)
    : ServiceProviderCarrier (serviceProvider)
{
}

TimerSlaves::~TimerSlaves() = default;

void TimerSlaves::add (TimerSlave& slave)
{
    m_slaves.push_back (&slave);
}

void TimerSlaves::remove (TimerSlave& slave)
{
    m_stop = true;
    m_slaves.remove (&slave);
    ++m_removals;
    m_stop = false;
}

void TimerSlaves::tickAll()
{
    if (m_stop)
        return;

    // A tick may add or remove slaves: walk a snapshot and tick only those still registered.
    const std::vector<TimerSlave*> snapshot (m_slaves.begin(), m_slaves.end());
    const auto removalsAtStart = m_removals;
    for (auto* slave : snapshot)
    {
        if (m_removals != removalsAtStart
            && std::find (m_slaves.begin(), m_slaves.end(), slave) == m_slaves.end())
            continue;
        slave->tick();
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
