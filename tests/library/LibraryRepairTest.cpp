// What a start carries from a damaged library into the factory library that takes its place, through the product's
// own start (the library tool's, and a plug-in instance's), and what it tells the user.

#include "LibraryFileSupport.h"
#include "LibraryRepairStops.h"
#include "LibraryTestSupport.h"
#include "library/DatabaseController.h"
#include "library/LibraryDataFiles.h"

#include <gtest/gtest.h>

#include <map>
#include <set>

namespace LibraryRepairTestDetail
{
using namespace LibraryRepairSupport;

/** A leaf page of a table and the rows on it, by their rank in rowid order. */
struct Leaf
{
    int page = 0;
    int first = 0;
    int count = 0;
};

/** The leaf pages of `table`, in the order of their rows. */
std::vector<Leaf> leavesOf (const juce::File& file, const juce::String& table)
{
    std::vector<Leaf> leaves;
    int rank = 0;
    for (const auto& row :
         query (file,
                "SELECT pageno, ncell FROM dbstat WHERE name = '" + table + "' AND pagetype = 'leaf' ORDER BY path;"))
    {
        const auto cells = juce::StringArray::fromTokens (row, "|", {});
        leaves.push_back ({ cells[0].getIntValue(), rank, cells[1].getIntValue() });
        rank += cells[1].getIntValue();
    }
    return leaves;
}

void zeroPage (const juce::File& file, int page)
{
    overwriteBytes (file, (juce::int64) (page - 1) * 4096, 4096, true);
}

/** The rows of the factory library, which come before the own presets' in rowid order. */
constexpr int factoryPresetRows = 65;

/** A leaf page of the presets table that holds own presets' rows only (more than one). */
Leaf ownPresetsLeaf (const Library& library)
{
    for (const auto& leaf : leavesOf (library.file, "presets"))
        if (leaf.first >= factoryPresetRows && leaf.count > 1)
            return leaf;
    ADD_FAILURE() << "no page of own presets alone";
    return {};
}

/** What the next start must have carried, and what it must have said. */
struct Expected
{
    int ownPresets = 0;
    int ownPresetsBefore = 0;
    /** Presets whose rows the damage took (their data files stay). */
    int unread = 0;
    /** Rows of the queue and downloaded marks the new library must hold (-1: not looked at). */
    int queueRows = -1;
    int queueRowsBefore = 0;
    int marks = -1;
    int marksBefore = 0;
    /** What the damage took, for the report. */
    juce::String took;
    /** Further checks on the library after the start. */
    std::function<void (const Library&)> more;
};

struct RepairCase
{
    const char* name;
    /** Fills the library made by a first start and damages it. */
    std::function<Expected (const Library&)> damage;
};

/** Four own presets (the first liked); their rows fit on the page after the factory rows. */
Expected fourOwnPresets (const Library& library)
{
    addOwnPresets (library, 0, 4, "flexer,filter", false);
    Expected expected;
    expected.ownPresets = expected.ownPresetsBefore = 4;
    return expected;
}

std::vector<RepairCase> repairCases()
{
    std::vector<RepairCase> cases;
    // Own presets saved here and never synced (every user without the service) have their series queued; a user's
    // synced presets have none.
    for (const bool queued : { true, false })
        cases.push_back (
            { queued ? "104 own presets never synced, one of their pages zeroed"
                     : "104 own presets synced, one of their pages zeroed",
              [queued] (const Library& library)
              {
                  addOwnPresets (library, 0, 104, "flexer,filter", queued);
                  // Every tenth renamed since it was saved: its row and a queued edit say so.
                  const auto renamed = [] (int n) { return n % 10 == 0; };
                  const auto nameOf = [renamed] (int n)
                  { return (renamed (n) ? "Renamed " : "Mine ") + juce::String (n); };
                  if (queued)
                  {
                      juce::StringArray edits;
                      for (int n = 0; n < 104; n += 10)
                          edits.add ("UPDATE presets SET name = '" + nameOf (n) + "' WHERE hash = '" + ownHash (n)
                                     + "'; INSERT INTO queue(command,table_name,row_key,row_subkey,column,value,state) "
                                       "VALUES('update','presets','"
                                     + ownHash (n) + "','','name','" + nameOf (n) + "',0);");
                      library.run (edits);
                  }
                  const auto lost = ownPresetsLeaf (library);
                  zeroPage (library.file, lost.page);
                  Expected expected;
                  expected.ownPresetsBefore = 104;
                  expected.queueRowsBefore = queued ? 104 * 7 + 11 : 0;
                  expected.took = juce::String (lost.count) + " own presets' rows";
                  if (queued)
                  {
                      // Each row the damage took is rebuilt from its series and the edits after it, which go
                      // along whole.
                      expected.ownPresets = 104;
                      expected.queueRows = 104 * 7 + 11;
                      expected.more = [nameOf] (const Library& after)
                      {
                          for (int n = 0; n < 104; ++n)
                              EXPECT_EQ (
                                  single (after.file,
                                          "SELECT name, author, liked, version, custom FROM presets WHERE hash = '"
                                              + ownHash (n) + "';"),
                                  nameOf (n) + "||" + (n % 3 == 0 ? "1" : "0") + "|74|flexer,filter")
                                  << "preset " << n;
                      };
                  }
                  else
                  {
                      expected.ownPresets = 104 - lost.count;
                      expected.unread = lost.count;
                      expected.queueRows = 0;
                  }
                  return expected;
              } });
    cases.push_back ({ "104 own presets never synced, a page of their rows and a page of their series zeroed",
                       [] (const Library& library)
                       {
                           addOwnPresets (library, 0, 104, "flexer,filter", true);
                           const auto lost = ownPresetsLeaf (library);
                           // Presets a to b - 1 lost their rows; the queue's page that holds the middle one's series
                           // (ranks 7n to 7n + 6, its author at 7n + 1) loses series of some of them too.
                           const auto a = lost.first - factoryPresetRows, b = a + lost.count;
                           const auto middle = 7 * ((a + b) / 2) + 1;
                           Leaf series;
                           for (const auto& leaf : leavesOf (library.file, "queue"))
                               if (middle >= leaf.first && middle < leaf.first + leaf.count)
                                   series = leaf;
                           EXPECT_GT (series.page, 1);
                           zeroPage (library.file, lost.page);
                           zeroPage (library.file, series.page);
                           const auto isLost = [&series] (int rank)
                           { return rank >= series.first && rank < series.first + series.count; };

                           // A row the damage took is rebuilt while its series still tells its author (it is the user's
                           // own); the others are lost, their data files told. A carried preset's series goes whole
                           // unless the damage took all of it; a lost one's goes with it.
                           Expected expected;
                           expected.ownPresetsBefore = 104;
                           expected.queueRowsBefore = 104 * 7;
                           expected.queueRows = 0;
                           int rebuilt = 0;
                           for (int n = 0; n < 104; ++n)
                           {
                               const bool carried = n < a || n >= b || ! isLost (7 * n + 1);
                               rebuilt += carried && n >= a && n < b ? 1 : 0;
                               expected.unread += carried ? 0 : 1;
                               int lostRows = 0;
                               for (int rank = 7 * n; rank < 7 * n + 7; ++rank)
                                   lostRows += isLost (rank) ? 1 : 0;
                               expected.queueRows += carried && lostRows < 7 ? 7 : 0;
                           }
                           expected.ownPresets = 104 - expected.unread;
                           EXPECT_GT (expected.unread, 0);
                           EXPECT_GT (rebuilt, 0);
                           expected.took = juce::String (lost.count) + " own presets' rows and "
                                           + juce::String (series.count) + " queued commands; " + juce::String (rebuilt)
                                           + " rows rebuilt from their series";
                           return expected;
                       } });
    cases.push_back ({ "the presets' interior page zeroed",
                       [] (const Library& library)
                       {
                           auto expected = fourOwnPresets (library);
                           const auto root = single (library.file,
                                                     "SELECT pageno FROM dbstat WHERE name = 'presets' AND path = '/' "
                                                     "AND pagetype = 'internal';");
                           EXPECT_GT (root.getIntValue(), 1);
                           zeroPage (library.file, root.getIntValue());
                           return expected;
                       } });
    cases.push_back ({ "the schema zeroed after the file's header",
                       [] (const Library& library)
                       {
                           auto expected = fourOwnPresets (library);
                           overwriteBytes (library.file, 100, 4096 - 100, true);
                           return expected;
                       } });
    cases.push_back ({ "page 1 zeroed",
                       [] (const Library& library)
                       {
                           auto expected = fourOwnPresets (library);
                           zeroPage (library.file, 1);
                           return expected;
                       } });
    for (const int wrongSize : { 1024, 8192 })
        cases.push_back (
            { wrongSize == 1024 ? "a page size of 1024 in the header" : "a page size of 8192 in the header",
              [wrongSize] (const Library& library)
              {
                  auto expected = fourOwnPresets (library);
                  const char size[] = { (char) (wrongSize >> 8), 0 };
                  juce::FileOutputStream out (library.file);
                  EXPECT_TRUE (out.openedOk() && out.setPosition (16) && out.write (size, 2));
                  return expected;
              } });
    cases.push_back (
        { "a page size of 1024 in the header, four own presets in the log alone",
          [] (const Library& library)
          {
              // A process that ended before its log was folded into the file (a crash): the file as it
              // was and the log beside it.
              const auto copy = [&library] (const juce::String& suffix, const juce::String& to)
              {
                  return juce::File (library.file.getFullPathName() + suffix)
                      .copyFileTo (juce::File (library.file.getFullPathName() + to));
              };
              sqlite3* connection = nullptr;
              EXPECT_EQ (sqlite3_open (library.file.getFullPathName().toRawUTF8(), &connection), SQLITE_OK);
              juce::StringArray statements{ "PRAGMA wal_autocheckpoint = 0;", "BEGIN;" };
              for (int n = 0; n < 4; ++n)
                  statements.add (ownPresetRow (n, "flexer"));
              statements.add ("COMMIT;");
              EXPECT_EQ (
                  sqlite3_exec (connection, statements.joinIntoString ("").toRawUTF8(), nullptr, nullptr, nullptr),
                  SQLITE_OK);
              EXPECT_TRUE (copy ({}, ".crashed") && copy ("-wal", ".crashed-wal"));
              sqlite3_close (connection);
              EXPECT_TRUE (juce::File (library.file.getFullPathName() + ".crashed").moveFileTo (library.file));
              EXPECT_TRUE (juce::File (library.file.getFullPathName() + ".crashed-wal")
                               .moveFileTo (juce::File (library.file.getFullPathName() + "-wal")));
              juce::File (library.file.getFullPathName() + "-shm").deleteFile();
              for (int n = 0; n < 4; ++n)
              {
                  const auto data = presetDataFilePath (library.folder, ownHash (n));
                  EXPECT_TRUE (data.getParentDirectory().createDirectory());
                  EXPECT_TRUE (data.replaceWithText ("my preset " + juce::String (n)));
              }
              const char size[] = { 4, 0 };
              juce::FileOutputStream out (library.file);
              EXPECT_TRUE (out.openedOk() && out.setPosition (16) && out.write (size, 2));
              Expected expected;
              expected.ownPresets = expected.ownPresetsBefore = 4;
              return expected;
          } });
    cases.push_back (
        { "an own row whose last column spills into a zeroed overflow page",
          [] (const Library& library)
          {
              auto expected = fourOwnPresets (library);
              // Preset 3, liked, with more module keys than two pages hold: the first of its
              // overflow pages zeroed breaks the chain (SQLite's check finds that).
              library.run ({ "UPDATE presets SET liked = '1', custom = '"
                             + juce::String::repeatedString ("flexer,", 1500) + "' WHERE hash = '" + ownHash (3)
                             + "';" });
              const auto overflow = single (library.file,
                                            "SELECT pageno FROM dbstat WHERE name = 'presets' AND "
                                            "pagetype = 'overflow' ORDER BY path LIMIT 1;");
              EXPECT_GT (overflow.getIntValue(), 1);
              zeroPage (library.file, overflow.getIntValue());
              expected.more = [] (const Library& after) {
                  EXPECT_EQ (single (after.file, "SELECT name, liked FROM presets WHERE hash = '" + ownHash (3) + "';"),
                             "Mine 3|1");
              };
              return expected;
          } });
    cases.push_back (
        { "404 queued commands over several pages, one of them zeroed",
          [] (const Library& library)
          {
              // 50 saved presets' series, then 54 edits of their names and likes.
              addOwnPresets (library, 0, 50, "flexer", true);
              juce::StringArray edits;
              for (int n = 0; n < 54; ++n)
                  edits.add ("INSERT INTO queue(command,table_name,row_key,row_subkey,column,value,state) "
                             "VALUES('update','presets','"
                             + ownHash (n % 50) + "',''," + (n < 50 ? "'name','Renamed'" : "'liked','1'") + ",0);");
              library.run (edits);
              EXPECT_EQ (single (library.file, "SELECT COUNT(*) FROM queue;"), "404");
              const auto leaves = leavesOf (library.file, "queue");
              EXPECT_GE (leaves.size(), 5u);
              const auto lost = leaves[leaves.size() / 2];
              zeroPage (library.file, lost.page);

              // Ranks 0..349 are the series (7 rows each), 350..403 the edits. A series one of whose
              // rows is left is queued whole again (its preset is carried); one all lost is gone.
              const auto isLost = [&lost] (int rank) { return rank >= lost.first && rank < lost.first + lost.count; };
              Expected expected;
              expected.ownPresets = expected.ownPresetsBefore = 50;
              expected.queueRows = 0;
              expected.queueRowsBefore = 404;
              std::vector<int> kept;
              int cut = 0, gone = 0;
              for (int n = 0; n < 50; ++n)
              {
                  int lostRows = 0;
                  for (int rank = 7 * n; rank < 7 * n + 7; ++rank)
                      lostRows += isLost (rank) ? 1 : 0;
                  cut += lostRows > 0 && lostRows < 7 ? 1 : 0;
                  gone += lostRows == 7 ? 1 : 0;
                  expected.queueRows += lostRows < 7 ? 7 : 0;
                  if (lostRows < 7)
                      kept.push_back (n);
              }
              for (int rank = 350; rank < 404; ++rank)
                  expected.queueRows += isLost (rank) ? 0 : 1;
              expected.took = juce::String (lost.count) + " queued commands (" + juce::String (gone) + " series whole, "
                              + juce::String (cut) + " in part)";
              expected.more = [kept] (const Library& after)
              {
                  // The carried presets keep their uploads: each series whole, begin to end.
                  for (const auto n : kept)
                      EXPECT_EQ (query (after.file,
                                        "SELECT command, column FROM queue WHERE row_key = '" + ownHash (n)
                                            + "' AND command LIKE 'new%' ORDER BY rowid;")
                                     .joinIntoString (" "),
                                 "new__begin| new__part|author new__part|custom new__part|liked "
                                 "new__part|name new__part|version new__end|")
                          << "preset " << n;
              };
              return expected;
          } });
    cases.push_back (
        { "127 downloaded marks, a page of the sound-file list zeroed",
          [] (const Library& library)
          {
              addOwnPresets (library, 0, 2, "flexer", false);
              const auto before = query (library.file,
                                         "SELECT kind || '/' || path FROM files1 WHERE "
                                         "downloaded = '1';");
              // Every other file downloaded: the marks lie on every page of the list.
              library.run ({ "UPDATE files1 SET downloaded = '1' WHERE rowid IN (SELECT rowid FROM files1 "
                             "WHERE downloaded != '1' AND rowid % 2 = 0 ORDER BY rowid LIMIT "
                             + juce::String (127 - before.size()) + ");" });
              const auto rows =
                  query (library.file, "SELECT kind || '/' || path, downloaded FROM files1 ORDER BY rowid;");
              EXPECT_EQ (single (library.file, "SELECT COUNT(*) FROM files1 WHERE downloaded = '1';"), "127");
              const auto leaves = leavesOf (library.file, "files1");
              EXPECT_GE (leaves.size(), 2u);
              const auto lost = leaves[leaves.size() / 2];
              zeroPage (library.file, lost.page);

              // The new library's own marks, and every mark not on the lost page.
              std::set<juce::String> marks (before.begin(), before.end());
              for (int rank = 0; rank < rows.size(); ++rank)
                  if ((rank < lost.first || rank >= lost.first + lost.count) && rows[rank].endsWith ("|1"))
                      marks.insert (rows[rank].upToLastOccurrenceOf ("|", false, false));
              Expected expected;
              expected.ownPresets = expected.ownPresetsBefore = 2;
              expected.marks = (int) marks.size();
              int lostMarks = 0;
              for (int rank = lost.first; rank < lost.first + lost.count; ++rank)
                  lostMarks += rows[rank].endsWith ("|1") ? 1 : 0;
              expected.took = juce::String (lost.count) + " sound files' rows, " + juce::String (lostMarks)
                              + " of them marked downloaded";
              expected.marksBefore = 127;
              return expected;
          } });
    return cases;
}

} // namespace LibraryRepairTestDetail

