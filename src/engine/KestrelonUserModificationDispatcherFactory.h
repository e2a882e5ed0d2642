#pragma once

#include "core/Service.h"
#include "state/IntBasedState.h"
#include "state/UserModificationDispatcher.h"

#include <memory>
#include <vector>

/** Makes the message side's user modification dispatcher. Registered as the shared service
    "UserModificationDispatcherFactory"; the start-up sequence asks it once for the message-side tree. */
class UserModificationDispatcherFactory : public Service
{
public:
    KESTRELON_SERVICE_IDENTIFIER (UserModificationDispatcherFactory)

    /** A module of the tree: its state and its own "dirty" flag. */
    struct Module
    {
        StateModel* state = nullptr;
        BoolState* dirty = nullptr;
    };

    /** origin: the message domain's update factory, from which changes are forwarded. */
    virtual std::shared_ptr<UserModificationDispatcher> create (std::vector<Module> modules,
                                                                StateModelUpdateFactory& origin) = 0;
};

/** The product's dispatcher: besides the document, it marks the module whose state a user edit changed as dirty.
    Message thread. */
class KestrelonUserModificationDispatcher : public UserModificationDispatcher
{
public:
    KestrelonUserModificationDispatcher (std::vector<UserModificationDispatcherFactory::Module> modules,
                                         StateModelUpdateFactory& origin);

    /** Builds the table from model id to the dirty flag of the module that contains the model. */
    void setState (StateModel& root) override;

    /** The document's flag (base rule), then the flag of the changed model's module by the same rule. */
    void afterChange (StateModelModifier& modifier, StateUpdateContext context) override;

    /** The module flag a model id marks, or null (ids outside the table mark no module). */
    BoolState* findModuleDirtyFlag (std::int32_t modelId) const noexcept;

private:
    std::vector<UserModificationDispatcherFactory::Module> m_modules;
    std::vector<BoolState*> m_moduleDirtyFlags;
    StateModelUpdateFactory* m_origin;
};

/** Makes KestrelonUserModificationDispatcher. */
class KestrelonUserModificationDispatcherFactory : public UserModificationDispatcherFactory
{
public:
    std::shared_ptr<UserModificationDispatcher> create (std::vector<Module> modules,
                                                        StateModelUpdateFactory& origin) override
    {
        return std::make_shared<KestrelonUserModificationDispatcher> (std::move (modules), origin);
    }
};
