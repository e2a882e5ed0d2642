#include "state/VersionedTypeDescriptor.h"

VersionedTypeDescriptor::VersionedTypeDescriptor (std::unique_ptr<TypeDescriptor> inner)
    : m_inner (std::move (inner))
{
    m_versionMap.max_load_factor (1.0f);
}

void VersionedTypeDescriptor::addVersion (std::unique_ptr<AbstractTypeVersion> version)
{
    m_versionMap.emplace (version->getName(), version.get());
    m_versions.push_back (std::move (version));
}

const VersionedTypeDescriptor::AbstractTypeVersion*
VersionedTypeDescriptor::findVersion (const juce::String& name) const
{
    auto it = m_versionMap.find (name);
    return it != m_versionMap.end() ? it->second : nullptr;
}

juce::String VersionedTypeDescriptor::getCurrentVersionName() const
{
    return m_versions.empty() ? juce::String() : m_versions.front()->getName();
}
