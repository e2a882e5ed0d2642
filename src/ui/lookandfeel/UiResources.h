#pragma once

#include "resources/ArtResources.h"
#include "resources/BinaryObject.h"

/** The editor's resources: every art record (resources/ArtResources.h, which the UI layers reach through this
    header), the menu art and the font that stands for "Verdana". Message thread.
*/
namespace UiResources
{
const BinaryObject& menuTickSvg();
const BinaryObject& subMenuCaretSvg();
const BinaryObject& sansFont();
const BinaryObject& sansBoldFont();

/** The resource of a file name, kept for the life of the process: the art record of that name (the record itself,
    so the UI cache shares its parsed drawing with code that names the record), else a file embedded apart from the
    table (the fonts); an empty record when the build carries no such file. Code that knows its art names the record
    of resources/ArtResources.h directly. Message thread. */
const BinaryObject& find (const juce::String& fileName);
} // namespace UiResources
