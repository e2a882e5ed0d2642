#pragma once

#include "core/Service.h"
#include "state/ModificationLog.h"
#include "state/StateModelEnvironment.h"
#include "state/StateModelModification.h"

#include <vector>

/** Numbers a tree and finds its models by id. Installed as an environment, it gives every model, in pre-order, the
    next index of its model list as id; removing it empties the models' slots (they are not reused). Both domains
    number trees of the same shape, so an id names the same model on either side. Used on the thread of the tree's
    domain. */
class StateModelTreeTargetProvider final
    : public ModificationTargetProvider<StateModelModifier, StateUpdateContext, StateModelModification>,
      public StateModelEnvironment,
      public Service
{
public:
    KESTRELON_SERVICE_IDENTIFIER (StateModelTreeTargetProvider)

    explicit StateModelTreeTargetProvider (juce::String name = {})
        : m_name (std::move (name))
    {
    }

    void apply (StateModel& model, const juce::String& memberName, Context& context) override;

    /** The model of an id, or null when the id is out of range or its slot was emptied. */
    StateModel* findModel (std::int32_t id) const noexcept
    {
        if (id < 0 || (size_t)id >= m_models.size())
            return nullptr;
        return m_models[(size_t)id];
    }

    int getNumModels() const noexcept { return (int)m_models.size(); }

    StateModelModifier* getTargetModifier (const StateModelModification& modification) override;
    StateUpdateContext getUpdateContext (StateModelModifier& modifier) override;

    const juce::String& getName() const noexcept { return m_name; }

private:
    juce::String m_separator{ ":" };
    juce::String m_name;
    std::vector<StateModel*> m_models;
};
