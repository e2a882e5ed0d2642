#pragma once

#include "core/JuceHeaders.h"

#include <cstdlib>
#include <string>

namespace TestSupport
{
/** A folder of the test's own in the temporary folder, removed with the object.

    It is made with mkdtemp, which picks the name and creates the folder in one step, so
    tests running at the same time in other processes never get the same folder.
*/
struct ScratchFolder
{
    explicit ScratchFolder (const char* prefix = "kestrelon-test")
    {
        auto pattern = juce::File::getSpecialLocation (juce::File::tempDirectory)
                           .getChildFile (juce::String (prefix) + "-XXXXXX")
                           .getFullPathName()
                           .toStdString();

        if (::mkdtemp (pattern.data()) != nullptr)
            folder = juce::File (pattern);
    }

    ~ScratchFolder()
    {
        if (folder != juce::File())
            folder.deleteRecursively();
    }

    ScratchFolder (const ScratchFolder&) = delete;
    ScratchFolder& operator= (const ScratchFolder&) = delete;

    juce::File folder;
};
} // namespace TestSupport
