#include "ModuleEditorFixture.h"

#include "engine/ImpulseResponseSource.h"
#include "engine/KestrelonContext.h"
#include "library/DatabaseInitializer.h"
#include "model/NoiseFlexerState.h"
#include "model/ReverbFlexerState.h"
#include "tables/FilePathProviderIds.h"
#include "ui/modules/FlexerUi.h"

#include <algorithm>
#include <limits>
#include <map>
#include <sqlite3.h>

namespace FileMenusTestDetail
{
/** Another connection holding the library database's lock, as a sync's transaction does. */
struct LibraryLock
{
    explicit LibraryLock (const juce::File& file)
    {
        sqlite3_open (file.getFullPathName().toRawUTF8(), &connection);
        result = sqlite3_exec (connection, "BEGIN EXCLUSIVE;", nullptr, nullptr, nullptr);
    }
    ~LibraryLock()
    {
        sqlite3_exec (connection, "ROLLBACK;", nullptr, nullptr, nullptr);
        sqlite3_close (connection);
    }
    sqlite3* connection = nullptr;
    int result = SQLITE_ERROR;
};

/** How long a call takes on the message thread, in milliseconds. */
template <typename Call>
double millisecondsOf (Call&& call)
{
    const auto start = juce::Time::getMillisecondCounterHiRes();
    call();
    return juce::Time::getMillisecondCounterHiRes() - start;
}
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

    LibraryLock lock (database);
    ASSERT_EQ (lock.result, SQLITE_OK);
    // A hang guard, not a speed measurement: a call that asks the library without a short wait waits for the lock's
    // whole budget (4 s); a short wait is 50 ms. The margin above it absorbs a loaded machine or a sanitizer build.
    constexpr double limit = 250.0;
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
