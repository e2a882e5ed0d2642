#include "LibraryTestSupport.h"
#include "core/EventFactory.h"
#include "library/PresetManager.h"
#include "library/database/Database.h"
#include "support/MessageLoop.h"
#include "support/library/LibraryHolders.h"
#include "ui/editor/LibraryDownloadCheck.h"

#include <gtest/gtest.h>

TEST (DownloadHandler, TheEditorsFirstCheckBesideAnotherProcesssWriteNeitherWaitsNorReportsAndCatchesUpLater)
{
    ProductLibraryHome home;
    ProductTestInstance instance;
    const auto& provider = instance.processor->getProductFactory();
    auto* manager = provider.findService<PresetManager> (ServiceDomain::shared);
    ASSERT_TRUE (manager != nullptr && manager->isLibraryReady());
    auto* collecting =
        dynamic_cast<CollectingEventFactory*> (provider.findService<EventFactory> (ServiceDomain::shared));
    ASSERT_NE (collecting, nullptr);
    const auto reported = collecting->getCollectedCount();

    // Sound files marked downloaded that are not on this machine (a restored library, a cleaned disk).
    const juce::String gone = "kind = 'reverb' AND path NOT LIKE '%.generated' AND rowid IN (SELECT rowid FROM files1 "
                              "WHERE kind = 'reverb' AND path NOT LIKE '%.generated' LIMIT 8)";
    ASSERT_TRUE (manager->getDatabase()
                     .executeRaw ("UPDATE files1 SET downloaded = 1 WHERE " + gone + ";", nullptr)
                     .succeeded());
    const auto marked = [&home]
    { return home.rows ("SELECT COUNT(*) FROM files1 WHERE downloaded = '1' AND path NOT LIKE '%.generated';"); };
    ASSERT_EQ (marked(), juce::StringArray ("8"));

    // The editor's first check while another instance's sync writes to the library.
    TestSupport::OtherProcessWriter other (home.file());
    ASSERT_TRUE (other.isHolding());
    bool done = true;
    const auto start = juce::Time::getMillisecondCounterHiRes();
    done = LibraryDownloadCheck::run (provider);
    const auto took = juce::Time::getMillisecondCounterHiRes() - start;
    std::printf ("the editor's first download check beside another process's write took %.0f ms\n", took);
    // The message thread waits at most 50 ms for the library (the latency benchmark's figure); one that waited for
    // the lock would take a statement's whole budget.
    EXPECT_LT (took, TestSupport::faultSeparatingBoundMs (Database::statementBudgetMilliseconds))
        << "waited for the lock";
    EXPECT_FALSE (done) << "the check is still to be made";
    EXPECT_EQ (collecting->getCollectedCount(), reported) << "nothing is reported for a library that is only busy";

    // Once the library is free the check is made, all marks in one go.
    other.release();
    EXPECT_TRUE (LibraryDownloadCheck::run (provider));
    EXPECT_EQ (marked(), juce::StringArray ("0"));
    EXPECT_EQ (collecting->getCollectedCount(), reported);
}
