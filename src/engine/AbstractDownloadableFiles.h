#pragma once

#include "core/JuceHeaders.h"
#include "core/Service.h"

#include <vector>

/** The content library's table of downloadable files as the user content folders read it: per kind ("noise",
    "reverb") the rows with their path relative to the kind's download folder and whether the file is on disk.
    Registered in the shared domain; message thread. */
class AbstractDownloadableFiles : public Service
{
public:
    KESTRELON_SERVICE_IDENTIFIER (AbstractDownloadableFiles)

    struct Row
    {
        juce::String path; ///< relative to the download folder, "/" between folders
        bool downloaded = false;
    };

    ~AbstractDownloadableFiles() override = default;

    /** The number of rows of the kind; negative when the database cannot be read. */
    virtual int countFiles (const juce::String& kind) const = 0;

    /** Every row of the kind, in the database's order. */
    virtual std::vector<Row> getFiles (const juce::String& kind) const = 0;

    /** The folder into which files of the kind are downloaded; empty when there is none. */
    virtual juce::String getDownloadFolder (const juce::String& kind) const = 0;
};