TEST (LibraryRepair, EveryKindOfDamageCarriesWhatCanBeReadRowByRowAndSaysWhatWasLost)
{
    using namespace LibraryRepairTestDetail;
    using namespace LibraryRepairSupport;
    TestSupport::ScratchFolder scratch;
    int index = 0;
    // Each case on its own: one that fails leaves the others to run.
    const auto check = [&scratch, &index] (const RepairCase& c)
    {
        SCOPED_TRACE (c.name);
        const Library library (scratch.folder.getChildFile ("case" + juce::String (index++)));
        const auto expected = c.damage (library);

        // The next start, the library tool's: it keeps the file aside, carries what it can and says so.
        SpawnedProgram tool (KESTRELON_LIBRARY_TOOL,
                             { "list", "--config", library.config.getFullPathName() },
                             library.config);
        ASSERT_TRUE (tool.started());
        EXPECT_EQ (tool.finish(), 0) << tool.err();
        const auto kept = library.folder.findChildFiles (juce::File::findFiles, false, "presets-*.db");
        ASSERT_EQ (kept.size(), 1) << tool.err();

        const auto own = ownListed (tool.out());
        const auto queueRows = single (library.file, "SELECT COUNT(*) FROM queue;").getIntValue();
        const auto marks = single (library.file, "SELECT COUNT(*) FROM files1 WHERE downloaded = '1';").getIntValue();
        std::printf ("%s: own presets listed %d of %d (expected %d)",
                     c.name,
                     own,
                     expected.ownPresetsBefore,
                     expected.ownPresets);
        if (expected.queueRows >= 0)
            std::printf (", queue rows %d of %d (expected %d)",
                         queueRows,
                         expected.queueRowsBefore,
                         expected.queueRows);
        if (expected.marks >= 0)
            std::printf (", downloaded marks %d of %d (expected %d)", marks, expected.marksBefore, expected.marks);
        std::printf ("%s\n", expected.took.isEmpty() ? "" : ("; the damage took " + expected.took).toRawUTF8());

        EXPECT_EQ (own, expected.ownPresets);
        EXPECT_EQ (tool.err().trim(), keptAsideNotice (kept[0], expected.ownPresets, expected.unread));
        if (expected.queueRows >= 0)
            EXPECT_EQ (queueRows, expected.queueRows);
        if (expected.marks >= 0)
            EXPECT_EQ (marks, expected.marks);
        if (expected.more)
            expected.more (library);
        EXPECT_EQ (single (library.file, "PRAGMA integrity_check;"), "ok");
    };
    for (const auto& c : repairCases())
        check (c);
}

