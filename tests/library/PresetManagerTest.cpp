#include "library/PresetManager.h"
#include "LibraryTestSupport.h"
#include "library/LibraryDataFiles.h"
#include "library/database/DatabaseRows.h"
#include "support/MessageLoop.h"
#include "support/engine/ProductTestInstance.h"
#include "support/library/LibraryHolders.h"

#include <gtest/gtest.h>

namespace PresetManagerTestDetail
{
PresetManager& managerOf (const ProductTestInstance& instance)
{
    return *instance.processor->getProductFactory().getService<PresetManager> (ServiceDomain::shared);
}

/** The data files below the library folder (the presets' documents). */
juce::Array<juce::File> dataFiles (const juce::File& folder)
{
    return folder.findChildFiles (juce::File::findFiles, true, "*.dat");
}

/** The queued series of one new row: "new__begin", one "new__part" per column but the key, "new__end". */
void expectOneNewSeries (const juce::StringArray& commands)
{
    juce::StringArray expected ("new__begin");
    for (const auto* column : tableOf<Preset>().getRowColumns())
        if (column->getKind() == DatabaseTableColumnBase::PLAIN)
            expected.add ("new__part");
    expected.add ("new__end");
    EXPECT_EQ (commands.joinIntoString (","), expected.joinIntoString (","));
}

} // namespace PresetManagerTestDetail

TEST (PresetManager, APresetSavedWhileAnotherProcessHoldsTheLibraryPastTheGiveUpTimeLandsWhenItLetsGo)
{
    using namespace PresetManagerTestDetail;
    ProductLibraryHome home;
    ProductTestInstance instance;
    auto& manager = managerOf (instance);
    ASSERT_TRUE (manager.isLibraryReady());
    auto& writes = manager.getDatabaseController().getWrites();
    // Edits give up after a short while here: a save must not.
    writes.setGiveUpMilliseconds (300);
    const auto filesBefore = dataFiles (home.folder).size();

    TestSupport::OtherProcessWriter other (home.file());
    ASSERT_TRUE (other.isHolding());
    std::vector<PresetManager::AddStatus> told;
    const auto [status, hash] =
        manager.addPreset ("Held Save", 0, [&told] (PresetManager::AddStatus landed) { told.push_back (landed); });
    EXPECT_EQ (status, PresetManager::AddStatus::queued);
    ASSERT_TRUE (LibraryDataFiles::isContentHash (hash));

    // Held well past the give-up time: the save waits, it is not given up.
    juce::MessageManager::getInstance()->runDispatchLoopUntil (1500);
    EXPECT_TRUE (told.empty());
    EXPECT_EQ (writes.getNumPending(), 1);

    other.release();
    ASSERT_TRUE (TestSupport::runMessageLoopUntil ([&told] { return ! told.empty(); }));
    EXPECT_EQ (told, std::vector<PresetManager::AddStatus>{ PresetManager::AddStatus::stored });
    EXPECT_EQ (home.row (hash), juce::StringArray ("Held Save|"));
    expectOneNewSeries (home.queued (hash));
    EXPECT_TRUE (presetDataFilePath (home.folder, hash).existsAsFile());
    EXPECT_EQ (dataFiles (home.folder).size(), filesBefore + 1);
}

TEST (PresetManager, APresetSavedWhileTheLibraryIsHeldUntilTheInstanceClosesLandsAtTheNextStart)
{
    using namespace PresetManagerTestDetail;
    ProductLibraryHome home;
    juce::String hash;
    {
        ProductTestInstance instance;
        auto& manager = managerOf (instance);
        TestSupport::OtherProcessWriter other (home.file());
        ASSERT_TRUE (other.isHolding());
        const auto added = manager.addPreset ("Saved Before Closing");
        EXPECT_EQ (added.first, PresetManager::AddStatus::queued);
        hash = added.second;
        // The instance closes while the library is still held: its last try is brief and reported nowhere, since
        // the note lands the row later (a try with a statement's budget held the host's close up for 4 s). The bound
        // is half that budget: the whole take-down is in it, 0.2 to 0.4 s here, over 1 s on a loaded machine.
        const auto start = juce::Time::getMillisecondCounterHiRes();
        instance.processor.reset();
        const auto took = juce::Time::getMillisecondCounterHiRes() - start;
        std::printf ("closing beside a held library with a save waiting took %.0f ms\n", took);
        EXPECT_LT (took, Database::statementBudgetMilliseconds / 2 * TestSupport::timeLimitScale());
        other.release();
    }
    ASSERT_TRUE (presetDataFilePath (home.folder, hash).existsAsFile());
    EXPECT_TRUE (home.row (hash).isEmpty());

    // The next start writes the row the data file was saved for, once, with its queued series.
    for (int start = 0; start < 2; ++start)
    {
        ProductTestInstance instance;
        ASSERT_TRUE (managerOf (instance).isLibraryReady());
        ASSERT_TRUE (TestSupport::runMessageLoopUntil ([&] { return ! home.row (hash).isEmpty(); }));
        juce::MessageManager::getInstance()->runDispatchLoopUntil (50);
    }
    EXPECT_EQ (home.row (hash), juce::StringArray ("Saved Before Closing|"));
    expectOneNewSeries (home.queued (hash));
    EXPECT_FALSE (home.folder.getChildFile (".pending-presets").getChildFile (hash).exists()) << "nothing left to do";
}
