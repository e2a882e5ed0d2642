#pragma once

#include "LibraryTestSupport.h"
#include "ui/texts/Texts.h"

#include <gtest/gtest.h>

#include <csignal>
#include <fcntl.h>
#include <optional>
#include <spawn.h>
#include <sqlite3.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

/** The result rows of `sql` on the library file, each as its cells joined by "|"; a failure gives its message. */
inline juce::StringArray query (const juce::File& file, const juce::String& sql)
{
    Database database (
        file.getFullPathName(),
        [] (juce::String) {},
        false);
    DatabaseStatus status;
    const auto rows = queryRows (database, sql, &status);
    return status.succeeded() ? rows : juce::StringArray ("failed: " + status.message);
}

inline juce::String single (const juce::File& file, const juce::String& sql)
{
    return query (file, sql).joinIntoString (",");
}

/** Runs `sql` on the file with SQLite alone (no defensive mode): the damage a database tool or an older build does. */
inline void runRaw (const juce::File& file, const char* sql)
{
    sqlite3* connection = nullptr;
    ASSERT_EQ (sqlite3_open (file.getFullPathName().toRawUTF8(), &connection), SQLITE_OK);
    char* error = nullptr;
    const auto code = sqlite3_exec (connection, sql, nullptr, nullptr, &error);
    EXPECT_EQ (code, SQLITE_OK) << (error != nullptr ? error : "") << " in " << sql;
    sqlite3_free (error);
    sqlite3_exec (connection, "PRAGMA wal_checkpoint(TRUNCATE);", nullptr, nullptr, nullptr);
    sqlite3_close (connection);
}

/** Overwrites `bytes` bytes of the file at `offset` with zeros or random bytes. */
inline void overwriteBytes (const juce::File& file, juce::int64 offset, int bytes, bool zeros)
{
    juce::HeapBlock<char> block ((size_t) bytes, true);
    if (! zeros)
    {
        juce::Random random (offset);
        for (int i = 0; i < bytes; ++i)
            block[i] = static_cast<char> (random.nextInt (256));
    }
    juce::FileOutputStream out (file);
    ASSERT_TRUE (out.openedOk());
    ASSERT_TRUE (out.setPosition (offset));
    ASSERT_TRUE (out.write (block, (size_t) bytes));
}

/** Overwrites the first leaf page of the table or index `name` (its lowest-numbered one) with zeros or random bytes. */
inline void damagePage (const juce::File& file, const juce::String& name, bool zeros)
{
    const auto page =
        single (file,
                "SELECT pageno FROM dbstat WHERE name = '" + name + "' AND pagetype = 'leaf' ORDER BY pageno LIMIT 1;")
            .getIntValue();
    ASSERT_GT (page, 1) << name;
    overwriteBytes (file, (juce::int64) (page - 1) * 4096, 4096, zeros);
}

/** The product's text `text` with its values, the catalogue loaded. */
inline juce::String productText (const Text& text, const std::unordered_map<juce::String, juce::String>& values)
{
    if (! texts().isLoaded())
        texts().initialise (TextSource{}, false);
    return TextManager::format (text, values);
}

/** The library folder below an application-data folder, as the product derives it. */
inline juce::File libraryFolderBelow (const juce::File& config)
{
    KestrelonContext::setApplicationDataFolder (config);
    const auto folder = KestrelonContext::getProductDataFolder();
    KestrelonContext::setApplicationDataFolder ({});
    return folder;
}

/** The library tool run as a user runs it (`arguments` after the command), with a home of its own below `home`. */
inline juce::ChildProcess*
startTool (juce::ChildProcess& tool, const juce::File& home, const juce::StringArray& arguments, int streams)
{
    juce::StringArray command{ "/usr/bin/env",
                               "HOME=" + home.getFullPathName(),
                               "XDG_DATA_HOME=" + home.getChildFile (".local/share").getFullPathName(),
                               KESTRELON_LIBRARY_TOOL };
    command.addArray (arguments);
    return tool.start (command, streams) ? &tool : nullptr;
}

struct ToolRun
{
    int exitCode = -1;
    juce::String output;
};

