#include "modules/ModuleProcessors.h"

#include "engine/AllPorts.h"
#include "model/AllFlexerStates.h"
#include "modules/crush/CrushFlexerProcessor.h"
#include "modules/delay/DelayFlexerProcessor.h"
#include "modules/drive/DriveFlexerProcessor.h"
#include "modules/dynamics/DynamicsFlexerProcessor.h"
#include "modules/filter/FilterFlexerProcessor.h"
#include "modules/limiter/LimiterFlexerProcessor.h"
#include "modules/liquid/LiquidFlexerProcessor.h"
#include "modules/noise/NoiseFlexerProcessor.h"
#include "modules/oscilloscope/OscilloscopeFlexerProcessor.h"
#include "modules/pan/PanFlexerProcessor.h"
#include "modules/pitch/PitchFlexerProcessor.h"
#include "modules/reverb/ReverbFlexerProcessor.h"
#include "modules/shift/ShiftFlexerProcessor.h"
#include "modules/time/TimeFlexerProcessor.h"
#include "modules/volume/VolumeFlexerProcessor.h"
#include "modules/width/WidthFlexerProcessor.h"

#include <array>

namespace ModuleProcessorsDetail
{
using Factory = std::shared_ptr<FlexerProcessor> (*) (const AudioNode*,
                                                      const FlexerProcessor::Ports&,
                                                      const FlexerConfig&,
                                                      FlexerStateBase&);

/** A processor built from the module's own state alone. */
template <typename Processor, typename State>
std::shared_ptr<FlexerProcessor> fromState (const AudioNode* parent,
                                            const FlexerProcessor::Ports& ports,
                                            const FlexerConfig& config,
                                            FlexerStateBase& state)
{
    if (auto* own = dynamic_cast<State*> (&state))
        return std::make_shared<Processor> (parent, ports, config, *own);
    return nullptr;
}

/** A processor built from the module's own state and its module port set. */
template <typename Processor, typename State>
std::shared_ptr<FlexerProcessor> fromStateAndPorts (const AudioNode* parent,
                                                    const FlexerProcessor::Ports& ports,
                                                    const FlexerConfig& config,
                                                    FlexerStateBase& state)
{
    auto* own = dynamic_cast<State*> (&state);
    auto* modulePorts = dynamic_cast<ModulePorts*> (ports.modulePorts);
    if (own == nullptr || modulePorts == nullptr)
        return nullptr;
    return std::make_shared<Processor> (parent, ports, config, *own, *modulePorts);
}

/** As fromStateAndPorts, for the modules that also mix into the band buffers and read the master mix. */
template <typename Processor, typename State>
std::shared_ptr<FlexerProcessor> mixingFromStateAndPorts (const AudioNode* parent,
                                                          const FlexerProcessor::Ports& ports,
                                                          const FlexerConfig& config,
                                                          FlexerStateBase& state)
{
    if (ports.bandBuffers == nullptr || ports.masterMix == nullptr)
        return nullptr;
    return fromStateAndPorts<Processor, State> (parent, ports, config, state);
}

std::shared_ptr<FlexerProcessor> oscilloscope (const AudioNode* parent,
                                               const FlexerProcessor::Ports& ports,
                                               const FlexerConfig& config,
                                               FlexerStateBase& state)
{
    if (dynamic_cast<ModulePorts*> (ports.modulePorts) == nullptr)
        return nullptr;
    return std::make_shared<OscilloscopeFlexerProcessor> (parent, ports, config, state);
}

/** Every module's processor, indexed by FlexerId. */
constexpr std::array<Factory, numFlexerIds> factories = []
{
    std::array<Factory, numFlexerIds> table{};
    table[TimeFlexerId] = &fromStateAndPorts<TimeFlexerProcessor, TimeFlexerState>;
    table[CrushFlexerId] = &fromStateAndPorts<CrushFlexerProcessor, CrushFlexerState>;
    table[FilterFlexerId] = &fromState<FilterFlexerProcessor, FilterFlexerState>;
    table[PanFlexerId] = &fromStateAndPorts<PanFlexerProcessor, PanFlexerState>;
    table[ReverbFlexerId] = &mixingFromStateAndPorts<ReverbFlexerProcessor, ReverbFlexerState>;
    table[VolumeFlexerId] = &fromStateAndPorts<VolumeFlexerProcessor, VolumeFlexerState>;
    table[DelayFlexerId] = &fromStateAndPorts<DelayFlexerProcessor, DelayFlexerState>;
    table[WidthFlexerId] = &fromStateAndPorts<WidthFlexerProcessor, WidthFlexerState>;
    table[NoiseFlexerId] = &mixingFromStateAndPorts<NoiseFlexerProcessor, NoiseFlexerState>;
    table[DriveFlexerId] = &fromStateAndPorts<DriveFlexerProcessor, DriveFlexerState>;
    table[DynamicsFlexerId] = &mixingFromStateAndPorts<DynamicsFlexerProcessor, DynamicsFlexerState>;
    table[LiquidFlexerId] = &fromState<LiquidFlexerProcessor, LiquidFlexerState>;
    table[OscilloscopeFlexerId] = &oscilloscope;
    table[ShiftFlexerId] = &fromStateAndPorts<ShiftFlexerProcessor, ShiftFlexerState>;
    table[LimiterFlexerId] = &mixingFromStateAndPorts<LimiterFlexerProcessor, LimiterFlexerState>;
    table[PitchFlexerId] = &fromStateAndPorts<PitchFlexerProcessor, PitchFlexerState>;
    return table;
}();
} // namespace ModuleProcessorsDetail

std::shared_ptr<FlexerProcessor> createModuleProcessor (FlexerId id,
                                                        const AudioNode* parent,
                                                        const FlexerProcessor::Ports& ports,
                                                        const FlexerConfig& config,
                                                        FlexerStateBase& state)
{
    if (! isValidFlexerId (id))
        return nullptr;
    const auto factory = ModuleProcessorsDetail::factories[(size_t) id];
    return factory != nullptr ? factory (parent, ports, config, state) : nullptr;
}
