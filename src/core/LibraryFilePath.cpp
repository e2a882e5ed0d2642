#include "core/LibraryFilePath.h"

namespace LibraryFilePath
{
bool isConfinedRelativePath (const juce::String& path)
{
    if (path.trim().isEmpty() || path.containsChar ('\0'))
        return false;

    const auto first = path[0];
    if (first == '/' || first == '\\' || first == '~')
        return false;

    // A drive letter ("C:") makes a path absolute on Windows.
    if (path.length() >= 2 && path[1] == ':')
        return false;

    auto segments = juce::StringArray::fromTokens (path.replaceCharacter ('\\', '/'), "/", "");
    for (const auto& segment : segments)
        if (segment.trim() == "..")
            return false;

    return true;
}

std::optional<juce::File> resolveInside (const juce::File& folder, const juce::String& path)
{
    if (folder == juce::File() || !isConfinedRelativePath (path))
        return std::nullopt;

    const auto file = folder.getChildFile (path.replaceCharacter ('\\', '/'));
    if (!file.isAChildOf (folder))
        return std::nullopt;

    return file;
}
} // namespace LibraryFilePath
