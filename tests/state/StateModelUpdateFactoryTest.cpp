#include "TwoDomainFixture.h"

#include "document/ModuleStateModelEnvironment.h"

#include <gtest/gtest.h>

TEST (StateUpdateTasks, BothTreesAreNumberedAlike)
{
    TwoDomains d;
    EXPECT_EQ (d.messageProvider.getNumModels(), d.audioProvider.getNumModels());
    EXPECT_EQ (d.messageTree.section.on.getId(), d.audioTree.section.on.getId());
    EXPECT_EQ (d.messageProvider.findModel (d.messageTree.gain.getId()), &d.messageTree.gain);
    EXPECT_EQ (d.audioProvider.findModel (-1), nullptr);
    EXPECT_EQ (d.audioProvider.findModel (d.audioProvider.getNumModels()), nullptr);
}

TEST (StateUpdateTasks, UserEditReachesTheAudioTreeAfterOneDrain)
{
    TwoDomains d;
    std::vector<StateUpdateContext> messageSeen, audioSeen;
    auto messageListener =
        d.messageTree.gain.createFunctionListener ([&] (StateUpdateContext c) { messageSeen.push_back (c); });
    auto audioListener =
        d.audioTree.gain.createFunctionListener ([&] (StateUpdateContext c) { audioSeen.push_back (c); });

    d.messageTree.gain.setValueNormalised ({}, 0.8f);
    EXPECT_EQ (d.messageTree.gain.getValue(), 0.8f);
    ASSERT_EQ (messageSeen.size(), 1u);
    EXPECT_EQ (messageSeen[0].getKind(), 3);
    EXPECT_EQ (d.audioTree.gain.getValue(), 0.5f); // not before the drain

    d.audioQueue.processTasks();
    EXPECT_EQ (d.audioTree.gain.getValue(), 0.8f);
    ASSERT_EQ (audioSeen.size(), 1u);
    EXPECT_EQ (audioSeen[0].getKind(), 3);

    // A composite assignment travels as a recorded modification.
    Section replacement;
    replacement.amount.set (0.9f);
    replacement.on.set (false);
    StateUpdateContext context;
    d.messageTree.section.getCurrentModifier()->assign (replacement, context);
    d.audioQueue.processTasks();
    EXPECT_FLOAT_EQ (d.audioTree.section.amount.getValue(), 0.9f);
    EXPECT_FALSE (d.audioTree.section.on.getValue());
}

TEST (StateUpdateTasks, InformBroadcastsWithoutChangingTheValue)
{
    TwoDomains d;
    std::vector<int> kinds;
    auto listener =
        d.audioTree.gain.createFunctionListener ([&] (StateUpdateContext c) { kinds.push_back (c.getKind()); });

    d.messageTree.gain.beginGesture();
    d.audioQueue.processTasks();
    EXPECT_EQ (kinds, std::vector<int>{ 3 });
    EXPECT_EQ (d.audioTree.gain.getValue(), 0.5f);
}

TEST (StateUpdateTasks, RootUpdateDropsStaleChangesUnlessFlaggedOrFiltered)
{
    TwoDomains d;
    std::vector<int> appliedGenerations;
    auto apply = [&] (StateUpdateContext, std::shared_ptr<StateModel>, StateModel& root)
    { appliedGenerations.push_back (&root == &d.audioTree ? 1 : 2); };

    // A simple change made before the load (the message side is still at generation 0).
    d.messageTree.gain.setValueNormalised ({}, 0.1f);

    d.messageFactory.postRootUpdate (apply, {}, StateUpdateContext::make (5), {}, 7);
    d.uiQueue.processTasks();    // runs the load on the message side and forwards it to the audio side
    d.audioQueue.processTasks(); // the earlier change runs first (same generation), then the load

    EXPECT_EQ (d.audioTree.gain.getValue(), 0.1f);
    EXPECT_EQ (d.audioContext.getGeneration(), 7);
    EXPECT_EQ (d.messageContext.getGeneration(), 7);
    EXPECT_EQ (appliedGenerations, (std::vector<int>{ 2, 1 }));

    struct Case
    {
        const char* description;
        std::uint32_t flags;
        std::function<bool (int, int, int)> filter;
        bool expectApplied;
    };
    const std::vector<Case> cases{
        { "stale, no flag, no filter: dropped", 0, {}, false },
        { "stale with bit 18: applied", StateUpdateContext::applyWhenStaleBit, {}, true },
        { "stale, filter answers false: applied", 0, [] (int, int, int) { return false; }, true },
        { "stale, filter answers true: dropped", 0, [] (int, int, int) { return true; }, false },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.description);
        d.audioContext.setStaleFilter (c.filter);
        d.audioTree.gain.set (0.5f);
        d.audioFactory.obtainSimpleModificationUpdate (StateUpdateContext::make (3).withFlags (c.flags),
                                                       SimpleModificationValue (0.25f),
                                                       d.audioTree.gain.getId(),
                                                       d.audioFactory);
        // Made with the origin's generation: pretend the origin is still at 6.
        d.audioContext.setGeneration (6);
        d.audioFactory.obtainSimpleModificationUpdate (StateUpdateContext::make (3).withFlags (c.flags),
                                                       SimpleModificationValue (0.75f),
                                                       d.audioTree.gain.getId(),
                                                       d.audioFactory);
        d.audioContext.setGeneration (7);
        d.audioQueue.processTasks();
        // The first task was made at generation 7 and always applies; the second is stale.
        EXPECT_EQ (d.audioTree.gain.getValue(), c.expectApplied ? 0.75f : 0.25f);
    }
}

