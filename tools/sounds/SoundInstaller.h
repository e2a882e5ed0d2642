#pragma once

#include "core/JuceHeaders.h"

class DownloadHandler;

/** Puts the library's sound files on this computer without the web service: every noise sample and impulse response
    that the library's file table lists and that is not on disk is synthesised (`FactorySounds`), stored where a
    completed download stores it (written beside its place and renamed into it) and marked downloaded through the
    download handler, as the sync does after a download. Files already marked downloaded and whole are kept, so a
    second run writes nothing, unless one holds exactly the bytes an earlier version of the library's sounds gave
    (`FactorySounds::isEarlierMaking`): that one is made again, as the sounds are now. A file a sync brought replaces
    nothing here and is never replaced. Message thread or a worker. */
namespace SoundInstaller
{
struct Report
{
    int written = 0;  ///< files made by this run
    int replaced = 0; ///< of them, files an earlier version made, made again
    int present = 0;  ///< files already downloaded and whole
    int unknown = 0;  ///< rows the library lists that this library cannot make (left to a sync)
    int failed = 0;   ///< files that could not be written
    juce::int64 bytes = 0;
    double seconds = 0.0;
    juce::StringArray messages;
};

Report install (DownloadHandler& handler);
} // namespace SoundInstaller
