#include "ModuleStateTestSupport.h"

using namespace ModuleStateTest;

TEST (FlexerBandStateBase, MixReadsAsPercentOrDryWetByModule)
{
    VolumeFlexerBandState volume;
    ReverbFlexerBandState reverb;

    struct Case
    {
        float value;
        const char* percent;
        const char* dryWet;
    };
    for (auto c : { Case{ 1.0f, "100%", "0:100" },
                    Case{ 0.0f, "0%", "100:0" },
                    Case{ 0.75f, "75%", "50:100" },
                    Case{ 0.5f, "50%", "100:100" },
                    Case{ 0.505f, "50%", "99:100" } })
    {
        EXPECT_EQ (textOf (volume.mix, c.value), c.percent) << c.value;
        EXPECT_EQ (textOf (reverb.mix, c.value), c.dryWet) << c.value;
    }
}

TEST (FlexerBandStateBase, SectionsAreListedInLocalIndexOrderWithTheBandsModule)
{
    CrushFlexerBandState band;
    ASSERT_EQ (band.getSections().size(), 2u);
    EXPECT_EQ (band.getSection (0), &band.bits);
    EXPECT_EQ (band.getSection (1), &band.decimate);
    EXPECT_EQ (band.getSection (2), nullptr);
    EXPECT_EQ (band.getSection (-1), nullptr);
    for (auto* section : band.getSections())
        EXPECT_EQ (section->getFlexerId(), CrushFlexerId);
    EXPECT_EQ (band.getSection (1)->getLocalSectionIndex(), 1);
}

TEST (FlexerBandStateBase, EveryBandElementStartsWithMix)
{
    EXPECT_EQ (encodeObject (*std::make_unique<PitchFlexerBandState>()).getChild (0).getProperty ("id"),
               juce::var ("mix"));
    EXPECT_EQ (encodeObject (*std::make_unique<TimeFlexerBandState>()).getChild (0).getProperty ("id"),
               juce::var ("mix"));
}
