#pragma once

#include "engine/AbstractDownloadableFiles.h"

#include <map>

/** The library's downloadable-files table held in memory; a negative count stands for a database error. */
class FakeDownloadableFiles : public AbstractDownloadableFiles
{
public:
    std::map<juce::String, std::vector<Row>> rows;
    std::map<juce::String, juce::String> folders;
    bool failing = false;

    int countFiles (const juce::String& kind) const override
    {
        if (failing)
            return -1;
        const auto found = rows.find (kind);
        return found != rows.end() ? (int) found->second.size() : 0;
    }

    std::vector<Row> getFiles (const juce::String& kind) const override
    {
        const auto found = rows.find (kind);
        return found != rows.end() ? found->second : std::vector<Row>{};
    }

    juce::String getDownloadFolder (const juce::String& kind) const override
    {
        const auto found = folders.find (kind);
        return found != folders.end() ? found->second : juce::String();
    }
};
