#include "state/StateModelEnvironment.h"

#include "state/StateModelModifier.h"

void StateModelEnvironment::walk (StateModel& root, StateModelEnvironment& environment, int mode)
{
    StateModelEnvironmentVisitor visitor (environment, mode);
    if (visitor.enter (root, {}, nullptr))
        root.accept (visitor);
    visitor.leave (root, {}, nullptr);
}

StateModelEnvironmentVisitor::StateModelEnvironmentVisitor (StateModelEnvironment& environment, int mode)
    : m_environment (&environment)
    , m_mode (mode)
{
}

bool StateModelEnvironmentVisitor::enter (StateModel& model, const juce::String& name, const AbstractMember* descriptor)
{
    if (m_mode == StateModelEnvironment::install)
    {
        m_member = descriptor;
        m_environment->apply (model, name, *this);
    }
    m_path.push_back (&model);
    return true;
}

void StateModelEnvironmentVisitor::leave (StateModel& model, const juce::String& name, const AbstractMember* descriptor)
{
    m_path.pop_back();
    if (m_mode == StateModelEnvironment::remove)
    {
        m_member = descriptor;
        m_environment->apply (model, name, *this);
    }
}

void StateModelModifierEnvironment::apply (StateModel& model, const juce::String& memberName, Context& context)
{
    if (context.getMode() == install)
    {
        auto* modifier = createModifier (model, memberName, context);
        model.setDefaultChangeKind ((std::uint8_t)m_kind);
        model.installModifier (modifier);
    }
    else
    {
        model.installModifier (nullptr);
        model.setDefaultChangeKind (StateUpdateContext::noEnvironment);
    }
}
