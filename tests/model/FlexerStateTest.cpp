#include "ModuleStateTestSupport.h"

using namespace ModuleStateTest;

namespace
{
struct Kind
{
    FlexerId id;
    const char* key;
    const char* typeName;
    const char* bandTypeName;
    int sections;
};

const Kind kinds[] = {
    { TimeFlexerId, "time", "TimeState", "TimeBandState", 1 },
    { CrushFlexerId, "crush", "CrushState", "CrushBandState", 2 },
    { FilterFlexerId, "filter", "FilterState", "FilterBandState", 2 },
    { PanFlexerId, "pan", "PanState", "PanBandState", 1 },
    { ReverbFlexerId, "reverb", "ReverbState", "ReverbBandState", 2 },
    { VolumeFlexerId, "volume", "VolumeState", "VolumeBandState", 1 },
    { DelayFlexerId, "delay", "DelayState", "DelayBandState", 3 },
    { WidthFlexerId, "width", "WidthState", "WidthBandState", 1 },
    { NoiseFlexerId, "noise", "NoiseState", "NoiseBandState", 2 },
    { DriveFlexerId, "drive", "DriveState", "DriveBandState", 1 },
    { DynamicsFlexerId, "dynamics", "DynamicsState", "DynamicsBandState", 1 },
    { LiquidFlexerId, "liquid", "LiquidState", "LiquidBandState", 2 },
    { OscilloscopeFlexerId, "oscilloscope", "OscilloscopeState", "OscilloscopeBandState", 1 },
    { ShiftFlexerId, "shift", "ShiftState", "ShiftFlexerBandState", 2 },
    { LimiterFlexerId, "limiter", "LimiterState", "LimiterBandState", 1 },
    { PitchFlexerId, "pitch", "PitchState", "PitchBandState", 2 },
};
} // namespace

TEST (FlexerState, SixteenStatesTakeListIndicesEqualToTheirIds)
{
    SixteenModuleStates states;
    ASSERT_EQ (states.list.size(), 16u);
    for (int i = 0; i < 16; ++i)
    {
        EXPECT_EQ (states.list[(size_t)i]->getListIndex(), i);
        EXPECT_EQ (states.list[(size_t)i]->getFlexerId(), i);
    }
}

TEST (FlexerState, WithoutOwnerTheListIndexIsMinusOne)
{
    auto state = makeModule<VolumeFlexerState>();
    EXPECT_EQ (state->getListIndex(), -1);
    EXPECT_EQ (state->getFlexerId(), VolumeFlexerId);
}

TEST (FlexerState, EveryKindEncodesTheCommonMembersThenLinkFlagsAndThreeBands)
{
    SixteenModuleStates states;
    for (const auto& kind : kinds)
    {
        SCOPED_TRACE (kind.typeName);
        auto& state = *states.list[(size_t)kind.id];
        const auto tree = encode (state);

        EXPECT_EQ (tree.getType().toString(), kind.typeName);
        ASSERT_GE (tree.getNumChildren(), 9);
        auto common = commonModuleChildren();
        for (size_t i = 0; i < common.size(); ++i)
        {
            EXPECT_EQ (tree.getChild ((int)i).getType().toString(), common[i].type);
            EXPECT_EQ (tree.getChild ((int)i).getProperty ("id").toString(), common[i].id);
            EXPECT_TRUE (sameValue (tree.getChild ((int)i).getProperty ("value"), common[i].value));
        }

        expectChildren (child (tree, "split"),
                        { { "float", "lowFrequencyParameter", 0.0 },
                          { "int", "lowSlope", 0 },
                          { "float", "highFrequencyParameter", 1.0 },
                          { "int", "highSlope", 0 },
                          { "int", "selectedBand", 1 },
                          { "bool", "soloSelectedBand", false } });

        std::vector<Child> flags ((size_t)kind.sections, Child{ "bool", "", true });
        expectChildren (child (tree, "linkLfosInSections"), flags);

        const auto bands = child (tree, "bands");
        ASSERT_EQ (bands.getNumChildren(), 3);
        for (int b = 0; b < 3; ++b)
        {
            EXPECT_EQ (bands.getChild (b).getType().toString(), kind.bandTypeName);
            EXPECT_EQ (bands.getChild (b).getChild (0).getProperty ("id").toString(), "mix");
        }
    }
}

