#include "ui/displays/ModuleReadouts.h"

#include "engine/SharedObjects.h"
#include "model/DriveFlexerState.h"
#include "model/FilterFlexerState.h"
#include "model/PluginState.h"
#include "model/ReverbFlexerState.h"
#include "ui/displays/DriveTransferCurveDisplay.h"
#include "ui/displays/FilterTransferFunctionDisplay.h"
#include "ui/displays/ImpulseResponseView.h"

ConfigurableElement* createModuleReadout (const ServiceProvider& provider, FlexerId id, Defs::Band band)
{
    auto* state = dynamic_cast<PluginState*> (provider.findService<PluginStateBase> (ServiceDomain::editor));
    auto* shared = provider.findService<SharedObjects> (ServiceDomain::shared);
    if (state == nullptr || shared == nullptr)
        return nullptr;
    if (id == FilterFlexerId)
        if (auto* filterBand = state->filter.getBand (band))
            return new FilterTransferFunctionDisplay (provider, *filterBand, id, band, shared->filterPeakHold);
    if (id == DriveFlexerId)
        if (auto* driveBand = state->drive.getBand (band))
            return new DriveTransferCurveDisplay (provider, *driveBand, band, shared->drivePeakHold[(size_t) band]);
    if (id == ReverbFlexerId)
        if (auto* reverbBand = state->reverb.getBand (band))
            return new ImpulseResponseView (provider,
                                            reverbBand->impulseResponse,
                                            shared->traces[SharedObjects::reverbDisplayTrace],
                                            shared->reverbPeakHold);
    return nullptr;
}

ElementSize getModuleReadoutSize (FlexerId id)
{
    if (id == FilterFlexerId)
        return { 220, 102 };
    if (id == DriveFlexerId)
        return { 102, 102 };
    if (id == ReverbFlexerId)
        return { 260, 102 };
    return {};
}
