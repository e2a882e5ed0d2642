#pragma once

#include "resources/BinaryObject.h"

/** The embedded resources of the look-and-feel: the menu art and the font that stands for "Verdana". Each is a
    record built once on first use (an empty record when the build carries no such file). Any thread.
*/
namespace UiResources
{
const BinaryObject& menuTickSvg();
const BinaryObject& subMenuCaretSvg();
const BinaryObject& sansFont();
const BinaryObject& sansBoldFont();
} // namespace UiResources
