#include "LibraryTestSupport.h"

#include "document/PluginStateMetaData.h"
#include "library/PresetManager.h"
#include "library/database/Database.h"
#include "support/MessageLoop.h"
#include "support/engine/ProductTestInstance.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

namespace
{
const juce::String programTagHash ("0123456789abcdef0123456789abcdef");

void addLibraryPreset (Database& database, const juce::String& hash)
{
    ASSERT_TRUE (DatabaseMetaView (database)
                     .execute ("INSERT INTO presets VALUES ('" + hash + "', 'Kick Pump', '', 0, 74, 'volume');")
                     .succeeded());
}

PresetManager& presetManagerOf (const ProductTestInstance& instance)
{
    auto* manager = instance.processor->getReferences().factory->findService<PresetManager> (ServiceDomain::shared);
    EXPECT_NE (manager, nullptr);
    return *manager;
}

/** A preset manager on an in-memory library that follows a metadata object of its own. */
struct TagFixture
{
    TagFixture()
    {
        addLibraryPreset (manager.getDatabase(), programTagHash);
        manager.prepareForMetaData (metaData);
    }

    /** What a document load does: the tag arrives, then the metadata broadcasts change kind 5. */
    void load (const juce::String& tag, LoadingRequester requester = LoadingRequester::Daw)
    {
        metaData.requester.set (requester);
        metaData.programTag.set (tag);
        metaData.notifyListeners (StateUpdateContext::make (StateUpdateContext::forced));
    }

    ServiceProvider services;
    PresetManager manager{ services, { {}, "Showcase", "fedcba9876543210fedcba9876543210" } };
    PluginStateMetaData metaData;
};
} // namespace

TEST (ProgramTag, LoadingAPresetWritesTheTagAndTheDirtyFlagMarksIt)
{
    TagFixture f;
    f.manager.setCurrentPreset (programTagHash, { PackFilter::NORMAL, "Drums" });
    EXPECT_EQ (f.metaData.programTag.getValue(), "|" + programTagHash + "|NORMAL|Drums");
    EXPECT_EQ (f.manager.getCurrentPresetHash().getValue(), programTagHash);
    f.metaData.pluginStateDirty.set (true);
    EXPECT_EQ (f.metaData.programTag.getValue(), "*|" + programTagHash + "|NORMAL|Drums");
    f.metaData.pluginStateDirty.set (false);
    EXPECT_EQ (f.metaData.programTag.getValue(), "|" + programTagHash + "|NORMAL|Drums");

    f.metaData.programTag.set ({});
    f.metaData.pluginStateDirty.set (true);
    EXPECT_EQ (f.metaData.programTag.getValue(), "*");
}

TEST (ProgramTag, RestoredTagsSelectTheirPackOnlyWhenTheyNameALibraryPreset)
{
    TagFixture f;
    auto& pack = f.manager.getPresetFilter().m_packFilter;

    f.load ("*|" + programTagHash + "|CATEGORY|Drums");
    EXPECT_TRUE (f.metaData.pluginStateDirty.getValue());
    EXPECT_EQ (pack.getValue(), (PackFilter{ PackFilter::CATEGORY, "Drums" }));
    EXPECT_EQ (f.manager.getCurrentPresetHash().getValue(), programTagHash);

    f.load ("|" + programTagHash + "|SOMETHING|Drums");
    EXPECT_FALSE (f.metaData.pluginStateDirty.getValue());
    EXPECT_EQ (pack.getValue().kind, PackFilter::ALL) << "an unknown kind name reads as ALL";

    const struct
    {
        const char* tag;
        const char* why;
    } ignored[] = {
        { "*|0123456789abcdef0123456789abcdef|NORMAL|A|B", "a pack name with a bar gives five fields" },
        { "*|ffffffffffffffffffffffffffffffff|NORMAL|Drums", "a preset the library lacks" },
        { "*|x'); DROP TABLE presets; --|NORMAL|Drums", "not a preset of the library either" },
    };
    for (const auto& c : ignored)
    {
        pack.set ({ PackFilter::USER, {} });
        f.metaData.pluginStateDirty.set (false);
        f.load (c.tag);
        EXPECT_EQ (pack.getValue().kind, PackFilter::USER) << c.why;
        EXPECT_FALSE (f.metaData.pluginStateDirty.getValue()) << c.why;
    }
    EXPECT_TRUE (DatabaseMetaView (f.manager.getDatabase()).tableExists ("presets").hasValue());
}

