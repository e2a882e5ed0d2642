#include "StateTestTypes.h"

#include "state/BlockLoadStateModel.h"

#include <gtest/gtest.h>

#include <climits>

TEST (IntBasedState, NormalisedValuesMapToTheNearestStep)
{
    struct Case
    {
        float normalised;
        int expectedIndex;
    };
    IntState<3> leaf (0);
    for (const auto c : { Case{ 0.24f, 0 }, Case{ 0.25f, 1 }, Case{ 0.74f, 1 }, Case{ 0.75f, 2 }, Case{ 1.0f, 2 } })
    {
        leaf.setValueNormalised ({}, c.normalised);
        EXPECT_EQ (leaf.getValueIndex(), c.expectedIndex) << c.normalised;
        EXPECT_EQ (leaf.getTextForNormalised (c.normalised), juce::String (c.expectedIndex));
    }
    leaf.setValueIndex (1, {});
    EXPECT_FLOAT_EQ (leaf.getValueNormalised(), 0.5f);
}

TEST (IntBasedState, BoolToggles)
{
    BoolState flag (false);
    flag.setValueNormalised ({}, 0.49f);
    EXPECT_FALSE (flag.getValue());
    flag.setValueNormalised ({}, 0.5f);
    EXPECT_TRUE (flag.getValue());
    EXPECT_EQ (flag.getNextIndex(), 0);
    EXPECT_EQ (flag.getPreviousIndex(), 0);
    EXPECT_EQ (flag.getTextForIndex (0), "0");
    EXPECT_EQ (flag.getTextForIndex (1), "1");
    EXPECT_EQ (flag.getNumChoices(), 2);
    EXPECT_EQ (flag.getValueType(), 0);
}

TEST (IntBasedState, StepsWrapAroundForEveryChoiceCount)
{
    IntState<1> single (0);
    EXPECT_EQ (single.getValueNormalised(), 0.0f);
    single.setValueNormalised ({}, 1.0f);
    EXPECT_EQ (single.getValueIndex(), 0);
    EXPECT_EQ (single.getNextIndex(), 0);
    EXPECT_EQ (single.getPreviousIndex(), 0);

    IntState<5> five (0);
    EXPECT_EQ (five.getPreviousIndex(), 4);
    five.setValueIndex (4, {});
    EXPECT_EQ (five.getNextIndex(), 0);

    // The largest choice count must not overflow.
    IntState<INT_MAX> huge (0);
    EXPECT_EQ (huge.getPreviousIndex(), INT_MAX - 1);
    huge.setValueIndex (INT_MAX - 1, {});
    EXPECT_EQ (huge.getNextIndex(), 0);
    EXPECT_EQ (huge.getPreviousIndex(), INT_MAX - 2);
}

TEST (IntBasedState, EnumerationTextsUseNamesAndFallBackToNumbers)
{
    EnumState<Colour> colour (Colour::green);
    EXPECT_EQ (colour.getNumChoices(), 3);
    EXPECT_EQ (colour.getValueText(), "Green");
    EXPECT_EQ (colour.getTextForIndex (0), "Red");
    EXPECT_EQ (colour.getTextForIndex (2), "2"); // no name given for blue
    EXPECT_EQ (colour.getTextForIndex (17), "17");
    EXPECT_EQ (colour.getConverter().fromText ("Red"), 0);
    EXPECT_EQ (colour.getConverter().fromText ("2"), 2);
}

TEST (IntBasedState, OverriddenDefaultIsHeardAndBecomesTheDefault)
{
    IntState<10> leaf (3);
    BroadcastLog log (leaf);
    leaf.overrideDefault (6);
    EXPECT_EQ (leaf.getValue(), 6);
    EXPECT_EQ (leaf.getDefaultIndex(), 6);
    EXPECT_EQ (log.size(), 1u);
}

TEST (FloatState, ContinuousAdapter)
{
    FloatState leaf (0.49f);
    EXPECT_EQ (leaf.getValueType(), 1);
    EXPECT_EQ (leaf.getNumChoices(), 2);
    EXPECT_EQ (leaf.getValueIndex(), 0);
    leaf.setValueNormalised ({}, 0.5f);
    EXPECT_EQ (leaf.getValueIndex(), 1);
    EXPECT_EQ (leaf.getDefaultIndex(), 0);

    leaf.setValueIndex (1, {});
    EXPECT_EQ (leaf.getValue(), 1.0f);
    EXPECT_EQ (leaf.getTextForIndex (1), juce::String (1.0f));
    EXPECT_EQ (leaf.getNextIndex(), 0);
    EXPECT_EQ (leaf.getPreviousIndex(), 0);

    FloatState withUnit (
        0.5f,
        StringConverterFactory::createForFloat ([] (float v) { return juce::String (v * 10) + " Hz"; }));
    EXPECT_EQ (withUnit.getValueText(), "5 Hz");
}

