#include "library/DatabaseController.h"
#include "library/DatabaseInitializer.h"
#include "support/ChildRoles.h"
#include "support/ScratchFolder.h"

#include <gtest/gtest.h>

#include <array>
#include <atomic>
#include <thread>

namespace
{
/** One plug-in instance's view of the shared library: its own connection, controller and error list. Saves (a row
    and its queued series) and likes for `milliseconds`; returns how many saves it made, -1 when an error was
    reported. */
int saveAndLike (const juce::File& file, const juce::String& prefix, int milliseconds)
{
    std::atomic<int> errors{ 0 };
    Database database (
        file.getFullPathName(),
        [&errors] (juce::String) { ++errors; },
        true);
    DatabaseController controller (database);
    const auto end = juce::Time::getMillisecondCounter() + static_cast<juce::uint32> (milliseconds);
    int saves = 0;
    while (juce::Time::getMillisecondCounter() < end)
    {
        Preset preset;
        preset.hash = prefix + juce::String (saves);
        preset.name = "Preset " + preset.hash;
        auto& presets = controller.getPresets();
        if (const auto status = LibraryCommandQueue::insert (presets, presets.getTableName(), preset);
            ! status.succeeded())
        {
            std::fprintf (stderr, "insert failed: %d %s\n", status.code, status.message.toRawUTF8());
            return -1;
        }
        controller.getQueue().putNew (LibraryCommandQueue::presetTarget (preset.hash),
                                      LibraryCommandQueue::columnValues (preset));
        controller.setPresetLiked (preset.hash, true);
        ++saves;
    }
    return errors == 0 ? saves : -1;
}

/** Another process of the shared library: "FILE PREFIX MILLISECONDS RESULT" saves and likes, then writes its count of
    saves (or -1) into RESULT. */
const TestSupport::ChildRoleRegistration writerRole (
    "shared-library-writer",
    [] (const juce::StringArray& arguments)
    {
        if (arguments.size() != 4)
            return 2;
        const int saves = saveAndLike (juce::File (arguments[0]), arguments[1], arguments[2].getIntValue());
        return juce::File (arguments[3]).replaceWithText (juce::String (saves)) ? 0 : 1;
    });

int count (Database& database, const juce::String& sql)
{
    struct Collector : DatabaseResultCollector
    {
        void reset() override { value = -1; }
        void addRow (int columns, char** values, char**) override
        {
            value = readCell (columns, values, 0).getIntValue();
        }
        int value = -1;
    } collector;
    database.executeRaw (sql, &collector);
    return collector.value;
}
} // namespace

TEST (SharedLibrary, TwoInstancesAndTwoMoreProcessesSaveAndLikeForTenSecondsWithoutALostEditOrAnError)
{
    TestSupport::ScratchFolder folder;
    const auto file = folder.folder.getChildFile ("presets.db");
    {
        Database database (
            file.getFullPathName(),
            [] (juce::String) {},
            true);
        DatabaseInitializer::createSchema (database);
    }
    constexpr int milliseconds = 10000;

    // Two more processes, each writing its count into a file the parent reads after it ended.
    std::array<juce::ChildProcess, 2> children;
    for (size_t i = 0; i < children.size(); ++i)
    {
        const juce::String prefix (i == 0 ? "p" : "q");
        ASSERT_TRUE (TestSupport::startChildRole (
            children[i],
            "shared-library-writer",
            { file.getFullPathName(), prefix, juce::String (milliseconds),
              folder.folder.getChildFile (prefix + ".txt").getFullPathName() }));
    }

    int first = 0, second = 0;
    std::thread other ([&] { second = saveAndLike (file, "b", milliseconds); });
    first = saveAndLike (file, "a", milliseconds);
    other.join();
    for (auto& child : children)
        EXPECT_TRUE (child.waitForProcessToFinish (120000)) << "a writer process did not end";
    const int third = folder.folder.getChildFile ("p.txt").loadFileAsString().getIntValue();
    const int fourth = folder.folder.getChildFile ("q.txt").loadFileAsString().getIntValue();

    ASSERT_GT (first, 0);
    ASSERT_GT (second, 0);
    ASSERT_GT (third, 0);
    ASSERT_GT (fourth, 0);
    Database database (
        file.getFullPathName(),
        [] (juce::String) {},
        true);
    const int saves = first + second + third + fourth;
    EXPECT_EQ (count (database, "SELECT COUNT(*) FROM presets WHERE liked = 1;"), saves);
    // Each save queues begin, five parts and end, then one like.
    EXPECT_EQ (count (database, "SELECT COUNT(*) FROM queue;"), saves * 8);
}
