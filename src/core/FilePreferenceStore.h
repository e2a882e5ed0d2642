#pragma once

#include "core/AbstractPreferenceStore.h"

#include <map>
#include <mutex>

/** The user preferences on disk: one file per application identifier in a folder (by default the user's
    configuration folder, $XDG_CONFIG_HOME or ~/.config).

    Every write locks the file's companion lock file (flock), merges the key into the file's current
    content and replaces the file atomically, so concurrent writers in other processes lose nothing.
    A read re-reads the file whenever its identity, size or modification time changed, so a write by
    another instance or process is seen at once. Any thread.
*/
class FilePreferenceStore : public AbstractPreferenceStore
{
public:
    /** A store in the given folder (created on the first write). */
    explicit FilePreferenceStore (juce::File folder);

    /** The process-wide store in the user's configuration folder. */
    static std::shared_ptr<FilePreferenceStore> getUserStore();

    /** $XDG_CONFIG_HOME when set to an absolute path, else ~/.config. */
    static juce::File getUserConfigurationFolder();

    juce::String getValue (const juce::String& applicationIdentifier, const juce::String& key) override;
    void
    setValue (const juce::String& applicationIdentifier, const juce::String& key, const juce::String& value) override;

    /** The file that holds an application's preferences. */
    juce::File getFileFor (const juce::String& applicationIdentifier) const;

    /** The largest preferences file read: a few dozen short settings take a few kilobytes. */
    static constexpr juce::int64 maximumFileSize = 1024 * 1024;

private:
    struct FileSignature
    {
        bool exists = false;
        unsigned long long device = 0;
        unsigned long long inode = 0;
        long long size = 0;
        long long modificationNs = 0;

        bool operator== (const FileSignature&) const = default;
    };

    struct CachedFile
    {
        FileSignature signature;
        std::map<juce::String, juce::String> values;
        bool loaded = false;
    };

    static FileSignature readSignature (const juce::File& file);
    static std::map<juce::String, juce::String> readValues (const juce::File& file);
    static bool writeValues (const juce::File& file, const std::map<juce::String, juce::String>& values);

    CachedFile& refreshed (const juce::String& applicationIdentifier);

    juce::File m_folder;
    std::mutex m_mutex;
    std::map<juce::String, CachedFile> m_cache;
};
