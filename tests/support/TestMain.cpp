#include "core/JuceHeaders.h"

#include <gtest/gtest.h>

// JUCE is initialised once for the whole run, so tests can create processors,
// components and timers without a display.
int main (int argc, char** argv)
{
    ::testing::InitGoogleTest (&argc, argv);
    juce::ScopedJuceInitialiser_GUI juce;
    return RUN_ALL_TESTS();
}
