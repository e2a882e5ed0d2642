#include <gtest/gtest.h>

#include "ParameterTestStates.h"

namespace
{
/** One continuous and one stepped value bound to host parameters 0 and 1, and a placeholder at 2. */
struct BoundParameters
{
    FloatState continuous{ 0.0f };
    EnumState<Defs::Band> stepped; // three steps
    StateModelTreeTargetProvider provider{ "audio" };
    ParameterTestHost host;
    HostEventRecorder recorder;

    BoundParameters()
    {
        StateModelEnvironment::installOn (continuous, provider);
        StateModelEnvironment::installOn (stepped, provider);
        host.handler.addParameter ("Volume Low Gain", continuous);
        host.handler.addParameter ("Filter Low Mode", stepped);
        host.handler.addPlaceholder();
        for (int i = 0; i < 3; ++i)
            parameter (i).addListener (&recorder);
    }

    ~BoundParameters()
    {
        for (int i = 0; i < 3; ++i)
            parameter (i).removeListener (&recorder);
    }

    DawParameter& parameter (int index) { return *host.handler.getParameter (index); }
    void drain() { host.audioQueue.processTasks(); }
};
} // namespace

TEST (DawParameter, TwoHostWritesBeforeADrainApplyOnceWithTheSecondValue)
{
    BoundParameters p;
    std::vector<std::pair<std::uint8_t, float>> changes;
    auto listener = p.continuous.createFunctionListener (
        [&] (StateUpdateContext c) { changes.emplace_back (c.getKind(), p.continuous.getValue()); });

    p.parameter (0).setValue (0.25f);
    p.parameter (0).setValue (0.75f);
    EXPECT_EQ (p.continuous.getValue(), 0.0f) << "nothing reaches the state before the drain";

    p.drain();
    ASSERT_EQ (changes.size(), 1u);
    EXPECT_EQ (changes[0].first, StateUpdateContext::hostParameter);
    EXPECT_FLOAT_EQ (changes[0].second, 0.75f);
    EXPECT_TRUE (p.recorder.events.isEmpty()) << "the parameter's own write is not echoed to the host";

    p.drain();
    EXPECT_EQ (changes.size(), 1u) << "nothing stays pending";
    EXPECT_EQ (p.host.factory.getPooledTaskCount(), 4 * DawParameterHandler::productParameterCount)
        << "the tasks went back to their pool";
}

TEST (DawParameter, SteppedHostWritesSelectTheStepOfTheQuantification)
{
    BoundParameters p;
    struct Case
    {
        float host;
        int index;
    };
    // Three steps spread over 0, 0.5, 1 with rounding to the nearest.
    const Case cases[] = { { 0.74f, 1 }, { 0.76f, 2 }, { 0.2f, 0 }, { 0.3f, 1 } };
    for (const auto& c : cases)
    {
        p.parameter (1).setValue (c.host);
        p.drain();
        EXPECT_EQ (p.stepped.getValueIndex(), c.index) << c.host;
    }
    EXPECT_TRUE (p.parameter (1).isDiscrete());
    EXPECT_EQ (p.parameter (1).getNumSteps(), 3);
    EXPECT_FALSE (p.parameter (0).isDiscrete());
    EXPECT_EQ (p.parameter (0).getNumSteps(), 0x7fffffff);
}

TEST (DawParameter, HostWriteWithinTheHoldOffAfterAUserEditWaitsForTheDeadline)
{
    BoundParameters p;
    auto& parameter = p.parameter (0);

    p.host.time = 1000;
    p.continuous.setValueNormalised (StateUpdateContext::make (StateUpdateContext::userEdit), 0.4f);
    EXPECT_EQ (parameter.getHoldOffUntil(), 2200u);

    p.host.time = 1500;
    parameter.setValue (0.6f);
    p.drain();
    EXPECT_FLOAT_EQ (p.continuous.getValue(), 0.4f);

    p.host.time = 2199;
    parameter.setValue (0.8f);
    p.drain();
    EXPECT_FLOAT_EQ (p.continuous.getValue(), 0.4f) << "still held back one millisecond before the deadline";
    EXPECT_EQ (p.host.factory.getNumPending(), 1) << "a parameter waits once, whatever the number of writes";

    p.host.time = 2200;
    p.drain();
    EXPECT_FLOAT_EQ (p.continuous.getValue(), 0.8f) << "applied at the deadline with the host's latest value";
    EXPECT_EQ (p.host.factory.getNumPending(), 0);
}

