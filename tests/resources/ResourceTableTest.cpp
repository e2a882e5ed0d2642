#include "resources/BinaryObject.h"
#include "resources/Resources.h"
#include "wave/FactoryWaveResources.h"

#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <map>
#include <set>
#include <vector>

namespace
{
/** The key rotated left by position mod 8 within eight bits, written out as the storage definition gives it. */
unsigned char rotatedKey (unsigned char key, int position)
{
    const int r = position % 8;
    return (unsigned char) (((key << r) | (key >> (8 - r))) & 0xff);
}
} // namespace

TEST (BinaryObject, RestoringPassMakesTheBlockPlainAndTouchesNothingElse)
{
    struct Case
    {
        unsigned char key;
        std::vector<unsigned char> plain;
    };
    const Case cases[]{
        { 0x00, { 1, 2, 3, 4 } },                                    // stored plain: left exactly as it is
        { 0x01, { 0x7f } },                                          // one data byte
        { 0xa5, { 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0 } },               // past one full rotation
        { 0x80, { 'R', 'I', 'F', 'F', 0xff, 0x00, 0x10, 0x20, 9 } }, // the top bit wraps round
        // Key byte and data end exactly on a multiple of eight bytes (the pass goes a word at a time), and a long
        // block of words with a short tail after them.
        { 0x3c, std::vector<unsigned char> (23, 0x11) },
        { 0xe7, std::vector<unsigned char> (61, 0xfe) },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE ((int) c.key);
        const int size = (int) c.plain.size();
        // Block, then a guard byte that belongs to the next block.
        std::vector<unsigned char> memory ((size_t) size + 2);
        memory[0] = c.key;
        for (int i = 1; i <= size; ++i)
            memory[(size_t) i] = c.key == 0 ? c.plain[(size_t) i - 1]
                                            : (unsigned char) (c.plain[(size_t) i - 1] ^ rotatedKey (c.key, i));
        memory[(size_t) size + 1] = 0x5c;
        if (c.key != 0 && size > 0)
            EXPECT_NE (std::vector<unsigned char> (memory.begin() + 1, memory.end() - 1), c.plain);

        const BinaryObject resource ("test.bin", memory.data(), size);
        EXPECT_EQ (resource.name, "test.bin");
        EXPECT_EQ (resource.size, size);
        EXPECT_EQ ((const void*) resource.data, (const void*) (memory.data() + 1));
        EXPECT_EQ (memory[0], 0) << "the key byte combines with itself";
        EXPECT_EQ (std::vector<unsigned char> (memory.begin() + 1, memory.end() - 1), c.plain);
        EXPECT_EQ (memory[(size_t) size + 1], 0x5c) << "the byte after the block is not touched";

        // A second pass finds a zero key and changes nothing.
        BinaryObject::restoreBlock (memory.data(), size);
        EXPECT_EQ (std::vector<unsigned char> (memory.begin() + 1, memory.end() - 1), c.plain);
    }
}

TEST (ResourceTable, EveryRecordHoldsItsRepositoryFileRestoredUnderItsName)
{
    const auto folder = juce::File (KESTRELON_SOURCE_DIR).getChildFile ("resources");
    const std::pair<const BinaryObject*, const char*> records[]{
        { &Resources::DefaultFlexers_fxb, "presets/DefaultFlexers.fxb" },
        { &Resources::quick_preset_time_fxb, "presets/quick_preset_time.fxb" },
        { &Resources::quick_preset_reverb_send_fxb, "presets/quick_preset_reverb_send.fxb" },
        { &Resources::quick_preset_volume_sidechain_fxb, "presets/quick_preset_volume_sidechain.fxb" },
        { &Resources::quick_preset_volume_trim_fxb, "presets/quick_preset_volume_trim.fxb" },
        { &Resources::ir_standard_hall_1_wav, "impulses/ir_standard_hall_1.wav" },
        { &Resources::texts_txt, "texts/texts.txt" },
        { &FactoryWaveResources::basics_adsr, "waves/basics_adsr.wave" },
        { &FactoryWaveResources::flat_top, "waves/flat_top.wave" },
        { &FactoryWaveResources::width_9, "waves/width_9.wave" },
    };

    for (const auto& [resource, path] : records)
    {
        SCOPED_TRACE (path);
        const auto file = folder.getChildFile (path);
        EXPECT_EQ (resource->name, file.getFileName());
        juce::MemoryBlock expected;
        ASSERT_TRUE (file.loadFileAsData (expected));
        ASSERT_EQ ((size_t) resource->size, expected.getSize());
        EXPECT_EQ (std::memcmp (resource->data, expected.getData(), expected.getSize()), 0);
        EXPECT_EQ (resource->data[-1], 0) << "restored while the image loaded";
    }

    // The catalogue's aliases are the same records, not copies.
    EXPECT_EQ (&FactoryWaveResources::filter_plimbo_0, &FactoryWaveResources::filter_velmor_0);
}

