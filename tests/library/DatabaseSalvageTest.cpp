#include "library/database/DatabaseSalvage.h"
#include "LibraryFileSupport.h"
#include "library/LibraryCarry.h"

#include <gtest/gtest.h>

// Hostile bytes anywhere in a kept file (its header, its page pointers, its cells' lengths, its log) are read without a
// fault: a carry from them writes what fits the library's tables and nothing else.
TEST (DatabaseSalvage, AFileDamagedAtRandomIsReadWithoutFaultAndCarriesOnlyRowsOfTheLibrarysShape)
{
    using namespace LibraryRepairSupport;
    TestSupport::ScratchFolder scratch;
    const Library library (scratch.folder.getChildFile ("config"));
    addOwnPresets (library, 0, 40, juce::String::repeatedString ("flexer,", 700), true);
    juce::MemoryBlock whole;
    ASSERT_TRUE (library.file.loadFileAsData (whole));

    juce::Random random (20261218);
    // Beside the library, whose data files the own presets' rows name.
    const auto damaged = library.folder.getChildFile ("damaged.db");
    int carriedRounds = 0;
    for (int round = 0; round < 100; ++round)
    {
        auto bytes = whole;
        // A few spans of random bytes, some of them in the header and the first page.
        for (int span = 0; span < 1 + random.nextInt (4); ++span)
        {
            const auto size = 1 + random.nextInt (round % 3 == 0 ? 64 : 4096);
            const auto at = round % 5 == 0 ? random.nextInt (256) : random.nextInt ((int) bytes.getSize() - size);
            for (int i = 0; i < size && at + i < (int) bytes.getSize(); ++i)
                static_cast<char*> (bytes.getData())[at + i] = static_cast<char> (random.nextInt (256));
        }
        ASSERT_TRUE (damaged.replaceWithData (bytes.getData(), bytes.getSize()));

        // Into a library of the product's schema, every time.
        ScratchLibrary target;
        const auto carried = LibraryCarry::carry (damaged, target.database);
        EXPECT_TRUE (carried.written) << "round " << round;
        EXPECT_LE (carried.carried, 40);
        carriedRounds += carried.carried > 0 ? 1 : 0;
        EXPECT_TRUE (target.errors.isEmpty()) << target.errors.joinIntoString ("\n");
        EXPECT_EQ (target.rows ("SELECT COUNT(*) FROM presets WHERE author != '' OR length(hash) != 32;"),
                   juce::StringArray ("0"));
    }
    EXPECT_GT (carriedRounds, 50);
}

// A carry writes only what the library lacks, and counts only what it wrote: made again over the same kept file it
// writes and counts nothing, and after the library lost a row and a mark it writes and counts just those.
TEST (LibraryCarry, ACarryCountsTheRowsItWroteAndNoneTheLibraryHadAlready)
{
    using namespace LibraryRepairSupport;
    TestSupport::ScratchFolder scratch;
    const Library library (scratch.folder.getChildFile ("config"));
    addOwnPresets (library, 0, 4, "flexer,filter", true);
    library.run ({ "UPDATE files1 SET downloaded = '1' WHERE rowid IN (SELECT rowid FROM files1 ORDER BY rowid LIMIT "
                   "3);" });
    const auto marks = single (library.file, "SELECT COUNT(*) FROM files1 WHERE downloaded = '1';").getIntValue();
    ASSERT_GE (marks, 3);
    // Beside the library, whose data files the own presets' rows name.
    const auto kept = library.folder.getChildFile ("kept.db");
    ASSERT_TRUE (library.file.copyFileTo (kept));

    ScratchLibrary target;
    const auto first = LibraryCarry::carry (kept, target.database);
    ASSERT_TRUE (first.written);
    EXPECT_EQ (first.carried, 4);
    EXPECT_EQ (first.commands, 28);
    EXPECT_EQ (first.marks, marks);

    const auto again = LibraryCarry::carry (kept, target.database);
    ASSERT_TRUE (again.written);
    EXPECT_EQ (again.carried, 0);
    EXPECT_EQ (again.commands, 0);
    EXPECT_EQ (again.marks, 0);
    EXPECT_EQ (again.left, 0);

    // The library lost preset 2's row (its queued upload stays) and one mark.
    target.rows ("DELETE FROM presets WHERE hash = '" + ownHash (2) + "';");
    target.rows ("UPDATE files1 SET downloaded = '0' WHERE rowid = (SELECT MIN(rowid) FROM files1 WHERE downloaded = "
                 "'1');");
    const auto third = LibraryCarry::carry (kept, target.database);
    ASSERT_TRUE (third.written);
    EXPECT_EQ (third.carried, 1);
    EXPECT_EQ (third.commands, 0);
    EXPECT_EQ (third.marks, 1);
    EXPECT_EQ (target.rows ("SELECT COUNT(*) FROM presets WHERE author = '';"), juce::StringArray ("4"));
    EXPECT_EQ (target.rows ("SELECT COUNT(*) FROM queue;"), juce::StringArray ("28"));
    EXPECT_EQ (target.rows ("SELECT COUNT(*) FROM files1 WHERE downloaded = '1';"),
               juce::StringArray (juce::String (marks)));
    EXPECT_TRUE (target.errors.isEmpty()) << target.errors.joinIntoString ("\n");
}
