#include "ModuleStateTestSupport.h"

using namespace ModuleStateTest;

TEST (NormalisedFloatState, DecodedValuesOutsideTheRangeAreClampedAndReported)
{
    WidthFlexerBandState source;
    const auto tree = encodeObject (source);

    struct Case
    {
        juce::var stored;
        float decoded;
        int messages;
    };
    const Case cases[] = {
        { 0.25, 0.25f, 0 },
        { 1.7, 1.0f, 1 },
        { -0.2, 0.0f, 1 },
        { std::nan (""), 0.5f, 1 },
        { -std::numeric_limits<double>::infinity(), 0.5f, 1 },
    };

    for (const auto& c : cases)
    {
        auto damaged = tree.createCopy();
        child (damaged, "gain").setProperty ("value", c.stored, nullptr);
        WidthFlexerBandState target;
        const auto messages = decodeInto (damaged, target);
        EXPECT_EQ (target.gain.getValue(), c.decoded) << c.stored.toString();
        EXPECT_EQ (messages.size(), c.messages) << messages.joinIntoString ("\n");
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
