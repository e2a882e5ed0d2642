#include "model/FlexerCatalogue.h"
#include "ui/modules/ModuleFlexerUis.h"
#include "ui/modules/PitchFlexerUi.h"

FlexerUi* createFlexerEditor (FlexerId id, const FlexerUiContext& context)
{
    if (! isValidFlexerId (id) || context.serviceProvider == nullptr)
        return nullptr;
    auto withId = context;
    withId.flexerId = id;
    switch (id)
    {
        case TimeFlexerId: return new TimeFlexerUi (withId);
        case CrushFlexerId: return new CrushFlexerUi (withId);
        case FilterFlexerId: return new FilterFlexerUi (withId);
        case PanFlexerId: return new PanFlexerUi (withId);
        case ReverbFlexerId: return new ReverbFlexerUi (withId);
        case VolumeFlexerId: return new VolumeFlexerUi (withId);
        case DelayFlexerId: return new DelayFlexerUi (withId);
        case WidthFlexerId: return new WidthFlexerUi (withId);
        case NoiseFlexerId: return new NoiseFlexerUi (withId);
        case DriveFlexerId: return new DriveFlexerUi (withId);
        case LiquidFlexerId: return new LiquidFlexerUi (withId);
        case OscilloscopeFlexerId: return new OscilloscopeFlexerUi (withId);
        case ShiftFlexerId: return new ShiftFlexerUi (withId);
        case LimiterFlexerId: return new LimiterFlexerUi (withId);
        case PitchFlexerId: return new PitchFlexerUi (withId);
        // The compressor's controls are its envelope follower's, in its wave panel.
        case DynamicsFlexerId: return new DynamicsFlexerUi (withId);
        case NoFlexerId:
        default: return new FlexerUiBandSplitted (withId);
    }
}