TEST (LibraryRepair, AStartKilledBetweenKeepingTheLibraryAsideAndCarryingItLeavesTheCarryToTheNextStart)
{
    using namespace LibraryRepairTestDetail;
    using namespace LibraryRepairSupport;
    TestSupport::ScratchFolder scratch;
    int index = 0;
    // The steps of a start that keeps a library aside, from the record of what it owes to the carry written.
    for (const auto* step : { "kept-aside-recorded", "kept-aside", "factory-installed", "carried" })
        for (const bool plugIn : { false, true })
        {
            SCOPED_TRACE (juce::String ("killed at ") + step
                          + (plugIn ? ", then a plug-in's start" : ", then the tool's"));
            const Library library (scratch.folder.getChildFile ("round" + juce::String (index++)));
            writeDamagedLibraryWithFourOwnPresets (library);

            // The tool's start, stopped at the step and killed there.
            {
                SpawnedProgram killed (KESTRELON_LIBRARY_TOOL,
                                       { "list", "--config", library.config.getFullPathName() },
                                       library.config,
                                       LibraryRepairStops::environmentStoppingAt (step));
                ASSERT_TRUE (killed.waitUntilStopped (60000)) << "it never came to " << step << ": " << killed.err();
                killed.kill();
            }
            // Where it was killed: the carry recorded as owed, the file moved aside, the factory library in place,
            // the carry written.
            const juce::String at (step);
            const auto record = library.folder.getChildFile (".kept-aside").loadFileAsString();
            EXPECT_TRUE (record.contains ("\towed")) << record;
            EXPECT_EQ (library.folder.findChildFiles (juce::File::findFiles, false, "presets-*.db").size(),
                       at == "kept-aside-recorded" ? 0 : 1);
            EXPECT_EQ (library.file.existsAsFile(), at != "kept-aside");
            if (at == "factory-installed" || at == "carried")
                EXPECT_EQ (single (library.file, "SELECT COUNT(*) FROM presets WHERE author = '';"),
                           at == "carried" ? "4" : "0");

            // The next start: a plug-in instance's (the tool then lists what it made), or the tool's.
            const auto there = ownPresetsInPlace (library);
            if (plugIn)
                EXPECT_TRUE (LibraryInstance (library.config).ready());
            expectTheFourOwnPresetsCarriedByTheNextStart (library, library.config, there);
        }
}

