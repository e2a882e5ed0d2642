#pragma once

#include "core/JuceHeaders.h"

class ServiceProvider;

/** The editor's offer to fetch the library's sound files (noise samples, impulse responses): run once the editor is
    built, it asks whether to download the files the library lists but this machine lacks, unless a sync runs or the
    user declined earlier (the first check of a plug-in instance always asks). The answer starts a library sync or
    records the refusal in "DownloadFileDialog". Message thread. */
namespace LibraryDownloadCheck
{
/** The check, with the editor's registry. Never waits for the library: false when it was held (by another process
    or this instance's sync) and the check is to be run again later. */
bool run (const ServiceProvider& provider);

/** The answer to the download question: 1 downloads, 0 declines, anything else does nothing. */
void answer (const ServiceProvider& provider, int choice);
} // namespace LibraryDownloadCheck
