#pragma once

#include "core/Service.h"

/** What the processor needs to know about its host, computed once. */
class HostInfo : public Service
{
public:
    KESTRELON_SERVICE_IDENTIFIER (HostInfo)

    /** The host's classification, as far as it matters here. */
    struct Host
    {
        bool isFruityLoops = false;
        bool isAbletonLive = false;
        bool isBitwigStudio = false;
        /** Any Cubase; Nuendo and Wavelab do not count. */
        bool isCubase = false;
        bool isProTools = false;
        /** The host application's full path. */
        juce::String path;
    };

    explicit HostInfo (const Host& host);

    /** Classifies the application that loaded the plug-in. */
    static Host describeCurrentHost();

    /** 1 in FruityLoops, else 0. */
    int hostIsFruityLoops = 0;
    bool isFruityLoops = false;
    /** Whether the processor raises and clears the latency-changed notification. */
    bool warnOnLatencyChange = true;
    /** Whether the processor takes the bus layout again whenever the host changes it. */
    bool refreshLayoutOnChange = false;
};

/** A service that runs a function when the registry releases it. */
class DestructionService : public Service
{
public:
    KESTRELON_SERVICE_IDENTIFIER (DestructionService)

    explicit DestructionService (std::function<void()> function);
    ~DestructionService() override;

private:
    std::function<void()> m_function;
};