namespace LibraryRepairTestDetail
{
/** One frame of a write-ahead log: the page it holds, the database's size in pages when it ends a transaction (0
    when it does not), the page's bytes. */
struct Frame
{
    juce::uint32 page = 0;
    juce::uint32 commitSize = 0;
    juce::MemoryBlock bytes;
};

/** Writes a write-ahead log of `pageSize`-byte pages that SQLite's checks accept (salts, and checksums chained over
    the header and every frame). */
void writeLog (const juce::File& file, const std::vector<Frame>& frames, juce::uint32 pageSize = 4096)
{
    juce::MemoryOutputStream out;
    const auto putBig = [&out] (juce::uint32 value) { out.writeIntBigEndian ((int) value); };
    juce::uint32 s0 = 0, s1 = 0;
    // Little-endian words (the magic's low bit clear).
    const auto sum = [&s0, &s1] (const void* data, size_t size)
    {
        const auto* bytes = static_cast<const juce::uint8*> (data);
        for (size_t i = 0; i + 8 <= size; i += 8)
        {
            s0 += juce::ByteOrder::littleEndianInt (bytes + i) + s1;
            s1 += juce::ByteOrder::littleEndianInt (bytes + i + 4) + s0;
        }
    };
    for (const auto word : { 0x377f0682u, 3007000u, pageSize, 0u, 0x1234abcdu, 0x5678ef01u })
        putBig (word);
    sum (out.getData(), 24);
    putBig (s0);
    putBig (s1);
    for (const auto& frame : frames)
    {
        juce::uint8 header[8];
        for (int i = 0; i < 4; ++i)
        {
            header[i] = (juce::uint8) (frame.page >> (24 - 8 * i));
            header[4 + i] = (juce::uint8) (frame.commitSize >> (24 - 8 * i));
        }
        sum (header, 8);
        sum (frame.bytes.getData(), frame.bytes.getSize());
        out.write (header, 8);
        for (const auto word : { 0x1234abcdu, 0x5678ef01u, s0, s1 })
            putBig (word);
        out.write (frame.bytes.getData(), frame.bytes.getSize());
    }
    ASSERT_TRUE (file.replaceWithData (out.getData(), out.getDataSize()));
}

/** The start after one killed before it carried the kept file `kept` (its carry owed, nothing of it in the library
    yet), the library tool's: what it listed and what it told (a hang is killed after a minute). */
std::pair<juce::String, juce::String> startOwingTheCarryOf (const LibraryRepairSupport::Library& library,
                                                            const juce::File& kept)
{
    using namespace LibraryRepairSupport;
    EXPECT_TRUE (library.folder.getChildFile (".kept-aside").replaceWithText (kept.getFileName() + "\towed\n"));
    library.run ({ "DELETE FROM presets WHERE author = '';", "DELETE FROM queue;" });
    SpawnedProgram tool (KESTRELON_LIBRARY_TOOL,
                         { "list", "--config", library.config.getFullPathName() },
                         library.config);
    EXPECT_TRUE (tool.started());
    EXPECT_EQ (tool.finish (60000), 0) << tool.err();
    return { tool.out(), tool.err() };
}
} // namespace LibraryRepairTestDetail

