#pragma once

#include "core/Service.h"
#include "state/StateModelEnvironment.h"
#include "state/StateModelTreeTargetProvider.h"

#include <memory>

/** A list of environments registered as a service (document loading numbers trees with one). */
class ModuleStateModelEnvironment : public MultiStateModelEnvironment, public Service
{
public:
    KESTRELON_SERVICE_IDENTIFIER (ModuleStateModelEnvironment)

    /** The environment's own target provider, the first environment of its list. */
    StateModelTreeTargetProvider& getTargetProvider() noexcept { return m_targetProvider; }

    ModuleStateModelEnvironment() { add (m_targetProvider); }

private:
    StateModelTreeTargetProvider m_targetProvider;
};

/** Makes module environments, each with its own target provider. */
class ModuleStateModelEnvironmentFactory : public Service
{
public:
    KESTRELON_SERVICE_IDENTIFIER (ModuleStateModelEnvironmentFactory)

    virtual std::unique_ptr<ModuleStateModelEnvironment> create() const
    {
        return std::make_unique<ModuleStateModelEnvironment>();
    }
};
