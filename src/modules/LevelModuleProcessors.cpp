#include "modules/LevelModuleProcessors.h"

#include "model/CrushFlexerState.h"
#include "model/OscilloscopeFlexerState.h"
#include "model/PanFlexerState.h"
#include "model/VolumeFlexerState.h"
#include "model/WidthFlexerState.h"
#include "modules/crush/CrushFlexerProcessor.h"
#include "modules/oscilloscope/OscilloscopeFlexerProcessor.h"
#include "modules/pan/PanFlexerProcessor.h"
#include "modules/volume/VolumeFlexerProcessor.h"
#include "modules/width/WidthFlexerProcessor.h"

std::shared_ptr<FlexerProcessor> createLevelModuleProcessor (FlexerId flexerId,
                                                             const AudioNode* parent,
                                                             const FlexerProcessor::Ports& ports,
                                                             const FlexerConfig& config,
                                                             FlexerStateBase& state,
                                                             ModulePorts& modulePorts)
{
    if (flexerId == VolumeFlexerId)
        if (auto* volume = dynamic_cast<VolumeFlexerState*> (&state))
            return std::make_shared<VolumeFlexerProcessor> (parent, ports, config, *volume, modulePorts);
    if (flexerId == WidthFlexerId)
        if (auto* width = dynamic_cast<WidthFlexerState*> (&state))
            return std::make_shared<WidthFlexerProcessor> (parent, ports, config, *width, modulePorts);
    if (flexerId == PanFlexerId)
        if (auto* pan = dynamic_cast<PanFlexerState*> (&state))
            return std::make_shared<PanFlexerProcessor> (parent, ports, config, *pan, modulePorts);
    if (flexerId == CrushFlexerId)
        if (auto* crush = dynamic_cast<CrushFlexerState*> (&state))
            return std::make_shared<CrushFlexerProcessor> (parent, ports, config, *crush, modulePorts);
    if (flexerId == OscilloscopeFlexerId)
        return std::make_shared<OscilloscopeFlexerProcessor> (parent, ports, config, state);
    return nullptr;
}