TEST (DawParameter, ForcedChangeEndsTheHoldOffAtOnce)
{
    BoundParameters p;
    p.host.time = 1000;
    p.continuous.setValueNormalised (StateUpdateContext::make (StateUpdateContext::userEdit), 0.4f);
    p.host.time = 1100;
    p.continuous.setValueNormalised (StateUpdateContext::make (StateUpdateContext::forced), 0.5f);
    EXPECT_EQ (p.parameter (0).getHoldOffUntil(), 1100u);

    p.parameter (0).setValue (0.9f);
    p.drain();
    EXPECT_FLOAT_EQ (p.continuous.getValue(), 0.9f);
}

TEST (DawParameter, UserEditOutsideAGestureReachesTheHostAsBeginValueEnd)
{
    BoundParameters p;
    p.continuous.setValueNormalised (StateUpdateContext::make (StateUpdateContext::userEdit), 0.3f);
    EXPECT_EQ (p.recorder.events, juce::StringArray ({ "begin", "value 0.30", "end" }));
    EXPECT_FLOAT_EQ (p.parameter (0).getValue(), 0.3f);
    EXPECT_EQ (p.parameter (0).getGestureCount(), 0);

    // Inside an open gesture the values go out without gestures of their own.
    p.recorder.events.clear();
    p.continuous.beginGesture();
    p.continuous.setValueNormalised (StateUpdateContext::make (StateUpdateContext::userEdit), 0.5f);
    p.continuous.setValueNormalised (StateUpdateContext::make (StateUpdateContext::userEdit), 0.6f);
    p.continuous.endGesture();
    EXPECT_EQ (p.recorder.events, juce::StringArray ({ "begin", "value 0.50", "value 0.60", "end" }));

    // A stepped value reports the normalised value of its step.
    p.recorder.events.clear();
    p.stepped.setValueIndex (2, StateUpdateContext::make (StateUpdateContext::userEdit));
    EXPECT_EQ (p.recorder.events, juce::StringArray ({ "begin", "value 1.00", "end" }));
}

TEST (DawParameter, TextIsTheNormalisedValueAndTextEntryReadsItBack)
{
    BoundParameters p;
    auto& parameter = p.parameter (0);
    EXPECT_EQ (parameter.getText (0.5f, 100), "0.50");
    EXPECT_EQ (parameter.getText (1.0f, 100), "1.00");

    parameter.setValue (0.4f);
    struct Case
    {
        const char* text;
        float expected;
    };
    const Case cases[] = {
        { "0.50", 0.5f }, { " 0.25 ", 0.25f }, { "1.7", 1.0f }, { "-3", 0.0f }, { "loud", 0.4f }, { "", 0.4f },
    };
    for (const auto& c : cases)
        EXPECT_FLOAT_EQ (parameter.getValueForText (c.text), c.expected) << c.text;
    for (float v : { 0.0f, 0.33f, 0.5f, 1.0f })
        EXPECT_NEAR (parameter.getValueForText (parameter.getText (v, 100)), v, 0.005f);
}

TEST (DawParameter, NamesAreCutToTheHostsLength)
{
    BoundParameters p;
    p.host.handler.addParameter ("Master Mix", p.continuous);
    auto& parameter = p.parameter (3);
    EXPECT_EQ (parameter.getName (5), "Maste");
    EXPECT_EQ (parameter.getName (0), "");
    EXPECT_EQ (parameter.getName (100), "Master Mix");
}

TEST (DawParameter, PlaceholdersAreNotAutomatableAndReachNoState)
{
    BoundParameters p;
    auto& placeholder = p.parameter (2);
    EXPECT_EQ (placeholder.getName (100), "X (Reserved)");
    EXPECT_FALSE (placeholder.isAutomatable());
    EXPECT_TRUE (p.parameter (0).isAutomatable());

    placeholder.setValue (0.9f);
    p.drain();
    EXPECT_FLOAT_EQ (placeholder.getValue(), 0.9f);
    EXPECT_EQ (p.continuous.getValue(), 0.0f);
    EXPECT_EQ (p.stepped.getValueIndex(), 0);
}

