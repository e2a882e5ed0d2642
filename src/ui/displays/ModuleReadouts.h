#pragma once

#include "model/FlexerId.h"
#include "model/ModuleDefs.h"
#include "ui/kit/ConfigurableElement.h"

/** The read-out a module editor shows for one band, fed from the plug-in's shared display records: the Filter's
    transfer function, the Drive's transfer curves, the Reverb's impulse response with its live tail. Null for a
    module without a read-out, or when the editor's services lack the state or the shared records. The caller places
    the element (its size: `getModuleReadoutSize`) and owns it through the component tree. Message thread. */
ConfigurableElement* createModuleReadout (const ServiceProvider& provider, FlexerId id, Defs::Band band);

/** The size a module's read-out is laid out at (0 x 0 for a module without one). */
ElementSize getModuleReadoutSize (FlexerId id);
