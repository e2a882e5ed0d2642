#pragma once

#include "core/Service.h"
#include "core/ServiceProviderCarrier.h"

#include <list>

class TimerSlave;

/** The editor's shared 50 ms tick: every registered `TimerSlave` ticks in registration order. Slaves may be
    created or destroyed inside a tick; the walk goes over a snapshot and skips the slaves removed meanwhile.
    Message thread. */
class TimerSlaves : public ServiceProviderCarrier, public Service
{
public:
    KESTRELON_SERVICE_IDENTIFIER (TimerSlaves)

    explicit TimerSlaves (const ServiceProvider& serviceProvider);
    ~TimerSlaves() override;

    /** One tick of every slave, oldest first; nothing while a slave is removing itself. */
    void tickAll();

    void add (TimerSlave& slave);
    void remove (TimerSlave& slave);
    bool isStopped() const noexcept { return m_stop; }
    size_t size() const noexcept { return m_slaves.size(); }

private:
    /** The slaves with the serial number of their registration, so that a slave made at the address of one
        removed during a tick is not taken for it. */
    std::list<std::pair<TimerSlave*, juce::uint64>> m_slaves;
    juce::uint64 m_nextSerial = 0;
    bool m_stop = false;
    /** Bumped on every removal so a running walk can tell whether its snapshot went stale. */
    juce::uint64 m_removals = 0;
};

/** Base of every object that wants the shared UI tick instead of a timer of its own. It must be destroyed
    before the editor's "TimerSlaves" service. Message thread. */
class TimerSlave
{
public:
    explicit TimerSlave (const ServiceProvider& serviceProvider);
    virtual ~TimerSlave();

    virtual void tick() = 0;

private:
    TimerSlaves* m_timerSlaves;
};
