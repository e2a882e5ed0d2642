#include "wave/WaveStateModel.h"

#include "core/TaskQueue.h"
#include "state/ClassDescriptorBuilder.h"
#include "state/ComplexStateModel.h"
#include "state/IntBasedState.h"
#include "state/StateModelTreeTargetProvider.h"
#include "state/StateModelUpdateFactory.h"
#include "state/UserModificationDispatcher.h"
#include "support/state/LinkedStateTrees.h"

#include <gtest/gtest.h>

namespace
{
/** A small document with a dirty flag and one drawn wave. */
class WaveDocument : public ComplexStateModel
{
public:
    BoolState dirty{ false };
    WaveStateModel wave;

    static const TypeDescriptor& getStaticDescriptor()
    {
        static const auto descriptor = TypeDescriptorBuilder::build (
            ClassDescriptorBuilder<WaveDocument, ComplexStateModelDescriptor<WaveDocument>> ("WaveDocument")
                .withMember ("dirty", &WaveDocument::dirty)
                .withMember ("wave", &WaveDocument::wave));
        return *descriptor;
    }

    const TypeDescriptor& getTypeDescriptor() const override { return getStaticDescriptor(); }
    ComplexStateModel* createEmpty() const override { return new WaveDocument(); }
};

/** The message side and the audio side of a wave document, joined as a plug-in instance joins them. */
struct TwoSides : LinkedStateTrees<WaveDocument, 256>
{
    WaveStateModelModifier& edit() { return messageTree.wave.getWaveModifier(); }
};
} // namespace

TEST (WaveUndo, UserEditsApplyReachTheAudioSideAndUndoRestoresPointsAndSelection)
{
    TwoSides sides;
    auto* log = sides.waveLog();
    ASSERT_NE (log, nullptr);
    EXPECT_EQ (log->getDepth(), 100);

    sides.edit().addPoint (0, -1.0f, 3, {});
    const auto* point = sides.edit().addPoint (4096, 1.0f, 3, {});
    ASSERT_EQ (sides.messageTree.wave.getPoints().size(), 2u);
    EXPECT_EQ (sides.messageTree.wave.getPoints()[1].get(), point); // the returned point is the wave's

    WaveSelectionData selection;
    selection.points = { point };
    sides.edit().setSelection (&selection, {});
    const auto before = sides.messageTree.wave.getData();

    sides.edit().replacePoint (point, { 4096, 0.25f, 2 }, {});
    sides.edit().setSelection (nullptr, {});
    EXPECT_TRUE (sides.messageTree.dirty.getValue());

    sides.audioQueue.processTasks();
    EXPECT_EQ (sides.audioTree.wave.getPointValues(), sides.messageTree.wave.getPointValues());

    log->undo();
    log->undo();
    EXPECT_EQ (sides.messageTree.wave.getData(), before); // the same record: same points, same selection
    EXPECT_EQ (sides.messageTree.wave.getPoints()[1].get(), point);
    ASSERT_NE (sides.messageTree.wave.getData()->selection, nullptr);
    EXPECT_EQ (sides.messageTree.wave.getData()->selection->points, selection.points);

    log->redo();
    EXPECT_EQ (sides.messageTree.wave.getPoints()[1]->y, 0.25f);

    sides.audioQueue.processTasks();
    EXPECT_EQ (sides.audioTree.wave.getPointValues(), sides.messageTree.wave.getPointValues());
}

TEST (WaveUndo, TheWavesLogKeepsTheLastHundredEdits)
{
    TwoSides sides;

    for (int i = 0; i < 110; ++i)
    {
        sides.edit().addPoint (i, 0.0f, 1, {});
        sides.audioQueue.processTasks();
    }

    auto* log = sides.waveLog();
    EXPECT_EQ (log->getNumSteps(), 100);

    while (log->canUndo())
        log->undo();

    EXPECT_EQ (sides.messageTree.wave.getPoints().size(), 10u); // the first ten edits stay
}

TEST (WaveUndo, AWholeWaveAssignedThroughTheEditRoadIsOneUndoableStepThatReachesTheAudioSide)
{
    // Switching a lane to another wave assigns the whole wave; the logging road must record it, not crash.
    TwoSides sides;
    auto* log = sides.waveLog();
    ASSERT_NE (log, nullptr);
    sides.edit().addPoint (0, -1.0f, 3, {});
    const auto before = sides.messageTree.wave.getPointValues();

    WaveStateModel other;
    other.setPointValues ({ { 0, 0.5f, 3 }, { 2048, -0.5f, 1 }, { 8192, 0.5f, 3 } });
    StateUpdateContext context;
    sides.messageTree.wave.getCurrentModifier()->assign (other, context);
    EXPECT_EQ (sides.messageTree.wave.getPointValues(), other.getPointValues());

    sides.audioQueue.processTasks();
    EXPECT_EQ (sides.audioTree.wave.getPointValues(), other.getPointValues());

    log->undo();
    EXPECT_EQ (sides.messageTree.wave.getPointValues(), before);
    log->redo();
    EXPECT_EQ (sides.messageTree.wave.getPointValues(), other.getPointValues());
}
