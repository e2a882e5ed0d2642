#include "support/MessageLoop.h"
#include "support/engine/ProductTestInstance.h"

#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <thread>

namespace
{
/** A host's listener that counts the values it is told, and does what its test asks inside each report. */
struct ReportedValues final : juce::AudioProcessorListener
{
    void audioProcessorParameterChanged (juce::AudioProcessor*, int, float) override
    {
        ++told;
        if (removed.load())
            ++toldAfterRemoval;
        if (onReport)
            onReport();
    }
    void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails&) override {}

    std::function<void()> onReport;
    std::atomic<int> told{ 0 };
    /** Set by the test once the removal returned. */
    std::atomic<bool> removed{ false };
    std::atomic<int> toldAfterRemoval{ 0 };
};

/** Reports one value of the Master Mix to the host, as the message side reports a user's edit. */
void reportMasterMix (ProductTestInstance& instance, float value)
{
    auto* masterMix = instance.findParameter ("Master Mix");
    ASSERT_NE (masterMix, nullptr);
    masterMix->setValueNotifyingHost (value);
}
} // namespace

// A listener's callback changes the list of the report that calls it (a host's wrapper may remove or add a listener
// from inside a report, as its own listener is told of a change): the walk goes on through the listeners it had
// not told yet, each told once, a listener removed before its turn never told, one added during it told from the
// next report on. (Walked by index, as JUCE walks its list, a removal below the listener being told tells that
// listener twice.)
TEST (ProcessorListeners, AReportTellsEachListenerOnceWhateverItsCallbacksAddOrRemove)
{
    enum class Change
    {
        removeOneNotYetTold,
        removeItself,
        addOne
    };
    for (const auto change : { Change::removeOneNotYetTold, Change::removeItself, Change::addOne })
    {
        SCOPED_TRACE ((int) change);
        ProductTestInstance instance;
        auto& processor = *instance.processor;
        // Told from the last added to the first: `changing` first, `other` before `first`.
        ReportedValues first, other, changing, added;
        processor.addListener (&first);
        processor.addListener (&other);
        processor.addListener (&changing);
        int changes = 0;
        changing.onReport = [&]
        {
            if (changes++ > 0)
                return;
            if (change == Change::removeOneNotYetTold)
                processor.removeListener (&other);
            else if (change == Change::removeItself)
                processor.removeListener (&changing);
            else
                processor.addListener (&added);
        };

        reportMasterMix (instance, 0.25f);
        EXPECT_EQ (changing.told.load(), 1);
        EXPECT_EQ (first.told.load(), 1);
        EXPECT_EQ (other.told.load(), change == Change::removeOneNotYetTold ? 0 : 1);
        EXPECT_EQ (added.told.load(), 0) << "added during the report";

        reportMasterMix (instance, 0.5f);
        EXPECT_EQ (changing.told.load(), change == Change::removeItself ? 1 : 2);
        EXPECT_EQ (first.told.load(), 2);
        EXPECT_EQ (other.told.load(), change == Change::removeOneNotYetTold ? 0 : 2);
        EXPECT_EQ (added.told.load(), change == Change::addOne ? 1 : 0);

        for (auto* listener : { &first, &other, &changing, &added })
            processor.removeListener (listener);
    }
}

// A host thread removes a listener while another thread's report is inside that listener's callback: the removal
// returns only once that call is over, so a host may free the listener as soon as its removal returns; the report
// goes on to the listeners after it.
TEST (ProcessorListeners, ARemovalWaitsForACallIntoThatListenerUnderWayOnAnotherThread)
{
    ProductTestInstance instance;
    auto& processor = *instance.processor;
    ReportedValues before, leaving;
    std::atomic<bool> inside{ false }, callEnded{ false }, endedWhenRemoved{ false }, removalStarted{ false };
    leaving.onReport = [&]
    {
        if (inside.exchange (true))
            return;
        // Long enough for the removal to come while the call lasts; the removal is waited for by time only here.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds (5);
        while (! removalStarted.load() && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for (std::chrono::milliseconds (1));
        std::this_thread::sleep_for (std::chrono::milliseconds (100));
        callEnded = true;
    };
    processor.addListener (&before);
    processor.addListener (&leaving);

    std::thread reporting ([&] { reportMasterMix (instance, 0.25f); });
    std::thread removing (
        [&]
        {
            while (! inside.load())
                std::this_thread::sleep_for (std::chrono::milliseconds (1));
            removalStarted = true;
            processor.removeListener (&leaving);
            endedWhenRemoved = callEnded.load();
            leaving.removed = true;
        });
    // A removal may ask the message thread for its lock.
    TestSupport::runMessageLoopUntil ([&] { return leaving.removed.load(); });
    reporting.join();
    removing.join();
    reportMasterMix (instance, 0.5f);
    processor.removeListener (&before);

    EXPECT_TRUE (endedWhenRemoved.load()) << "the removal returned while a call into the listener lasted";
    EXPECT_EQ (leaving.toldAfterRemoval.load(), 0);
    EXPECT_EQ (before.told.load(), 2) << "the report went on after the removed listener";
}
