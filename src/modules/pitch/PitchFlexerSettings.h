#pragma once

#include "model/AudioTriggerState.h"
#include "state/FloatState.h"
#include "state/IntBasedState.h"

#include <cstdint>

/** How a WSOLA voice joins the previous one; 0 (the only value in use) places it by the similarity search. */
enum class WsolaTransitionMode : std::int32_t
{
    similarity = 0,
    one = 1,
    two = 2
};

template <>
struct EnumValueCount<WsolaTransitionMode>
{
    static constexpr int value = 3;
};

/** Settings of the Pitch module's engines that exist once per process, outside every plug-in state: never saved,
    never bound to a host parameter, never shown, never changed after creation. Created on first use (the first
    Pitch processor built) under the function-local static guard, destroyed at exit. Read on the audio thread. */
namespace PitchFlexerSettings
{
/** The WSOLA transition mode, value 0. */
EnumState<WsolaTransitionMode>& transitionMode();

/** The onset detector's four settings: peak threshold 0.5, second threshold 0, output delay 0 (8 ms units) and
    algorithm 0. */
struct OnsetSettings
{
    FloatState peakThreshold{ 0.5f };
    FloatState secondThreshold{ 0.0f };
    FloatState outputDelay{ 0.0f };
    EnumState<AudioTriggerProcessorAlgorithm> algorithm{ AudioTriggerProcessorAlgorithm::drums };
};

OnsetSettings& onsetSettings();
} // namespace PitchFlexerSettings