inline ToolRun finish (juce::ChildProcess* tool)
{
    if (tool == nullptr)
        return { -1, "the tool did not start" };
    ToolRun run;
    run.output = tool->readAllProcessOutput();
    run.exitCode = tool->waitForProcessToFinish (60000) ? static_cast<int> (tool->getExitCode()) : -2;
    return run;
}

/** "kestrelon_library list" on the application-data folder `config`: its exit code and what it printed on
    `stream` (standard output or standard error). */
inline ToolRun listWith (const juce::File& config, int stream = juce::ChildProcess::wantStdOut)
{
    juce::ChildProcess tool;
    return finish (startTool (tool, config, { "list", "--config", config.getFullPathName() }, stream));
}

/** A program the test starts with an environment of its own (`HOME` below `home`, and `environment`'s "NAME=value"
    entries), its standard output and error kept apart in files beside `home`; killed when this goes while it runs.
    A program that stops itself (SIGSTOP) is seen as stopped, for the test to kill it there. */
class SpawnedProgram
{
public:
    SpawnedProgram (const juce::String& executable,
                    const juce::StringArray& arguments,
                    const juce::File& home,
                    const juce::StringArray& environment = {})
        : m_out (home.getSiblingFile (home.getFileName() + "-stdout.txt"))
        , m_err (home.getSiblingFile (home.getFileName() + "-stderr.txt"))
    {
        juce::StringArray command{ "/usr/bin/env",
                                   "HOME=" + home.getFullPathName(),
                                   "XDG_DATA_HOME=" + home.getChildFile (".local/share").getFullPathName() };
        command.addArray (environment);
        command.add (executable);
        command.addArray (arguments);
        std::vector<std::string> texts;
        for (const auto& each : command)
            texts.push_back (each.toStdString());
        std::vector<char*> argv;
        for (auto& text : texts)
            argv.push_back (text.data());
        argv.push_back (nullptr);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init (&actions);
        posix_spawn_file_actions_addopen (&actions,
                                          1,
                                          m_out.getFullPathName().toRawUTF8(),
                                          O_WRONLY | O_CREAT | O_TRUNC,
                                          0644);
        posix_spawn_file_actions_addopen (&actions,
                                          2,
                                          m_err.getFullPathName().toRawUTF8(),
                                          O_WRONLY | O_CREAT | O_TRUNC,
                                          0644);
        if (::posix_spawn (&m_pid, "/usr/bin/env", &actions, nullptr, argv.data(), environ) != 0)
            m_pid = -1;
        posix_spawn_file_actions_destroy (&actions);
    }

    ~SpawnedProgram()
    {
        if (m_pid > 0 && ! m_ended)
        {
            ::kill (m_pid, SIGKILL);
            ::waitpid (m_pid, nullptr, 0);
        }
    }

    SpawnedProgram (const SpawnedProgram&) = delete;
    SpawnedProgram& operator= (const SpawnedProgram&) = delete;

    /** Waits until the program stopped itself (true) or ended (false), at most `timeoutMs`. */
    bool waitUntilStopped (int timeoutMs)
    {
        const auto end = juce::Time::getMillisecondCounter() + (juce::uint32) timeoutMs;
        while (m_pid > 0 && ! m_ended && juce::Time::getMillisecondCounter() < end)
        {
            int status = 0;
            const auto got = ::waitpid (m_pid, &status, WUNTRACED | WNOHANG);
            if (got == m_pid && WIFSTOPPED (status))
                return true;
            if (got == m_pid)
                noteEnd (status);
            else
                juce::Thread::sleep (5);
        }
        return false;
    }

    /** Ends the program with SIGKILL, as a crash or a user's kill does. */
    void kill()
    {
        if (m_pid <= 0 || m_ended)
            return;
        ::kill (m_pid, SIGKILL);
        int status = 0;
        ::waitpid (m_pid, &status, 0);
        noteEnd (status);
    }

    /** Waits for the program's end (at most `timeoutMs`): its exit code, -1 when a signal ended it, -2 when it did
        not end in time (it is killed then). */
    int finish (int timeoutMs = 120000)
    {
        const auto end = juce::Time::getMillisecondCounter() + (juce::uint32) timeoutMs;
        while (m_pid > 0 && ! m_ended && juce::Time::getMillisecondCounter() < end)
        {
            int status = 0;
            if (::waitpid (m_pid, &status, WNOHANG) == m_pid)
                noteEnd (status);
            else
                juce::Thread::sleep (5);
        }
        if (m_pid > 0 && ! m_ended)
        {
            kill();
            return -2;
        }
        return m_exitCode;
    }