TEST (LibraryRepair, AKeptFileWhoseLogNamesPagesBeyondItsDatabaseIsCarriedAndTheStartEnds)
{
    using namespace LibraryRepairTestDetail;
    using namespace LibraryRepairSupport;
    TestSupport::ScratchFolder scratch;
    const juce::MemoryBlock zeros (4096, true);
    const struct
    {
        const char* name;
        std::function<std::vector<Frame> (const juce::MemoryBlock& secondPage, juce::uint32 pages)> log;
    } cases[] = {
        { "page 4,294,967,295 in a transaction whose commit gives the file's size",
          [&zeros] (const juce::MemoryBlock& second, juce::uint32 pages) {
              return std::vector<Frame>{ { 4294967295u, 0, zeros }, { 2, pages, second } };
          } },
        { "page 4,294,967,295 committed with that size",
          [&zeros] (const juce::MemoryBlock&, juce::uint32) {
              return std::vector<Frame>{ { 4294967295u, 4294967295u, zeros } };
          } },
        { "pages near 2^32 committed with the largest size",
          [&zeros] (const juce::MemoryBlock& second, juce::uint32) {
              return std::vector<Frame>{ { 4294967000u, 0, zeros },
                                         { 4294967290u, 0, zeros },
                                         { 2, 4294967294u, second } };
          } },
    };
    int index = 0;
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const Library library (scratch.folder.getChildFile ("case" + juce::String (index++)));
        addOwnPresets (library, 0, 4, "flexer,filter", true);

        // A file a start kept aside and was killed before it carried it (its carry is owed), with a page of the
        // sound-file list zeroed and a crafted log beside it.
        const auto kept = library.folder.getChildFile ("presets-20261219-101500.db");
        ASSERT_TRUE (library.file.copyFileTo (kept));
        zeroPage (kept, leavesOf (library.file, "files1").front().page);
        juce::MemoryBlock whole;
        ASSERT_TRUE (kept.loadFileAsData (whole));
        const juce::MemoryBlock second (static_cast<const char*> (whole.getData()) + 4096, 4096);
        writeLog (juce::File (kept.getFullPathName() + "-wal"),
                  c.log (second, (juce::uint32) (whole.getSize() / 4096)));

        // The next start carries it and ends.
        const auto [listed, told] = startOwingTheCarryOf (library, kept);
        EXPECT_EQ (ownListed (listed), 4);
        EXPECT_TRUE (told.contains (kept.getFullPathName())) << told;
        EXPECT_TRUE (told.contains ("(4)")) << told;
        EXPECT_EQ (single (library.file, "SELECT COUNT(*) FROM queue;"), "28");
        EXPECT_FALSE (library.folder.getChildFile (".kept-aside").loadFileAsString().contains ("owed"));
    }
}

