#include "modules/ModuleProcessors.h"

#include "modules/FilterFlexerProcessor.h"
#include "modules/LevelModuleProcessors.h"
#include "modules/LiquidFlexerProcessor.h"
#include "modules/ReverbLimiterDynamicsProcessors.h"
#include "modules/delay/DelayFlexerProcessor.h"
#include "modules/drive/DriveFlexerProcessor.h"
#include "modules/noise/NoiseFlexerProcessor.h"
#include "modules/pitch/PitchFlexerProcessor.h"
#include "modules/shift/ShiftFlexerProcessor.h"
#include "modules/time/TimeFlexerProcessor.h"

#include "engine/AllPorts.h"
#include "model/DelayFlexerState.h"
#include "model/DriveFlexerState.h"
#include "model/NoiseFlexerState.h"
#include "model/PitchFlexerState.h"
#include "model/ShiftFlexerState.h"
#include "model/TimeFlexerState.h"

std::shared_ptr<FlexerProcessor> createModuleProcessor (FlexerId id,
                                                        const AudioNode* parent,
                                                        const FlexerProcessor::Ports& ports,
                                                        const FlexerConfig& config,
                                                        FlexerStateBase& state)
{
    if (id == FilterFlexerId)
        if (auto* filter = dynamic_cast<FilterFlexerState*> (&state))
            return std::make_shared<FilterFlexerProcessor> (parent, ports, config, *filter);

    if (id == LiquidFlexerId)
        if (auto* liquid = dynamic_cast<LiquidFlexerState*> (&state))
            return std::make_shared<LiquidFlexerProcessor> (parent, ports, config, *liquid);

    if (id == DriveFlexerId)
        if (auto* drive = dynamic_cast<DriveFlexerState*> (&state))
            if (auto* modulePorts = dynamic_cast<ModulePorts*> (ports.modulePorts))
                return std::make_shared<DriveFlexerProcessor> (parent, ports, config, *drive, *modulePorts);

    if (id == TimeFlexerId)
        if (auto* time = dynamic_cast<TimeFlexerState*> (&state))
            if (auto* modulePorts = dynamic_cast<ModulePorts*> (ports.modulePorts))
                return std::make_shared<TimeFlexerProcessor> (parent, ports, config, *time, *modulePorts);

    if (id == DelayFlexerId)
        if (auto* delay = dynamic_cast<DelayFlexerState*> (&state))
            if (auto* modulePorts = dynamic_cast<ModulePorts*> (ports.modulePorts))
                return std::make_shared<DelayFlexerProcessor> (parent, ports, config, *delay, *modulePorts);

    if (id == ShiftFlexerId)
        if (auto* shift = dynamic_cast<ShiftFlexerState*> (&state))
            if (auto* modulePorts = dynamic_cast<ModulePorts*> (ports.modulePorts))
                return std::make_shared<ShiftFlexerProcessor> (parent, ports, config, *shift, *modulePorts);

    if (id == PitchFlexerId)
        if (auto* pitch = dynamic_cast<PitchFlexerState*> (&state))
            if (auto* modulePorts = dynamic_cast<ModulePorts*> (ports.modulePorts))
                return std::make_shared<PitchFlexerProcessor> (parent, ports, config, *pitch, *modulePorts);

    if (id == NoiseFlexerId && ports.bandBuffers != nullptr && ports.masterMix != nullptr)
        if (auto* noise = dynamic_cast<NoiseFlexerState*> (&state))
            if (auto* modulePorts = dynamic_cast<ModulePorts*> (ports.modulePorts))
                return std::make_shared<NoiseFlexerProcessor> (parent, ports, config, *noise, *modulePorts);

    if (auto* modulePorts = dynamic_cast<ModulePorts*> (ports.modulePorts))
        if (auto level = createLevelModuleProcessor (id, parent, ports, config, state, *modulePorts))
            return level;

    return createReverbLimiterDynamicsProcessor (parent, ports, config, state);
}
