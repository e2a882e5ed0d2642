#pragma once

#include "core/JuceHeaders.h"

#include <functional>

/** Helpers for the wave tests that need files or the message loop. */
namespace WaveTestSupport
{
/** A fresh folder in the temporary folder, removed with the object. */
struct ScratchFolder
{
    ScratchFolder()
    {
        folder = juce::File::getSpecialLocation (juce::File::tempDirectory)
                     .getNonexistentChildFile ("kestrelon-wave-test", "", false);
        folder.createDirectory();
    }

    ~ScratchFolder() { folder.deleteRecursively(); }

    juce::File folder;
};

/** Runs the message loop until `done` holds or `timeoutMs` passed; true when it held. */
inline bool runMessageLoopUntil (const std::function<bool()>& done, int timeoutMs)
{
    const auto end = juce::Time::getMillisecondCounter() + (juce::uint32)timeoutMs;

    while (!done())
    {
        if ((juce::int32) (juce::Time::getMillisecondCounter() - end) >= 0)
            return false;

        juce::MessageManager::getInstance()->runDispatchLoopUntil (10);
    }

    return true;
}

/** Runs the message loop for `ms` milliseconds. */
inline void runMessageLoopFor (int ms)
{
    runMessageLoopUntil ([] { return false; }, ms);
}
} // namespace WaveTestSupport
