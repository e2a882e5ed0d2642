#pragma once

#include "resources/BinaryObject.h"

/** The internal texts file "texts.txt", compiled into the plug-in. Any thread. */
namespace TextsResource
{
const BinaryObject& get();
} // namespace TextsResource
