#include "HostEventLoop.h"

#include "ui/kit/XEventQueueWatch.h"

namespace HostEventLoop
{
bool runUntil (const std::function<bool()>& done, int timeoutMs)
{
    const auto end = juce::Time::getMillisecondCounter() + (juce::uint32) timeoutMs;
    while (! done())
    {
        if ((juce::int32) (juce::Time::getMillisecondCounter() - end) >= 0)
            return false;
        XEventQueueWatch::wakeIfEventsWait();
        juce::MessageManager::getInstance()->runDispatchLoopUntil (10);
    }
    return true;
}
} // namespace HostEventLoop
