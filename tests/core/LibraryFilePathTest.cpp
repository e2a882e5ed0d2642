#include <gtest/gtest.h>

#include "core/LibraryFilePath.h"

TEST (LibraryFilePath, OnlyPathsInsideTheFolderResolve)
{
    const auto folder = juce::File::getSpecialLocation (juce::File::tempDirectory).getChildFile ("library");

    struct Case
    {
        const char* path;
        bool resolves;
    };
    const Case cases[] = {
        { "1 NOISE/1 Basic/1 White Noise 110.generated", true },
        { "01 HALL/00 Standard/00 Off 0.generated", true },
        { "My Noises/rain.wav", true },
        { "a..b/file.wav", true },
        { "", false },
        { "   ", false },
        { "/etc/passwd", false },
        { "\\share\\file.wav", false },
        { "~/secret.wav", false },
        { "C:/file.wav", false },
        { "../outside.wav", false },
        { "1 NOISE/../../outside.wav", false },
        { "1 NOISE\\..\\..\\outside.wav", false },
        { "..", false },
    };

    for (const auto& c : cases)
    {
        const auto resolved = LibraryFilePath::resolveInside (folder, c.path);
        EXPECT_EQ (resolved.has_value(), c.resolves) << c.path;
        if (resolved)
            EXPECT_TRUE (resolved->isAChildOf (folder)) << c.path;
    }
}

TEST (LibraryFilePath, NoFolderResolvesNothing)
{
    EXPECT_FALSE (LibraryFilePath::resolveInside (juce::File(), "1 NOISE/file.wav").has_value());
}
