#include "TwoDomainFixture.h"

#include <gtest/gtest.h>

namespace
{
void editLevel (TwoDomains& d, float value)
{
    d.messageTree.wave.level.setValueNormalised ({}, value);
}
} // namespace

TEST (UndoLog, OnlyLoggingRootsKeepALog)
{
    TwoDomains d;
    ASSERT_NE (d.waveLog(), nullptr);
    EXPECT_EQ (d.waveLog()->getDepth(), 100);
    EXPECT_EQ (d.messageTree.getCurrentModifier()->getData(), nullptr);
    // Models below the wave share its data.
    EXPECT_EQ (d.messageTree.wave.level.getCurrentModifier()->getData(),
               d.messageTree.wave.getCurrentModifier()->getData());
}

TEST (UndoLog, KeepsTheLastHundredSteps)
{
    TwoDomains d;
    for (int i = 1; i <= 101; ++i)
        editLevel (d, (float)i / 1000.0f);

    auto* log = d.waveLog();
    EXPECT_EQ (log->getNumSteps(), 100);
    for (int i = 0; i < 100; ++i)
        log->undo();
    EXPECT_FALSE (log->canUndo());
    EXPECT_FLOAT_EQ (d.messageTree.wave.level.getValue(), 0.001f); // the first edit stays
}

TEST (UndoLog, NewEditAfterUndoDropsTheRedoSteps)
{
    TwoDomains d;
    auto* log = d.waveLog();
    std::vector<std::pair<bool, bool>> flags;
    typename StateModelModificationLog::FunctionCanRedoUndoStateChangeListener<std::function<void (bool, bool)>>
        flagListener ([&] (bool canRedo, bool canUndo) { flags.emplace_back (canRedo, canUndo); });
    log->attach (&flagListener);

    editLevel (d, 0.1f);
    editLevel (d, 0.2f);
    log->undo();
    EXPECT_FLOAT_EQ (d.messageTree.wave.level.getValue(), 0.1f);
    EXPECT_TRUE (log->canRedo());

    editLevel (d, 0.3f);
    EXPECT_FALSE (log->canRedo());
    EXPECT_TRUE (log->canUndo());
    log->redo(); // not allowed: nothing happens
    EXPECT_FLOAT_EQ (d.messageTree.wave.level.getValue(), 0.3f);

    const std::vector<std::pair<bool, bool>> expected{ { false, true },
                                                       { false, true },
                                                       { true, true },
                                                       { false, true } };
    EXPECT_EQ (flags, expected);
}

TEST (UndoLog, UndoReachesTheAudioSideAndMarksDirty)
{
    TwoDomains d;
    editLevel (d, 0.4f);
    d.audioQueue.processTasks();
    EXPECT_FLOAT_EQ (d.audioTree.wave.level.getValue(), 0.4f);

    d.messageTree.dirty.getDirectModifier()->assign (
        BoolState (false),
        *std::make_unique<StateUpdateContext> (StateUpdateContext::make (3)));
    d.audioTree.dirty.set (false);
    ASSERT_FALSE (d.messageTree.dirty.getValue());

    d.waveLog()->undo();
    EXPECT_FLOAT_EQ (d.messageTree.wave.level.getValue(), 0.0f);
    EXPECT_TRUE (d.messageTree.dirty.getValue());

    d.audioQueue.processTasks();
    EXPECT_FLOAT_EQ (d.audioTree.wave.level.getValue(), 0.0f);
    EXPECT_TRUE (d.audioTree.dirty.getValue());

    d.waveLog()->redo();
    d.audioQueue.processTasks();
    EXPECT_FLOAT_EQ (d.audioTree.wave.level.getValue(), 0.4f);
}

TEST (UndoLog, ForcedChangeOfTheWaveClearsItsHistory)
{
    TwoDomains d;
    editLevel (d, 0.1f);
    editLevel (d, 0.2f);
    d.waveLog()->undo();
    ASSERT_TRUE (d.waveLog()->canUndo() && d.waveLog()->canRedo());

    LoggedWave loaded;
    StateUpdateContext forced = StateUpdateContext::make (5);
    d.messageTree.wave.getDirectModifier()->assign (loaded, forced);
    EXPECT_FALSE (d.waveLog()->canUndo());
    EXPECT_FALSE (d.waveLog()->canRedo());
}

