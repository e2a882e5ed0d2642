#include "document/DocumentFilePaths.h"

#include <gtest/gtest.h>

TEST (DocumentFilePaths, PathsResolveOnlyInsideTheirSource)
{
    const auto base = juce::File::getSpecialLocation (juce::File::tempDirectory).getChildFile ("kestrelon-paths");
    MultiSourceFilePathProvider provider ("NoiseProvider");
    provider.setSource ({}, base.getChildFile ("factory").getFullPathName());
    provider.setSource ("custom", base.getChildFile ("user").getFullPathName());

    struct Case
    {
        const char* path;
        juce::File expected;
    };
    const Case cases[] = {
        { "", {} },
        { "1 NOISE/a.wav", base.getChildFile ("factory/1 NOISE/a.wav") },
        { ":custom/My/b.wav", base.getChildFile ("user/My/b.wav") },
        { ":custom", base.getChildFile ("user") },
        { ":custom/", base.getChildFile ("user") },
        { ":other/b.wav", {} },
        { "custom/b.wav", base.getChildFile ("factory/custom/b.wav") },
        { ":custom/../factory/x.wav", {} },
        { "../../etc/passwd", {} },
        { "a/./b.wav", {} },
        { ":custom//etc/passwd", {} },
        { "/etc/passwd", {} },
        // ":" and a leading "~" are ordinary characters of a name, inside the source like any other.
        { "~/secret", juce::File (base.getFullPathName() + "/factory/~/secret") },
        { ":custom/Take 1: Kick.wav", juce::File (base.getFullPathName() + "/user/Take 1: Kick.wav") },
        { ":custom/~Kick.wav", juce::File (base.getFullPathName() + "/user/~Kick.wav") },
        { ":custom/C:/x.wav", juce::File (base.getFullPathName() + "/user/C:/x.wav") },
        { "a\\..\\..\\b", {} },
        { "a//b.wav", {} },
        { ":custom/My/b.wav/", {} },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.path);
        EXPECT_EQ (DocumentFilePaths::resolve (provider, c.path), c.expected);
    }

    // The marker alone names the source with the empty name.
    EXPECT_EQ (DocumentFilePaths::resolve (provider, ":"), base.getChildFile ("factory"));

    MultiSourceFilePathProvider noDefault ("ReverbProvider");
    EXPECT_EQ (DocumentFilePaths::resolve (noDefault, "1 NOISE/a.wav"), juce::File());
}
