#include "core/HostInfo.h"

HostInfo::HostInfo (const Host& host)
    : hostIsFruityLoops (host.isFruityLoops ? 1 : 0)
    , isFruityLoops (host.isFruityLoops)
    , warnOnLatencyChange (
          !(host.isAbletonLive || host.isBitwigStudio || host.isFruityLoops || host.isCubase || host.isProTools))
    , refreshLayoutOnChange (host.isFruityLoops || host.path.toLowerCase().contains ("maschine"))
{
}

HostInfo::Host HostInfo::describeCurrentHost()
{
    const juce::PluginHostType type;
    Host host;
    host.isFruityLoops = type.isFruityLoops();
    host.isAbletonLive = type.isAbletonLive();
    host.isBitwigStudio = type.isBitwigStudio();
    host.isCubase = type.isCubase();
    host.isProTools = type.isProTools();
    host.path = juce::PluginHostType::getHostPath();
    return host;
}

DestructionService::DestructionService (std::function<void()> function)
    : m_function (std::move (function))
{
}

DestructionService::~DestructionService()
{
    if (m_function)
        m_function();

    m_function = nullptr;
}
