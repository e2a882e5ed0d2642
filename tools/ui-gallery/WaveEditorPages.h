#pragma once

#include "core/JuceHeaders.h"

/** The wave editor's pictures: points of each kind, a dragged point, a selection with its handles, each pen's
    preview and the note grid, in both palettes, written as PNG files into folder/editor (the high-contrast palette
    into folder/editor/high-contrast). The number of files written, or -1 when one could not be written. */
int writeWaveEditorPages (const juce::File& folder);
