#pragma once

#include <alsa/asoundlib.h>

/** A plug-in instance lists the MIDI ports when it starts; on a machine without a sound card ALSA prints an error
    line for each try. A tool uses no device, so those lines would only hide its own output. */
namespace QuietAlsa
{
inline void ignoreError (const char*, int, const char*, int, const char*, ...) {}

/** Sends ALSA's error lines nowhere, for the rest of the process. Call before the first instance starts. */
inline void install()
{
    snd_lib_error_set_handler (&ignoreError);
}
} // namespace QuietAlsa