TEST (LibraryRepair, AKeptFileBesideALogOfAnotherPageSizeIsReadWithItsOwnAndTellsWhatIsLeft)
{
    using namespace LibraryRepairTestDetail;
    using namespace LibraryRepairSupport;
    TestSupport::ScratchFolder scratch;
    // A log whose one frame, committed and valid, holds an empty leaf at the place of the presets table's root, in
    // pages of another size than the file's (4096 bytes). Beside an intact header the file's own pages are read:
    // every own preset comes along. Beside a header the damage took the file can only be read at the log's size:
    // the own presets' rows are not found, and their data files are told.
    const struct
    {
        juce::uint32 logPageSize;
        bool headerIntact;
        int carried;
        int unread;
    } cases[] = { { 65536, true, 4, 0 }, { 512, true, 4, 0 }, { 65536, false, 0, 4 } };
    int index = 0;
    for (const auto& c : cases)
    {
        const auto name = "a log of " + juce::String (c.logPageSize) + "-byte pages beside a file of 4096 with "
                          + (c.headerIntact ? "its header intact" : "its header zeroed");
        SCOPED_TRACE (name);
        const Library library (scratch.folder.getChildFile ("case" + juce::String (index++)));
        addOwnPresets (library, 0, 4, "flexer,filter", true);
        const auto kept = library.folder.getChildFile ("presets-20261219-101500.db");
        ASSERT_TRUE (library.file.copyFileTo (kept));
        const auto root =
            (juce::uint32) single (library.file, "SELECT rootpage FROM sqlite_master WHERE name = 'presets';")
                .getIntValue();
        ASSERT_GT (root, 1u);
        if (! c.headerIntact)
            overwriteBytes (kept, 0, 100, true);
        juce::MemoryBlock emptyLeaf (c.logPageSize, true);
        emptyLeaf[0] = 13;
        emptyLeaf[5] = (char) ((c.logPageSize >> 8) & 0xff);
        writeLog (juce::File (kept.getFullPathName() + "-wal"),
                  { { root, (juce::uint32) (kept.getSize() / 4096), emptyLeaf } },
                  c.logPageSize);

        const auto [listed, told] = startOwingTheCarryOf (library, kept);
        std::printf ("%s: own presets listed %d of 4, told: %s\n",
                     name.toRawUTF8(),
                     ownListed (listed),
                     told.trim().toRawUTF8());
        EXPECT_EQ (ownListed (listed), c.carried);
        EXPECT_EQ (told.trim(), keptAsideNotice (kept, c.carried, c.unread));
        if (c.carried == 4)
            EXPECT_EQ (single (library.file, "SELECT COUNT(*) FROM queue;"), "28");
    }
}

TEST (LibraryRepair, ACarryThatStaysOwedIsToldAsNotMadeAndNeverMakesAStartTakeTheLibraryForANewOne)
{
    using namespace LibraryRepairSupport;
    TestSupport::ScratchFolder scratch;
    const Library library (scratch.folder.getChildFile ("library"));
    writeDamagedLibraryWithFourOwnPresets (library);
    const auto start = [&library]
    {
        SpawnedProgram tool (KESTRELON_LIBRARY_TOOL,
                             { "list", "--config", library.config.getFullPathName() },
                             library.config);
        EXPECT_EQ (tool.finish(), 0) << tool.err();
        return std::make_pair (tool.out(), tool.err());
    };

    // A start killed once the factory library is in place; then another program adds a trigger to the library that
    // refuses every new preset row, so that each start's carry fails.
    {
        SpawnedProgram killed (KESTRELON_LIBRARY_TOOL,
                               { "list", "--config", library.config.getFullPathName() },
                               library.config,
                               LibraryRepairStops::environmentStoppingAt ("factory-installed"));
        ASSERT_TRUE (killed.waitUntilStopped (60000)) << killed.err();
        killed.kill();
    }
    library.run ({ "CREATE TRIGGER refuse_rows BEFORE INSERT ON presets BEGIN SELECT RAISE(ABORT, 'refused'); END;" });
    const auto kept = library.folder.findChildFiles (juce::File::findFiles, false, "presets-*.db");
    ASSERT_EQ (kept.size(), 1);
    const auto notCarried = productText (texts().libraryKeptAsideNotCarried, { { "file", kept[0].getFullPathName() } });
    const auto nothingToCarry = productText (texts().libraryKeptAside, { { "file", kept[0].getFullPathName() } });

    // The next start sets the factory library up (its likes cleared) and tells the carry that failed as such.
    const auto [firstList, firstTold] = start();
    EXPECT_EQ (ownListed (firstList), 0);
    EXPECT_TRUE (firstTold.contains (notCarried)) << firstTold;
    EXPECT_FALSE (firstTold.contains (nothingToCarry)) << firstTold;

    // The user likes a factory preset in a plug-in instance; another program leaves free pages in the file.
    const auto liked = single (library.file, "SELECT hash FROM presets WHERE author != '' ORDER BY hash LIMIT 1;");
    {
        const LibraryInstance instance (library.config);
        ASSERT_TRUE (instance.ready());
        EXPECT_EQ (instance.manager->getDatabaseController().setPresetLiked (liked, true),
                   DatabaseController::Outcome::written);
    }
    library.run ({ "CREATE TABLE scratch AS SELECT * FROM presets;", "DROP TABLE scratch;" });
    const auto freePages = single (library.file, "PRAGMA freelist_count;");
    ASSERT_GT (freePages.getIntValue(), 0);

    // A later start with the carry still owed: the like stays, nothing is compacted, and the failure is told again.
    const auto [secondList, secondTold] = start();
    const auto likeAfter = single (library.file, "SELECT liked FROM presets WHERE hash = '" + liked + "';");
    const auto freeAfter = single (library.file, "PRAGMA freelist_count;");
    std::printf ("a start with the carry owed: the factory preset's like %s, free pages %s of %s, told as not carried: "
                 "%s\n",
                 likeAfter.toRawUTF8(),
                 freeAfter.toRawUTF8(),
                 freePages.toRawUTF8(),
                 secondTold.contains (notCarried) ? "yes" : "no");
    EXPECT_EQ (likeAfter, "1");
    EXPECT_EQ (freeAfter, freePages);
    EXPECT_TRUE (secondTold.contains (notCarried)) << secondTold;
    EXPECT_FALSE (secondTold.contains (nothingToCarry)) << secondTold;

    // Once the trigger is gone the next start carries the own presets with their likes and says so.
    library.run ({ "DROP TRIGGER refuse_rows;" });
    const auto [thirdList, thirdTold] = start();
    EXPECT_EQ (ownListed (thirdList), 4);
    EXPECT_EQ (thirdTold.trim(), keptAsideNotice (kept[0], 4, 0));
    EXPECT_EQ (single (library.file, "SELECT COUNT(*) FROM presets WHERE author = '' AND liked = '1';"), "2");
    EXPECT_EQ (single (library.file, "SELECT liked FROM presets WHERE hash = '" + liked + "';"), "1");
    EXPECT_FALSE (library.folder.getChildFile (".kept-aside").loadFileAsString().contains ("owed"));
}

