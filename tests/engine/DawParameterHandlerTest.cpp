#include <gtest/gtest.h>

#include "ParameterTestStates.h"
#include "engine/FlexerParameterCreator.h"
#include "model/FlexerCatalogue.h"

namespace
{
/** The whole host parameter list of a plug-in instance. */
struct FullParameterList
{
    ParameterTestStates states;
    ParameterTestHost host;

    FullParameterList() { host.handler.createParameters (DawParameterTargets::of (states)); }

    juce::String name (int index) { return host.handler.getParameter (index)->getName (1000); }
    bool isPlaceholder (int index) { return name (index) == DawParameterHandler::placeholderName; }
};
} // namespace

TEST (DawParameterHandler, FixedLayoutOfTheHostParameterList)
{
    FullParameterList list;
    auto& handler = list.host.handler;

    EXPECT_EQ (handler.getCount(), 2956);
    EXPECT_EQ (list.host.processor.getParameters().size(), 2956);
    for (int i = 0; i < handler.getCount(); ++i)
        EXPECT_EQ (list.host.processor.getParameters()[i], handler.getParameter (i)) << "JUCE index equals ours";

    EXPECT_TRUE (list.isPlaceholder (0));
    EXPECT_TRUE (list.isPlaceholder (1));
    EXPECT_EQ (list.name (2), "Bypass");
    EXPECT_EQ (list.name (3), "Master Mix");
    for (int i = 4; i < 16; ++i)
        EXPECT_TRUE (list.isPlaceholder (i)) << i;
    EXPECT_EQ (handler.getBypassIndex(), 2);
    EXPECT_TRUE (handler.hasBypass());
    EXPECT_EQ (handler.getBypassParameter(), handler.getParameter (2));

    struct Start
    {
        int index;
        const char* name;
    };
    const Start starts[] = {
        { 16, "TimeFlexer On" },     { 104, "DriveFlexer On" },          { 284, "NoiseFlexer On" },
        { 436, "FilterFlexer On" },  { 664, "LiquidFlexer On" },         { 900, "CrushFlexer On" },
        { 1148, "VolumeFlexer On" }, { 1228, "PanFlexer On" },           { 1396, "WidthFlexer On" },
        { 1560, "Compressor On" },   { 1716, "Noise Pitch Low Length" }, { 1776, "ReverbFlexer On" },
        { 1980, "PitchFlexer On" },
    };
    for (const auto& s : starts)
        EXPECT_EQ (list.name (s.index), s.name) << s.index;

    int bound = 0, lastBound = 0;
    for (int i = 0; i < handler.getCount(); ++i)
    {
        const bool placeholder = list.isPlaceholder (i);
        EXPECT_EQ (handler.getParameter (i)->isAutomatable(), ! placeholder) << i;
        if (! placeholder)
        {
            ++bound;
            lastBound = i;
        }
    }
    EXPECT_EQ (bound, 875);
    EXPECT_LE (lastBound, 2239);
    EXPECT_GT (lastBound, 1980);
}

TEST (DawParameterHandler, NamesOfTheModuleBlocks)
{
    FullParameterList list;
    struct Case
    {
        int index;
        const char* name;
    };
    const Case cases[] = {
        // Time's common block, then its section: the empty prefix leaves one blank between the parts.
        { 17, "Time Low Mix" },
        { 18, "Time Mid Mix" },
        { 19, "Time High Mix" },
        { 20, "Time Low Split" },
        { 21, "Time High Split" },
        { 24, "Time Low Length" },
        { 25, "Time Low Speed" },
        { 26, "Time Low Wave" },
        { 27, "Time Low Smooth" },
        { 28, "Time Low Timing Mode" },
        { 32, "Time Mid Length" },
        // Drive's section with its envelope follower, then its own parameters.
        { 112, "Drive Low Length" },
        { 120, "Drive Low Env Active" },
        { 122, "Drive Low Env HP" },
        { 123, "Drive Low Env LP" },
        { 124, "Drive Low Env Threshold" },
        { 125, "Drive Low Env Amount" },
        { 126, "Drive Low Env Depth" },
        { 127, "Drive Low Env Attack" },
        { 128, "Drive Low Env Hold" },
        { 129, "Drive Low Env Release" },
        { 130, "Drive Low Env Shift" },
        { 252, "Drive Low Push" },
        { 253, "Drive Low Grip" },
        { 254, "Drive Low Tone" },
        { 255, "Drive Low Accent" },
        { 256, "Drive Low Input Gain" },
        { 257, "Drive Low Output Gain" },
        { 260, "Drive Mid Push" },
        // Crush's prefixed sections.
        { 908, "Crush Bits Low Length" },
        { 1156, "Volume Low Length" },
    };
    for (const auto& c : cases)
        EXPECT_EQ (list.name (c.index), c.name) << c.index;
}

