#pragma once

#include "core/Service.h"
#include "state/StateModelEnvironment.h"
#include "state/StateModelTreeTargetProvider.h"

#include <memory>
#include <vector>

class FilePathManager;

/** Binds a whole state tree in one pre-order walk: the tree target provider numbers the models, the file path
    environment attaches providers to file states, and environments chained after them (a domain's modifier
    environment) follow. Owns what it chains except the shared file path environment. Thread that binds the tree. */
class ModuleStateModelEnvironment : public MultiStateModelEnvironment, public Service
{
public:
    KESTRELON_SERVICE_IDENTIFIER (ModuleStateModelEnvironment)

    ModuleStateModelEnvironment() = default;
    /** Deletes the owned environments, the last added first. */
    ~ModuleStateModelEnvironment() override;

    /** Chains an environment and keeps it. */
    void addOwnedEnvironment (std::unique_ptr<StateModelEnvironment> environment);

    StateModelTreeTargetProvider* getTreeTargetProvider() const noexcept { return m_treeTargetProvider; }
    void setTreeTargetProvider (StateModelTreeTargetProvider* provider) noexcept { m_treeTargetProvider = provider; }

private:
    std::vector<std::unique_ptr<StateModelEnvironment>> m_owned;
    StateModelTreeTargetProvider* m_treeTargetProvider = nullptr;
};

/** Attaches the registered file path providers to the file states of a tree (the environment side of the
    "FilePathManager" service). Skips every other model. */
class FilePathManagerEnvironment final : public StateModelEnvironment
{
public:
    explicit FilePathManagerEnvironment (FilePathManager& manager)
        : m_manager (&manager)
    {
    }

    void apply (StateModel& model, const juce::String& memberName, Context& context) override;

private:
    FilePathManager* m_manager;
};

/** Makes the environments that bind state trees: a tree target provider named after the domain or the load's
    requester, then the shared file path environment. Registered as "ModuleStateModelEnvironmentFactory". */
class ModuleStateModelEnvironmentFactory : public Service
{
public:
    KESTRELON_SERVICE_IDENTIFIER (ModuleStateModelEnvironmentFactory)

    /** shared: the file path environment chained into every environment (may be null, not owned). */
    explicit ModuleStateModelEnvironmentFactory (StateModelEnvironment* shared)
        : m_sharedEnvironment (shared)
    {
    }

    /** A new environment; the caller owns it and may chain more with addOwnedEnvironment. */
    std::unique_ptr<ModuleStateModelEnvironment> create (const juce::String& name) const;

    StateModelEnvironment* getSharedEnvironment() const noexcept { return m_sharedEnvironment; }

private:
    StateModelEnvironment* m_sharedEnvironment;
};

/** One binding walk of a tree (pre-order: each model before its members, members in descriptor order). */
void visitStateModelEnvironments (StateModelEnvironment& environment, StateModel& root);
