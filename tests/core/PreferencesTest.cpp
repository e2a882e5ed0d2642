#include "core/Preferences.h"
#include "core/FilePreferenceStore.h"
#include "core/ServiceProvider.h"
#include "support/ScratchFolder.h"
#include "support/core/CoreMemoryPreferenceStore.h"

#include <gtest/gtest.h>

#include <thread>

using TestSupport::ScratchFolder;

namespace
{
constexpr const char* childFolderVariable = "KESTRELON_PREFERENCES_CHILD_FOLDER";
const juce::String applicationId{ "com.example.kestrelon-test" };

ProductInfo testProductInfo()
{
    ProductInfo info;
    info.parameterCount = 2956;
    info.productName = "Kestrelon3";
    info.productIdentifier = applicationId;
    return info;
}

} // namespace

TEST (Preferences, AbsentAndEmptyValuesReadAsEmptyInEveryStore)
{
    ScratchFolder scratch;
    const ServiceProvider provider;
    const auto info = testProductInfo();
    const PreferenceKey key ("Scaling");

    for (std::shared_ptr<AbstractPreferenceStore> store :
         { std::shared_ptr<AbstractPreferenceStore> (std::make_shared<CoreMemoryPreferenceStore>()),
           std::shared_ptr<AbstractPreferenceStore> (std::make_shared<FilePreferenceStore> (scratch.folder)) })
    {
        const Preferences preferences (provider, info, store);
        EXPECT_EQ (preferences.getValue (key), "");

        preferences.setValue (key, "150");
        EXPECT_EQ (preferences.getValue (key), "150");

        preferences.setValue (key, "");
        EXPECT_EQ (preferences.getValue (key), "");
    }
}

TEST (Preferences, VersionedKeysAreStoredUnderNameAndVersion)
{
    const ServiceProvider provider;
    const auto info = testProductInfo();
    auto store = std::make_shared<CoreMemoryPreferenceStore>();
    const Preferences preferences (provider, info, store);

    const PreferenceKeyWithVersion versioned ("LastSeen");
    EXPECT_EQ (versioned.getKeyText(), "LastSeen3.6.1");

    preferences.setValue (versioned, "x");
    EXPECT_EQ (store->getValue (applicationId, "LastSeen3.6.1"), "x");
    // Another version's key does not find it.
    EXPECT_EQ (store->getValue (applicationId, "LastSeen3.6.0"), "");
    EXPECT_EQ (preferences.getValue (PreferenceKey ("LastSeen")), "");
}

TEST (FilePreferenceStore, SecondStoreOnTheSameFolderSeesEveryWriteAtOnce)
{
    ScratchFolder scratch;
    FilePreferenceStore first (scratch.folder);
    FilePreferenceStore second (scratch.folder);

    EXPECT_EQ (second.getValue (applicationId, "A"), "");
    first.setValue (applicationId, "A", "1");
    EXPECT_EQ (second.getValue (applicationId, "A"), "1");

    // Writers merge: neither loses the other's key.
    second.setValue (applicationId, "B", "2");
    first.setValue (applicationId, "A", "3");
    EXPECT_EQ (second.getValue (applicationId, "A"), "3");
    EXPECT_EQ (first.getValue (applicationId, "B"), "2");

    // Another application's file is separate.
    EXPECT_EQ (first.getValue ("com.example.other", "A"), "");
}

TEST (FilePreferenceStore, ConcurrentWritersFromManyThreadsLoseNothing)
{
    ScratchFolder scratch;
    FilePreferenceStore store (scratch.folder);
    FilePreferenceStore otherInstance (scratch.folder);

    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
        threads.emplace_back (
            [&, t]
            {
                auto& target = t % 2 == 0 ? store : otherInstance;
                for (int i = 0; i < 20; ++i)
                    target.setValue (applicationId,
                                     "key" + juce::String (t) + "_" + juce::String (i),
                                     juce::String (i));
            });
    for (auto& thread : threads)
        thread.join();

    for (int t = 0; t < 4; ++t)
        for (int i = 0; i < 20; ++i)
            EXPECT_EQ (store.getValue (applicationId, "key" + juce::String (t) + "_" + juce::String (i)),
                       juce::String (i));
}

TEST (FilePreferenceStore, DamagedFileReadsAsEmptyAndIsReplacedOnWrite)
{
    ScratchFolder scratch;
    FilePreferenceStore store (scratch.folder);
    ASSERT_TRUE (store.getFileFor (applicationId).replaceWithText ("{ not json"));

    EXPECT_EQ (store.getValue (applicationId, "A"), "");
    store.setValue (applicationId, "A", "ok");
    EXPECT_EQ (FilePreferenceStore (scratch.folder).getValue (applicationId, "A"), "ok");
}

TEST (FilePreferenceStore, UserFolderFollowsXdgConfigHome)
{
    const auto saved = juce::SystemStats::getEnvironmentVariable ("XDG_CONFIG_HOME", {});
    ::setenv ("XDG_CONFIG_HOME", "/tmp/kestrelon-config-test", 1);
    EXPECT_EQ (FilePreferenceStore::getUserConfigurationFolder().getFullPathName(), "/tmp/kestrelon-config-test");
    ::setenv ("XDG_CONFIG_HOME", "relative/path", 1);
    EXPECT_TRUE (FilePreferenceStore::getUserConfigurationFolder().getFullPathName().endsWith ("/.config"));

    if (saved.isEmpty())
        ::unsetenv ("XDG_CONFIG_HOME");
    else
        ::setenv ("XDG_CONFIG_HOME", saved.toRawUTF8(), 1);
}

// Runs only as the child of the test below: checks the parent's value and answers with its own.
TEST (FilePreferenceStoreChild, AnswersTheParentProcess)
{
    const auto folder = juce::SystemStats::getEnvironmentVariable (childFolderVariable, {});
    if (folder.isEmpty())
        GTEST_SKIP() << "runs only when started by FilePreferenceStore.WriteInOneProcessIsReadByAnother";

    FilePreferenceStore store{ juce::File (folder) };
    ASSERT_EQ (store.getValue (applicationId, "FromParent"), "hello child");
    store.setValue (applicationId, "FromChild", "hello parent");
}

TEST (FilePreferenceStore, WriteInOneProcessIsReadByAnother)
{
    ScratchFolder scratch;
    FilePreferenceStore store (scratch.folder);
    store.setValue (applicationId, "FromParent", "hello child");
    EXPECT_EQ (store.getValue (applicationId, "FromChild"), "");

    ::setenv (childFolderVariable, scratch.folder.getFullPathName().toRawUTF8(), 1);
    juce::ChildProcess child;
    const auto executable = juce::File::getSpecialLocation (juce::File::currentExecutableFile);
    ASSERT_TRUE (child.start (juce::StringArray{ executable.getFullPathName(),
                                                 "--gtest_filter=FilePreferenceStoreChild.AnswersTheParentProcess" }));
    const auto output = child.readAllProcessOutput();
    ::unsetenv (childFolderVariable);

    EXPECT_EQ (child.getExitCode(), 0u) << output;
    EXPECT_EQ (store.getValue (applicationId, "FromChild"), "hello parent");
}
