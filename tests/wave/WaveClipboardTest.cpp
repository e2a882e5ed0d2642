#include "wave/WaveClipboard.h"
#include "wave/FileModificationTime.h"
#include "wave/WaveJson.h"
#include "wave/WaveStateModel.h"

#include "WaveTestSupport.h"

#include <gtest/gtest.h>


using WaveTestSupport::ScratchFolder;
using WaveTestSupport::setModificationTimeMs;

namespace
{

const std::vector<WavePoint> triangle{ { 0, -1.0f, 3 }, { 4096, 1.0f, 3 }, { 8192, -1.0f, 3 } };
const std::vector<WavePoint> clipboardStepWave{ { 0, 0.25f, 3 }, { 8192, 0.25f, 3 } };

std::unique_ptr<WaveStateModel> waveOf (const std::vector<WavePoint>& points)
{
    auto wave = WaveStateModel::createEmpty();
    wave->setPointValues (points);
    return wave;
}
} // namespace

TEST (WaveClipboard, DefaultFileIsSharedInTheUserApplicationDataFolder)
{
    const auto expected = juce::File::getSpecialLocation (juce::File::userApplicationDataDirectory)
                              .getChildFile ("Brellinox")
                              .getChildFile ("WaveClipboard.json");
    EXPECT_EQ (WaveClipboard().getFile(), expected);
}

TEST (WaveClipboard, WithoutAFileTheClipboardIsEmpty)
{
    ScratchFolder scratch;
    WaveClipboard clipboard (scratch.folder.getChildFile ("WaveClipboard.json"));

    EXPECT_FALSE (clipboard.refresh());
    EXPECT_FALSE (clipboard.hasWave());
    EXPECT_EQ (clipboard.getLastSeenModificationTime(), 0);

    // A folder in the file's place is no clipboard either.
    clipboard.getFile().createDirectory();
    EXPECT_FALSE (clipboard.refresh());
    EXPECT_EQ (clipboard.getLastSeenModificationTime(), 0);
}

TEST (WaveClipboard, CopyInOneInstancePastesInAnother)
{
    ScratchFolder scratch;
    // The folder does not exist yet: the copy creates it.
    const auto file = scratch.folder.getChildFile ("Brellinox").getChildFile ("WaveClipboard.json");
    WaveClipboard copying (file), pasting (file);

    EXPECT_FALSE (pasting.refresh());

    ASSERT_TRUE (copying.storeWave (*waveOf (triangle)));
    EXPECT_TRUE (file.existsAsFile());
    EXPECT_EQ (copying.getLastSeenModificationTime(), getFileModificationTimeMs (file));

    // The copying instance does not read back its own write.
    EXPECT_TRUE (copying.refresh());
    EXPECT_EQ (copying.getWave().getPointValues(), triangle);

    EXPECT_TRUE (pasting.refresh());
    EXPECT_EQ (pasting.getWave().getPointValues(), triangle);
    EXPECT_EQ (pasting.getLastSeenModificationTime(), getFileModificationTimeMs (file));
}

TEST (WaveClipboard, TheStoredWaveSharesTheCopiedPointsButNotTheSelection)
{
    ScratchFolder scratch;
    WaveClipboard clipboard (scratch.folder.getChildFile ("WaveClipboard.json"));
    auto copied = waveOf (triangle);
    WaveSelectionData selection;
    selection.points = { copied->getPoints()[1].get() };
    copied->getWaveModifier().setSelection (&selection, {});

    ASSERT_TRUE (clipboard.storeWave (*copied));
    EXPECT_EQ (clipboard.getWave().getPoints(), copied->getPoints()); // the same point objects
    EXPECT_EQ (clipboard.getWave().getData()->selection, nullptr);
    EXPECT_NE (copied->getData()->selection, nullptr); // the source keeps its selection
}

