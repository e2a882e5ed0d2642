#pragma once

#include "core/AbstractPreferenceStore.h"
#include "engine/ProductFactory.h"

#include <map>

/** Preferences that stay in the process, so that the user's own settings do not reach what a content tool writes. */
class ToolPreferences : public AbstractPreferenceStore
{
public:
    juce::String getValue (const juce::String&, const juce::String& key) override { return m_values[key]; }
    void setValue (const juce::String&, const juce::String& key, const juce::String& value) override
    {
        m_values[key] = value;
    }

private:
    std::map<juce::String, juce::String> m_values;
};

/** The product as the content tools build it: the plug-in's own factory over in-process preferences. */
class ToolProductFactory : public ProductFactory
{
public:
    std::shared_ptr<AbstractPreferenceStore> getPreferenceStore() override { return m_store; }

private:
    std::shared_ptr<AbstractPreferenceStore> m_store = std::make_shared<ToolPreferences>();
};
