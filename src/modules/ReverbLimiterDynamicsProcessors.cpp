#include "modules/ReverbLimiterDynamicsProcessors.h"

#include "engine/AllPorts.h"
#include "model/DynamicsFlexerState.h"
#include "model/LimiterFlexerState.h"
#include "model/ReverbFlexerState.h"
#include "modules/dynamics/DynamicsFlexerProcessor.h"
#include "modules/limiter/LimiterFlexerProcessor.h"
#include "modules/reverb/ReverbFlexerProcessor.h"

std::shared_ptr<FlexerProcessor> createReverbLimiterDynamicsProcessor (const AudioNode* parent,
                                                                       const FlexerProcessor::Ports& ports,
                                                                       const FlexerConfig& config,
                                                                       FlexerStateBase& state)
{
    auto* modulePorts = dynamic_cast<ModulePorts*> (ports.modulePorts);
    if (modulePorts == nullptr || ports.bandBuffers == nullptr || ports.masterMix == nullptr)
        return nullptr;

    if (config.id == ReverbFlexerId)
        if (auto* reverb = dynamic_cast<ReverbFlexerState*> (&state))
            return std::make_shared<ReverbFlexerProcessor> (parent, ports, config, *reverb, *modulePorts);

    if (config.id == LimiterFlexerId)
        if (auto* limiter = dynamic_cast<LimiterFlexerState*> (&state))
            return std::make_shared<LimiterFlexerProcessor> (parent, ports, config, *limiter, *modulePorts);

    if (config.id == DynamicsFlexerId)
        if (auto* dynamics = dynamic_cast<DynamicsFlexerState*> (&state))
            return std::make_shared<DynamicsFlexerProcessor> (parent, ports, config, *dynamics, *modulePorts);

    return nullptr;
}