TEST (FloatState, GesturesReachAdapterListenersWithPhasesAndNoChange)
{
    FloatState leaf (0.3f);
    std::vector<StateUpdateContext> seen;
    auto listener = leaf.createValueAdapterListener (false,
                                                     [&] (ValueAdapter& a, StateUpdateContext c)
                                                     {
                                                         EXPECT_EQ (&a, &leaf);
                                                         seen.push_back (c);
                                                     });
    leaf.beginGesture();
    leaf.endGesture();
    ASSERT_EQ (seen.size(), 2u);
    EXPECT_EQ (seen[0].getPhase(), 1);
    EXPECT_EQ (seen[1].getPhase(), 2);
    EXPECT_EQ (seen[0].getKind(), 1);
    EXPECT_EQ (leaf.getValue(), 0.3f);

    BoolState stepped;
    int calls = 0;
    auto steppedListener = stepped.createAdapterListener (false, [&] (ValueAdapter&) { ++calls; });
    stepped.beginGesture();
    stepped.endGesture();
    EXPECT_EQ (calls, 0);
}

TEST (ValueAdapter, ListenerCalledAtOnceWhenAskedAndUnregisteredWhenDeleted)
{
    IntState<4> leaf (1);
    std::vector<int> kinds;
    auto listener =
        leaf.createValueAdapterListener (true,
                                         [&] (ValueAdapter&, StateUpdateContext c) { kinds.push_back (c.getKind()); });
    EXPECT_EQ (kinds, std::vector<int>{ 1 });

    leaf.set (2, StateUpdateContext::make (4));
    EXPECT_EQ (kinds, (std::vector<int>{ 1, 4 }));

    listener.reset();
    leaf.set (3);
    EXPECT_EQ (kinds.size(), 2u);
    EXPECT_EQ (leaf.getNumListeners(), 0);
}

TEST (ValueAdapter, DeletingAListenerDuringABroadcastContinuesWithTheNext)
{
    BoolState leaf;
    std::unique_ptr<StateListener> first, second;
    int secondCalls = 0;
    first = leaf.createAdapterListener (false, [&] (ValueAdapter&) { first.reset(); });
    second = leaf.createAdapterListener (false, [&] (ValueAdapter&) { ++secondCalls; });

    leaf.set (true);
    EXPECT_EQ (first, nullptr);
    EXPECT_EQ (secondCalls, 1);
}

TEST (BlockLoadState, KeepsItsValueAcrossForcedAssignments)
{
    BlockLoadStateModel<BoolState> flag (false);
    BoolState source (true);
    BroadcastLog log (flag);

    StateUpdateContext forced = StateUpdateContext::make (5);
    flag.getDirectModifier()->assign (source, forced);
    EXPECT_FALSE (flag.getValue());
    EXPECT_EQ (log.size(), 0u);

    StateUpdateContext local = StateUpdateContext::make (1);
    flag.getDirectModifier()->assign (source, local);
    EXPECT_TRUE (flag.getValue());
    EXPECT_EQ (log.size(), 1u);
}

TEST (ValueAdapterCarrier, DeletesOnlyOwnedAdaptersAndMovesOwnership)
{
    auto* owned = new BoolState (true);
    auto watcher = owned->createFunctionListener ([] {});
    {
        ValueAdapterCarrier carrier (owned, true);
        ValueAdapterCarrier taken (std::move (carrier));
        EXPECT_EQ (carrier.get(), nullptr);
        EXPECT_TRUE (taken.isOwned());
        EXPECT_FALSE (watcher->getBroadcasters().empty());
    }
    EXPECT_TRUE (watcher->getBroadcasters().empty()); // the owned adapter was deleted

    BoolState notOwned;
    auto notOwnedWatcher = notOwned.createFunctionListener ([] {});
    {
        ValueAdapterCarrier carrier (notOwned);
        EXPECT_FALSE (carrier.isOwned());
    }
    EXPECT_FALSE (notOwnedWatcher->getBroadcasters().empty());
}
