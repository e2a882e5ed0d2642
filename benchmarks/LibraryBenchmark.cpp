// Times the preset browser's reads on a generated library of 20,000 presets (or the number given as the first
// argument) in 200 packs: a change of the pack selection followed by the first page of 20 rows and the count, and a
// search keystroke (a LIKE on the name) followed by the same. Prints the median and the slowest of each, in
// milliseconds of wall time and of the thread's CPU time (which a loaded machine's pre-emptions do not inflate).
// Then the list queries the browser runs after every keystroke and filter change: the count, the current preset's
// position in the list and one page of 16 rows. Last, the whole update as a user meets it: the product's editor with
// its preset browser open on a library of as many presets, timed on the message thread from the change of the search
// text (a keystroke) or of the pack selection (pack <-> All Presets) until the browser has re-counted, found the
// current preset's row, read one page and rebuilt its row controls and count label. First, the check every start
// makes of the whole library file (SQLite's quick check, the schema and the cells), and the full integrity check a
// start runs after an instance met a damaged file.

#include "../tools/ToolUsage.h"
#include "engine/AudioProcessor.h"
#include "engine/MemoryPreferencesProductFactory.h"
#include "library/DatabaseInitializer.h"
#include "library/PresetManager.h"
#include "library/PresetViewState.h"
#include "library/browser/LibraryView.h"
#include "library/browser/PresetBrowserControl.h"
#include "library/browser/PresetListLocator.h"
#include "library/browser/PresetTableView.h"
#include "library/database/DatabaseRows.h"
#include "library/filter/KestrelonCustomPresetColumnFilter.h"
#include "library/filter/PresetFilter.h"
#include "ui/editor/AudioEditor.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <ctime>

namespace
{
int presetCount = 20000;
constexpr int packCount = 200;
constexpr int presetsPerPack = 120;

juce::String libraryBenchmarkHash (int index)
{
    return juce::MD5 (juce::String ("preset " + juce::String (index)).toUTF8()).toHexString();
}

/** The name of generated pack `p`: ten packs to a category. */
juce::String libraryBenchmarkPack (int p)
{
    return "Category " + juce::String (p / 10) + "@Pack " + juce::String (p);
}

void generateLibrary (Database& database)
{
    static const char* const words[] = { "Kick",  "Pump",  "Tape", "Wobble", "Shimmer", "Gate",  "Crush", "Wide",
                                         "Drift", "Glass", "Dust", "Sway",   "Haze",    "Bloom", "Grit",  "Pulse" };
    static const char* const modules[] = { "time",  "pitch",  "drive", "noise",  "filter", "liquid",
                                           "crush", "volume", "pan",   "reverb", "width",  "dynamics" };
    juce::Random random (4711);
    DatabaseMetaView meta (database);

    const auto& presetColumns = TableDescriptor<Preset, juce::String>::instance().getRowColumns();
    const auto& positionColumns = TableDescriptor<PresetPackPosition, juce::String>::instance().getRowColumns();
    meta.transaction (
        [&]
        {
            for (int i = 0; i < presetCount; ++i)
            {
                Preset preset;
                preset.hash = libraryBenchmarkHash (i);
                preset.name = juce::String (words[random.nextInt (16)]) + " " + words[random.nextInt (16)] + " "
                              + juce::String (i);
                preset.author =
                    random.nextInt (10) == 0 ? juce::String() : "Author " + juce::String (random.nextInt (40));
                preset.liked = random.nextInt (5) == 0;
                preset.version = 60 + random.nextInt (16);
                juce::StringArray used;
                for (int m = 0; m < 12; ++m)
                    if (random.nextInt (4) == 0)
                        used.add (modules[m]);
                preset.custom = used.joinIntoString (",");
                juce::StringArray values;
                for (const auto* column : presetColumns)
                    values.add (column->toSql (preset));
                meta.execute ("INSERT INTO presets VALUES (" + values.joinIntoString (", ") + ");");
            }
            for (int p = 0; p < packCount; ++p)
            {
                const auto pack = libraryBenchmarkPack (p);
                meta.execute ("INSERT INTO packs VALUES ('" + pack + "', 'Teaser', '');");
                for (int k = 0; k < presetsPerPack; ++k)
                {
                    const PresetPackPosition position{ libraryBenchmarkHash ((p * 100 + k) % presetCount), pack, k };
                    juce::StringArray values;
                    for (const auto* column : positionColumns)
                        values.add (column->toSql (position));
                    meta.execute ("INSERT INTO pack_positions VALUES (" + values.joinIntoString (", ") + ");");
                }
            }
        });
}

/** Milliseconds of CPU time of the calling thread, so that a loaded machine's pre-emptions do not count. */
double libraryBenchmarkCpuMilliseconds()
{
    timespec now{};
    clock_gettime (CLOCK_THREAD_CPUTIME_ID, &now);
    return (double) now.tv_sec * 1000.0 + (double) now.tv_nsec / 1.0e6;
}

struct Figures
{
    std::vector<double> page, count, pageCpu, countCpu;

