#include "core/FilePreferenceStore.h"

#include "core/BoundedInput.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace
{
/** Holds an exclusive flock on a lock file for its lifetime. */
class ScopedFileLock
{
public:
    explicit ScopedFileLock (const juce::File& lockFile)
    {
        m_descriptor = ::open (lockFile.getFullPathName().toRawUTF8(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);

        if (m_descriptor >= 0)
            while (::flock (m_descriptor, LOCK_EX) != 0 && errno == EINTR)
            {
            }
    }

    ~ScopedFileLock()
    {
        if (m_descriptor >= 0)
        {
            ::flock (m_descriptor, LOCK_UN);
            ::close (m_descriptor);
        }
    }

    bool isLocked() const noexcept { return m_descriptor >= 0; }

private:
    int m_descriptor = -1;
};
} // namespace

FilePreferenceStore::FilePreferenceStore (juce::File folder)
    : m_folder (std::move (folder))
{
}

std::shared_ptr<FilePreferenceStore> FilePreferenceStore::getUserStore()
{
    static const auto store = std::make_shared<FilePreferenceStore> (getUserConfigurationFolder());
    return store;
}

juce::File FilePreferenceStore::getUserConfigurationFolder()
{
    const auto configHome = juce::SystemStats::getEnvironmentVariable ("XDG_CONFIG_HOME", {});

    if (juce::File::isAbsolutePath (configHome))
        return juce::File (configHome);

    return juce::File::getSpecialLocation (juce::File::userHomeDirectory).getChildFile (".config");
}

juce::File FilePreferenceStore::getFileFor (const juce::String& applicationIdentifier) const
{
    return m_folder.getChildFile (juce::File::createLegalFileName (applicationIdentifier) + ".settings");
}

FilePreferenceStore::FileSignature FilePreferenceStore::readSignature (const juce::File& file)
{
    struct stat status
    {
    };

    if (::stat (file.getFullPathName().toRawUTF8(), &status) != 0)
        return {};

    return { true,
             (unsigned long long)status.st_dev,
             (unsigned long long)status.st_ino,
             (long long)status.st_size,
             (long long)status.st_mtim.tv_sec * 1000000000LL + (long long)status.st_mtim.tv_nsec };
}

std::map<juce::String, juce::String> FilePreferenceStore::readValues (const juce::File& file)
{
    std::map<juce::String, juce::String> values;

    // A damaged or foreign file reads as empty rather than failing: preferences are only settings. Every instance
    // reads this file at start, so it is read with a cap and parsed behind the nesting bound: a huge or deeply
    // nested file must not take the host down. It is left as it is (the next write replaces it).
    juce::String text;
    juce::var parsed;
    const auto outcome = BoundedInput::readTextFile (file, maximumFileSize, text);

    if (outcome == BoundedInput::ReadOutcome::ok)
    {
        if (const auto result = BoundedInput::parseJson (text, parsed); result.failed())
            juce::Logger::writeToLog ("Preferences " + file.getFullPathName()
                                      + " not read: " + result.getErrorMessage());
    }
    else if (outcome != BoundedInput::ReadOutcome::missing)
        juce::Logger::writeToLog (BoundedInput::describe (outcome, file));

    if (auto* object = parsed.getDynamicObject())
        for (const auto& property : object->getProperties())
            if (property.value.isString())
                values[property.name.toString()] = property.value.toString();

    return values;
}

bool FilePreferenceStore::writeValues (const juce::File& file, const std::map<juce::String, juce::String>& values)
{
    auto object = std::make_unique<juce::DynamicObject>();
    for (const auto& [key, value] : values)
        object->setProperty (juce::Identifier (key), value);

    const auto text = juce::JSON::toString (juce::var (object.release()));

    // Written beside the file and renamed over it, so a reader sees the old or the new file, never half.
    const auto temporary = file.getSiblingFile (file.getFileName() + ".tmp" + juce::String (::getpid()));
    if (!temporary.replaceWithText (text, false, false, "\n"))
        return false;

    if (::rename (temporary.getFullPathName().toRawUTF8(), file.getFullPathName().toRawUTF8()) != 0)
    {
        temporary.deleteFile();
        return false;
    }

    return true;
}

FilePreferenceStore::CachedFile& FilePreferenceStore::refreshed (const juce::String& applicationIdentifier)
{
    auto& cached = m_cache[applicationIdentifier];
    const auto file = getFileFor (applicationIdentifier);
    const auto signature = readSignature (file);

    if (!cached.loaded || !(signature == cached.signature))
    {
        cached.values = signature.exists ? readValues (file) : std::map<juce::String, juce::String>{};
        cached.signature = signature;
        cached.loaded = true;
    }

    return cached;
}

juce::String FilePreferenceStore::getValue (const juce::String& applicationIdentifier, const juce::String& key)
{
    const std::lock_guard<std::mutex> lock (m_mutex);
    const auto& values = refreshed (applicationIdentifier).values;
    const auto found = values.find (key);
    return found != values.end() ? found->second : juce::String();
}

void FilePreferenceStore::setValue (const juce::String& applicationIdentifier,
                                    const juce::String& key,
                                    const juce::String& value)
{
    if (key.isEmpty())
        return;

    const std::lock_guard<std::mutex> lock (m_mutex);
    const auto file = getFileFor (applicationIdentifier);

    if (!m_folder.isDirectory() && !m_folder.createDirectory().wasOk())
        return;

    const ScopedFileLock fileLock (file.getSiblingFile (file.getFileName() + ".lock"));
    if (!fileLock.isLocked())
        return;

    // Merge into what is on disk now: another process may have written since this one last read.
    auto& cached = m_cache[applicationIdentifier];
    cached.values = readSignature (file).exists ? readValues (file) : std::map<juce::String, juce::String>{};
    cached.values[key] = value;

    if (writeValues (file, cached.values))
    {
        cached.signature = readSignature (file);
        cached.loaded = true;
    }
    else
    {
        cached.loaded = false;
    }
}
