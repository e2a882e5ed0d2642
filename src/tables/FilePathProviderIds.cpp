#include "tables/FilePathProviderIds.h"

namespace FilePathProviderIds
{
const juce::StringArray& getAudioFileWildcards()
{
    static const juce::StringArray wildcards{ "*.wav", "*.aif", "*.aiff", "*.flac" };
    return wildcards;
}
} // namespace FilePathProviderIds
