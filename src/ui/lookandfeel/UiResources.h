#pragma once

#include "resources/BinaryObject.h"

/** The embedded resources of the look-and-feel: the menu art and the font that stands for "Verdana". Each is a
    record built once on first use (an empty record when the build carries no such file). Message thread.
*/
namespace UiResources
{
const BinaryObject& menuTickSvg();
const BinaryObject& subMenuCaretSvg();
const BinaryObject& sansFont();
const BinaryObject& sansBoldFont();

/** The resource of a file name, found once and kept for the life of the process (an empty record when the build
    carries no such file). Message thread. */
const BinaryObject& find (const juce::String& fileName);
} // namespace UiResources
