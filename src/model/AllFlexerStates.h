#pragma once

// The sixteen module states, in module id order.
#include "model/CrushFlexerState.h"
#include "model/DelayFlexerState.h"
#include "model/DriveFlexerState.h"
#include "model/DynamicsFlexerState.h"
#include "model/FilterFlexerState.h"
#include "model/LimiterFlexerState.h"
#include "model/LiquidFlexerState.h"
#include "model/NoiseFlexerState.h"
#include "model/OscilloscopeFlexerState.h"
#include "model/PanFlexerState.h"
#include "model/PitchFlexerState.h"
#include "model/ReverbFlexerState.h"
#include "model/ShiftFlexerState.h"
#include "model/TimeFlexerState.h"
#include "model/VolumeFlexerState.h"
#include "model/WidthFlexerState.h"
