#include "core/FileScanFilePathProvider.h"
#include "core/FilePathManager.h"

#include <gtest/gtest.h>

namespace
{
/** A scratch folder tree, removed with the fixture. */
class ScratchTree
{
public:
    ScratchTree() { m_root.createDirectory(); }
    ~ScratchTree() { m_root.deleteRecursively(); }

    juce::File folder (const juce::String& relative) const
    {
        auto file = m_root.getChildFile (relative);
        file.createDirectory();
        return file;
    }

    juce::File file (const juce::String& relative, int size = 4) const
    {
        auto file = m_root.getChildFile (relative);
        file.getParentDirectory().createDirectory();
        juce::MemoryBlock bytes ((size_t)size, true);
        file.replaceWithData (bytes.getData(), bytes.getSize());
        return file;
    }

    const juce::File& root() const { return m_root; }

private:
    juce::TemporaryFile m_temporary{ "scan" };
    juce::File m_root = m_temporary.getFile();
};

/** Runs one scan of the folder into the provider with the given limits. */
void scan (MultiSourceFilePathProvider& provider,
           const juce::File& folder,
           const FileScanFilePathProvider::Filter& filter,
           int maxDepth = 1,
           int maxVisited = 10000,
           juce::int64 maxFileSize = 1 << 20,
           const juce::String& sourceName = {})
{
    FileScanFilePathProvider::ScanState state{
        provider, sourceName, filter, maxFileSize, 0, maxDepth, 0, maxVisited, 7
    };
    FileScanFilePathProvider::scanDirectory (state, folder, provider.getRoot());
}

std::vector<juce::String> childNames (const FilePathProvider::Entry& entry)
{
    std::vector<juce::String> names;
    for (auto* child : entry.children)
        names.push_back (child->name);
    return names;
}

const auto listEverything = FileScanFilePathProvider::wildcardsFilesFilter ({ "*" });
} // namespace

TEST (FileScan, WildcardsMatchIgnoringCaseAndAnEmptyListKeepsOnlyFolders)
{
    ScratchTree tree;
    tree.file ("RAIN.WAV");
    tree.file ("rain.aif");
    tree.folder ("sub");

    MultiSourceFilePathProvider noFiles ("noise");
    scan (noFiles, tree.root(), FileScanFilePathProvider::wildcardsFilesFilter ({}));
    EXPECT_EQ (childNames (noFiles.getRoot()), (std::vector<juce::String>{ "sub" }));

    MultiSourceFilePathProvider wavs ("noise");
    scan (wavs, tree.root(), FileScanFilePathProvider::wildcardsFilesFilter ({ "*.wav" }));
    EXPECT_EQ (childNames (wavs.getRoot()), (std::vector<juce::String>{ "sub", "RAIN.WAV" }));
    ASSERT_NE (wavs.findIndexedEntry (0), nullptr);
    EXPECT_EQ (wavs.findIndexedEntry (0)->name, "RAIN.WAV");
    EXPECT_EQ (wavs.findEntry ("/sub")->index, -1);
    EXPECT_EQ (wavs.getRoot().fileCount, 1);
}

TEST (FileScan, FoldersComeFirstThenFilesEachByCaseSensitiveName)
{
    ScratchTree tree;
    tree.folder ("b");
    tree.folder ("A");
    tree.file ("c");
    tree.file ("B");

    MultiSourceFilePathProvider provider ("noise");
    scan (provider, tree.root(), listEverything);
    EXPECT_EQ (childNames (provider.getRoot()), (std::vector<juce::String>{ "A", "b", "B", "c" }));
}

