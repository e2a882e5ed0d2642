#pragma once

#include "core/Service.h"
#include "wave/WaveClipboard.h"

/** The editor's wave clipboard as a shared service of the instance, registered as "WaveClipboard". Message
    thread. */
class WaveClipboardService : public Service
{
public:
    KESTRELON_SERVICE_IDENTIFIER (WaveClipboard)

    /** On the user's shared clipboard file. */
    WaveClipboardService() = default;
    /** On another file (tests and tools). */
    explicit WaveClipboardService (juce::File file)
        : clipboard (std::move (file))
    {
    }

    WaveClipboard clipboard;
};
