#include <gtest/gtest.h>

#include "model/WaveDataState.h"

#include <memory>

TEST (WaveDataState, HandedOverTablesGoOnlyToALeafWithoutTables)
{
    WaveDataState leaf;
    int changes = 0;
    auto listener = leaf.createFunctionListener ([&changes] { ++changes; });

    auto handed = std::make_shared<WaveData>();
    handed->allocateTables();
    leaf.getCurrentModifier()->setValue (SimpleModificationValue (std::shared_ptr<void> (handed)), {});
    EXPECT_EQ (leaf.getData().samples, handed->samples);
    EXPECT_EQ (leaf.getData().segments, handed->segments);
    EXPECT_FALSE (leaf.getData().rendered) << "tables alone render nothing";
    EXPECT_EQ (changes, 1);

    // A leaf with tables keeps them: what is rendered into them or read from them is never swapped away, and the
    // second pair is left to its sender.
    auto second = std::make_shared<WaveData>();
    second->allocateTables();
    leaf.getCurrentModifier()->setValue (SimpleModificationValue (std::shared_ptr<void> (second)), {});
    EXPECT_EQ (leaf.getData().samples, handed->samples);
    EXPECT_EQ (second->samples.use_count(), 1);
    EXPECT_EQ (changes, 1);

    // A value of another kind, or none, hands nothing over.
    WaveDataState other;
    other.getCurrentModifier()->setValue (SimpleModificationValue (0.5f), {});
    other.getCurrentModifier()->setValue (SimpleModificationValue (std::shared_ptr<void>()), {});
    EXPECT_EQ (other.getData().samples, nullptr);
}
