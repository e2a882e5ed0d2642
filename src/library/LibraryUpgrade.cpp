#include "library/LibraryUpgrade.h"

#include "library/database/DatabaseTableView.h"
#include "library/database/LibraryTables.h"

namespace LibraryUpgradeDetail
{
const char* const noisePaths[] = {
    "4 CYMBAL/01 Classic Japan/00 90s Hat 1 WID0002.wav",
    "4 CYMBAL/01 Classic Japan/00 90s Hat 2 WID0007.wav",
    "4 CYMBAL/01 Classic Japan/00 90s Hat 3 WID0008.wav",
    "4 CYMBAL/01 Classic Japan/00 90s Hat 4 WID0160.wav",
    "4 CYMBAL/01 Classic Japan/01 80s Hat WID0720.wav",
    "4 CYMBAL/01 Classic Japan/10 90s Ride WID0600.wav",
    "4 CYMBAL/01 Classic Japan/20 90s Crash WID0717.wav",
    "4 CYMBAL/01 Classic Japan/21 80s Crash WID0716.wav",
    "4 CYMBAL/02 Hi-Hat/00 Acoustic Hat 1 WID0337.wav",
    "4 CYMBAL/02 Hi-Hat/00 Acoustic Hat 2 WID0327.wav",
    "4 CYMBAL/02 Hi-Hat/00 Acoustic Hat 3 WID0009.wav",
    "4 CYMBAL/02 Hi-Hat/10 Bright Hat WID0057.wav",
    "4 CYMBAL/02 Hi-Hat/20 Metallic Hat 1 WID0326.wav",
    "4 CYMBAL/02 Hi-Hat/20 Metallic Hat 2 WID0722.wav",
    "4 CYMBAL/03 Ride/00 Acoustic Ride 1 WID0159.wav",
    "4 CYMBAL/03 Ride/00 Acoustic Ride 2 WID0593.wav",
    "4 CYMBAL/03 Ride/00 Acoustic Ride 3 WID0599.wav",
    "4 CYMBAL/03 Ride/00 Acoustic Ride 4 WID0602.wav",
    "4 CYMBAL/03 Ride/10 Electronic Ride WID0041.wav",
    "4 CYMBAL/04 Crash/00 Acoustic Crash 1 WID0033.wav",
    "4 CYMBAL/04 Crash/00 Acoustic Crash 2 WID0032.wav",
    "4 CYMBAL/04 Crash/00 Acoustic Crash 3 WID0028.wav",
    "4 CYMBAL/04 Crash/10 Electronic Crash 1 WID0719.wav",
    "4 CYMBAL/04 Crash/10 Electronic Crash 2 WID0312.wav",
    "5 PERCUSSION/01 Clap/00 Clap 1 WID0925.wav",
    "5 PERCUSSION/01 Clap/00 Clap 2 Vqm.wav",
    "5 PERCUSSION/01 Clap/00 Clap 3 Vqm.wav",
    "5 PERCUSSION/01 Clap/00 Clap 4 Vqm.wav",
    "5 PERCUSSION/02 Snare/00 Snare 1 WID0182.wav",
    "5 PERCUSSION/02 Snare/00 Snare 2 WID0623.wav",
    "5 PERCUSSION/02 Snare/00 Snare 3 Vqm.wav",
    "5 PERCUSSION/02 Snare/00 Snare 4 Vqm.wav",
    "5 PERCUSSION/03 Percussion/10 Tambourine 1 Vqm.wav",
    "5 PERCUSSION/03 Percussion/10 Tambourine 2 Vqm.wav",
    "5 PERCUSSION/03 Percussion/20 Shaker 1 Vqm.wav",
    "5 PERCUSSION/03 Percussion/20 Shaker 2 Vqm.wav",
    "5 PERCUSSION/03 Percussion/30 Maracas 1 Vqm.wav",
    "5 PERCUSSION/03 Percussion/30 Maracas 2 Vqm.wav",
    "5 PERCUSSION/03 Percussion/40 Conga 1 WID0293.wav",
    "5 PERCUSSION/03 Percussion/40 Conga 2 Vqm.wav",
    "5 PERCUSSION/03 Percussion/50 Bongo Vqm.wav",
};

const char* const impulseResponsePaths[] = {
    "01 HALL/00 Standard/00 Off 0.generated",
    "01 HALL/00 Standard/00 Standard Hall 1 0.generated",
    "01 HALL/00 Standard/00 Standard Hall 2 r12.wav",
    "01 HALL/00 Standard/00 Standard Hall 3 r12.wav",
    "01 HALL/00 Standard/10 Smooth Hall 1 r12.wav",
    "01 HALL/00 Standard/10 Smooth Hall 2 r12.wav",
    "01 HALL/00 Standard/10 Smooth Hall 3 r12.wav",
    "01 HALL/02 Textured/00 Body Hall r12.wav",
    "01 HALL/02 Textured/00 Character Hall 1 r12.wav",
    "01 HALL/02 Textured/00 Character Hall 2 r12.wav",
    "01 HALL/02 Textured/00 Direct Hall 1 r12.wav",
    "01 HALL/02 Textured/00 Direct Hall 2 r12.wav",
    "01 HALL/02 Textured/00 Heavy Hall r12.wav",
    "01 HALL/02 Textured/00 Slap Hall r12.wav",
    "01 HALL/02 Textured/00 Thin Hall r12.wav",
    "01 HALL/03 Non-Linear/00 Non-Linear Hall 1 r12.wav",
    "01 HALL/03 Non-Linear/00 Non-Linear Hall 2 r12.wav",
    "01 HALL/03 Non-Linear/00 Non-Linear Hall 3 r12.wav",
    "01 HALL/03 Non-Linear/00 Non-Linear Hall 4 r12.wav",
    "02 EPIC/05 Smooth/00 Just Epic r12.wav",
    "02 EPIC/05 Smooth/00 Verb Factory r12.wav",
    "02 EPIC/05 Smooth/10 Halls Of Light r12.wav",
    "02 EPIC/05 Smooth/10 Rarefied Air r12.wav",
    "02 EPIC/05 Smooth/10 Smoke Tunnel r12.wav",
    "02 EPIC/05 Smooth/10 The Cavern r12.wav",
    "02 EPIC/07 Textured/10 Colossal Comb r12.wav",
    "02 EPIC/07 Textured/10 Infinity Comb r12.wav",
    "02 EPIC/07 Textured/20 Bass Warehouse r12.wav",
    "02 EPIC/07 Textured/20 Big Time r12.wav",
    "02 EPIC/07 Textured/20 Boomtown r12.wav",
    "02 EPIC/07 Textured/30 Epic Metal r12.wav",
    "02 EPIC/07 Textured/30 Metal Forever r12.wav",
    "02 EPIC/07 Textured/40 Digital Spectre r12.wav",
    "02 EPIC/07 Textured/40 Steel Hall r12.wav",
    "02 EPIC/07 Textured/40 The Resonator r12.wav",
    "02 EPIC/10 Sustained/00 Wall Of Sound r12.wav",
    "02 EPIC/10 Sustained/05 Fade From Black r12.wav",
    "02 EPIC/10 Sustained/10 Stereo Slider r12.wav",
    "02 EPIC/10 Sustained/10 The Vortex r12.wav",
    "02 EPIC/10 Sustained/15 Decelerator r12.wav",
    "02 EPIC/10 Sustained/20 Pure White r13.wav",
    "02 EPIC/10 Sustained/25 Pure Pink r13.wav",
    "03 SPECIAL/15 Weird Spaces/00 Basket Ball r12.wav",
    "03 SPECIAL/15 Weird Spaces/00 Bucket Reverb r12.wav",
    "03 SPECIAL/15 Weird Spaces/00 Clapback r12.wav",
    "03 SPECIAL/15 Weird Spaces/00 Metal Magic r12.wav",
    "03 SPECIAL/15 Weird Spaces/00 Rez It r12.wav",
    "03 SPECIAL/15 Weird Spaces/00 Slackbap r12.wav",
    "03 SPECIAL/16 Weird Sounds/00 AyAyAy r12.wav",
    "03 SPECIAL/16 Weird Sounds/00 Evil Laughter r12.wav",
    "03 SPECIAL/16 Weird Sounds/00 Little Whoop r12.wav",
    "03 SPECIAL/16 Weird Sounds/00 Pssst r12.wav",
    "03 SPECIAL/16 Weird Sounds/00 Quack Attack r12.wav",
    "03 SPECIAL/16 Weird Sounds/00 Robot Says Yo r12.wav",
    "03 SPECIAL/16 Weird Sounds/00 Zapback r12.wav",
    "03 SPECIAL/17 Sweeps/00 Falling Stars r12.wav",
    "03 SPECIAL/17 Sweeps/00 Rez Hiss r12.wav",
    "03 SPECIAL/17 Sweeps/00 Rez It Down r12.wav",
    "03 SPECIAL/17 Sweeps/00 Rez It Up r12.wav",
    "03 SPECIAL/17 Sweeps/00 Swell Time r12.wav",
    "03 SPECIAL/17 Sweeps/00 Takeoff r12.wav",
    "04 MECHANICAL/12 Metallic/10 Air Duct Explorer r12.wav",
    "04 MECHANICAL/12 Metallic/10 Glass Digger r12.wav",
    "04 MECHANICAL/12 Metallic/10 Reso Panel r12.wav",
    "04 MECHANICAL/12 Metallic/15 Distant Foundry r12.wav",
    "04 MECHANICAL/12 Metallic/20 Discordant Space r12.wav",
    "04 MECHANICAL/12 Metallic/20 Reverb Robot r12.wav",
    "04 MECHANICAL/12 Metallic/30 Bang On The Pipes r12.wav",
    "04 MECHANICAL/12 Metallic/30 Brass Chamber r12.wav",
    "04 MECHANICAL/12 Metallic/30 Hit Factory r12.wav",
    "04 MECHANICAL/20 Spring/10 Standard Spring r12.wav",
    "04 MECHANICAL/20 Spring/20 Direct Spring r12.wav",
    "04 MECHANICAL/20 Spring/30 Dark Spring 1 r12.wav",
    "04 MECHANICAL/20 Spring/30 Dark Spring 2 r12.wav",
    "04 MECHANICAL/20 Spring/50 Comb Spring r12.wav",
    "04 MECHANICAL/20 Spring/50 Scooped Spring r12.wav",
    "04 MECHANICAL/20 Spring/50 Thin Spring 1 r12.wav",
    "04 MECHANICAL/20 Spring/50 Thin Spring 2 r12.wav",
    "04 MECHANICAL/20 Spring/50 Thin Spring 3 r12.wav",
    "04 MECHANICAL/25 Plate/10 Standard Plate 1 r12.wav",
    "04 MECHANICAL/25 Plate/10 Standard Plate 2 r12.wav",
    "04 MECHANICAL/25 Plate/10 Standard Plate 3 r12.wav",
    "04 MECHANICAL/25 Plate/20 Realistic Plate r12.wav",
    "04 MECHANICAL/25 Plate/30 Character Plate r12.wav",
    "04 MECHANICAL/25 Plate/40 Heavy Plate r12.wav",
    "04 MECHANICAL/25 Plate/50 Thin Plate r12.wav",
    "05 ROOM/30 Standard/00 Standard Room 1 r12.wav",
    "05 ROOM/30 Standard/00 Standard Room 2 r12.wav",
    "05 ROOM/30 Standard/00 Standard Room 3 r12.wav",
    "05 ROOM/30 Standard/10 Diffuse Room r12.wav",
    "05 ROOM/30 Standard/20 Thin Room 1 r12.wav",
    "05 ROOM/30 Standard/20 Thin Room 2 r12.wav",
    "05 ROOM/32 Textured/00 Character Room 1 r12.wav",
    "05 ROOM/32 Textured/00 Character Room 2 r12.wav",
    "05 ROOM/32 Textured/00 Direct Room 1 r12.wav",
    "05 ROOM/32 Textured/00 Direct Room 2 r12.wav",
    "05 ROOM/32 Textured/00 Scooped Room r12.wav",
    "05 ROOM/32 Textured/00 Slap Room r12.wav",
    "05 ROOM/35 Small Spaces/10 Standard Small r12.wav",
    "05 ROOM/35 Small Spaces/20 Diffuse Small r12.wav",
    "05 ROOM/35 Small Spaces/30 Heavy Small 1 r12.wav",
    "05 ROOM/35 Small Spaces/30 Heavy Small 2 r12.wav",
    "05 ROOM/35 Small Spaces/40 Reverse Small r12.wav",
    "05 ROOM/35 Small Spaces/50 Gated Small r12.wav",
    "06 NON-LINEAR/40 Gated/00 Standard Gated 1 r12.wav",
    "06 NON-LINEAR/40 Gated/00 Standard Gated 2 r12.wav",
    "06 NON-LINEAR/40 Gated/00 Standard Gated 3 r12.wav",
    "06 NON-LINEAR/40 Gated/20 Character Gated 1 r12.wav",
    "06 NON-LINEAR/40 Gated/20 Character Gated 2 r12.wav",
    "06 NON-LINEAR/40 Gated/20 Character Gated 3 r12.wav",
    "06 NON-LINEAR/40 Gated/20 Short Gated r12.wav",
    "06 NON-LINEAR/40 Gated/20 Thin Gated 1 r12.wav",
    "06 NON-LINEAR/40 Gated/20 Thin Gated 2 r12.wav",
    "06 NON-LINEAR/40 Gated/20 Thin Gated 3 r12.wav",
    "06 NON-LINEAR/40 Gated/99 80s Snare Gated r12.wav",
    "06 NON-LINEAR/45 Slap/00 Audible Echoes r12.wav",
    "06 NON-LINEAR/45 Slap/00 Back Slapper r12.wav",
    "06 NON-LINEAR/45 Slap/00 Buzzed r12.wav",
    "06 NON-LINEAR/45 Slap/00 Delays Likely r12.wav",
    "06 NON-LINEAR/45 Slap/00 Lo-Fi Reflections r12.wav",
    "06 NON-LINEAR/45 Slap/00 Ricochet r12.wav",
    "06 NON-LINEAR/45 Slap/00 Rushing Taps r12.wav",
    "06 NON-LINEAR/45 Slap/00 Sand Blast r12.wav",
    "06 NON-LINEAR/45 Slap/00 Slap Backer r12.wav",
    "06 NON-LINEAR/45 Slap/00 Slap Fight r12.wav",
    "06 NON-LINEAR/45 Slap/00 Stereo Punch r12.wav",
    "06 NON-LINEAR/45 Slap/00 Tap Slap r12.wav",
    "06 NON-LINEAR/45 Slap/00 Taps And Tails r12.wav",
};

/** The first cell of a one-value query as an integer; nothing on failure (already reported). */
std::optional<int> queryInt (Database& database, const juce::String& sql)
{
    struct Collector : DatabaseResultCollector
    {
        void reset() override { value.reset(); }
        void addRow (int columnCount, char** values, char**) override
        {
            value = readCell (columnCount, values, 0).getIntValue();
        }
        std::optional<int> value;
    } collector;
    DatabaseView view (database);
    const auto status = database.executeWithRetry (view, sql, &collector);
    if (! status.succeeded())
    {
        database.reportFailure (status);
        return std::nullopt;
    }
    return collector.value;
}

juce::String literal (const juce::String& text)
{
    return DefaultDatabaseStringConverter<juce::String>::instance().toSqlLiteral (text);
}

/** Inserts the files of one kind in one transaction; true when it committed. */
bool insertFiles (Database& database, const juce::String& kind, const std::vector<juce::String>& paths)
{
    DatabaseMetaView meta (database);
    DatabaseTableView<DownloadableFile> files (database);
    const auto result = meta.transaction (
        [&]
        {
            for (const auto& path : paths)
            {
                const bool downloaded = path.endsWith (".generated");
                const auto status =
                    files.execute ("INSERT INTO " + files.getTableName() + "(kind,path,downloaded) VALUES("
                                   + literal (kind) + "," + literal (path) + "," + (downloaded ? "1" : "0") + ");");
                if (! status.succeeded())
                    throw DatabaseException (status.code, status.message);
            }
        });
    return ! result.isError();
}

bool tableExists (Database& database, const juce::String& name)
{
    DatabaseMetaView meta (database);
    const auto exists = meta.tableExists (name);
    return exists.hasValue() && exists.getValue();
}
} // namespace LibraryUpgradeDetail

