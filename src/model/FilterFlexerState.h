#pragma once

#include "model/ModuleStateIncludes.h"

/** The Filter module's sections per band. */
enum class FilterFlexerSectionIndex : std::int32_t
{
    cutoff = 0,
    resonance = 1
};

/** The warm filter types' clipping: 0 soft, 1 hard. */
enum class KorgClippingCurve : std::int32_t
{
    Soft = 0,
    Hard = 1
};

/** The twenty filter types of a Filter band ("Clean LP 6dB" .. "Clean Peak 24dB"); value t is engine type t + 1. */
enum class FilterWrapperTypeWithoutByPass : std::int32_t
{
    CleanLp6 = 0,
    CleanNotch24 = 16,
    CleanPeak24 = 19
};

template <>
struct EnumValueCount<KorgClippingCurve>
{
    static constexpr int value = 2;
};

template <>
struct EnumValueCount<FilterWrapperTypeWithoutByPass>
{
    static constexpr int value = 20;
};

/** One band of the Filter module (module 2). */
class FilterFlexerBandState : public FlexerBandState<FilterFlexerBandState, FilterFlexerSectionIndex>
{
public:
    static constexpr int numSections = 2;

    FilterFlexerBandState();
    ~FilterFlexerBandState() override;

    FlexerSectionEnvState cutoff;
    NormalisedFloatState stereoOffset;
    FlexerSectionEnvState resonance;
    BoolState safeResonance;
    /** The warm types' distortion amount. */
    NormalisedFloatState drive;
    EnumState<KorgClippingCurve> clippingCurve;
    EnumState<FilterWrapperTypeWithoutByPass> typeWithoutBypass;

    static const TypeDescriptor& getStaticDescriptor();
};

/** The Filter module state ("FilterState"). */
class FilterFlexerState : public FlexerState<FilterFlexerState, FilterFlexerBandState>
{
public:
    explicit FilterFlexerState (OwnerList* owner);
    ~FilterFlexerState() override;

    static const TypeDescriptor& getStaticDescriptor();
};
