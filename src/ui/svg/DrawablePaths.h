#pragma once

#include "core/JuceHeaders.h"

/** Appends the path of every `juce::DrawablePath` in the drawable's tree to `result`, depth first, the drawable
    itself before its children. Paths are taken in their own coordinates. Message thread. */
void collectDrawablePaths (const juce::Drawable& drawable, juce::Path& result);
