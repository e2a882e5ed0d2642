#pragma once

#include "core/AbstractPreferenceStore.h"

#include <map>
#include <mutex>

/** Preferences kept in memory, for tools and tests that must not touch the user's configuration folder.
    Any thread. */
class MemoryPreferenceStore : public AbstractPreferenceStore
{
public:
    juce::String getValue (const juce::String& applicationIdentifier, const juce::String& key) override
    {
        const std::lock_guard<std::mutex> lock (m_mutex);
        const auto found = m_values.find ({ applicationIdentifier, key });
        return found != m_values.end() ? found->second : juce::String();
    }

    void
    setValue (const juce::String& applicationIdentifier, const juce::String& key, const juce::String& value) override
    {
        const std::lock_guard<std::mutex> lock (m_mutex);
        m_values[{ applicationIdentifier, key }] = value;
    }

private:
    std::mutex m_mutex;
    std::map<std::pair<juce::String, juce::String>, juce::String> m_values;
};
