#pragma once

#include "core/JuceHeaders.h"

#include <map>

namespace LibraryRepairStops
{
/** The environment entries ("NAME=value") of a program (the library tool, a host with the plug-in) whose start stops
    itself (SIGSTOP) at one step of a library repair, for the test to kill it there as a crash or a user's kill would
    end it. The product knows nothing of it: the test's call watcher is loaded ahead of the program
    (`KESTRELON_TEST_CALL_STOPS`, LD_PRELOAD) and stops it at the call of the file system that ends or begins the step:
    - "kept-aside-recorded": the record of the carry owed is in place (its rename made), the file not moved yet;
    - "kept-aside": the file is moved aside, the factory library not unpacked yet (its hidden folder not made);
    - "factory-installed": the factory library is in place (the rename of "presets.db" made), nothing set up;
    - "carried": the carry is written, its notice not recorded (the record's third write not made: the first records
      the carry owed, the second the new library set up). */
inline juce::StringArray environmentStoppingAt (const juce::String& step)
{
    static const std::map<juce::String, juce::String> calls{
        { "kept-aside-recorded", "after rename /.kept-aside 1" },
        { "kept-aside", "before mkdir /.unpack-* 1" },
        { "factory-installed", "after rename /presets.db 1" },
        { "carried", "before rename /.kept-aside 3" },
    };
    const auto found = calls.find (step);
    if (found == calls.end())
        return {};
    // A sanitizer's runtime wants to be loaded first; the watcher goes ahead of it.
    auto sanitizer = juce::SystemStats::getEnvironmentVariable ("ASAN_OPTIONS", {});
    return { juce::String ("LD_PRELOAD=") + KESTRELON_TEST_CALL_STOPS,
             "KESTRELON_TEST_STOP_AT=" + found->second,
             "ASAN_OPTIONS=" + (sanitizer.isEmpty() ? juce::String() : sanitizer + ":") + "verify_asan_link_order=0" };
}
} // namespace LibraryRepairStops
