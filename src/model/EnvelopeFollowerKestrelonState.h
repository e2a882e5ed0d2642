#pragma once

#include "model/FlexerCatalogue.h"
#include "state/ClassDescriptorBuilder.h"
#include "state/ComplexStateModel.h"
#include "model/NormalisedFloatState.h"
#include "state/IntBasedState.h"

/** How the follower's envelope acts on the section's modulation: added ("Add", or "Follow" in follow rows) or
    multiplied ("Multiply", or "Duck"). */
enum class EnvelopeFollowerKestrelonMode : std::int32_t
{
    Add = 0,
    Multiply = 1
};

/** Which of the catalogue row's three depth factors scales the follower. */
enum class EnvelopeFollowerKestrelonDepth : std::int32_t
{
    First = 0,
    Second = 1,
    Third = 2
};

template <>
struct EnumValueCount<EnvelopeFollowerKestrelonMode>
{
    static constexpr int value = 2;
};

template <>
struct EnumValueCount<EnvelopeFollowerKestrelonDepth>
{
    static constexpr int value = 3;
};

/** The envelope-follower settings of one envelope section: whether it is on, what it listens to, its detector
    (threshold, times, knee) and how it acts on the modulation (mode, amount, depth, offset, makeup).

    Built from the section's catalogue row, which chooses the value texts: a compressor row reads threshold, amount
    and release as a compressor's; the other rows' amount text follows the current mode and depth. "expanded" is
    editor view state and never saved. Used by the thread of its tree's domain. */
class EnvelopeFollowerKestrelonState : public ComplexStateModel
{
public:
    explicit EnvelopeFollowerKestrelonState (const FlexerSectionConfig& row);
    ~EnvelopeFollowerKestrelonState() override;

    // Declaration order is construction order: mode and depth exist before the amount text that reads them.
    BoolState active;
    BoolState expanded;
    EnumState<EnvelopeFollowerKestrelonMode> mode;
    BoolState useSidechain;
    BoolState filterSetupIsFree;
    NormalisedFloatState hpCutoff;
    NormalisedFloatState lpCutoff;
    EnumState<EnvelopeFollowerKestrelonDepth> depth;
    NormalisedFloatState threshold;
    NormalisedFloatState amount;
    NormalisedFloatState attack;
    NormalisedFloatState hold;
    NormalisedFloatState release;
    BoolState autoRelease;
    NormalisedFloatState knee;
    NormalisedFloatState offset;
    NormalisedFloatState makeup;
    BoolState autoMakeup;

    /** The "KestrelonEnvelopeFollowerState" descriptor, built once. */
    static const TypeDescriptor& getStaticDescriptor();
    const TypeDescriptor& getTypeDescriptor() const override { return getStaticDescriptor(); }
    /** A follower cannot be made without its catalogue row. */
    ComplexStateModel* createEmpty() const override { return nullptr; }

    /** The amount converter of rows without the compressor flag: it reads the row's depth factors and follow flag
        and the current mode and depth on every call. */
    static std::shared_ptr<const FloatStateStringConverter>
    createAmountStringConverter (const FlexerSectionConfig& row,
                                 const EnumState<EnvelopeFollowerKestrelonMode>& mode,
                                 const EnumState<EnvelopeFollowerKestrelonDepth>& depth);

    /** The amount text for value x with depth factor m (1, 2, 4 or 8) in the given mode; empty for another factor or
        mode. */
    static juce::String amountToText (float x, int factor, int modeValue, bool followRow);

    // Value texts of the members, value x in 0..1.
    static juce::String hpCutoffToText (float x);
    static juce::String lpCutoffToText (float x);
    static juce::String levelToText (float x);
    static juce::String compressorThresholdToText (float x);
    static juce::String ratioToText (float x);
    static juce::String followerTimeToText (float seconds);
    static juce::String attackToText (float x);
    static juce::String holdToText (float x);
    static juce::String releaseToText (float x);
    static juce::String compressorReleaseToText (float x);
    static juce::String offsetToText (float x);
    static juce::String makeupToText (float x);
};
