#include "library/LibraryDataFiles.h"

#include <gtest/gtest.h>

TEST (LibraryDataFiles, PathsHashesAndBase64Url)
{
    EXPECT_EQ (LibraryDataFiles::base64UrlEncode ("\xfb\xff", 2), "-_8") << "URL alphabet, no padding";
    EXPECT_EQ (LibraryDataFiles::base64UrlEncode ("abc", 3), "YWJj");
    juce::MemoryBlock empty;
    EXPECT_EQ (LibraryDataFiles::contentHash (empty), "d41d8cd98f00b204e9800998ecf8427e") << "MD5 of no text";
    const juce::String hash ("0123456789abcdef0123456789abcdef");
    EXPECT_EQ (LibraryDataFiles::presetDataFilePath ("/data", hash), "/data/0/1/" + hash + ".dat");
    for (const auto* bad : { "",
                             "a",
                             "ab",
                             "../x",
                             "a/b",
                             "a.b",
                             "0123456789ABCDEF0123456789abcdef",
                             "0123456789abcdef0123456789abcde",
                             "0123456789abcdef0123456789abcdef0",
                             "../3456789abcdef0123456789abcdef" })
        EXPECT_EQ (LibraryDataFiles::presetDataFilePath ("/data", bad), "") << bad;
}
