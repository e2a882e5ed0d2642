#pragma once

#include "core/Service.h"
#include "wave/WaveClipboard.h"

/** The editor's wave clipboard as a shared service of the instance, registered as "WaveClipboard". Message
    thread. */
class WaveClipboardService : public Service
{
public:
    KESTRELON_SERVICE_IDENTIFIER (WaveClipboard)

    WaveClipboard clipboard;
};
