#include "ModuleStateTestSupport.h"

using namespace ModuleStateTest;

TEST (NormalisedFloatState, DecodedValuesOutsideTheRangeAreClampedWithAWarningAndNonFiniteOnesAreErrors)
{
    WidthFlexerBandState source;
    const auto tree = encodeObject (source);

    struct Case
    {
        juce::var stored;
        float decoded;
        juce::StringArray errors;
        juce::StringArray warnings;
    };
    const Case cases[] = {
        { 0.25, 0.25f, {}, {} },
        { 1.7, 1.0f, {}, { "WidthBandState field gain has out-of-range value 1.7, 1 used" } },
        { -0.2, 0.0f, {}, { "WidthBandState field gain has out-of-range value -0.2, 0 used" } },
        { std::nan (""), 0.5f, { "WidthBandState field gain has unusable value nan, default used" }, {} },
        { -std::numeric_limits<double>::infinity(),
          0.5f,
          { "WidthBandState field gain has unusable value -inf, default used" },
          {} },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE ((double) c.stored); // not var::toString, whose JUCE conversion of NaN is undefined
        auto damaged = tree.createCopy();
        child (damaged, "gain").setProperty ("value", c.stored, nullptr);
        WidthFlexerBandState target;
        ValueTreeTranscoderSettings settings;
        ValueTreeDecoder (settings).decode (damaged, target.getTypeDescriptor(), dynamic_cast<void*> (&target));
        EXPECT_EQ (target.gain.getValue(), c.decoded);
        EXPECT_EQ (settings.getMessages(), c.errors);
        EXPECT_EQ (settings.getWarnings(), c.warnings);
    }
}

TEST (NormalisedFloatState, PitchOffsetKeepsSemitonesOutsideTheUnitRange)
{
    FlexerLfoState source;
    source.pitchOffset.set (-12.0f);
    FlexerLfoState target;
    EXPECT_TRUE (decodeInto (encodeObject (source), target).isEmpty());
    EXPECT_EQ (target.pitchOffset.getValue(), -12.0f);
}
