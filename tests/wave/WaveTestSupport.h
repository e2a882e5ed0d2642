#pragma once

#include "core/JuceHeaders.h"
#include "support/MessageLoop.h"
#include "support/ScratchFolder.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <functional>

/** Helpers for the wave tests that need files or the message loop. */
namespace WaveTestSupport
{
/** The module numbers the wave tests use. */
enum Module
{
    timeModule = 0,
    crush = 1,
    filter = 2,
    pan = 3,
    reverb = 4,
    volume = 5,
    delay = 6,
    width = 7,
    noise = 8,
    drive = 9,
    dynamics = 10,
    liquid = 11,
    oscilloscope = 12,
    shift = 13,
    limiter = 14,
    pitch = 15
};

/** Sets a file's modification (and access) time, in milliseconds since 1970. */
inline bool setModificationTimeMs (const juce::File& file, juce::int64 ms)
{
    struct timespec times[2];
    times[0].tv_sec = (time_t) (ms / 1000);
    times[0].tv_nsec = (long) (ms % 1000) * 1000000;
    times[1] = times[0];
    return ::utimensat (AT_FDCWD, file.getFullPathName().toRawUTF8(), times, 0) == 0;
}

/** A folder of the test's own, removed with the object. */
using ScratchFolder = TestSupport::ScratchFolder;

using TestSupport::generousWaitMs;
using TestSupport::runMessageLoopUntil;

/** A clock the test moves by hand; it counts how often it is read. A watcher reads it once
    per tick, so waiting for reads is waiting for ticks, whatever the machine's load.
*/
struct ManualClock
{
    std::function<juce::uint32()> function()
    {
        return [this]
        {
            ++reads;
            return now;
        };
    }

    void advance (int ms) { now += (juce::uint32)ms; }

    juce::uint32 now = 1000;
    int reads = 0;
};

/** Runs the message loop until the clock has been read `count` more times (false after a
    generous bound, which only a stalled timer reaches).
*/
inline bool runMessageLoopForReads (ManualClock& clock, int count)
{
    const auto target = clock.reads + count;
    return runMessageLoopUntil ([&] { return clock.reads >= target; }, generousWaitMs);
}

/** Runs the message loop for `ms` milliseconds. */
inline void runMessageLoopFor (int ms)
{
    runMessageLoopUntil ([] { return false; }, ms);
}
} // namespace WaveTestSupport