TEST (ProgramTag, TheFirstDefaultLoadNamesTheDefaultPresetOnce)
{
    TagFixture f;
    f.load ({}, LoadingRequester::Daw);
    EXPECT_EQ (f.metaData.programTag.getValue(), "") << "only a default load";
    f.load ({}, LoadingRequester::Default);
    EXPECT_EQ (f.metaData.programTag.getValue(), "|fedcba9876543210fedcba9876543210|ALL|");
    f.load ({}, LoadingRequester::Default);
    EXPECT_EQ (f.metaData.programTag.getValue(), "") << "the pending hash is used once";
}

TEST (ProgramTag, AHostProjectSavedAndReopenedRestoresTheTagTheChangedMarkAndThePack)
{
    juce::MemoryBlock project;
    {
        ProductTestInstance first;
        auto& manager = presetManagerOf (first);
        addLibraryPreset (manager.getDatabase(), programTagHash);
        manager.setCurrentPreset (programTagHash, { PackFilter::NORMAL, "Drums" });
        first.message().getMetaData().pluginStateDirty.set (true);
        EXPECT_EQ (first.message().getMetaData().programTag.getValue(), "*|" + programTagHash + "|NORMAL|Drums");
        first.processor->getStateInformation (project);
    }

    ProductTestInstance second;
    auto& manager = presetManagerOf (second);
    manager.getPresetFilter().m_packFilter.set ({ PackFilter::USER, {} });
    second.processor->setStateInformation (project.getData(), static_cast<int> (project.getSize()));
    const auto& metaData = second.message().getMetaData();
    EXPECT_EQ (metaData.programTag.getValue(), "*|" + programTagHash + "|NORMAL|Drums");
    EXPECT_TRUE (metaData.pluginStateDirty.getValue());
    EXPECT_EQ (manager.getPresetFilter().m_packFilter.getValue(), (PackFilter{ PackFilter::NORMAL, "Drums" }));
    EXPECT_EQ (manager.getCurrentPresetHash().getValue(), programTagHash);

    // Saved again unchanged, the project keeps the tag.
    juce::MemoryBlock again;
    second.processor->getStateInformation (again);
    ProductTestInstance third;
    third.processor->setStateInformation (again.getData(), static_cast<int> (again.getSize()));
    EXPECT_EQ (third.message().getMetaData().programTag.getValue(), "*|" + programTagHash + "|NORMAL|Drums");
}

TEST (ProgramTag, ARestoreThatFindsTheLibraryBusyDoesNotWaitForItAndCompletesLater)
{
    TagFixture f;
    auto& pack = f.manager.getPresetFilter().m_packFilter;
    // The sync worker holds the library in a long transaction.
    std::atomic<bool> holding{ false }, release{ false };
    std::thread worker (
        [&]
        {
            const std::lock_guard<std::recursive_timed_mutex> lock (f.manager.getDatabase().getLock());
            holding = true;
            while (! release)
                juce::Thread::sleep (5);
        });
    while (! holding)
        juce::Thread::sleep (1);

    const auto start = juce::Time::getMillisecondCounterHiRes();
    f.load ("*|" + programTagHash + "|NORMAL|Drums");
    EXPECT_LT (juce::Time::getMillisecondCounterHiRes() - start,
               TestSupport::faultSeparatingBoundMs (Database::statementBudgetMilliseconds))
        << "the load did not wait for the lock";
    EXPECT_NE (f.manager.getCurrentPresetHash().getValue(), programTagHash);
    release = true;
    worker.join();

    TestSupport::runMessageLoopUntil ([&] { return f.manager.getCurrentPresetHash().getValue() == programTagHash; });
    EXPECT_EQ (f.manager.getCurrentPresetHash().getValue(), programTagHash);
    EXPECT_EQ (pack.getValue(), (PackFilter{ PackFilter::NORMAL, "Drums" }));
    EXPECT_TRUE (f.metaData.pluginStateDirty.getValue());
}