TEST (FileScan, DepthLimitAddsDeepFoldersWithoutOpeningThem)
{
    ScratchTree tree;
    tree.file ("top.wav");
    tree.file ("one/inner.wav");
    tree.file ("one/two/deep.wav");

    MultiSourceFilePathProvider provider ("noise");
    scan (provider, tree.root(), listEverything, 1, 10000, 1 << 20, "User");

    EXPECT_NE (provider.findEntry (":User/one"), nullptr);
    EXPECT_NE (provider.findEntry (":User/one/inner.wav"), nullptr);
    ASSERT_NE (provider.findEntry (":User/one/two"), nullptr);
    EXPECT_TRUE (provider.findEntry (":User/one/two")->children.empty());
    EXPECT_EQ (provider.findEntry (":User/one/two/deep.wav"), nullptr);

    // Counts add up from below: top.wav and inner.wav.
    EXPECT_EQ (provider.findEntry (":User/one")->fileCount, 1);
    EXPECT_EQ (provider.getRoot().fileCount, 2);
}

TEST (FileScan, CountLimitKeepsTheItemsSeenAndOpensNoFurtherFolder)
{
    ScratchTree tree;
    tree.folder ("a");
    tree.file ("a/inside.wav");
    for (auto name : { "f1", "f2", "f3", "f4" })
        tree.file (name);

    // Five items at the top: the limit of 3 is reached inside the top folder.
    MultiSourceFilePathProvider provider ("noise");
    scan (provider, tree.root(), listEverything, 4, 3);

    EXPECT_EQ (provider.getRoot().children.size(), 3u);
    if (auto* a = provider.findEntry ("/a"))
        EXPECT_TRUE (a->children.empty());
}

TEST (FileScan, AFileOfExactlyTheSizeLimitIsLeftOut)
{
    ScratchTree tree;
    tree.file ("limit.wav", 100);
    tree.file ("below.wav", 99);

    MultiSourceFilePathProvider provider ("noise");
    scan (provider, tree.root(), listEverything, 1, 10000, 100);
    EXPECT_EQ (childNames (provider.getRoot()), (std::vector<juce::String>{ "below.wav" }));
}

TEST (FileScan, EmptyFilterThrows)
{
    ScratchTree tree;
    tree.file ("x.wav");
    MultiSourceFilePathProvider provider ("noise");
    EXPECT_THROW (scan (provider, tree.root(), FileScanFilePathProvider::Filter{}), std::bad_function_call);
}

TEST (SourcePathInserter, EntryPathsFollowTheSourceScheme)
{
    MultiSourceFilePathProvider provider ("noise");
    const auto name = [] (const FilePathProvider::Entry&, bool, const juce::String& p) { return p; };

    struct Case
    {
        const char* source;
        const char* folder;
        int length;
        const char* expected;
    };
    const Case cases[]{
        { "Lib", "", 0, "" }, { "Lib", "Library", 0, ":Lib" }, { "Lib", "", 1, ":Lib/a" },
        { "", "", 1, "a" },   { "Lib", "", 3, ":Lib/a/b" },    { "Lib", "", 99, ":Lib/a/b" },
    };

    for (const auto& c : cases)
    {
        SourcePathInserter inserter (provider, c.source, c.folder, true, name);
        EXPECT_EQ (inserter.entryPathFor ("a/b", c.length), c.expected)
            << c.source << " " << c.folder << " " << c.length;
    }
}

TEST (SourcePathInserter, InsertingADeepFileCreatesItsFoldersAndCountsItEverywhereAbove)
{
    MultiSourceFilePathProvider provider ("noise");
    auto& top = provider.addEntry (provider.getRoot(), true, false, "Library", ":Lib");
    SourcePathInserter inserter (provider,
                                 "Lib",
                                 "Library",
                                 true,
                                 [] (const FilePathProvider::Entry&, bool, const juce::String& path)
                                 { return path.fromLastOccurrenceOf ("/", false, false); });

    const juce::String relative ("a/b/c.wav");
    auto* file = inserter.insertPath (false, true, relative, relative.length());
    ASSERT_NE (file, nullptr);
    EXPECT_EQ (file->path, ":Lib/a/b/c.wav");
    EXPECT_EQ (file->name, "c.wav");
    EXPECT_EQ (file->index, 0);

    auto* b = provider.findEntry (":Lib/a/b");
    auto* a = provider.findEntry (":Lib/a");
    ASSERT_TRUE (a != nullptr && b != nullptr);
    EXPECT_EQ (file->parent, b);
    EXPECT_EQ (b->parent, a);
    EXPECT_EQ (a->parent, &top);
    for (auto* entry : { b, a, &top, &provider.getRoot() })
        EXPECT_EQ (entry->fileCount, 1) << entry->path;

    // A file cannot be a parent.
    const juce::String under ("a/b/c.wav/d.wav");
    EXPECT_EQ (inserter.insertPath (false, true, under, under.length()), nullptr);
}

