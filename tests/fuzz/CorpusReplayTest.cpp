#include "FuzzTargets.h"

#include <gtest/gtest.h>

namespace
{
juce::File corpusFolder (const char* name)
{
    return juce::File (KESTRELON_SOURCE_DIR).getChildFile ("tests/fuzz/corpus").getChildFile (name);
}
} // namespace

/** Every committed input of every fuzz target (the seeds, the minimised corpus and each input that once found a
    fault) goes through its target again: each must return cleanly, in the normal build as in the sanitizer builds. */
TEST (FuzzCorpus, EveryCommittedInputReplaysCleanly)
{
    for (const auto* name : FuzzTargets::names)
    {
        SCOPED_TRACE (name);
        const auto function = FuzzTargets::find (name);
        ASSERT_NE (function, nullptr);

        const auto files = corpusFolder (name).findChildFiles (juce::File::findFiles, false);
        EXPECT_FALSE (files.isEmpty()) << "no corpus for " << name;

        for (const auto& file : files)
        {
            SCOPED_TRACE (file.getFileName().toStdString());
            juce::MemoryBlock bytes;
            ASSERT_TRUE (file.loadFileAsData (bytes));
            function (static_cast<const std::uint8_t*> (bytes.getData()), bytes.getSize());
        }
    }
}

/** The corpus folders are exactly the targets: a folder without a target would never be replayed. */
TEST (FuzzCorpus, EveryCorpusFolderHasItsTarget)
{
    for (const auto& folder : juce::File (KESTRELON_SOURCE_DIR)
                                  .getChildFile ("tests/fuzz/corpus")
                                  .findChildFiles (juce::File::findDirectories, false))
        EXPECT_NE (FuzzTargets::find (folder.getFileName().toRawUTF8()), nullptr) << folder.getFileName();
}
