#pragma once

#include "core/JuceHeaders.h"

/** The art contact sheets: every embedded drawing, recoloured through the UI cache as the editor shows it, at 100 %
    and 200 % in each control state its controls use, in the default and the high-contrast palette; the backgrounds
    at both scales; and every library picture at its display size (with its shade) and at its full size.
    Writes PNG files into `folder`/art; returns how many, or -1 when a file cannot be written or a drawing is missing
    from the sheets. Message thread. */
int writeArtContactSheets (const juce::File& folder);

/** The names of the drawings that no sheet shows (empty when the sheets cover the whole set). */
juce::StringArray findArtMissingFromContactSheets();
