#pragma once

#include "engine/AbstractDownloadableFiles.h"

class DownloadHandler;

/** The library's table of sound files ("files1" of the download handler) as the noise and impulse-response folders
    read it. Registered in the shared domain by the product; the handler outlives it. */
class LibraryDownloadableFiles final : public AbstractDownloadableFiles
{
public:
    explicit LibraryDownloadableFiles (DownloadHandler& handler);

    /** The rows of the kind plus those of them that are downloaded: the figure changes when the library lists a file
        more or less and when a file arrives or goes, so that the folders rebuild after a sync. Negative on a database
        error. */
    int countFiles (const juce::String& kind) const override;
    std::vector<Row> getFiles (const juce::String& kind) const override;
    juce::String getDownloadFolder (const juce::String& kind) const override;

private:
    DownloadHandler& m_handler;
};
