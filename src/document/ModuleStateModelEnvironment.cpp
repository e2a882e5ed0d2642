#include "document/ModuleStateModelEnvironment.h"

#include "core/FilePathManager.h"
#include "document/FileStateModel.h"

ModuleStateModelEnvironment::~ModuleStateModelEnvironment()
{
    while (! m_owned.empty())
        m_owned.pop_back();
}

void ModuleStateModelEnvironment::addOwnedEnvironment (std::unique_ptr<StateModelEnvironment> environment)
{
    if (environment == nullptr)
        return;
    add (*environment);
    m_owned.push_back (std::move (environment));
}

void FilePathManagerEnvironment::apply (StateModel& model, const juce::String&, Context& context)
{
    if (context.getMode() != StateModelEnvironment::install
        || (model.getTypeFlags() & FileStateModel::filePathFlag) == 0)
        return;
    if (auto* file = dynamic_cast<FileStateModel*> (&model))
        file->setProvider (m_manager->getProvider (file->getProviderId()));
}

std::unique_ptr<ModuleStateModelEnvironment> ModuleStateModelEnvironmentFactory::create (const juce::String& name) const
{
    auto environment = std::make_unique<ModuleStateModelEnvironment>();
    auto provider = std::make_unique<StateModelTreeTargetProvider> (name);
    environment->setTreeTargetProvider (provider.get());
    environment->addOwnedEnvironment (std::move (provider));
    if (m_sharedEnvironment != nullptr)
        environment->add (*m_sharedEnvironment);
    return environment;
}

void visitStateModelEnvironments (StateModelEnvironment& environment, StateModel& root)
{
    StateModelEnvironment::installOn (root, environment);
}