namespace LibraryRepairTestDetail
{
/** The next start on the library, a plug-in instance's (the library tool then lists what it made and prints its
    notice) or the tool's: the tool's list and its notice (its standard output and error). */
std::pair<juce::String, juce::String> nextStart (const Library& library, bool plugIn)
{
    if (plugIn)
        EXPECT_TRUE (LibraryInstance (library.config).ready());
    SpawnedProgram tool (KESTRELON_LIBRARY_TOOL,
                         { "list", "--config", library.config.getFullPathName() },
                         library.config);
    EXPECT_EQ (tool.finish(), 0) << tool.err();
    return { tool.out(), tool.err() };
}
} // namespace LibraryRepairTestDetail

TEST (LibraryRepair, AnOwedCarryRecordedByAnEarlierBuildClearsNoLikeOfTheLibraryInUse)
{
    using namespace LibraryRepairSupport;
    TestSupport::ScratchFolder scratch;
    int index = 0;
    // Where an earlier build kept a file aside and its carry stayed owed, it set the factory library up, and the user
    // went on with it: own presets and factory presets liked since. Its record of the carry bears no mark of the
    // set-up ("name", tab, "owed"). The first start after the update: the tool's, or a plug-in instance's.
    for (const bool plugIn : { false, true })
    {
        SCOPED_TRACE (plugIn ? "a plug-in's start" : "the tool's start");
        const Library library (scratch.folder.getChildFile ("round" + juce::String (index++)));
        writeDamagedLibraryWithFourOwnPresets (library);
        const auto kept = library.folder.getChildFile ("presets-20261218-093000.db");
        ASSERT_TRUE (library.file.moveFileTo (kept));
        ASSERT_TRUE (listWith (library.config).exitCode == 0);
        addOwnPresets (library, 0, 4, "flexer,filter", true);
        library.run ({ "UPDATE presets SET liked = '1' WHERE rowid IN (SELECT rowid FROM presets WHERE author != '' "
                       "ORDER BY hash LIMIT 3);" });
        ASSERT_TRUE (library.folder.getChildFile (".kept-aside").replaceWithText (kept.getFileName() + "\towed\n"));
        const auto likes = [&library]
        {
            return single (library.file, "SELECT COUNT(*) FROM presets WHERE author = '' AND liked = '1';") + " own, "
                   + single (library.file, "SELECT COUNT(*) FROM presets WHERE author != '' AND liked = '1';")
                   + " factory";
        };
        ASSERT_EQ (likes(), "2 own, 3 factory");

        const auto [list, told] = LibraryRepairTestDetail::nextStart (library, plugIn);
        std::printf ("%s, an earlier build's owed carry: likes %s (before: 2 own, 3 factory)\n",
                     plugIn ? "a plug-in's start" : "the tool's start",
                     likes().toRawUTF8());
        EXPECT_EQ (likes(), "2 own, 3 factory");
        EXPECT_EQ (ownListed (list), 4);
        // The library in use held every own preset of the kept file already: the start carried none of them.
        EXPECT_EQ (told.trim(), keptAsideNotice (kept, 0, 0));
        EXPECT_FALSE (library.folder.getChildFile (".kept-aside").loadFileAsString().contains ("owed"));
    }
}