TEST (WaveClipboard, RereadsOnlyWhenTheFileIsNewer)
{
    ScratchFolder scratch;
    const auto file = scratch.folder.getChildFile ("WaveClipboard.json");
    ASSERT_TRUE (WaveJson::writeJsonFile (triangle, file));
    ASSERT_TRUE (setModificationTimeMs (file, 1700000000123));

    WaveClipboard clipboard (file);
    ASSERT_TRUE (clipboard.refresh());
    EXPECT_EQ (clipboard.getWave().getPointValues(), triangle);
    EXPECT_EQ (clipboard.getLastSeenModificationTime(), 1700000000123);

    // Same time, other content: not read again.
    ASSERT_TRUE (WaveJson::writeJsonFile (clipboardStepWave, file));
    ASSERT_TRUE (setModificationTimeMs (file, 1700000000123));
    EXPECT_TRUE (clipboard.refresh());
    EXPECT_EQ (clipboard.getWave().getPointValues(), triangle);

    // An older file is not read either; one a millisecond later is.
    ASSERT_TRUE (setModificationTimeMs (file, 1700000000000));
    EXPECT_TRUE (clipboard.refresh());
    EXPECT_EQ (clipboard.getWave().getPointValues(), triangle);

    ASSERT_TRUE (setModificationTimeMs (file, 1700000000124));
    EXPECT_TRUE (clipboard.refresh());
    EXPECT_EQ (clipboard.getWave().getPointValues(), clipboardStepWave);
}

TEST (WaveClipboard, AFileThatIsNotAWaveEmptiesTheClipboardUntilItChanges)
{
    ScratchFolder scratch;
    const auto file = scratch.folder.getChildFile ("WaveClipboard.json");
    WaveClipboard clipboard (file);
    ASSERT_TRUE (clipboard.storeWave (*waveOf (triangle)));

    ASSERT_TRUE (file.replaceWithText ("{\"version\": 2}"));
    ASSERT_TRUE (setModificationTimeMs (file, clipboard.getLastSeenModificationTime() + 1000));

    EXPECT_FALSE (clipboard.refresh());
    EXPECT_EQ (clipboard.getWave().getPointValues(), triangle); // the old wave is held, but not offered

    // Not read again while unchanged, even when its content became valid meanwhile.
    const auto seen = clipboard.getLastSeenModificationTime();
    ASSERT_TRUE (WaveJson::writeJsonFile (clipboardStepWave, file));
    ASSERT_TRUE (setModificationTimeMs (file, seen));
    EXPECT_FALSE (clipboard.refresh());

    ASSERT_TRUE (setModificationTimeMs (file, seen + 1));
    EXPECT_TRUE (clipboard.refresh());
    EXPECT_EQ (clipboard.getWave().getPointValues(), clipboardStepWave);
}

TEST (WaveClipboard, StoreReportsAFileThatCannotBeWritten)
{
    ScratchFolder scratch;
    const auto blocker = scratch.folder.getChildFile ("Brellinox");
    ASSERT_TRUE (blocker.replaceWithText ("a file where the folder should be"));

    WaveClipboard clipboard (blocker.getChildFile ("WaveClipboard.json"));
    EXPECT_FALSE (clipboard.storeWave (*waveOf (triangle)));
    EXPECT_TRUE (clipboard.hasWave()); // still on this instance's clipboard
    EXPECT_EQ (clipboard.getWave().getPointValues(), triangle);
    EXPECT_TRUE (clipboard.refresh()) << "a paste in this instance still finds the copy";
    EXPECT_EQ (clipboard.getWave().getPointValues(), triangle);
}

// The shared clipboard file of 200,000 "[" took the host down at the next right-click. It now reads as an empty
// clipboard and stays as it is, and a real copy afterwards works as always.
TEST (WaveClipboard, AHostileClipboardFileReadsAsEmptyAndIsKept)
{
    for (const auto& content :
         { juce::String::repeatedString ("[", 200000),
           WaveJson::toJsonText (triangle) + juce::String::repeatedString (" ", (int) WaveJson::maxTextBytes) })
    {
        ScratchFolder scratch;
        const auto file = scratch.folder.getChildFile ("WaveClipboard.json");
        ASSERT_TRUE (file.replaceWithText (content));

        WaveClipboard clipboard (file);
        EXPECT_FALSE (clipboard.refresh());
        EXPECT_EQ (file.getSize(), (juce::int64) content.getNumBytesAsUTF8());

        ASSERT_TRUE (clipboard.storeWave (*waveOf (triangle)));
        WaveClipboard other (file);
        EXPECT_TRUE (other.refresh());
        EXPECT_EQ (other.getWave().getPointValues(), triangle);
    }
}
