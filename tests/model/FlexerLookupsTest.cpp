#include <gtest/gtest.h>

#include "model/FlexerLookups.h"

TEST (FlexerLookups, SectionConfigFallsBackInsteadOfReadingPastTheCatalogue)
{
    EXPECT_EQ (getFlexerSectionConfig ({ ReverbFlexerId, 1 }).name, "Volume");
    EXPECT_EQ (getFlexerSectionConfig ({ ReverbFlexerId, 0 }).name, "Send");

    struct Case
    {
        SectionId asked;
        SectionId answered;
    };
    const Case cases[] = {
        { { ReverbFlexerId, 2 }, { ReverbFlexerId, 0 } },
        { { ReverbFlexerId, -1 }, { ReverbFlexerId, 0 } },
        { { 16, 0 }, { TimeFlexerId, 0 } },
        { { -1, 0 }, { TimeFlexerId, 0 } },
        { { DelayFlexerId, 2 }, { DelayFlexerId, 2 } },
    };
    for (const auto& c : cases)
        EXPECT_EQ (getFlexerSectionConfig (c.asked).sectionId, c.answered)
            << c.asked.flexerId << "/" << c.asked.localSectionIndex;
}

TEST (FlexerLookups, NamesComeInAscendingIdOrder)
{
    EXPECT_EQ (getFlexerNames ({ DynamicsFlexerId, VolumeFlexerId }), juce::StringArray ({ "Volume", "Compressor" }));
    EXPECT_TRUE (getFlexerNames ({}).isEmpty());
    EXPECT_EQ (getFlexerNames ({ static_cast<FlexerId> (16), TimeFlexerId }), juce::StringArray ({ "Time" }));
}

TEST (FlexerLookups, BandMenuNames)
{
    struct Case
    {
        SectionId section;
        Defs::Band band;
        const char* expected;
    };
    const Case cases[] = {
        { { VolumeFlexerId, 0 }, Defs::Band::mid, "Volume (mid band)" },
        { { VolumeFlexerId, 0 }, Defs::Band::high, "Volume (high band)" },
        { { ReverbFlexerId, 0 }, Defs::Band::low, "Reverb Send (low band)" },
        { { ReverbFlexerId, 1 }, Defs::Band::high, "Reverb Volume (high band)" },
        { { DynamicsFlexerId, 0 }, Defs::Band::low, "Compressor (low band)" },
        { { NoiseFlexerId, 1 }, Defs::Band::mid, "Noise Pitch (mid band)" },
        { { NoiseFlexerId, 5 }, Defs::Band::mid, "Noise (mid band)" },
        { { 16, 0 }, Defs::Band::mid, "" },
        { { VolumeFlexerId, 0 }, static_cast<Defs::Band> (3), "" },
    };

    for (const auto& c : cases)
    {
        juce::String out ("stale");
        createBandMenuNames (out, { c.section, c.band });
        EXPECT_EQ (out, c.expected);
    }
}

TEST (FlexerLookups, TaggedModulesAreTimePitchDrive)
{
    EXPECT_EQ (getTaggedFlexerIds(), (std::vector<FlexerId>{ TimeFlexerId, PitchFlexerId, DriveFlexerId }));
}

TEST (FlexerCatalogue, RowsCarryTheFlagsTheStatesRead)
{
    EXPECT_TRUE (getFlexerConfig (ReverbFlexerId).mixIsDryWet);
    EXPECT_TRUE (getFlexerConfig (DelayFlexerId).mixIsDryWet);
    EXPECT_TRUE (getFlexerConfig (PitchFlexerId).mixIsDryWet);
    EXPECT_FALSE (getFlexerConfig (VolumeFlexerId).mixIsDryWet);

    int compressorRows = 0;
    for (int id = 0; id < numFlexerIds; ++id)
    {
        const auto& config = getFlexerConfig (static_cast<FlexerId> (id));
        EXPECT_EQ (config.id, id);
        for (size_t i = 0; i < config.sections.size(); ++i)
        {
            EXPECT_EQ (config.sections[i].sectionId, (SectionId{ id, (int)i }));
            compressorRows += config.sections[i].envelopeIsCompressor ? 1 : 0;
        }
    }
    EXPECT_EQ (compressorRows, 1);
    EXPECT_TRUE (getFlexerSectionConfig ({ DynamicsFlexerId, 0 }).envelopeIsCompressor);
    EXPECT_TRUE (getFlexerSectionConfig ({ ReverbFlexerId, 1 }).wrapLane);
    EXPECT_TRUE (getFlexerSectionConfig ({ NoiseFlexerId, 0 }).envelopeModeFollow);
    EXPECT_FALSE (getFlexerSectionConfig ({ NoiseFlexerId, 1 }).envelopeModeFollow);
    EXPECT_EQ (getFlexerSectionConfig ({ NoiseFlexerId, 1 }).multipliers, (std::array<int, 3>{ 1, 2, 4 }));
}