const std::vector<juce::String>& LibraryUpgrade::noisePaths()
{
    static const std::vector<juce::String> paths (std::begin (LibraryUpgradeDetail::noisePaths),
                                                  std::end (LibraryUpgradeDetail::noisePaths));
    return paths;
}

const std::vector<juce::String>& LibraryUpgrade::impulseResponsePaths()
{
    static const std::vector<juce::String> paths (std::begin (LibraryUpgradeDetail::impulseResponsePaths),
                                                  std::end (LibraryUpgradeDetail::impulseResponsePaths));
    return paths;
}

bool LibraryUpgrade::run (Database& database)
{
    using namespace LibraryUpgradeDetail;
    const auto& files = LibraryTableNames::files();
    const auto& filesOld = LibraryTableNames::filesOld();
    DatabaseMetaView meta (database);
    bool changed = false;

    // Each step tests the data and makes the change it decides in one transaction that holds the write lock from its
    // start: instances opening one library at once make each change once. A step that wrote marks itself only once
    // its transaction committed (a retried work starts again unmarked). The test is made first with a plain read, so
    // that a library that needs nothing is only read: a start never waits for another process's write for nothing.
    const auto step = [&meta, &changed] (const std::function<bool()>& needed, const std::function<bool()>& work)
    {
        if (! needed())
            return;
        bool wrote = false;
        const auto result = meta.immediateTransaction ([&] { wrote = needed() && work(); });
        if (wrote && ! result.isError())
            changed = true;
    };

    // The older table held noise files only: path and downloaded.
    step ([&] { return tableExists (database, filesOld) && ! tableExists (database, files); },
          [&]
          {
              meta.createTable (files, TableDescriptor<DownloadableFile, juce::String>::instance());
              const auto status =
                  meta.execute ("INSERT INTO " + files + "(kind,path,downloaded) SELECT 'noise', path, downloaded FROM "
                                + filesOld + " ORDER BY rowid;");
              if (! status.succeeded())
                  throw DatabaseException (status.code, status.message);
              return true;
          });
    if (! tableExists (database, files))
        return changed;

    step ([&] { return queryInt (database, "SELECT COUNT(*) FROM " + files + " WHERE kind == 'noise';") == 82; },
          [&] { return insertFiles (database, "noise", noisePaths()); });

    // Older impulse-response lists are recognised by a path only they hold once; the whole reverb list goes (by
    // kind, whatever the rows' positions) and the current one replaces it.
    const auto holdsOlderReverbs = [&]
    {
        for (const auto* marker :
             { "01 HALL/02 Textured/00 Thin Hall Thin-Medium_042.wav", "02 EPIC/10 Modern/00 Wall Of Sound r12.wav" })
            if (queryInt (database,
                          "SELECT COUNT(*) FROM " + files + " WHERE kind == 'reverb' AND path == " + literal (marker)
                              + ";")
                == 1)
                return true;
        return false;
    };
    const auto lacksReverbs = [&]
    {
        const auto reverbs = queryInt (database, "SELECT COUNT(*) FROM " + files + " WHERE kind == 'reverb';");
        return ! reverbs.has_value() || *reverbs == 0;
    };
    step ([&] { return holdsOlderReverbs() || lacksReverbs(); },
          [&]
          {
              if (holdsOlderReverbs())
                  meta.execute ("DELETE FROM " + files + " WHERE kind == 'reverb';");
              return lacksReverbs() && insertFiles (database, "reverb", impulseResponsePaths());
          });
    return changed;
}
