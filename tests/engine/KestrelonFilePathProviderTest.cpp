#include "engine/KestrelonFilePathProvider.h"

#include "core/ServiceProvider.h"
#include "support/engine/FakeDownloadableFiles.h"

#include <gtest/gtest.h>

#include <unistd.h>

namespace
{
struct ContentFolders : ::testing::Test
{
    juce::TemporaryFile scratch;
    juce::File base;
    juce::File userFolder;
    juce::File downloads;
    ServiceProvider services;
    FakeDownloadableFiles* library = nullptr;

    void SetUp() override
    {
        base = scratch.getFile();
        ASSERT_TRUE (base.createDirectory());
        userFolder = base.getChildFile ("Kestrelon 3 User Noises");
        downloads = base.getChildFile ("downloads");
        auto owned = std::make_unique<FakeDownloadableFiles>();
        library = owned.get();
        library->folders["noise"] = downloads.getFullPathName();
        services.addService (ServiceDomain::shared, std::move (owned));
    }

    void TearDown() override { base.deleteRecursively(); }

    std::unique_ptr<KestrelonFilePathProvider> makeProvider (bool enabled = true)
    {
        auto settings = KestrelonFilePathProvider::noiseSettings (enabled);
        settings.userFolder = userFolder.getFullPathName();
        return std::make_unique<KestrelonFilePathProvider> (services, settings);
    }

    static void write (const juce::File& file, const juce::String& text = "x")
    {
        ASSERT_TRUE (file.getParentDirectory().createDirectory());
        ASSERT_TRUE (file.replaceWithText (text));
    }

    static juce::StringArray childNames (const FilePathProvider::Entry& entry)
    {
        juce::StringArray names;
        for (const auto* child : entry.children)
            names.add (child->path + "=" + child->name);
        return names;
    }
};
} // namespace

TEST (KestrelonFilePathProviderNames, NiceFileNames)
{
    struct Case
    {
        bool user, folder;
        const char* name;
        const char* expected;
    };
    for (const auto& c : { Case{ false, false, "1 White Noise 110.generated", "White Noise" },
                           Case{ false, true, "01 HALL", "HALL" },
                           Case{ false, true, "1 NOISE", "NOISE" },
                           Case{ false, true, "Misc", "" },
                           Case{ false, false, "Plain", "" },
                           Case{ true, false, "a.b.wav", "a.b" },
                           Case{ true, false, "NoDot", "NoDot" },
                           Case{ true, true, "Field.Recordings", "Field.Recordings" } })
    {
        SCOPED_TRACE (c.name);
        EXPECT_EQ (KestrelonFilePathProvider::makeNiceFileName (c.user, c.folder, c.name), c.expected);
    }
    EXPECT_TRUE (KestrelonFilePathProvider::userContentFolder ("Kestrelon 3 User Reverbs")
                     .endsWith ("/Brellinox/Kestrelon 3 User Reverbs"));
}

TEST_F (ContentFolders, FirstRescanRebuildsAndLaterOnesOnlyWhenSomethingChanged)
{
    auto provider = makeProvider();
    EXPECT_TRUE (provider->rescanFiles()); // nothing in the library, no user folder
    EXPECT_FALSE (provider->rescanFiles());

    // Modification times are compared in milliseconds: an old time keeps the next change apart.
    ASSERT_TRUE (userFolder.createDirectory());
    ASSERT_TRUE (userFolder.setLastModificationTime (juce::Time (2000, 0, 1, 0, 0)));
    EXPECT_TRUE (provider->rescanFiles());
    EXPECT_FALSE (provider->rescanFiles());

    ASSERT_TRUE (userFolder.getChildFile ("Field").createDirectory());
    EXPECT_TRUE (provider->rescanFiles());
    EXPECT_FALSE (provider->rescanFiles());

    // Touching a folder the scan recorded (the subfolder) is noticed too.
    const auto field = userFolder.getChildFile ("Field");
    ASSERT_TRUE (field.setLastModificationTime (juce::Time (2001, 1, 2, 3, 4)));
    EXPECT_TRUE (provider->rescanFiles());

    // So is a change in the number of library files.
    library->rows["noise"].push_back ({ "1 NOISE/1 Basic/1 White Noise 110.generated", true });
    EXPECT_TRUE (provider->rescanFiles());
    EXPECT_FALSE (provider->rescanFiles());
}