    void print (const char* what)
    {
        const auto report = [] (std::vector<double>& values)
        {
            std::sort (values.begin(), values.end());
            return std::make_pair (values[values.size() / 2], values.back());
        };
        const auto [pageMedian, pageMax] = report (page);
        const auto [countMedian, countMax] = report (count);
        const auto [pageCpuMedian, pageCpuMax] = report (pageCpu);
        const auto [countCpuMedian, countCpuMax] = report (countCpu);
        std::printf ("%-36s page of 20: %6.2f ms (max %6.2f), CPU %6.2f ms (max %6.2f) | count: %6.2f ms (max %6.2f), "
                     "CPU %6.2f ms (max %6.2f)\n",
                     what,
                     pageMedian,
                     pageMax,
                     pageCpuMedian,
                     pageCpuMax,
                     countMedian,
                     countMax,
                     countCpuMedian,
                     countCpuMax);
    }
};

template <typename Change>
Figures measure (DatabaseTableView<Preset>& presets, PresetFilter& filter, int runs, Change&& change)
{
    Figures figures;
    for (int run = 0; run < runs; ++run)
    {
        change (run);
        auto start = juce::Time::getMillisecondCounterHiRes();
        auto cpu = libraryBenchmarkCpuMilliseconds();
        const auto rows = RowsCollector<Preset>::collect (presets, filter, 0, 20);
        figures.page.push_back (juce::Time::getMillisecondCounterHiRes() - start);
        figures.pageCpu.push_back (libraryBenchmarkCpuMilliseconds() - cpu);
        start = juce::Time::getMillisecondCounterHiRes();
        cpu = libraryBenchmarkCpuMilliseconds();
        const auto count = DatabaseSingleValueCollector<int>::count (presets, filter);
        figures.count.push_back (juce::Time::getMillisecondCounterHiRes() - start);
        figures.countCpu.push_back (libraryBenchmarkCpuMilliseconds() - cpu);
        if (! rows.hasValue() || ! count.hasValue())
            std::printf ("query failed: %s\n", (rows.isError() ? rows.getError().message : juce::String()).toRawUTF8());
    }
    return figures;
}

/** The product's editor on a scratch configuration folder, with the browser open on a generated library. */
void measureBrowserUpdate()
{
    const auto home = juce::File::createTempFile ("browser-benchmark");
    home.createDirectory();
    for (const auto* variable : { "HOME", "XDG_CONFIG_HOME", "XDG_DATA_HOME" })
        setenv (variable, home.getFullPathName().toRawUTF8(), 1);
    {
        juce::ScopedJuceInitialiser_GUI gui;
        ::AudioProcessor processor (std::make_unique<MemoryPreferencesProductFactory>());
        auto& manager = *processor.getProductFactory().getService<PresetManager> (ServiceDomain::shared);
        generateLibrary (manager.getDatabase());
        auto editor =
            std::make_unique<AudioEditor> (processor,
                                           [] (juce::Point<int>) {
                                               return std::optional<juce::Rectangle<int>> ({ 0, 0, 4000, 4000 });
                                           });
        while (editor->getLibraryView() == nullptr)
            juce::MessageManager::getInstance()->runDispatchLoopUntil (1);
        auto* view = editor->getLibraryView();
        view->setLibraryVisible (true);
        auto& filter = manager.getPresetFilter();
        auto& pack = filter.m_packFilter;
        const auto& table = *view->getBrowser()->getTableView();
        manager.getCurrentPresetHash().set (libraryBenchmarkHash (presetCount / 2));

        std::vector<double> wall, cpu;
        const auto timed = [&] (auto&& change)
        {
            const auto start = juce::Time::getMillisecondCounterHiRes();
            const auto cpuStart = libraryBenchmarkCpuMilliseconds();
            change();
            wall.push_back (juce::Time::getMillisecondCounterHiRes() - start);
            cpu.push_back (libraryBenchmarkCpuMilliseconds() - cpuStart);
        };
        const auto print = [&] (const char* what, double target)
        {
            std::sort (wall.begin(), wall.end());
            std::sort (cpu.begin(), cpu.end());
            std::printf (
                "%-36s whole update: %6.2f ms (max %6.2f), CPU %6.2f ms (max %6.2f)  (target median < %.0f ms)\n",
                what,
                wall[wall.size() / 2],
                wall.back(),
                cpu[cpu.size() / 2],
                cpu.back(),
                target);
            wall.clear();
            cpu.clear();
        };

        // Each keystroke of a few words typed and then erased again, in All Presets and in one category.
        const juce::String typed ("shimmer glass 1");
        for (const auto& [kind, name] :
             { std::pair{ PackFilter::ALL, "All Presets" }, std::pair{ PackFilter::CATEGORY, "one category" } })
        {
            pack.set ({ kind, "Category 3" });
            for (int round = 0; round < 3; ++round)
            {
                for (int n = 1; n <= typed.length(); ++n)
                    timed ([&] { filter.m_searchText.set (typed.substring (0, n)); });
                for (int n = typed.length(); --n >= 0;)
                    timed ([&] { filter.m_searchText.set (typed.substring (0, n)); });
            }
            const auto label = juce::String ("Browser keystroke: ") + name;
            print (label.toRawUTF8(), 30.0);
        }
        // Pack and All Presets in turn, each direction timed on its own.
        const auto onePack = [] (int run) { return PackFilter{ PackFilter::NORMAL, libraryBenchmarkPack (run * 5) }; };
        for (int run = 0; run < 20; ++run)
        {
            pack.set (onePack (run));
            timed ([&] { pack.set ({ PackFilter::ALL, {} }); });
        }
        print ("Browser pack -> All Presets", 50.0);
        for (int run = 0; run < 20; ++run)
        {
            pack.set ({ PackFilter::ALL, {} });
            timed ([&] { pack.set (onePack (run)); });
        }
        print ("Browser All Presets -> pack", 50.0);
        if (table.getCount() <= 0)
            std::printf ("the browser lists nothing\n");
        editor.reset();
    }
    home.deleteRecursively();
}
} // namespace

