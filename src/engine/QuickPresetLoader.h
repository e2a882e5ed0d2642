#pragma once

#include "engine/QuickPresetDescriptor.h"

/** Applies the quick presets of the modules: loads a bank's document through the instance's transmitter as a
    quick-preset load of one module (the rest of the live state stays). Message thread. */
namespace QuickPresetLoader
{
/** Applies one quick preset. `addsFlexer` (the module picker) selects one of the module's sections afterwards;
    `withName` (the main menu's reset submenu) stores the module's short name, a space and the label as the module's
    preset name, otherwise the name is empty. The entry's index text ("0" for "Init") becomes the module's loaded
    preset hash. A bank with no document after its header is refused through the transmitter's error path and
    changes nothing. Returns whether the preset was applied. */
bool loadQuickPresetDocument (const QuickPresetDescriptor& preset, bool addsFlexer, bool withName);
} // namespace QuickPresetLoader
