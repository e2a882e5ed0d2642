#include "modules/pitch/PitchFlexerSettings.h"
#include "modules/pitch/PitchFlexerProcessor.h"

#include "support/engine/ModuleTestHelpers.h"

#include <gtest/gtest.h>

TEST (PitchFlexerSettings, OneTransitionModeServesEveryInstanceAndStaysAtZero)
{
    ProductTestInstance first ("N", 44100.0);
    ProductTestInstance second ("N", 44100.0);
    ASSERT_NE (ModuleTestHelpers::processorOf<PitchFlexerProcessor> (first, PitchFlexerId), nullptr);
    ASSERT_NE (ModuleTestHelpers::processorOf<PitchFlexerProcessor> (second, PitchFlexerId), nullptr);
    auto& setting = PitchFlexerSettings::transitionMode();
    EXPECT_EQ (&setting, &PitchFlexerSettings::transitionMode()) << "built once for the process";
    EXPECT_EQ (setting.getValueIndex(), 0);
    EXPECT_EQ (setting.getNumChoices(), 3);
    EXPECT_EQ (setting.getValueText(), "0");
    EXPECT_EQ (&PitchFlexerSettings::onsetSettings(), &PitchFlexerSettings::onsetSettings());
    EXPECT_EQ (PitchFlexerSettings::onsetSettings().peakThreshold.getValue(), 0.5f);
}

TEST (PitchFlexerSettings, TransitionModeStepsFromNormalisedValues)
{
    // A setting of the same kind (the process-wide one is never changed): index trunc(2 x + 0.5).
    EnumState<WsolaTransitionMode> setting;
    struct Case
    {
        float normalised;
        int step;
    };
    for (auto c :
         { Case{ 0.0f, 0 }, Case{ 0.24f, 0 }, Case{ 0.26f, 1 }, Case{ 0.74f, 1 }, Case{ 0.76f, 2 }, Case{ 1.0f, 2 } })
    {
        setting.setValueNormalised ({}, c.normalised);
        EXPECT_EQ (setting.getValueIndex(), c.step) << c.normalised;
        EXPECT_EQ (setting.getTextForIndex (c.step), juce::String (c.step));
    }
    EXPECT_EQ (setting.getNextIndex(), 0) << "(2 + 1) mod 3";
    EXPECT_EQ (setting.getPreviousIndex(), 1);
}
