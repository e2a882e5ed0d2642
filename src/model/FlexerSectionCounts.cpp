#include "model/FlexerSectionCounts.h"

#include "model/AllFlexerStates.h"

#include <array>

int getNumFlexerSections (std::int32_t flexerId) noexcept
{
    static constexpr std::array<int, numFlexerIds> counts{
        TimeFlexerState::numSections,         CrushFlexerState::numSections,    FilterFlexerState::numSections,
        PanFlexerState::numSections,          ReverbFlexerState::numSections,   VolumeFlexerState::numSections,
        DelayFlexerState::numSections,        WidthFlexerState::numSections,    NoiseFlexerState::numSections,
        DriveFlexerState::numSections,        DynamicsFlexerState::numSections, LiquidFlexerState::numSections,
        OscilloscopeFlexerState::numSections, ShiftFlexerState::numSections,    LimiterFlexerState::numSections,
        PitchFlexerState::numSections
    };
    return isValidFlexerId (flexerId) ? counts[(size_t) flexerId] : 0;
}

bool isValidSection (std::int32_t flexerId, std::int32_t localSectionIndex) noexcept
{
    return localSectionIndex >= 0 && localSectionIndex < getNumFlexerSections (flexerId);
}
