#include "library/LibraryDataFiles.h"

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

juce::String LibraryDataFiles::presetDataFilePath (const juce::String& folder, const juce::String& hash)
{
    if (! isContentHash (hash))
        return {};
    return juce::File (folder)
        .getChildFile (hash.substring (0, 1))
        .getChildFile (hash.substring (1, 2))
        .getChildFile (hash + ".dat")
        .getFullPathName();
}

juce::String LibraryDataFiles::base64UrlEncode (const void* data, size_t size)
{
    auto text = juce::Base64::toBase64 (data, size);
    text = text.replaceCharacter ('+', '-').replaceCharacter ('/', '_');
    return text.trimCharactersAtEnd ("=");
}

juce::String LibraryDataFiles::contentHash (const juce::MemoryBlock& data)
{
    const auto text = base64UrlEncode (data.getData(), data.getSize());
    return juce::MD5 (text.toUTF8()).toHexString().toLowerCase();
}

bool LibraryDataFiles::isContentHash (const juce::String& hash)
{
    return hash.length() == 32 && hash.containsOnly ("0123456789abcdef");
}

namespace LibraryDataFilesDetail
{
/** Whether `name` is what `writeWhole` names the temporary file of a target named `stem` + `extension`: the stem,
    "_temp", hexadecimal digits, the extension. */
bool isTemporaryName (const juce::String& name, const juce::String& extension, bool stemIsHash)
{
    const int at = name.indexOf ("_temp");
    if (at < 0 || ! name.endsWith (extension))
        return false;
    const auto stem = name.substring (0, at);
    const auto digits = name.substring (at + 5, name.length() - extension.length());
    return digits.isNotEmpty() && digits.containsOnly ("0123456789abcdef")
           && (stemIsHash ? LibraryDataFiles::isContentHash (stem) : stem.isNotEmpty());
}

/** Whether the descriptor `fd` is still the file at `path` (not removed or replaced since it was opened). */
bool isStillAt (int fd, const juce::File& path)
{
    struct stat opened = {}, named = {};
    return ::fstat (fd, &opened) == 0 && ::lstat (path.getFullPathName().toRawUTF8(), &named) == 0
           && opened.st_dev == named.st_dev && opened.st_ino == named.st_ino;
}

/** Removes the temporary file `file` unless a writer holds its lock. */
bool removeIfAbandoned (const juce::File& file)
{
    const int fd = ::open (file.getFullPathName().toRawUTF8(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
    if (fd < 0)
        return false;
    struct stat info = {};
    // Only a regular file, only while nobody writes it, and only the file that is still at that name.
    const bool abandoned = ::fstat (fd, &info) == 0 && S_ISREG (info.st_mode) && ::flock (fd, LOCK_EX | LOCK_NB) == 0
                           && isStillAt (fd, file);
    const bool removed = abandoned && ::unlink (file.getFullPathName().toRawUTF8()) == 0;
    ::close (fd);
    return removed;
}
} // namespace LibraryDataFilesDetail

bool LibraryDataFiles::writeWhole (const juce::File& target, const void* data, size_t size)
{
    using namespace LibraryDataFilesDetail;
    // The temporary file is locked from its making to its rename: a start sweeping what killed writers left takes
    // only an unlocked one. A sweep may take the name between its making and its lock: then another name is made.
    juce::File temporary;
    int fd = -1;
    for (int attempt = 0; attempt < 8 && fd < 0; ++attempt)
    {
        temporary = juce::TemporaryFile (target).getFile();
        fd = ::open (temporary.getFullPathName().toRawUTF8(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
        if (fd < 0)
            continue;
        if (::flock (fd, LOCK_EX) != 0 || ! isStillAt (fd, temporary))
        {
            ::close (fd);
            fd = -1;
        }
    }
    if (fd < 0)
        return false;
    bool written = true;
    for (size_t done = 0; written && done < size;)
    {
        const auto count = ::write (fd, static_cast<const char*> (data) + done, size - done);
        if (count < 0 && errno == EINTR)
            continue;
        written = count > 0;
        done += written ? static_cast<size_t> (count) : 0;
    }
    written =
        written && std::rename (temporary.getFullPathName().toRawUTF8(), target.getFullPathName().toRawUTF8()) == 0;
    if (! written)
        ::unlink (temporary.getFullPathName().toRawUTF8());
    ::close (fd);
    return written;
}

int LibraryDataFiles::sweepTemporaries (const juce::File& folder)
{
    using namespace LibraryDataFilesDetail;
    int removed = 0;
    const auto isOneCharacter = [] (const juce::File& child) { return child.getFileName().length() == 1; };
    // The data files' folders: one character, then one character, below the library folder.
    for (const auto& first : folder.findChildFiles (juce::File::findDirectories, false))
    {
        if (! isOneCharacter (first) || first.isSymbolicLink())
            continue;
        for (const auto& second : first.findChildFiles (juce::File::findDirectories, false))
        {
            if (! isOneCharacter (second) || second.isSymbolicLink())
                continue;
            for (const auto& file : second.findChildFiles (juce::File::findFiles, false, "*_temp*.dat"))
                if (isTemporaryName (file.getFileName(), ".dat", true) && removeIfAbandoned (file))
                    ++removed;
        }
    }
    const auto notes = folder.getChildFile (".pending-presets");
    if (notes.isDirectory() && ! notes.isSymbolicLink())
        for (const auto& file : notes.findChildFiles (juce::File::findFiles, false, "*_temp*"))
            if (isTemporaryName (file.getFileName(), {}, false) && removeIfAbandoned (file))
                ++removed;
    return removed;
}
