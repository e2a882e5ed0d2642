#include "StateTestTypes.h"

#include <gtest/gtest.h>

TEST (ArrayModel, ElementsAreNumberedRightAfterTheArray)
{
    ArrayModel<BoolState, 3> array;
    numberTree (array);
    EXPECT_EQ (array.getIdRange(), std::make_pair (0, 4));
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ (array.get (i).getId(), i + 1);
}

TEST (ArrayModel, AssignBroadcastsTheArrayAndOnlyChangedOrForcedElements)
{
    ArrayModel<BoolState, 3> target;
    ArrayModel<BoolState, 3> source;
    BroadcastLog arrayLog (target);
    BroadcastLog elementLog (target.get (1));

    StateUpdateContext one = StateUpdateContext::make (1);
    target.getDirectModifier()->assign (source, one);
    EXPECT_EQ (arrayLog.size(), 1u);
    EXPECT_EQ (elementLog.size(), 0u);

    StateUpdateContext five = StateUpdateContext::make (5);
    target.getDirectModifier()->assign (source, five);
    EXPECT_EQ (arrayLog.size(), 2u);
    EXPECT_EQ (elementLog.size(), 1u);

    source.get (1).set (true);
    StateUpdateContext zero;
    target.getDirectModifier()->assign (source, zero);
    EXPECT_EQ (zero.getKind(), 1);
    EXPECT_TRUE (target.get (1).getValue());
    EXPECT_EQ (elementLog.size(), 2u);
}

TEST (ArrayModel, CloneHoldsEqualValuesInNewElements)
{
    ArrayModel<Section, 3> sections;
    sections.get (2).amount.set (0.8f);

    std::unique_ptr<StateModel> copy (sections.clone());
    auto* clone = dynamic_cast<ArrayModel<Section, 3>*> (copy.get());
    ASSERT_NE (clone, nullptr);
    EXPECT_FLOAT_EQ (clone->get (2).amount.getValue(), 0.8f);
    for (int i = 0; i < 3; ++i)
        EXPECT_NE (&clone->get (i), &sections.get (i));
}

TEST (ArrayModel, DestructionDeletesElementsLastFirst)
{
    std::vector<int> order;
    struct Tracked : BoolState
    {
        ~Tracked() override
        {
            if (order != nullptr)
                order->push_back (index);
        }
        std::vector<int>* order = nullptr;
        int index = 0;
    };

    {
        ArrayModel<Tracked, 3> array;
        for (int i = 0; i < 3; ++i)
        {
            array.get (i).order = &order;
            array.get (i).index = i;
        }
    }
    EXPECT_EQ (order, (std::vector<int>{ 2, 1, 0 }));
}

TEST (ArrayModel, CompleteRestoresExactlyNElements)
{
    ArrayModel<BoolState, 3> array;
    array.resizeSlots (2);
    array.completeSlots();
    EXPECT_EQ (array.getNumSlots(), 3);
    EXPECT_NE (array.getElementPointer (2), nullptr);

    array.resizeSlots (5);
    array.completeSlots();
    EXPECT_EQ (array.getNumSlots(), 3);
}
