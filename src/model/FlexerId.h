#pragma once

#include <cstdint>

class TypeDescriptor;

/** The sixteen module kinds, numbered as the plug-in state lists their states; 16 names no module. */
enum FlexerId : std::int32_t
{
    TimeFlexerId = 0,
    CrushFlexerId = 1,
    FilterFlexerId = 2,
    PanFlexerId = 3,
    ReverbFlexerId = 4,
    VolumeFlexerId = 5,
    DelayFlexerId = 6,
    WidthFlexerId = 7,
    NoiseFlexerId = 8,
    DriveFlexerId = 9,
    DynamicsFlexerId = 10,
    LiquidFlexerId = 11,
    OscilloscopeFlexerId = 12,
    ShiftFlexerId = 13,
    LimiterFlexerId = 14,
    PitchFlexerId = 15,
    NoFlexerId = 16
};

/** The number of module kinds. */
inline constexpr int numFlexerIds = 16;

/** Whether `id` names one of the sixteen modules. */
constexpr bool isValidFlexerId (std::int32_t id) noexcept
{
    return id >= 0 && id < numFlexerIds;
}

/** One modulated lane of a module: the module and the section's local index within it. The same lane exists in each
    of the module's three bands. A plain value; any thread. */
struct SectionId
{
    std::int32_t flexerId = TimeFlexerId;
    std::int32_t localSectionIndex = 0;

    friend constexpr bool operator== (const SectionId& a, const SectionId& b) noexcept
    {
        return a.flexerId == b.flexerId && a.localSectionIndex == b.localSectionIndex;
    }

    /** The record's descriptor: "SectionId" with the "int" members "flexerId" and "localSectionIndex" (defined with
        the leaf that holds it, model/SectionIdState.h). */
    static const TypeDescriptor& getRecordDescriptor();
    /** Whether a lane read from a document names an existing section of a module. */
    static bool isUsableDecodedRecord (const SectionId& section) noexcept;
};