TEST (DawParameter, HostValuesAreCheckedWhereTheyEnter)
{
    BoundParameters p;
    p.parameter (0).setValue (0.5f);
    p.parameter (0).setValue (std::numeric_limits<float>::quiet_NaN());
    p.parameter (0).setValue (std::numeric_limits<float>::infinity());
    EXPECT_FLOAT_EQ (p.parameter (0).getValue(), 0.5f);
    p.parameter (0).setValue (2.0f);
    p.drain();
    EXPECT_FLOAT_EQ (p.continuous.getValue(), 1.0f);
}

TEST (DawParameter, SwitchingSendingBackOnReportsTheStateValueInOneGesture)
{
    BoundParameters p;
    auto& continuous = p.parameter (0);
    continuous.setValue (0.3f);
    p.drain();
    continuous.setSending (false);
    p.continuous.setValueNormalised (StateUpdateContext::make (StateUpdateContext::userEdit), 0.7f);
    EXPECT_TRUE (p.recorder.events.isEmpty()) << "a parameter that is not sending reports nothing";

    continuous.setValue (0.2f);
    p.drain();
    EXPECT_FLOAT_EQ (p.continuous.getValue(), 0.7f) << "host writes are not posted while not sending";

    continuous.setValue (0.3f);
    continuous.setSending (true);
    EXPECT_EQ (p.recorder.events, juce::StringArray ({ "begin", "value 0.70", "end" }));

    // A stepped value whose host value already stands for the current step sends nothing.
    auto& stepped = p.parameter (1);
    p.recorder.events.clear();
    stepped.setSending (false);
    p.stepped.setValueIndex (1, StateUpdateContext::make (StateUpdateContext::userEdit));
    stepped.setValue (0.55f);
    stepped.setSending (true);
    EXPECT_TRUE (p.recorder.events.isEmpty());
}

// A restore replaces the host writes made before it, wherever they are on their way (queued, or pending on the
// audio side), and keeps those made while it runs: they are applied after the restored document.
TEST (DawParameter, RestoreReplacesEarlierHostWritesAndKeepsThoseMadeDuringIt)
{
    BoundParameters p;
    auto& handler = p.host.handler;

    p.parameter (0).setValue (0.3f); // before the restore
    const auto epoch = handler.beginRestore();
    p.parameter (1).setValue (1.0f); // during the restore: step 2

    p.drain();
    EXPECT_FLOAT_EQ (p.continuous.getValue(), 0.3f) << "a drain before the document arrives still applies it";
    EXPECT_EQ (p.stepped.getValueIndex(), 0) << "a write made during the restore waits for the document";

    p.parameter (0).setValue (0.4f); // made during the restore too

    // The restored document arrives, then the barrier behind it.
    p.continuous.setValueNormalised (StateUpdateContext::make (StateUpdateContext::forced), 0.9f);
    p.stepped.setValueIndex (1, StateUpdateContext::make (StateUpdateContext::forced));
    p.recorder.events.clear();
    handler.finishRestore (epoch);
    p.drain();

    EXPECT_EQ (p.stepped.getValueIndex(), 2) << "the write made during the restore follows the document";
    EXPECT_FLOAT_EQ (p.continuous.getValue(), 0.4f);
    EXPECT_FLOAT_EQ (p.parameter (0).getValue(), 0.4f) << "the document's broadcast does not replace a newer write";
    EXPECT_FLOAT_EQ (p.parameter (1).getValue(), 1.0f);
    EXPECT_TRUE (p.recorder.events.isEmpty());
}

TEST (DawParameter, RestoreGivesTheHostTheRestoredValueOfEveryEarlierWrite)
{
    BoundParameters p;
    auto& handler = p.host.handler;

    p.parameter (0).setValue (0.3f);
    p.parameter (1).setValue (1.0f);
    const auto epoch = handler.beginRestore();
    // The document holds what the state held before the writes reached it.
    p.recorder.events.clear();
    handler.finishRestore (epoch);
    p.drain();

    EXPECT_FLOAT_EQ (p.parameter (0).getValue(), 0.0f);
    EXPECT_FLOAT_EQ (p.parameter (1).getValue(), 0.0f);
    EXPECT_FLOAT_EQ (p.continuous.getValue(), 0.0f) << "the earlier write was dropped";
    EXPECT_EQ (p.stepped.getValueIndex(), 0);
    EXPECT_EQ (p.recorder.events, (juce::StringArray{ "value 0.00", "value 0.00" }))
        << "the host hears each changed value, without a gesture";
}
