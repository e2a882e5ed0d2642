#include "core/FilePathManager.h"

FilePathManager::FilePathManager() = default;

void FilePathManager::addProvider (FilePathProvider& provider)
{
    m_providers.set (provider.getName(), &provider);
}

FilePathProvider* FilePathManager::getProvider (const juce::String& name) const
{
    return m_providers[name];
}
