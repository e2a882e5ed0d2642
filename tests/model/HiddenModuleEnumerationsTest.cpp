#include "ModuleStateTestSupport.h"

using namespace ModuleStateTest;

// A document may hold any integer for a stepped setting; the Delay, Shift and Time band clients index tables with
// these values, so one out of range never reaches them: the decoder keeps the setting's current value.
TEST (HiddenModuleEnumerations, OutOfRangeValuesInADocumentAreRefused)
{
    struct Case
    {
        const char* key;
        int stored;
    };

    {
        auto source = makeModule<DelayFlexerState>();
        for (auto c :
             { Case{ "delayTimeCenter", 20 }, Case{ "delayTimeCenter", -1 }, Case{ "delayTimeCenter", 1 << 30 } })
        {
            SCOPED_TRACE (c.stored);
            auto tree = encode (*source);
            child (bandOf (tree, 1), c.key).setProperty ("value", c.stored, nullptr);
            auto target = makeModule<DelayFlexerState>();
            decodeInto (tree, *target);
            EXPECT_EQ (target->bands[Defs::Band::mid].delayTimeCenter.getValueIndex(), 7);
        }
    }
    {
        auto source = makeModule<ShiftFlexerState>();
        for (auto c :
             { Case{ "numStages", 7 }, Case{ "numStages", -2 }, Case{ "shiftRange", 8 }, Case{ "shiftRange", -1 } })
        {
            SCOPED_TRACE (testing::Message() << c.key << " " << c.stored);
            auto tree = encode (*source);
            child (bandOf (tree, 0), c.key).setProperty ("value", c.stored, nullptr);
            auto target = makeModule<ShiftFlexerState>();
            decodeInto (tree, *target);
            const auto& band = target->bands[Defs::Band::low];
            EXPECT_EQ (band.numStages.getValueIndex(), 0);
            EXPECT_EQ (band.shiftRange.getValueIndex(), 3);
        }
    }
    {
        auto source = makeModule<TimeFlexerState>();
        for (auto c : { Case{ "delayTimeMax", 8 }, Case{ "stepMode", 2 } })
        {
            SCOPED_TRACE (c.key);
            auto tree = encode (*source);
            child (bandOf (tree, 2), c.key).setProperty ("value", c.stored, nullptr);
            auto target = makeModule<TimeFlexerState>();
            decodeInto (tree, *target);
            EXPECT_EQ (target->bands[Defs::Band::high].delayTimeMax.getValueIndex(), 0);
            EXPECT_EQ (target->bands[Defs::Band::high].stepMode.getValueIndex(), 0);
        }
    }
}