    bool started() const { return m_pid > 0; }
    juce::String out() const { return m_out.loadFileAsString(); }
    juce::String err() const { return m_err.loadFileAsString(); }

private:
    void noteEnd (int status)
    {
        m_ended = true;
        m_exitCode = WIFEXITED (status) ? WEXITSTATUS (status) : -1;
    }

    juce::File m_out, m_err;
    pid_t m_pid = -1;
    bool m_ended = false;
    int m_exitCode = -1;
};

/** Libraries with the user's own presets in them, made by the product's first start, for the repair tests. */
namespace LibraryRepairSupport
{
/** A content hash of the test's own preset `n`. */
inline juce::String ownHash (int n)
{
    return juce::MD5 (("own preset " + juce::String (n)).toUTF8()).toHexString();
}

/** A library folder made by the library tool's first start below `config`. */
struct Library
{
    explicit Library (const juce::File& configToUse)
        : config (configToUse)
        , folder (libraryFolderBelow (config))
        , file (folder.getChildFile ("presets.db"))
    {
        const auto made = listWith (config);
        EXPECT_EQ (made.exitCode, 0) << made.output;
    }

    /** Runs `sql` (one transaction) with SQLite alone, its log folded back into the file. */
    void run (const juce::StringArray& statements) const
    {
        runRaw (file, ("BEGIN;" + statements.joinIntoString ("") + "COMMIT;").toRawUTF8());
    }

    juce::File config, folder, file;
};

/** A plug-in instance started on the library below `config` (its application-data folder), as a host starts one;
    `manager` is its preset manager (null when it has none). `ready()` runs the message loop until its library is
    ready. */
struct LibraryInstance
{
    explicit LibraryInstance (const juce::File& config)
        : folder (config)
        , manager (instance.processor->getProductFactory().findService<PresetManager> (ServiceDomain::shared))
    {
    }

    bool ready() const
    {
        return manager != nullptr && TestSupport::runMessageLoopUntil ([this] { return manager->isLibraryReady(); });
    }

