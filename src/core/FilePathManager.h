#pragma once

#include "core/FilePathProvider.h"
#include "core/Service.h"

/** The shared service that finds file path providers by name. It does not own them. */
class FilePathManager : public Service
{
public:
    KESTRELON_SERVICE_IDENTIFIER (FilePathManager)

    FilePathManager();

    /** Stores the provider under its own name, replacing (not deleting) one stored earlier. */
    void addProvider (FilePathProvider& provider);

    /** The provider stored under the name, or null. */
    FilePathProvider* getProvider (const juce::String& name) const;

private:
    juce::HashMap<juce::String, FilePathProvider*> m_providers{ 101 };
};