TEST_F (ContentFolders, UserFolderListsAudioFilesOnly)
{
    write (userFolder.getChildFile ("notes.txt"));
    write (userFolder.getChildFile ("Loop.WAV"));
    write (userFolder.getChildFile ("a.b.wav"));
    write (userFolder.getChildFile ("Field/Rain.aiff"));
    write (userFolder.getChildFile ("Field/Deep/Hidden.wav"));

    auto provider = makeProvider();
    ASSERT_TRUE (provider->rescanFiles());

    auto* custom = provider->findEntry (":custom");
    ASSERT_NE (custom, nullptr);
    EXPECT_EQ (custom->name, "Noises");
    EXPECT_EQ (childNames (provider->getRoot()), juce::StringArray ({ ":custom=Noises" }));
    // Folders first, then files by code point: upper case before lower case.
    EXPECT_EQ (childNames (*custom),
               juce::StringArray ({ ":custom/Field=Field", ":custom/Loop.WAV=Loop", ":custom/a.b.wav=a.b" }));
    EXPECT_EQ (custom->fileCount, 3);
    EXPECT_EQ (provider->getRoot().fileCount, 3);

    auto* field = provider->findEntry (":custom/Field");
    ASSERT_NE (field, nullptr);
    EXPECT_EQ (childNames (*field), juce::StringArray ({ ":custom/Field/Deep=Deep", ":custom/Field/Rain.aiff=Rain" }));
    auto* deep = provider->findEntry (":custom/Field/Deep");
    ASSERT_NE (deep, nullptr);
    EXPECT_TRUE (deep->children.empty()); // two levels down: listed, not read
    EXPECT_GE (provider->findEntry (":custom/Loop.WAV")->index, 0);
}

TEST_F (ContentFolders, UserFolderWithoutAudioDoesNotShow)
{
    write (userFolder.getChildFile ("notes.txt"));
    auto provider = makeProvider();
    ASSERT_TRUE (provider->rescanFiles());
    EXPECT_TRUE (provider->getRoot().children.empty());
}

TEST_F (ContentFolders, FilesAtTheSizeLimitAreLeftOut)
{
    const auto limit = KestrelonFilePathProvider::noiseSettings (true).maxFileSize;
    ASSERT_EQ (limit, 104857600);
    write (userFolder.getChildFile ("AtLimit.wav"));
    write (userFolder.getChildFile ("Below.wav"));
    // Sparse files: the size is what counts, no data is written.
    ASSERT_EQ (::truncate (userFolder.getChildFile ("AtLimit.wav").getFullPathName().toRawUTF8(), limit), 0);
    ASSERT_EQ (::truncate (userFolder.getChildFile ("Below.wav").getFullPathName().toRawUTF8(), limit - 1), 0);

    auto provider = makeProvider();
    ASSERT_TRUE (provider->rescanFiles());
    EXPECT_EQ (provider->findEntry (":custom/AtLimit.wav"), nullptr);
    EXPECT_NE (provider->findEntry (":custom/Below.wav"), nullptr);
}

