#pragma once

#include "core/JuceHeaders.h"
#include "model/FlexerId.h"

class FlexerUi;
class PluginState;

/** The module editors as the product's editor shows them: for each offered module a product processor of its own
    (preferences in memory, the palette chosen through "ColourMode") opens its editor, a little sound runs through
    it so that the spectrum shows, and the module's editor is built through the catalogue's `createUi`, updated as
    the editor's tick would, and painted with the software renderer. Message thread. */
namespace ModuleEditorPages
{
/** One picture per offered module, in the standard order; an entry's image is invalid when the editor could not
    be built. */
std::vector<std::pair<FlexerId, juce::Image>> render (bool highContrast);

/** One module's editor drawn as `render` draws it, after `prepare` (may be empty) has set up the plug-in state
    further (which lane is shown, which other modules are in the chain, their waves) and `drive` (may be empty) has
    worked the built editor as a user would (a selection drawn on the wave, say), at the editor's scale in percent. */
juce::Image renderModule (FlexerId id,
                          bool highContrast,
                          const std::function<void (PluginState&)>& prepare,
                          const std::function<void (FlexerUi&)>& drive = {},
                          int scalePercent = 100);

/** Gives every lane of a module a wave from its factory library, a different one per band. */
void loadFactoryWaves (PluginState& state, FlexerId id);

/** The editor of one module, offered or not (a module that is not offered shows its editor as a build offering it
    would); invalid when it could not be built. */
juce::Image renderEditor (FlexerId id, bool highContrast);

} // namespace ModuleEditorPages
