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

/** Points HOME at a scratch folder of the test's own for the life of the object (the user content folders then live
    there), and puts the previous HOME back afterwards. */
struct ScratchHome
{
    explicit ScratchHome (const char* prefix = "kestrelon-home")
        : scratch (prefix)
    {
        if (const char* home = std::getenv ("HOME"))
            previous = home;
        setenv ("HOME", scratch.folder.getFullPathName().toRawUTF8(), 1);
    }

    ~ScratchHome() { setenv ("HOME", previous.c_str(), 1); }

    ScratchHome (const ScratchHome&) = delete;
    ScratchHome& operator= (const ScratchHome&) = delete;

    ScratchFolder scratch;
    const juce::File& folder = scratch.folder;
    std::string previous;
};
} // namespace TestSupport