TEST (LibraryRepair, AKeptFileWhoseOwnPresetsTheLibraryHoldsInPartIsToldByThoseTheStartCarried)
{
    using namespace LibraryRepairSupport;
    TestSupport::ScratchFolder scratch;
    // A kept file of four own presets whose carry is owed into a library set up before (a start killed before it
    // carried, or a host held the file), which meanwhile holds some of them with their queued uploads: the user has
    // them, one perhaps without its data file. The start carries the others and tells those alone; none of those the
    // library holds is told as carried, nor as left in the kept file.
    struct Case
    {
        const char* name;
        /** Own presets 0 to `there - 1` are in the library before the start. */
        int there;
        /** Preset 1's data file is gone (its row in the library and in the kept file stay). */
        bool fileGone;
    };
    const Case cases[]{ { "two of the four in the library", 2, false },
                        { "two in the library, one of them without its data file", 2, true },
                        { "all four in the library", 4, false } };
    int index = 0;
    for (const auto& c : cases)
        for (const bool plugIn : { false, true })
        {
            SCOPED_TRACE (juce::String (c.name) + (plugIn ? ", a plug-in's start" : ", the tool's start"));
            const Library library (scratch.folder.getChildFile ("round" + juce::String (index++)));
            writeDamagedLibraryWithFourOwnPresets (library);
            const auto kept = library.folder.getChildFile ("presets-20261229-101500.db");
            ASSERT_TRUE (library.file.moveFileTo (kept));
            ASSERT_TRUE (listWith (library.config).exitCode == 0);
            addOwnPresets (library, 0, c.there, "flexer,filter", true);
            if (c.fileGone)
                ASSERT_TRUE (presetDataFilePath (library.folder, ownHash (1)).deleteFile());
            ASSERT_TRUE (
                library.folder.getChildFile (".kept-aside").replaceWithText (kept.getFileName() + "\towed\tset-up\n"));

            const auto [list, notice] = LibraryRepairTestDetail::nextStart (library, plugIn);
            const auto told = notice.trim();
            std::printf ("%s%s: told \"%s\"\n",
                         c.name,
                         plugIn ? ", a plug-in's start" : ", the tool's start",
                         told.replace ("\n", " ").toRawUTF8());
            // Each preset once, in the library, with its upload queued once and its like.
            EXPECT_EQ (ownListed (list), 4);
            for (int n = 0; n < 4; ++n)
                EXPECT_EQ (timesListed (list, ownHash (n)), 1) << "preset " << n;
            EXPECT_EQ (told, keptAsideNotice (kept, 4 - c.there, 0));
            EXPECT_EQ (single (library.file, "SELECT COUNT(*) FROM queue;"), "28");
            EXPECT_EQ (single (library.file, "SELECT COUNT(*) FROM presets WHERE author = '' AND liked = '1';"), "2");
            EXPECT_FALSE (library.folder.getChildFile (".kept-aside").loadFileAsString().contains ("owed"));
        }
}

TEST (LibraryRepair, ARowRebuiltFromASeriesThatLostItsNameIsNamedByItsDocument)
{
    using namespace LibraryRepairTestDetail;
    using namespace LibraryRepairSupport;
    TestSupport::ScratchFolder scratch;
    const Library library (scratch.folder.getChildFile ("library"));

    // 104 presets saved in a plug-in instance, never synced: each a document, a row and a queued series.
    std::map<juce::String, juce::String> savedNames;
    std::vector<juce::String> order;
    {
        const LibraryInstance instance (library.config);
        ASSERT_TRUE (instance.ready());
        for (int n = 0; n < 104; ++n)
        {
            const auto name = "Saved " + juce::String (n);
            const auto [status, hash] = instance.manager->addPreset (name, 1766000000000 + n);
            ASSERT_EQ (status, PresetManager::AddStatus::stored) << name;
            savedNames[hash] = name;
            order.push_back (hash);
        }
    }
    library.run ({ "SELECT 1;" });
    ASSERT_EQ (single (library.file, "SELECT COUNT(*) FROM queue;"), "728");

    // The last page of the presets table zeroed, and a page of the queue on which the series of some preset of it
    // loses its name part and keeps its author part (series ranks 7n to 7n + 6: author at 7n + 1, name at 7n + 4).
    const auto lost = leavesOf (library.file, "presets").back();
    const auto a = lost.first - factoryPresetRows, b = a + lost.count;
    ASSERT_GE (a, 0);
    Leaf series;
    for (const auto& leaf : leavesOf (library.file, "queue"))
        for (int n = a; n < b && series.page == 0; ++n)
            if (7 * n + 1 < leaf.first && 7 * n + 4 >= leaf.first && 7 * n + 4 < leaf.first + leaf.count)
                series = leaf;
    ASSERT_GT (series.page, 1);
    zeroPage (library.file, lost.page);
    zeroPage (library.file, series.page);
    const auto isLost = [&series] (int rank) { return rank >= series.first && rank < series.first + series.count; };
    int carried = 0, unread = 0, namedByDocument = 0;
    for (int n = 0; n < 104; ++n)
    {
        const bool rowLost = n >= a && n < b;
        const bool rebuilt = rowLost && ! isLost (7 * n + 1);
        carried += ! rowLost || rebuilt ? 1 : 0;
        unread += rowLost && ! rebuilt ? 1 : 0;
        namedByDocument += rebuilt && isLost (7 * n + 4) ? 1 : 0;
    }
    ASSERT_GT (namedByDocument, 0);

    SpawnedProgram tool (KESTRELON_LIBRARY_TOOL,
                         { "list", "--config", library.config.getFullPathName() },
                         library.config);
    EXPECT_EQ (tool.finish(), 0) << tool.err();
    const auto kept = library.folder.findChildFiles (juce::File::findFiles, false, "presets-*.db");
    ASSERT_EQ (kept.size(), 1);
    const auto nameless = single (library.file, "SELECT COUNT(*) FROM presets WHERE name = '';");
    std::printf ("%d own rows lost, %d rebuilt whose series lost its name: own presets listed %d (expected %d), "
                 "nameless rows %s; told: %s\n",
                 lost.count,
                 namedByDocument,
                 ownListed (tool.out()),
                 carried,
                 nameless.toRawUTF8(),
                 tool.err().trim().toRawUTF8());
    EXPECT_EQ (ownListed (tool.out()), carried);
    EXPECT_EQ (nameless, "0");
    for (int n = 0; n < 104; ++n)
        if (const bool rowLost = n >= a && n < b; ! rowLost || ! isLost (7 * n + 1))
            EXPECT_EQ (single (library.file, "SELECT name FROM presets WHERE hash = '" + order[(size_t) n] + "';"),
                       savedNames[order[(size_t) n]])
                << "preset " << n;
    EXPECT_EQ (tool.err().trim(), keptAsideNotice (kept[0], carried, unread));
}