TEST (DawParameterHandler, DynamicsKeepsItsEnvelopeParametersWhereLfoModulesHaveThem)
{
    FullParameterList list;
    // Dynamics' section block starts after its eight-entry common block; the LFO part is eight placeholders.
    const int section = 1560 + 8;
    for (int i = 0; i < 8; ++i)
        EXPECT_TRUE (list.isPlaceholder (section + i)) << i;
    EXPECT_EQ (list.name (section + 8), "Compressor Low Env Active");
    EXPECT_EQ (list.name (section + 10), "Compressor Low Env HP");
    EXPECT_EQ (list.name (section + 18), "Compressor Low Env Makeup ") << "the name keeps its trailing blank";
    EXPECT_TRUE (list.isPlaceholder (section + 19));

    // A module with LFO parameters has its envelope part at the same offset.
    EXPECT_EQ (list.name (112 + 8), "Drive Low Env Active");
}

TEST (DawParameterHandler, NoiseSecondSectionFollowsOscilloscopesEmptyBlock)
{
    FullParameterList list;
    EXPECT_EQ (list.name (1716 - 1), DawParameterHandler::placeholderName);
    EXPECT_EQ (list.name (1716), "Noise Pitch Low Length");
    EXPECT_EQ (list.name (1716 + 8), "Noise Pitch Low Env Active");
    EXPECT_EQ (list.name (1716 + 10), "Noise Pitch Low Env Threshold") << "no HP and LP on Noise's pitch section";
    EXPECT_EQ (list.name (1716 + 16), "Noise Pitch Low Env Shift");
    EXPECT_EQ (list.name (284 + 8 + 10), "Noise Volume Low Env Threshold") << "neither HP, LP nor Shift";
}

TEST (DawParameterHandler, ParametersAreFoundByTheirModel)
{
    FullParameterList list;
    auto& handler = list.host.handler;
    auto& volume = list.states.module<VolumeFlexerState> (VolumeFlexerId);

    EXPECT_EQ (handler.findParameterForModel (list.states.bypassed), std::optional<int> (2));
    EXPECT_EQ (handler.findParameterForModel (list.states.masterMix), std::optional<int> (3));
    EXPECT_EQ (handler.findParameterForModel (volume.on), std::optional<int> (1148));
    EXPECT_EQ (handler.findParameterForModel (volume.getBand (Defs::Band::low)->volume.lfo.length),
               std::optional<int> (1156));
    EXPECT_EQ (handler.findParameterForModel (volume.visible), std::nullopt) << "no host parameter";
}

TEST (DawParameterHandler, OnlyOfferedModulesWithAStateGetParameters)
{
    ParameterTestStates states;
    ParameterTestHost host;
    auto targets = DawParameterTargets::of (states);
    targets.modules[VolumeFlexerId] = nullptr;
    host.handler.createParameters (targets);

    EXPECT_EQ (host.handler.getCount(), 2956);
    for (int i = 0; i < host.handler.getCount(); ++i)
    {
        const auto name = host.handler.getParameter (i)->getName (1000);
        EXPECT_FALSE (name.startsWith ("Volume") || name.startsWith ("Delay") || name.startsWith ("Shift")
                      || name.startsWith ("Limiter"))
            << name;
    }
}

TEST (DawParameterHandler, StateValuesBecomeHostValuesAndDefaults)
{
    FullParameterList list;
    auto& volume = list.states.module<VolumeFlexerState> (VolumeFlexerId);
    volume.getBand (Defs::Band::mid)->mix.setValueNormalised (StateUpdateContext::make (2), 0.25f);
    volume.on.setValueIndex (1, StateUpdateContext::make (2));

    list.host.handler.takeValuesFromState (true);
    EXPECT_FLOAT_EQ (list.host.handler.getParameter (1150)->getValue(), 0.25f);
    EXPECT_FLOAT_EQ (list.host.handler.getParameter (1150)->getDefaultValue(), 0.25f);
    EXPECT_FLOAT_EQ (list.host.handler.getParameter (1148)->getValue(), 1.0f);
}