TEST (StateUpdateTasks, RootUpdateWithLowerGenerationIsIgnored)
{
    TwoDomains d;
    int calls = 0;
    d.audioContext.setGeneration (5);
    d.audioFactory.postRootUpdate ([&] (StateUpdateContext, std::shared_ptr<StateModel>, StateModel&) { ++calls; },
                                   {},
                                   StateUpdateContext::make (5),
                                   {},
                                   4);
    d.audioQueue.processTasks();
    EXPECT_EQ (calls, 0);
    EXPECT_EQ (d.audioContext.getGeneration(), 5);
}

TEST (StateUpdateTasks, ExtraTasksBeyondThePoolAreAllocatedAndDeletedOnReturn)
{
    TwoDomains d; // the simple pool holds 2 x 4 tasks
    auto& pool = d.audioFactory.getSimplePool();
    EXPECT_EQ (pool.getPooledCount(), 8);

    for (int i = 0; i < 20; ++i)
        d.audioFactory.obtainSimpleModificationUpdate (StateUpdateContext::make (3),
                                                       SimpleModificationValue ((float)i / 20.0f),
                                                       d.audioTree.gain.getId(),
                                                       d.audioFactory);
    EXPECT_EQ (pool.getPooledCount(), 0);
    d.audioQueue.processTasks();
    // The free list keeps what it has room for; the other returned tasks were deleted.
    EXPECT_GE (pool.getPooledCount(), 8);
    EXPECT_LE (pool.getPooledCount(), pool.getCapacity());
    EXPECT_FLOAT_EQ (d.audioTree.gain.getValue(), 19.0f / 20.0f);
}

TEST (StateUpdateTasks, UnknownModelIdsAreIgnored)
{
    TwoDomains d;
    d.audioFactory.obtainSimpleModificationUpdate (StateUpdateContext::make (3),
                                                   SimpleModificationValue (1),
                                                   100000,
                                                   d.audioFactory);
    d.audioFactory.obtainInform (StateUpdateContext::make (3), -5, d.audioFactory);
    EXPECT_NO_FATAL_FAILURE (d.audioQueue.processTasks());
}

TEST (StateUpdateTasks, RemovingTheEnvironmentRestoresDirectModifiersChildrenFirst)
{
    struct Order : StateModelEnvironment
    {
        std::vector<StateModel*> applied;
        void apply (StateModel& model, const juce::String&, Context&) override { applied.push_back (&model); }
    } order;

    TwoDomains d;
    StateModelEnvironment::removeFrom (d.messageTree, order);
    ASSERT_FALSE (order.applied.empty());
    EXPECT_EQ (order.applied.front(), &d.messageTree.dirty);
    EXPECT_EQ (order.applied.back(), &d.messageTree);

    StateModelEnvironment::removeFrom (d.messageTree, d.environment);
    for (auto* model : order.applied)
    {
        EXPECT_EQ (model->getCurrentModifier(), model->getDirectModifier());
        EXPECT_EQ (model->getDefaultChangeKind(), 1);
    }
    StateModelEnvironment::installOn (d.messageTree, d.environment); // the fixture removes it again
}

TEST (StateUpdateTasks, ModuleEnvironmentNumbersATreeWithItsOwnProvider)
{
    ModuleStateModelEnvironmentFactory factory { nullptr };
    auto environment = factory.create ("Test");
    Band band;
    StateModelEnvironment::installOn (band, *environment);
    ASSERT_NE (environment->getTreeTargetProvider(), nullptr);
    EXPECT_EQ (environment->getTreeTargetProvider()->getNumModels(), 12);
    EXPECT_EQ (environment->getTreeTargetProvider()->findModel (4), &band.section);
}
