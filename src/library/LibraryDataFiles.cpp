#include "library/LibraryDataFiles.h"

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

bool LibraryDataFiles::writeWhole (const juce::File& target, const void* data, size_t size)
{
    juce::TemporaryFile temporary (target);
    bool written = false;
    {
        juce::FileOutputStream output (temporary.getFile(), 16384);
        written = output.openedOk() && (size == 0 || output.write (data, size));
        output.flush();
        written = written && output.getStatus().wasOk();
    }
    return written && temporary.overwriteTargetFileWithTemporary();
}