static int benchmarkMain (int argc, char** argv)
{
    static const char* const usage = "usage: kestrelon_library_benchmark [PRESETS]\n"
                                     "Times the preset browser's reads on a generated library of PRESETS presets "
                                     "(default 20000; 1000 to 10000000).\n";
    if (const auto answered = ToolUsage::check (argc, argv, usage); answered >= 0)
        return answered;
    if (argc > 2 || (argc == 2 && ! ToolUsage::readInteger (argv[1], 1000, 10000000, presetCount)))
        return ToolUsage::print (usage, false);
    const auto file = juce::File::createTempFile (".db");
    ServiceProvider services;
    // The product's initializer makes the tables and their indexes; the library is then filled.
    DatabaseInitializer initializer (services, file);
    auto& database = initializer.getDatabase();
    juce::StringArray errors;
    const auto generateStart = juce::Time::getMillisecondCounterHiRes();
    generateLibrary (database);
    std::printf ("Generated %d presets in %d packs (%d pack rows) in %.0f ms, %lld bytes\n",
                 presetCount,
                 packCount,
                 packCount * presetsPerPack,
                 juce::Time::getMillisecondCounterHiRes() - generateStart,
                 (long long) file.getSize());

    // Every start judges the whole library with SQLite's quick check and the product's schema and cells; a start
    // after a damage the instance met runs the full integrity check instead.
    for (const bool thorough : { false, true })
    {
        std::vector<double> times;
        for (int run = 0; run < 7; ++run)
        {
            const auto start = juce::Time::getMillisecondCounterHiRes();
            const auto state = DatabaseInitializer::inspect (file, false, thorough);
            times.push_back (juce::Time::getMillisecondCounterHiRes() - start);
            if (state != DatabaseInitializer::FileState::library)
                std::printf ("the start's check did not find a library\n");
        }
        std::sort (times.begin(), times.end());
        std::printf ("%-36s median %6.2f ms (max %6.2f)\n",
                     thorough ? "start's check (integrity check):" : "start's check (quick check):",
                     times[times.size() / 2],
                     times.back());
    }

    KestrelonCustomPresetColumnHandler handler (services);
    SimpleStateModel<juce::String> userName ("Author 3");
    PresetFilter filter ("Category 0@Pack 0", false, userName);
    filter.setCustomColumnFilter (handler.createFilter (&filter));
    filter.initFollowingStates();
    DatabaseTableView<Preset> presets (database);
    auto& pack = filter.m_packFilter;
    const int runs = 40;

    measure (presets,
             filter,
             5,
             [&] (int run) {
                 pack.set ({ PackFilter::NORMAL, "Category 1@Pack " + juce::String (run) });
             });
    if (juce::SystemStats::getEnvironmentVariable ("KESTRELON_PRINT_SQL", {}).isNotEmpty())
    {
        for (const auto kind : { PackFilter::ALL, PackFilter::USER, PackFilter::NORMAL, PackFilter::CATEGORY })
        {
            pack.set ({ kind, "Category 1" });
            std::printf ("%s\n", filter.getQuery ("presets", "*").toRawUTF8());
        }
        std::printf ("FILE %s\n", file.getFullPathName().toRawUTF8());
        return 0;
    }

    measure (presets,
             filter,
             runs,
             [&] (int run) {
                 pack.set ({ PackFilter::NORMAL, libraryBenchmarkPack (run * 5) });
             })
        .print ("Filter change: one pack");
    measure (presets,
             filter,
             runs,
             [&] (int run) {
                 pack.set ({ PackFilter::CATEGORY, "Category " + juce::String (run % 20) });
             })
        .print ("Filter change: one category");
    measure (presets,
             filter,
             runs,
             [&] (int run)
             {
                 pack.set (run % 2 == 0 ? PackFilter{ PackFilter::USER, {} }
                                        : PackFilter{ PackFilter::NORMAL, "Category 2@Pack 20" });
             })
        .print ("Filter change: user presets");
    measure (presets,
             filter,
             runs,
             [&] (int run)
             {
                 pack.set ({ PackFilter::ALL, {} });
                 filter.m_likedOnly.set (run % 2 == 0);
             })
        .print ("Filter change: all presets");
    filter.m_likedOnly.set (false);
    measure (presets, filter, runs, [&] (int run) { filter.m_showLegacyPresets.set (run % 2 == 0); })
        .print ("Filter change: legacy on/off");
    filter.m_showLegacyPresets.set (false);
    auto* tags = dynamic_cast<KestrelonCustomPresetColumnFilter*> (filter.getCustomColumnFilter());
    measure (presets,
             filter,
             runs,
             [&] (int run)
             {
                 tags->m_requiredFlexers.set (run % 2 == 0 ? FlexerIdSet{ DriveFlexerId }
                                                           : FlexerIdSet{ FilterFlexerId, NoiseFlexerId });
             })
        .print ("Filter change: module tags (all)");
    tags->m_requiredFlexers.set ({});

    const juce::String typed ("shimmer glass 1");
    for (const auto kind : { PackFilter::ALL, PackFilter::NORMAL })
    {
        pack.set ({ kind, "Category 3@Pack 33" });
        measure (presets,
                 filter,
                 (int) typed.length(),
                 [&] (int run) { filter.m_searchText.set (typed.substring (0, run + 1)); })
            .print (kind == PackFilter::ALL ? "Search keystroke: all presets" : "Search keystroke: one pack");
        filter.m_searchText.set ({});
    }
    filter.m_showLegacyPresets.set (true);
    pack.set ({ PackFilter::ALL, {} });
    measure (presets,
             filter,
             (int) typed.length(),
             [&] (int run) { filter.m_searchText.set (typed.substring (0, run + 1)); })
        .print ("Search keystroke: all, legacy shown");

    // The browser's list update: count, row position of the current preset, one page of the visible rows.
    filter.m_showLegacyPresets.set (false);
    filter.m_searchText.set ({});
    DatabaseFilteredView<Preset> view (database, filter);
    const auto current = libraryBenchmarkHash (presetCount / 2);
    std::vector<double> update, updateCpu;
    const auto listUpdate = [&]
    {
        const auto start = juce::Time::getMillisecondCounterHiRes();
        const auto cpu = libraryBenchmarkCpuMilliseconds();
        PresetListLocator locator (view);
        const auto place = locator.locate (current);
        const auto row = place.hasValue() ? place.getValue().index : -1;
        const auto page = locator.getRows (juce::jmax (0, row - 1), 16, place.hasValue() ? &place.getValue() : nullptr);
        update.push_back (juce::Time::getMillisecondCounterHiRes() - start);
        updateCpu.push_back (libraryBenchmarkCpuMilliseconds() - cpu);
        if (! place.hasValue() || ! page.hasValue())
            std::printf ("list update failed\n");
    };
    const auto printUpdate = [&] (const char* what)
    {
        std::sort (update.begin(), update.end());
        std::sort (updateCpu.begin(), updateCpu.end());
        std::printf ("%-36s list update: %6.2f ms (max %6.2f), CPU %6.2f ms (max %6.2f)\n",
                     what,
                     update[update.size() / 2],
                     update.back(),
                     updateCpu[updateCpu.size() / 2],
                     updateCpu.back());
        update.clear();
        updateCpu.clear();
    };
    for (const auto kind : { PackFilter::ALL, PackFilter::USER, PackFilter::CATEGORY })
    {
        pack.set ({ kind, "Category 3" });
        for (int run = 0; run < (int) typed.length(); ++run)
        {
            filter.m_searchText.set (typed.substring (0, run + 1));
            listUpdate();
        }
        filter.m_searchText.set ({});
        printUpdate (kind == PackFilter::ALL
                         ? "Keystroke: all presets"
                         : (kind == PackFilter::USER ? "Keystroke: user presets" : "Keystroke: one category"));
    }
    for (int run = 0; run < runs; ++run)
    {
        filter.m_likedOnly.set (run % 2 == 0);
        listUpdate();
    }
    filter.m_likedOnly.set (false);
    printUpdate ("Filter change: liked on/off");
    for (int run = 0; run < runs; ++run)
    {
        tags->m_requiredFlexers.set (run % 2 == 0 ? FlexerIdSet{ DriveFlexerId } : FlexerIdSet{});
        tags->m_excludedFlexers.set (run % 3 == 0 ? FlexerIdSet{ ReverbFlexerId } : FlexerIdSet{});
        listUpdate();
    }
    printUpdate ("Filter change: module tags");
    for (int run = 0; run < runs; ++run)
    {
        pack.set ({ run % 2 == 0 ? PackFilter::NORMAL : PackFilter::ALL, libraryBenchmarkPack (run * 5) });
        listUpdate();
    }
    printUpdate ("Filter change: pack / all");

    file.deleteFile();
    measureBrowserUpdate();
    return 0;
}

// What the benchmark printed is its result: a line that did not reach standard output (a full disk, a closed pipe)
// fails the run.
int main (int argc, char** argv)
{
    return ToolUsage::finish ("kestrelon_library_benchmark", benchmarkMain (argc, argv));
}
