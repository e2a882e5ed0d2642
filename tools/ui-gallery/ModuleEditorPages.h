#pragma once

#include "core/JuceHeaders.h"
#include "model/FlexerId.h"

/** The module editors as the product's editor shows them: for each offered module a product processor of its own
    (preferences in memory, the palette chosen through "ColourMode") opens its editor, a little sound runs through
    it so that the spectrum shows, and the module's editor is built through the catalogue's `createUi`, updated as
    the editor's tick would, and painted with the software renderer. Message thread. */
namespace ModuleEditorPages
{
/** One picture per offered module, in the standard order; an entry's image is invalid when the editor could not
    be built. */
std::vector<std::pair<FlexerId, juce::Image>> render (bool highContrast);

/** The editor of one module, offered or not (a module that is not offered shows its editor as a build offering it
    would); invalid when it could not be built. */
juce::Image renderEditor (FlexerId id, bool highContrast);

} // namespace ModuleEditorPages