    struct Folder
    {
        explicit Folder (const juce::File& config) { KestrelonContext::setApplicationDataFolder (config); }
        ~Folder() { KestrelonContext::setApplicationDataFolder ({}); }
    } folder;
    ProductTestInstance instance;
    PresetManager* manager = nullptr;
};

/** One own preset's row: name "Mine <n>", liked every third, module keys `custom`. */
inline juce::String ownPresetRow (int n, const juce::String& custom)
{
    return "INSERT INTO presets(hash,name,author,liked,version,custom) VALUES('" + ownHash (n) + "','Mine "
           + juce::String (n) + "','','" + (n % 3 == 0 ? "1" : "0") + "',74,'" + custom + "');";
}

/** The queued series of a saved own preset, as the product queues it: begin, one part per column, end. */
inline juce::StringArray newSeries (int n, const juce::String& custom)
{
    const auto row = [n] (const juce::String& command, const juce::String& column, const juce::String& value)
    {
        return "INSERT INTO queue(command,table_name,row_key,row_subkey,column,value,state) VALUES('" + command
               + "','presets','" + ownHash (n) + "','','" + column + "','" + value + "',0);";
    };
    return { row ("new__begin", {}, {}),
             row ("new__part", "author", {}),
             row ("new__part", "custom", custom),
             row ("new__part", "liked", n % 3 == 0 ? "1" : "0"),
             row ("new__part", "name", "Mine " + juce::String (n)),
             row ("new__part", "version", "74"),
             row ("new__end", {}, {}) };
}

/** Adds own presets `first` to `first + count - 1` (rows, data files, and when `queued` their queued series). */
inline void addOwnPresets (const Library& library, int first, int count, const juce::String& custom, bool queued)
{
    juce::StringArray statements;
    for (int n = first; n < first + count; ++n)
    {
        statements.add (ownPresetRow (n, custom));
        if (queued)
            statements.addArray (newSeries (n, custom));
        const auto data = presetDataFilePath (library.folder, ownHash (n));
        ASSERT_TRUE (data.getParentDirectory().createDirectory());
        ASSERT_TRUE (data.replaceWithText ("my preset " + juce::String (n)));
    }
    library.run (statements);
}

/** The own presets (empty author) among the tool's list lines. */
inline int ownListed (const juce::String& list)
{
    int own = 0;
    for (const auto& line : juce::StringArray::fromLines (list))
        own += line.containsChar ('\t') && line.fromLastOccurrenceOf ("\t", false, false).isEmpty() ? 1 : 0;
    return own;
}

/** The notice of a file kept aside with `carried` own presets carried and `unread` presets' rows lost. */
inline juce::String keptAsideNotice (const juce::File& kept, int carried, int unread)
{
    const auto file = kept.getFullPathName();
    auto text = carried == 0 ? productText (texts().libraryKeptAside, { { "file", file } })
                : unread > 0 ? productText (texts().libraryKeptAsideSomeCarried,
                                            { { "file", file }, { "carried", juce::String (carried) } })
                             : productText (texts().libraryKeptAsideCarried,
                                            { { "file", file }, { "carried", juce::String (carried) } });
    if (unread > 0)
        text << " "
             << productText (
                    texts().libraryKeptAsideUnread,
                    { { "unread", juce::String (unread) }, { "folder", kept.getParentDirectory().getFullPathName() } });
    return text;
}

/** A library of four own presets with their queued uploads, and a damage SQLite's check finds that loses no row (a
    zeroed page of an index): every start that keeps it aside has all of it to carry. */
inline void writeDamagedLibraryWithFourOwnPresets (const Library& library)
{
    addOwnPresets (library, 0, 4, "flexer,filter", true);
    damagePage (library.file, "presets_name_nocase", true);
}

/** How many times the list lines of the tool name the preset `hash`. */
inline int timesListed (const juce::String& list, const juce::String& hash)
{
    int times = 0;
    for (const auto& line : juce::StringArray::fromLines (list))
        times += line.startsWith (hash + "\t") ? 1 : 0;
    return times;
}

/** The own presets the library in place holds already, which a carry into it does not carry again: none before a
    start moved the damaged library (still "presets.db") aside. */
inline int ownPresetsInPlace (const Library& library)
{
    return ! library.folder.findChildFiles (juce::File::findFiles, false, "presets-*.db").isEmpty()
                   && library.file.existsAsFile()
               ? single (library.file, "SELECT COUNT(*) FROM presets WHERE author = '';").getIntValue()
               : 0;
}

/** The start after one killed while it repaired the library of `writeDamagedLibraryWithFourOwnPresets`, the library
    tool's (with the home `home`), or one before it whose notice the tool prints: every own preset listed with its
    like and its queued upload once, the kept file told as carried with the own presets that start carried (those of
    the `there` the library in place held before it, read now by default, it did not carry again: a start killed
    once its carry was written carried them all), and nothing owed any more. */
inline void expectTheFourOwnPresetsCarriedByTheNextStart (const Library& library,
                                                          const juce::File& home,
                                                          std::optional<int> there = {})
{
    if (! there.has_value())
        there = ownPresetsInPlace (library);
    SpawnedProgram next (KESTRELON_LIBRARY_TOOL, { "list", "--config", library.config.getFullPathName() }, home);
    EXPECT_EQ (next.finish(), 0) << next.err();
    const auto kept = library.folder.findChildFiles (juce::File::findFiles, false, "presets-*.db");
    ASSERT_EQ (kept.size(), 1);
    EXPECT_EQ (ownListed (next.out()), 4);
    for (int n = 0; n < 4; ++n)
        EXPECT_EQ (timesListed (next.out(), ownHash (n)), 1) << "preset " << n;
    EXPECT_EQ (next.err().trim(), keptAsideNotice (kept[0], 4 - *there, 0));
    EXPECT_EQ (single (library.file, "SELECT COUNT(*) FROM queue;"), "28");
    EXPECT_EQ (single (library.file, "SELECT COUNT(*) FROM presets WHERE author = '' AND liked = '1';"), "2");
    EXPECT_FALSE (library.folder.getChildFile (".kept-aside").loadFileAsString().contains ("owed"));
}
} // namespace LibraryRepairSupport