TEST_F (ContentFolders, LibraryRowsBuildFoldersAndNumberOnlyDownloadedFiles)
{
    library->rows["noise"] = { { "1 NOISE/1 Basic/1 White Noise 110.generated", true },
                               { "1 NOISE/2 Rain/3 Soft Rain 7.wav", false },
                               { "Misc/Odd 2.wav", true },
                               { "1 NOISE/../../escape 1.wav", true } };
    library->rows["reverb"] = { { "01 HALL/00 Standard/00 Standard Hall 1 0.generated", true } };
    write (userFolder.getChildFile ("Mine.flac"));

    auto provider = makeProvider();
    ASSERT_TRUE (provider->rescanFiles());

    EXPECT_EQ (childNames (provider->getRoot()), juce::StringArray ({ "1 NOISE=NOISE", "Misc=", ":custom=Noises" }));
    auto* white = provider->findEntry ("1 NOISE/1 Basic/1 White Noise 110.generated");
    ASSERT_NE (white, nullptr);
    EXPECT_EQ (white->name, "White Noise");
    EXPECT_GE (white->index, 0);
    auto* rain = provider->findEntry ("1 NOISE/2 Rain/3 Soft Rain 7.wav");
    ASSERT_NE (rain, nullptr);
    EXPECT_EQ (rain->index, -1);
    EXPECT_EQ (provider->findEntry ("1 NOISE")->fileCount, 2);
    EXPECT_EQ (provider->findEntry ("01 HALL"), nullptr); // another kind
    EXPECT_EQ (provider->getRoot().fileCount, 4);
}

TEST_F (ContentFolders, PathsResolveOnlyInsideTheirSourceFolder)
{
    library->rows["noise"] = { { "1 NOISE/1 Basic/4 Hum 2.wav", true } };
    write (userFolder.getChildFile ("Field/Rain.wav"));
    auto provider = makeProvider();
    ASSERT_TRUE (provider->rescanFiles());

    EXPECT_EQ (provider->resolveFile (":custom/Field/Rain.wav"), userFolder.getChildFile ("Field/Rain.wav"));
    EXPECT_EQ (provider->resolveFile ("1 NOISE/1 Basic/4 Hum 2.wav"),
               downloads.getChildFile ("1 NOISE/1 Basic/4 Hum 2.wav"));

    // A leading "~" and a ":" are characters of a name inside the folder, never a home folder or a drive.
    EXPECT_EQ (provider->resolveFile (":custom/~/secret.wav"),
               juce::File (userFolder.getFullPathName() + "/~/secret.wav"));
    EXPECT_EQ (provider->resolveFile ("~/secret.wav"), juce::File (downloads.getFullPathName() + "/~/secret.wav"));
    EXPECT_EQ (provider->resolveFile ("C:/secret.wav"), juce::File (downloads.getFullPathName() + "/C:/secret.wav"));

    // The documents' rule: the same paths are refused by `DocumentFilePaths::resolve`.
    for (const auto* path : { ":custom/../secret.wav",
                              ":custom/Field/../../secret.wav",
                              "../outside.wav",
                              "1 NOISE//x.wav",
                              "/etc/passwd",
                              ":custom//etc/passwd",
                              ":custom/Field\\..\\..\\secret.wav",
                              ":custom/./Field/Rain.wav",
                              ":custom/Field/Rain.wav/",
                              ":custom",
                              ":custom/",
                              ":other/x.wav",
                              "1 NOISE/1 Basic/1 White Noise 110.generated",
                              "" })
    {
        SCOPED_TRACE (path);
        EXPECT_EQ (provider->resolveFile (path), juce::File());
    }
}

TEST_F (ContentFolders, DisabledProviderAndDatabaseErrors)
{
    write (userFolder.getChildFile ("Loop.wav"));
    auto disabled = makeProvider (false);
    EXPECT_FALSE (disabled->rescanFiles());
    EXPECT_TRUE (disabled->getRoot().children.empty());

    // A failing count reads as 0: the first call still rebuilds from the folders.
    library->failing = true;
    auto provider = makeProvider();
    EXPECT_TRUE (provider->rescanFiles());
    EXPECT_NE (provider->findEntry (":custom/Loop.wav"), nullptr);
    EXPECT_FALSE (provider->rescanFiles());
}