TEST (UndoLog, GestureRecordedAsOneStep)
{
    TwoDomains d;
    auto* log = d.waveLog();
    std::shared_ptr<StateModelModification> before (
        new FullStateModelModification (d.messageTree.wave.getId(), d.messageTree.wave.clone()));

    log->setGestureActive (true);
    log->setRecording (false);
    for (int i = 1; i <= 5; ++i)
        editLevel (d, (float)i / 10.0f);
    EXPECT_EQ (log->getNumSteps(), 0);

    std::shared_ptr<StateModelModification> after (
        new FullStateModelModification (d.messageTree.wave.getId(), d.messageTree.wave.clone()));
    log->recordApplied (after, before);
    EXPECT_EQ (log->getNumSteps(), 1);
    EXPECT_TRUE (log->isRecording());
    EXPECT_FALSE (log->isGestureActive());

    log->undo();
    EXPECT_FLOAT_EQ (d.messageTree.wave.level.getValue(), 0.0f);
    d.audioQueue.processTasks();
    EXPECT_FLOAT_EQ (d.audioTree.wave.level.getValue(), 0.0f);
}

TEST (UserEdits, DirtyFlagRules)
{
    struct Case
    {
        const char* description;
        std::function<void (TwoDomains&)> change;
        bool expectDirty;
    };

    const std::vector<Case> cases{
        { "plain edit", [] (TwoDomains& d) { d.messageTree.gain.setValueNormalised ({}, 0.9f); }, true },
        { "edit inside a nested state", [] (TwoDomains& d) { d.messageTree.section.on.setValueIndex (0, {}); }, true },
        { "member flagged no-dirty", [] (TwoDomains& d) { d.messageTree.view.setValueNormalised ({}, 0.9f); }, false },
        { "member flagged transient",
          [] (TwoDomains& d) { d.messageTree.scratch.setValueNormalised ({}, 0.9f); },
          false },
        { "forced change", [] (TwoDomains& d) { d.messageTree.gain.set (0.9f, StateUpdateContext::make (5)); }, false },
        { "change with the no-dirty bit",
          [] (TwoDomains& d)
          { d.messageTree.gain.set (0.9f, StateUpdateContext().withFlags (StateUpdateContext::noDirtyBit)); },
          false },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.description);
        TwoDomains d;
        c.change (d);
        EXPECT_EQ (d.messageTree.dirty.getValue(), c.expectDirty);
        d.audioQueue.processTasks();
        EXPECT_EQ (d.audioTree.dirty.getValue(), c.expectDirty);
    }
}

TEST (UserEdits, DirtyFlagIsSentOnlyOnce)
{
    TwoDomains d;
    std::vector<int> audioDirtyChanges;
    auto listener = d.audioTree.dirty.createFunctionListener ([&] (StateUpdateContext c)
                                                              { audioDirtyChanges.push_back (c.getKind()); });

    d.messageTree.gain.setValueNormalised ({}, 0.7f);
    d.messageTree.gain.setValueNormalised ({}, 0.8f);
    EXPECT_EQ (d.audioQueue.getPendingCount(), 3); // two values and one dirty flag
    d.audioQueue.processTasks();
    EXPECT_EQ (audioDirtyChanges, std::vector<int>{ 3 });
}

TEST (UserEdits, WithoutFactoryChangesAreAppliedButNotForwarded)
{
    TwoDomains d;
    d.dispatcher->setFactory (nullptr);
    d.messageTree.gain.setValueNormalised ({}, 0.7f);
    EXPECT_EQ (d.messageTree.gain.getValue(), 0.7f);
    EXPECT_TRUE (d.messageTree.dirty.getValue());
    EXPECT_EQ (d.audioQueue.getPendingCount(), 0);
}

TEST (UserEdits, ValueAdapterListenerIsCalledWithTheUserKind)
{
    TwoDomains d;
    std::vector<int> kinds;
    auto listener = d.messageTree.gain.createValueAdapterListener (true,
                                                                   [&] (ValueAdapter&, StateUpdateContext c)
                                                                   { kinds.push_back (c.getKind()); });
    EXPECT_EQ (kinds, std::vector<int>{ 3 });
}
