#pragma once

#include "core/FilePathProvider.h"

/** Resolves the path texts that documents and states carry to real files. Any thread (reads the provider only). */
namespace DocumentFilePaths
{
/** The file a path text names in a multi-source provider: marker + source name + separator + relative path, or a
    relative path in the default source (empty name). The empty path, an unknown source, an absolute relative path
    and any path that would leave its source folder or is not made of plain segments ("..", ".", empty segments,
    "\\", ":" or a leading "~"; links are not followed) give the empty file; the source's own folder is returned for
    an empty relative path. The one rule of every path the plug-in turns into a file. */
juce::File resolve (const MultiSourceFilePathProvider& provider, const juce::String& path);
} // namespace DocumentFilePaths
