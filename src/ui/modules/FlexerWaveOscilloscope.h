#pragma once

#include "model/FlexerId.h"
#include "model/ModuleDefs.h"
#include "state/StateListener.h"

#include <memory>
#include <vector>

class OscilloscopeView;
class PluginState;
class ServiceProvider;

/** The oscilloscope under a module wave panel's drawn wave: five layers on the "SharedObjects" traces 0 to 4 (band
    input, band output, sidechain, envelope-follower detector, modulation as a line), coloured for the module's band,
    and the listeners that keep its layers and view mode in step with the plug-in state. Message thread. */
namespace FlexerWaveOscilloscope
{
/** Builds the view over `waveEditor` (inset by the wave insets) and adds it there; null without "SharedObjects". */
OscilloscopeView*
create (const ServiceProvider& serviceProvider, FlexerId id, Defs::Band band, juce::Component& waveEditor);

/** Switches the third layer off, then keeps the fourth layer on "showFilteredSidechain" and the view mode and
    channels on the wave settings' "oscilloscopeViewMode" (3 stands for the module's own mode); each applied once. */
void registerListeners (OscilloscopeView& view,
                        PluginState& state,
                        FlexerId id,
                        std::vector<std::unique_ptr<StateListener>>& listeners);
} // namespace FlexerWaveOscilloscope
