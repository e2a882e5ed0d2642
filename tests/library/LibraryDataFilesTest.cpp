#include "library/LibraryDataFiles.h"

#include <gtest/gtest.h>

TEST (LibraryDataFiles, PathsHashesAndBase64Url)
{
    EXPECT_EQ (LibraryDataFiles::base64UrlEncode ("\xfb\xff", 2), "-_8") << "URL alphabet, no padding";
    EXPECT_EQ (LibraryDataFiles::base64UrlEncode ("abc", 3), "YWJj");
    juce::MemoryBlock empty;
    EXPECT_EQ (LibraryDataFiles::contentHash (empty), "d41d8cd98f00b204e9800998ecf8427e") << "MD5 of no text";
    EXPECT_EQ (LibraryDataFiles::presetDataFilePath ("/data", "abcdef"), "/data/ab/abcdef.dat");
    for (const auto* bad : { "", "a", "../x", "a/b", "a.b" })
        EXPECT_EQ (LibraryDataFiles::presetDataFilePath ("/data", bad), "") << bad;
}
