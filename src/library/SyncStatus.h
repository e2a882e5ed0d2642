#pragma once

#include "state/SimpleStateModel.h"

/** Where a library sync stands: a message for the user, the progress (0 to 1) and the state (1 running,
    4 finished; other values carry only text and progress). A plain value; any thread. */
struct SyncStatus
{
    static constexpr int running = 1;
    static constexpr int finished = 4;

    juce::String message;
    float progress = 0.0f;
    int state = 0;

    bool operator== (const SyncStatus&) const = default;

    /** "SyncStatus" with the members "message", "progress" and "state". */
    static const TypeDescriptor& getRecordDescriptor();
};

template <>
const TypeDescriptor& SimpleStateModel<SyncStatus>::getStaticDescriptor();
