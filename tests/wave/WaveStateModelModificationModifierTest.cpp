#include "wave/WaveStateModelModificationModifier.h"

#include "state/ZoneContext.h"

#include <gtest/gtest.h>

#include <deque>

namespace
{
/** A receiver that applies every recorded edit at once and keeps an undo log of a given depth,
    as the user-modification receiver does for a wave.
*/
class ApplyingReceiver final : public StateModelModificationReceiver
{
public:
    struct Received
    {
        StateUpdateContext context;
        std::shared_ptr<StateModelModification> newState, oldState;
    };

    explicit ApplyingReceiver (WaveStateModel& wave, size_t depth = WaveStateModel::logLimit)
        : m_wave (wave)
        , m_depth (depth)
    {
    }

    void receive (StateUpdateContext context,
                  StateModelModifier&,
                  std::shared_ptr<StateModelModification> newState,
                  std::shared_ptr<StateModelModification> oldState) override
    {
        received.push_back ({ context, newState, oldState });
        apply (*newState, context);

        if (oldState != nullptr)
        {
            m_undo.push_back ({ oldState, newState });
            m_redo.clear();

            while (m_undo.size() > m_depth)
                m_undo.pop_front();
        }
    }

    void receiveSimple (StateUpdateContext context, StateModelModifier&, const SimpleModificationValue& value) override
    {
        simple.push_back (context);
        m_wave.getDirectModifier()->setValue (value, context);
    }

    void receiveNotify (StateUpdateContext context, StateModelModifier&) override { notifies.push_back (context); }
    ZoneContext* getZoneContext() override { return &LocalZoneContext::getInstance(); }

    bool undo()
    {
        if (m_undo.empty())
            return false;

        auto step = m_undo.back();
        m_undo.pop_back();
        StateUpdateContext context;
        apply (*step.first, context);
        m_redo.push_back (step);
        return true;
    }

    bool redo()
    {
        if (m_redo.empty())
            return false;

        auto step = m_redo.back();
        m_redo.pop_back();
        StateUpdateContext context;
        apply (*step.second, context);
        m_undo.push_back (step);
        return true;
    }

    size_t undoDepth() const { return m_undo.size(); }

    std::vector<Received> received;
    std::vector<StateUpdateContext> simple, notifies;

private:
    void apply (StateModelModification& modification, StateUpdateContext& context)
    {
        modification.apply (*m_wave.getDirectModifier(), context);
    }

    using Step = std::pair<std::shared_ptr<StateModelModification>, std::shared_ptr<StateModelModification>>;

    WaveStateModel& m_wave;
    size_t m_depth;
    std::deque<Step> m_undo, m_redo;
};

struct RecordedWave
{
    explicit RecordedWave (bool keepsUndo = true)
    {
        receiver = std::make_shared<ApplyingReceiver> (wave);
        ModificationModifierSetup setup;
        setup.receiver = receiver;
        setup.capturePrevious = keepsUndo;
        wave.installModifier (wave.createModificationModifier (setup));
    }

    WaveStateModel wave;
    std::shared_ptr<ApplyingReceiver> receiver;
};
} // namespace

TEST (WaveStateModelModificationModifier, RecordedEditsApplyAndReturnPointsOfTheWave)
{
    RecordedWave recorded;
    auto& modifier = recorded.wave.getWaveModifier();
    EXPECT_NE (&modifier, recorded.wave.getDirectModifier());

    const auto* added = modifier.addPoint (100, 0.5f, 1, {});
    ASSERT_EQ (recorded.wave.getPoints().size(), 1u);
    EXPECT_EQ (recorded.wave.getPoints()[0].get(), added);

    const auto* replaced = modifier.replacePoint (added, { 100, -0.5f, 3 }, {});
    EXPECT_EQ (recorded.wave.getPoints()[0].get(), replaced);

    ASSERT_EQ (recorded.receiver->received.size(), 2u);
    EXPECT_EQ (recorded.receiver->received[0].context.getKind(), 1); // kind 0 becomes the default kind
    EXPECT_NE (recorded.receiver->received[0].oldState, nullptr);
}

TEST (WaveStateModelModificationModifier, UndoAndRedoRestorePointsAndSelection)
{
    RecordedWave recorded;
    auto& modifier = recorded.wave.getWaveModifier();
    modifier.addPoint (0, 0.0f, 1, {});
    const auto* point = modifier.addPoint (4096, 1.0f, 3, {});

    WaveSelectionData selection;
    selection.points = { point };
    modifier.setSelection (&selection, {});
    const auto before = recorded.wave.getData();

    modifier.replacePoint (point, { 4096, -1.0f, 3 }, {});
    modifier.setSelection (nullptr, {});
    EXPECT_EQ (recorded.wave.getData()->selection, nullptr);

    ASSERT_TRUE (recorded.receiver->undo());
    ASSERT_TRUE (recorded.receiver->undo());
    EXPECT_EQ (recorded.wave.getData(), before); // the very record: same points, same selection
    EXPECT_EQ (recorded.wave.getPoints()[1].get(), point);
    ASSERT_NE (recorded.wave.getData()->selection, nullptr);
    EXPECT_EQ (recorded.wave.getData()->selection->points, selection.points);

    ASSERT_TRUE (recorded.receiver->redo());
    EXPECT_EQ (recorded.wave.getPoints()[1]->y, -1.0f);
}

TEST (WaveStateModelModificationModifier, TheUndoLogKeepsTheLastHundredSteps)
{
    RecordedWave recorded;
    auto& modifier = recorded.wave.getWaveModifier();

    for (int i = 0; i < 120; ++i)
        modifier.addPoint (i, 0.0f, 1, {});

    EXPECT_EQ (recorded.receiver->undoDepth(), (size_t)recorded.wave.getLogLimit());

    while (recorded.receiver->undo())
    {
    }

    EXPECT_EQ (recorded.wave.getPoints().size(), 20u); // the oldest twenty steps were dropped
}

TEST (WaveStateModelModificationModifier, RecordsEvenUnchangedEditsButNotClearingAnEmptyWave)
{
    RecordedWave recorded (false);
    auto& modifier = recorded.wave.getWaveModifier();
    const auto* point = modifier.addPoint (10, 0.0f, 1, {});
    EXPECT_EQ (recorded.receiver->received.back().oldState, nullptr); // no undo kept

    modifier.replacePoint (point, { 10, 0.0f, 1 }, {});
    modifier.sortPoints ([] (const WavePoint& a, const WavePoint& b) { return a.x < b.x; }, {});
    EXPECT_EQ (recorded.receiver->received.size(), 3u);

    modifier.deletePoint (recorded.wave.getPoints()[0].get(), {});
    WaveSelectionData selection;
    modifier.setSelection (&selection, {});
    const auto count = recorded.receiver->received.size();
    modifier.clear ({});
    EXPECT_EQ (recorded.receiver->received.size(), count); // a selection but no points: nothing to record
}

TEST (WaveStateModelModificationModifier, AssignIsRecordedAsAValueAndKeepsContextsAsGiven)
{
    RecordedWave recorded;
    WaveStateModel source;
    source.getWaveModifier().addPoint (3, 0.5f, 2, {});

    StateUpdateContext context;
    recorded.wave.getCurrentModifier()->assign (source, context);
    ASSERT_EQ (recorded.receiver->simple.size(), 1u);
    EXPECT_EQ (recorded.receiver->simple[0].getKind(), 1);
    EXPECT_EQ (recorded.wave.getData(), source.getData());
}
