#pragma once

#include "core/JuceHeaders.h"

/** The gallery's "art" page: the art contact sheets. Every embedded drawing, recoloured by the editor's UI cache as
    its controls show it, at 100 % and 200 % in each control state those controls use, on the session's palette;
    on the default palette also the three backgrounds at both scales and every library picture at its display size
    (with its shade) and at its full size. */
namespace ArtPage
{
/** The names of the drawings and pictures that no sheet shows (empty when the sheets cover the whole set). */
juce::StringArray findArtMissingFromTheSheets();
} // namespace ArtPage
