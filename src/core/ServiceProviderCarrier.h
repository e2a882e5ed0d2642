#pragma once

#include "core/ServiceProvider.h"

/** Base of every object that looks services up. It points at the handle it was built with and does not
    keep the registry alive: it must not outlive that handle.
*/
class ServiceProviderCarrier
{
public:
    explicit ServiceProviderCarrier (const ServiceProvider& serviceProvider) noexcept
        : m_serviceProvider (&serviceProvider)
    {
    }

    virtual ~ServiceProviderCarrier() = default;

    const ServiceProvider& getServiceProvider() const noexcept { return *m_serviceProvider; }

protected:
    const ServiceProvider* m_serviceProvider;
};
