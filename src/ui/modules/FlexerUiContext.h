#pragma once

#include "core/ServiceProvider.h"
#include "model/FlexerId.h"

class FlexerProcessor;
class SharedObjects;

/** What a module editor is built from: the module, its processor (null for a module the instance does not run),
    the editor's services, the module area that will hold the editor (whose width the wave panel takes) and the
    shared display data (the spectrum, the published playback position and rate, and the vector scopes of Pan and
    Width). A copyable record of pointers; the editor keeps a copy. Message thread. */
struct FlexerUiContext
{
    FlexerId flexerId = NoFlexerId;
    FlexerProcessor* processor = nullptr;
    const ServiceProvider* serviceProvider = nullptr;
    juce::Component* moduleArea = nullptr;
    SharedObjects* sharedObjects = nullptr;
    /** The analyser's magnitude array for the spectrum view, and its length. */
    const float* spectrum = nullptr;
    int spectrumSize = 0;
    /** The selected section's oscillator position and rate, published by the audio side. */
    const float* playbackPosition = nullptr;
    const float* playbackRate = nullptr;
    /** The Pan and Width modules' vector-scope block; null for the others. */
    std::uint8_t* vectorScope = nullptr;

    /** The context of a module's editor in an editor whose services are `provider`, filled from the "Flexers" and
        "SharedObjects" services. */
    static FlexerUiContext make (const ServiceProvider& provider, FlexerId id, juce::Component* moduleArea);
};
