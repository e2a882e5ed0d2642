#include "ModuleEditorFixture.h"
#include "support/MessageLoop.h"

#include "engine/ImpulseResponseSource.h"
#include "engine/KestrelonContext.h"
#include "library/DatabaseInitializer.h"
#include "model/NoiseFlexerState.h"
#include "model/ReverbFlexerState.h"
#include "tables/FilePathProviderIds.h"
#include "ui/modules/FlexerUi.h"

#include "library/database/DatabaseView.h"
#include "library/sync/DownloadHandler.h"

#include <algorithm>
#include <condition_variable>
#include <limits>
#include <map>
#include <mutex>
#include <thread>

namespace FileMenusTestDetail
{
/** The library held as a sync holds it while it swaps its tables in: a transaction on the instance's own database
    (it holds the database's lock from start to end), run on another thread, that writes and waits until the lock is
    destroyed; then it rolls back. */
struct LibraryLock
{
    explicit LibraryLock (Database& database)
        : worker ([this, &database] { run (database); })
    {
        std::unique_lock<std::mutex> lock (mutex);
        changed.wait_for (lock, std::chrono::seconds (10), [this] { return holding; });
    }
    ~LibraryLock()
    {
        {
            const std::lock_guard<std::mutex> lock (mutex);
            released = true;
        }
        changed.notify_all();
        worker.join();
    }

    void run (Database& database)
    {
        DatabaseMetaView (database).transaction (
            [&]
            {
                database.executeRaw ("DELETE FROM queue WHERE 0;", nullptr);
                {
                    const std::lock_guard<std::mutex> lock (mutex);
                    holding = true;
                }
                changed.notify_all();
                std::unique_lock<std::mutex> lock (mutex);
                changed.wait (lock, [this] { return released; });
                throw DatabaseException (DatabaseException::rollbackAndStop, {}); // nothing of it stays
            });
    }

    std::mutex mutex;
    std::condition_variable changed;
    bool holding = false;
    bool released = false;
    std::thread worker;
};

using TestSupport::millisecondsOf;
} // namespace FileMenusTestDetail

using FileMenusTest = ModuleEditorFixture;

TEST_F (FileMenusTest, NoiseAndReverbEditorsOpenAndSwitchBandsWhileASyncHoldsTheLibrary)
{
    using namespace FileMenusTestDetail;
    const auto database = KestrelonContext::getProductDataFolder().getChildFile (DatabaseInitializer::getFileName());
    ASSERT_TRUE (TestSupport::runMessageLoopUntil ([&] { return database.existsAsFile(); }));
    for (const auto id : { NoiseFlexerId, ReverbFlexerId })
    {
        ProductTestInstance::showOnly (state(), id);
        state().getFlexerState (id)->split.lowFrequencyParameter.set (0.3f);
        state().getFlexerState (id)->split.highFrequencyParameter.set (0.7f);
    }

    // Building an editor takes its own time on a busy machine: what counts is the wait on top of it.
    const auto open = [this] (FlexerId id)
    {
        state().selectedSection.set (SectionId{ id, getFlexerConfig (id).mainSectionIndex });
        std::unique_ptr<FlexerUi> base (getFlexerConfig (id).createUi (contextFor (id)));
        auto* editor = dynamic_cast<FlexerUiBandSplitted*> (base.get());
        if (editor != nullptr)
        {
            base.release();
            moduleArea.addAndMakeVisible (editor);
            editor->updateIfNeeded();
        }
        return editor;
    };
    // The same steps with the library free: opening, and the slowest of the three band switches.
    const auto switchBands = [this] (FlexerId id, FlexerUiBandSplitted* ui, double limit)
    {
        double slowest = 0.0;
        auto& split = state().getFlexerState (id)->split;
        for (const auto band : { Defs::Band::low, Defs::Band::high, Defs::Band::mid })
        {
            split.selectedBand.set (band);
            const auto ms = millisecondsOf ([ui] { ui->updateIfNeeded(); });
            EXPECT_LT (ms, limit) << "switching to band " << (int) band;
            slowest = std::max (slowest, ms);
        }
        return slowest;
    };
    std::map<FlexerId, std::pair<double, double>> unlocked;
    for (const auto id : { NoiseFlexerId, ReverbFlexerId })
    {
        FlexerUiBandSplitted* ui = nullptr;
        unlocked[id].first = millisecondsOf ([&] { ui = open (id); });
        ASSERT_NE (ui, nullptr);
        unlocked[id].second = switchBands (id, ui, std::numeric_limits<double>::max());
        moduleArea.deleteAllChildren();
    }

    auto* downloads = services().findService<DownloadHandler> (ServiceDomain::shared);
    ASSERT_NE (downloads, nullptr);
    LibraryLock lock (downloads->getDatabase());
    ASSERT_TRUE (lock.holding);
    // A call that asks the library without a short wait waits for the lock's whole budget (4 s); a short wait gives
    // up after 50 ms (the latency benchmark's figure). The bound lies far from both.
    const double limit = TestSupport::faultSeparatingBoundMs (Database::statementBudgetMilliseconds);
    for (const auto id : { NoiseFlexerId, ReverbFlexerId })
    {
        SCOPED_TRACE (getFlexerConfig (id).name.toStdString());
        FlexerUiBandSplitted* ui = nullptr;
        EXPECT_LT (millisecondsOf ([&] { ui = open (id); }), unlocked[id].first + limit) << "opening the editor";
        ASSERT_NE (ui, nullptr);
        switchBands (id, ui, unlocked[id].second + limit);
        const auto pick = [&]
        {
            auto* bandState = state().getFlexerState (id)->getBandState (Defs::Band::mid);
            if (auto* reverb = dynamic_cast<ReverbFlexerBandState*> (bandState))
                reverb->impulseResponseFile.set (ImpulseResponseSourceFunction::standardHallName);
            else if (auto* noise = dynamic_cast<NoiseFlexerBandState*> (bandState))
                noise->file.set (FilePathProviderIds::noiseOffEntry);
        };
        EXPECT_LT (millisecondsOf (pick), limit) << "choosing a file";
        moduleArea.deleteAllChildren();
    }
}
