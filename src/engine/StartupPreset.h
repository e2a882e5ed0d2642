#pragma once

#include "core/Service.h"
#include "core/ServiceProviderCarrier.h"
#include "document/PluginStateTransmitter.h"

/** Where the user's own start-up document lives: "Startup.fxp" in the product data folder, and the transmitter that
    loads it. Registered as the shared service "StartupPreset"; the processor and the editor keep a reference.
    Message thread. */
class StartupPreset : public ServiceProviderCarrier, public Service
{
public:
    KESTRELON_SERVICE_IDENTIFIER (StartupPreset)

    StartupPreset (const ServiceProvider& services, const juce::File& productDataFolder)
        : ServiceProviderCarrier (services)
        , transmitter (services.getService<PluginStateTransmitter> (ServiceDomain::shared))
        , folder (productDataFolder)
        , file (productDataFolder.getChildFile ("Startup.fxp"))
    {
    }

    PluginStateTransmitter* transmitter;
    juce::File folder;
    juce::File file;
};
