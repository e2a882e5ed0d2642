#pragma once

#include "core/JuceHeaders.h"

#include <functional>

namespace TestSupport
{
/** How long a test waits for something that should come soon: long enough for a heavily
    loaded machine, so only something that never comes reaches it.
*/
constexpr int generousWaitMs = 30000;

/** The factor a sanitized run puts on every time limit (KESTRELON_TEST_TIMEOUT_SCALE, which scripts/test sets for
    sanitizer builds); 1 in a normal run, so a bound a test asserts is its own figure there. */
inline double timeLimitScale()
{
    return juce::jmax (
        1.0,
        juce::SystemStats::getEnvironmentVariable ("KESTRELON_TEST_TIMEOUT_SCALE", "1").getDoubleValue());
}

/** The bound a test asserts on a call that must not wait for what takes seconds or for ever (the message thread
    behind a host's lock, a held library's statement budget, a last resort, a slow name lookup): half the time the
    fault would take (`faultMs`), stretched in a sanitized run. A machine loaded far beyond CI's stays well below it
    (a state call of a few milliseconds idle took up to 639 ms at a load of 37 on 8 cores), the fault well above it.
    The product's own figures (a state call from a host thread within 100 ms, the message thread waiting at most
    50 ms for the library, a take-down within 1 s beside a slow name lookup) are speed, not behaviour: the latency
    benchmark measures them. */
inline double faultSeparatingBoundMs (double faultMs)
{
    return faultMs / 2.0 * timeLimitScale();
}

/** How long `call` takes, in milliseconds. */
template <class Call>
double millisecondsOf (Call&& call)
{
    const auto start = juce::Time::getMillisecondCounterHiRes();
    call();
    return juce::Time::getMillisecondCounterHiRes() - start;
}

/** Runs the message loop until `done` holds or `timeoutMs` passed; true when it held. */
inline bool runMessageLoopUntil (const std::function<bool()>& done, int timeoutMs = generousWaitMs)
{
    const auto end = juce::Time::getMillisecondCounter() + (juce::uint32) timeoutMs;

    while (! done())
    {
        if ((juce::int32) (juce::Time::getMillisecondCounter() - end) >= 0)
            return false;

        juce::MessageManager::getInstance()->runDispatchLoopUntil (10);
    }

    return true;
}
} // namespace TestSupport
