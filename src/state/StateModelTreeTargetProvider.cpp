#include "state/StateModelTreeTargetProvider.h"

void StateModelTreeTargetProvider::apply (StateModel& model, const juce::String&, Context& context)
{
    if (context.getMode() == install)
    {
        model.setId ((std::int32_t)m_models.size());
        m_models.push_back (&model);
    }
    else if (auto id = model.getId(); id >= 0 && (size_t)id < m_models.size() && m_models[(size_t)id] == &model)
    {
        m_models[(size_t)id] = nullptr;
    }
}

StateModelModifier* StateModelTreeTargetProvider::getTargetModifier (const StateModelModification& modification)
{
    auto* model = findModel (modification.modelId);
    return model != nullptr ? model->getDirectModifier() : nullptr;
}

StateUpdateContext StateModelTreeTargetProvider::getUpdateContext (StateModelModifier& modifier)
{
    return StateUpdateContext::make (modifier.getModel().getDefaultChangeKind());
}
