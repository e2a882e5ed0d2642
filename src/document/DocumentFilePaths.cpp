#include "document/DocumentFilePaths.h"

namespace DocumentFilePaths
{
juce::File resolve (const MultiSourceFilePathProvider& provider, const juce::String& path)
{
    if (path.isEmpty())
        return {};

    juce::String sourceName;
    juce::String relative = path;
    if (path[0] == provider.getMarkerChar())
    {
        const auto separator = path.indexOfChar (1, provider.getSeparatorChar());
        sourceName = separator < 0 ? path.substring (1) : path.substring (1, separator);
        relative = separator < 0 ? juce::String() : path.substring (separator + 1);
    }

    const auto& sources = provider.getSources();
    const auto found = sources.find (sourceName);
    if (found == sources.end() || ! juce::File::isAbsolutePath (found->second))
        return {};

    const juce::File base (found->second);
    if (relative.isEmpty())
        return base;

    // Only plain, non-empty segments: no way up and out of the source folder. A ":" or a leading "~" is an ordinary
    // character of a file name here (a user's "Take 1: Kick.wav"): the path is joined as text, never handed to a
    // parser that reads a drive or a home folder into it.
    if (relative.containsChar ('\\') || relative.startsWithChar (provider.getSeparatorChar()))
        return {};
#if JUCE_WINDOWS
    if (relative.containsChar (':'))
        return {};
#endif
    for (const auto& segment :
         juce::StringArray::fromTokens (relative, juce::String::charToString (provider.getSeparatorChar()), {}))
        if (segment.isEmpty() || segment == ".." || segment == "." || segment.containsChar (0))
            return {};

    const auto native = relative.replaceCharacter (provider.getSeparatorChar(), juce::File::getSeparatorChar());
    const juce::File file (base.getFullPathName() + juce::File::getSeparatorString() + native);
    return file.isAChildOf (base) ? file : juce::File();
}
} // namespace DocumentFilePaths