TEST (SourcePathInserter, RefusesClimbingOrMalformedPathsAndAMissingSourceFolder)
{
    MultiSourceFilePathProvider provider ("noise");
    provider.addEntry (provider.getRoot(), true, false, "Library", ":Lib");
    const auto name = [] (const FilePathProvider::Entry&, bool, const juce::String& p) { return p; };
    SourcePathInserter inserter (provider, "Lib", "Library", true, name);

    for (juce::String bad : { "../etc/passwd", "a/../../x.wav", "a//b.wav", "/a.wav", "a/", "" })
        EXPECT_EQ (inserter.insertPath (false, true, bad, bad.length()), nullptr) << bad;

    const auto before = provider.getNumEntries();
    SourcePathInserter withoutTopFolder (provider, "Other", "Other", true, name);
    const juce::String relative ("x/y.wav");
    EXPECT_EQ (withoutTopFolder.insertPath (false, true, relative, relative.length()), nullptr);
    EXPECT_EQ (provider.getNumEntries(), before);
}

TEST (MultiSourceFilePathProvider, PathOfSourceNeedsTheMarkerAndAnExactFirstSegment)
{
    MultiSourceFilePathProvider provider ("noise");
    EXPECT_FALSE (provider.isPathOfSource ("Lib/a.wav", "Lib"));
    EXPECT_TRUE (provider.isPathOfSource (":Lib", "Lib"));
    EXPECT_TRUE (provider.isPathOfSource (":Lib/a.wav", "Lib"));
    EXPECT_FALSE (provider.isPathOfSource (":Library/a.wav", "Lib"));
    EXPECT_FALSE (provider.isPathOfSource (":lib/a.wav", "Lib"));

    EXPECT_EQ (provider.findSource ("Lib"), nullptr);
    auto& top = provider.addEntry (provider.getRoot(), true, false, "Library", ":Lib");
    EXPECT_EQ (provider.findSource ("Lib"), &top);
}

TEST (FileTimes, MissingFilesRecordZeroAndExistingOnesTheirModificationTime)
{
    ScratchTree tree;
    auto file = tree.file ("x.wav");
    ASSERT_TRUE (file.setLastModificationTime (juce::Time (1600000000000)));

    std::vector<FileTime> times;
    collectFilesWithTimes (times, tree.root().getChildFile ("missing.wav").getFullPathName());
    collectFilesWithTimes (times, "");
    collectFilesWithTimes (times, file.getFullPathName());

    ASSERT_EQ (times.size(), 3u);
    EXPECT_EQ (times[0].modificationTimeMs, 0);
    EXPECT_EQ (times[1].modificationTimeMs, 0);
    EXPECT_EQ (times[2].path, file.getFullPathName());
    EXPECT_EQ (times[2].modificationTimeMs, 1600000000000);
}

TEST (FilePathManager, ASecondProviderUnderTheSameNameReplacesTheFirst)
{
    FilePathManager manager;
    MultiSourceFilePathProvider first ("NoiseFilePathProviderId");
    MultiSourceFilePathProvider second ("NoiseFilePathProviderId");
    manager.addProvider (first);
    EXPECT_EQ (manager.getProvider ("NoiseFilePathProviderId"), &first);
    manager.addProvider (second);
    EXPECT_EQ (manager.getProvider ("NoiseFilePathProviderId"), &second);
    EXPECT_EQ (manager.getProvider ("other"), nullptr);
}