TEST (ResourceTable, TheTableListsEveryResourceFileOnce)
{
    const auto root = juce::File (KESTRELON_SOURCE_DIR);
    juce::StringArray lines;
    root.getChildFile ("resources/resources.txt").readLines (lines);
    std::map<juce::String, int> counts;
    std::set<juce::String> listed;
    for (const auto& line : lines)
    {
        const auto trimmed = line.trim();
        if (trimmed.isEmpty() || trimmed.startsWith ("#"))
            continue;
        if (trimmed.startsWith ("count "))
        {
            const auto words = juce::StringArray::fromTokens (trimmed, " ", "");
            counts[words[1]] = words[2].getIntValue();
            continue;
        }
        EXPECT_TRUE (listed.insert (trimmed).second) << trimmed;
        EXPECT_TRUE (root.getChildFile ("resources").getChildFile (trimmed).existsAsFile()) << trimmed;
    }
    const std::map<juce::String, int> expected{ { ".wave", 590 }, { ".fxb", 5 },   { ".wav", 1 },
                                                { ".txt", 1 },    { ".svg", 123 }, { ".png", 29 }, { ".zip", 1 } };
    EXPECT_EQ (counts, expected);
    EXPECT_EQ ((int) listed.size(), 750);
}

TEST (ResourceTable, TheBuildCheckRefusesAMissingOrExtraFileAndAWrongCount)
{
    const auto root = juce::File (KESTRELON_SOURCE_DIR);
    const auto scratch = juce::File::getSpecialLocation (juce::File::tempDirectory)
                             .getNonexistentChildFile ("kestrelon-resource-table", "", false);
    ASSERT_TRUE (scratch.getChildFile ("waves").createDirectory());
    scratch.getChildFile ("waves/a.wave").replaceWithText ("a");
    scratch.getChildFile ("waves/b.wave").replaceWithText ("b");
    scratch.getChildFile ("templates").createDirectory();
    scratch.getChildFile ("templates/t.xml").replaceWithText ("<t/>");
    scratch.getChildFile ("README.md").replaceWithText ("not a resource");

    struct Case
    {
        const char* table;
        bool accepted;
        const char* message;
    };
    const Case cases[]{
        { "count .wave 2\nwaves/a.wave\nwaves/b.wave\n", true, "" },
        { "count .wave 1\nwaves/a.wave\n", false, "present but not listed: waves/b.wave" },
        { "count .wave 3\nwaves/a.wave\nwaves/b.wave\nwaves/c.wave\n", false, "listed but missing: waves/c.wave" },
        { "count .wave 3\nwaves/a.wave\nwaves/b.wave\n", false, "kind .wave: table holds 2, expected 3" },
        { "waves/a.wave\nwaves/b.wave\n", false, "kind .wave: table holds 2, expected no count line" },
        { "count .wave 2\nwaves/a.wave\nwaves/b.wave\nwaves/a.wave\n", false, "listed twice: waves/a.wave" },
        { "count .wave 3\nwaves/a.wave\nwaves/b.wave\nwaves/c-1.wave\n", false, "not a resource name" },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.table);
        const auto table = scratch.getChildFile ("resources.txt");
        table.replaceWithText (c.table);
        const auto unit = scratch.getChildFile ("Table.cpp");
        unit.deleteFile();
        juce::ChildProcess embed;
        ASSERT_TRUE (embed.start (juce::StringArray{ "python3",
                                                     root.getChildFile ("tools/resources/embed.py").getFullPathName(),
                                                     table.getFullPathName(),
                                                     scratch.getFullPathName(),
                                                     unit.getFullPathName() }));
        const auto output = embed.readAllProcessOutput();
        EXPECT_TRUE (embed.waitForProcessToFinish (60000));
        EXPECT_EQ (embed.getExitCode() == 0, c.accepted) << output;
        EXPECT_TRUE (output.contains (c.message)) << output;
        EXPECT_EQ (unit.existsAsFile(), c.accepted);
        if (c.accepted)
        {
            const auto text = unit.loadFileAsString();
            EXPECT_TRUE (text.contains ("const BinaryObject FactoryWaveResources::a { \"a.wave\""));
            EXPECT_TRUE (text.contains ("const BinaryObject FactoryWaveResources::b { \"b.wave\""));
        }
    }
    scratch.deleteRecursively();
}
