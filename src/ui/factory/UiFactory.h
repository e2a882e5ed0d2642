#pragma once

#include "core/Service.h"
#include "core/ServiceProviderCarrier.h"

/** The editor's UI factory ("UiFactory", editor domain): what UI builders ask for the shared look-and-feels and
    palette. Message thread.
*/
class UiFactory : public ServiceProviderCarrier, public Service
{
public:
    KESTRELON_SERVICE_IDENTIFIER (UiFactory)

    explicit UiFactory (const ServiceProvider& provider)
        : ServiceProviderCarrier (provider)
    {
    }

    ~UiFactory() override = default;

    /** Called once by the editor's deferred initialisation. */
    virtual void applyLookAndFeel() {}
};
