#pragma once

#include "core/JuceHeaders.h"

class ValueTreeTranscoderSettings;

/** What an upgrade step receives: the tree being upgraded (sharing its element with the caller's tree) and the codec
    settings of the decode. */
class ValueTreeAccessor
{
public:
    ValueTreeAccessor (juce::ValueTree tree, ValueTreeTranscoderSettings& settings)
        : m_tree (std::move (tree))
        , m_settings (&settings)
    {
    }

    juce::ValueTree& getTree() noexcept { return m_tree; }
    ValueTreeTranscoderSettings& getSettings() const noexcept { return *m_settings; }

private:
    juce::ValueTree m_tree;
    ValueTreeTranscoderSettings* m_settings;
};