TEST (FlexerState, EveryKindDecodesItsOwnEncodingToTheSameBytes)
{
    SixteenModuleStates first;
    first.drive.on.set (true);
    first.delay.bands[Defs::Band::high].feedback.set (0.25f);
    first.noise.bands[Defs::Band::low].file.set ("My Noises/rain.wav");

    SixteenModuleStates second;
    for (const auto& kind : kinds)
    {
        SCOPED_TRACE (kind.typeName);
        const auto tree = encode (*first.list[(size_t)kind.id]);
        const auto messages = decodeInto (tree, *second.list[(size_t)kind.id]);
        EXPECT_TRUE (messages.isEmpty()) << messages.joinIntoString ("\n");
        EXPECT_EQ (toBytes (tree), toBytes (encode (*second.list[(size_t)kind.id])));
    }
    EXPECT_TRUE (second.drive.on.getValue());
    EXPECT_EQ (second.delay.bands[Defs::Band::high].feedback.getValue(), 0.25f);
    EXPECT_EQ (second.noise.bands[Defs::Band::low].file.getValue(), "My Noises/rain.wav");
}

TEST (FlexerState, BandsAndLinkFlagsAreReachedByIndexAndCheckedAtTheEdges)
{
    SixteenModuleStates states;
    auto& delay = states.delay;

    const Defs::Band order[] = { Defs::Band::low, Defs::Band::mid, Defs::Band::high };
    for (int b = 0; b < 3; ++b)
    {
        auto* band = delay.getBandState (order[b]);
        ASSERT_NE (band, nullptr);
        EXPECT_EQ (band, delay.getBandState (order[b]));
        EXPECT_EQ (band, &delay.bands[order[b]]);
        EXPECT_EQ (band->getFlexerId(), DelayFlexerId);
    }
    EXPECT_EQ (delay.getBandState (static_cast<Defs::Band> (3)), nullptr);
    EXPECT_EQ (delay.getBandState (static_cast<Defs::Band> (-1)), nullptr);

    // The module part of the section id is not read.
    EXPECT_EQ (delay.getLinkLfosInSection ({ TimeFlexerId, 1 }), &delay.linkLfosInSections.get (1));
    EXPECT_EQ (delay.getLinkLfosInSection ({ DelayFlexerId, 2 }), &delay.linkLfosInSections.get (2));
    EXPECT_EQ (delay.getLinkLfosInSection ({ DelayFlexerId, 3 }), nullptr);
    EXPECT_EQ (states.time.getLinkLfosInSection ({ TimeFlexerId, 1 }), nullptr);
}

TEST (FlexerState, ModuleStatesAreNeverCreatedByTheFramework)
{
    auto state = makeModule<LiquidFlexerState>();
    std::unique_ptr<StateModel> clone (state->clone());
    EXPECT_EQ (clone, nullptr);
    EXPECT_EQ (state->createEmpty(), nullptr);
    EXPECT_EQ (&state->getMemberTable(), &state->getMemberTable());
    EXPECT_EQ (&LiquidFlexerState::getStaticDescriptor(), &LiquidFlexerState::getStaticDescriptor());
}

TEST (FlexerState, BandsCloneIntoEqualNewObjects)
{
    auto state = makeModule<DriveFlexerState>();
    state->bands[Defs::Band::mid].push.set (0.75f);

    std::unique_ptr<StateModel> clone (state->bands[Defs::Band::mid].clone());
    auto* band = dynamic_cast<DriveFlexerBandState*> (clone.get());
    ASSERT_NE (band, nullptr);
    EXPECT_NE (band, &state->bands[Defs::Band::mid]);
    EXPECT_EQ (band->push.getValue(), 0.75f);
    EXPECT_EQ (toBytes (encodeObject (*band)), toBytes (encodeObject (state->bands[Defs::Band::mid])));
}
