#include "wave/FactoryWaveProvider.h"
#include "resources/BinaryObject.h"
#include "wave/WaveStateModel.h"
#include "wave/WaveStateModelCache.h"

#include "WaveTestSupport.h"

#include <gtest/gtest.h>

#include <set>
#include <thread>

using namespace WaveTestSupport;

namespace
{
/** A section record as module code passes it. */
struct Section
{
    int flexerId;
    int localSectionIndex;
};

const DefaultFactoryWaveProvider& sharedProvider()
{
    static const DefaultFactoryWaveProvider provider;
    return provider;
}
} // namespace

TEST (FactoryWaveProvider, ServesEveryLibraryWithNineDecodedWavesPerCategory)
{
    const auto& provider = sharedProvider();
    EXPECT_EQ (provider.getNumFlexers(), 16);

    int sections = 0, categories = 0, entries = 0;
    std::set<const WaveStateModel*> waves;

    for (int module = 0; module < provider.getNumFlexers(); ++module)
        for (int section = 0; section < 3; ++section)
        {
            const auto numCategories = provider.getNumCategories (module, section);
            categories += numCategories;
            sections += numCategories > 0 ? 1 : 0;

            for (int c = 0; c < numCategories; ++c)
            {
                EXPECT_EQ (provider.getNumWaves (module, section, c), 9);

                for (int e = 0; e < provider.getNumWaves (module, section, c); ++e)
                {
                    const auto* wave = provider.getWave (module, section, c, e);
                    ASSERT_NE (wave, nullptr);
                    EXPECT_GE (wave->getPoints().size(), 2u) << module << "/" << section << "/" << c << "/" << e;
                    waves.insert (wave);
                    ++entries;
                }
            }
        }

    EXPECT_EQ (sections, 22);
    EXPECT_EQ (categories, 123);
    EXPECT_EQ (entries, 1107);
    EXPECT_EQ (waves.size(), 590u);

    for (auto module : { dynamics, oscilloscope, limiter })
        EXPECT_EQ (provider.getNumCategories (module, 0), 0);
}

TEST (FactoryWaveProvider, SharedResourcesGiveOneModelAcrossLibrariesAndInstances)
{
    const auto& provider = sharedProvider();
    const DefaultFactoryWaveProvider second;

    // Volume "Basic" and Delay "Basic" both list basics_sine.wave (third entry).
    const auto* sine = provider.getWave (volume, 0, 0, 2);
    EXPECT_EQ (provider.getWaveName (volume, 0, 0, 2), "Sine");
    EXPECT_EQ (provider.getWave (delay, 0, 0, 2), sine);
    EXPECT_EQ (second.getWave (volume, 0, 0, 2), sine);

    // flat_top.wave stands three times in Delay "Basic".
    const auto* top = provider.getWave (delay, 1, 0, 1);
    EXPECT_EQ (provider.getWave (delay, 1, 0, 7), top);
    EXPECT_EQ (provider.getWave (delay, 1, 0, 8), top);
    for (const auto& point : top->getPoints())
        EXPECT_EQ (point->y, 1.0f);

    // Reverb's and Shift's two sections report equal texts and the same models.
    for (auto module : { reverb, shift })
        for (int c = 0; c < provider.getNumCategories (module, 0); ++c)
        {
            EXPECT_EQ (provider.getCategory (module, 0, c).name, provider.getCategory (module, 1, c).name);

            for (int e = 0; e < 9; ++e)
            {
                EXPECT_EQ (provider.getWave (module, 0, c, e), provider.getWave (module, 1, c, e));
                EXPECT_EQ (provider.getWaveName (module, 0, c, e), provider.getWaveName (module, 1, c, e));
            }
        }

    // Delay's "Pattern" entries have empty texts; a section record may stand for the two numbers.
    const Section send{ delay, 0 };
    EXPECT_EQ (provider.getCategory (send, 1).name, "Pattern");
    for (int e = 0; e < 9; ++e)
        EXPECT_TRUE (provider.getWaveName (send, 1, e).isEmpty());
    EXPECT_EQ (provider.getNumCategories (send), 2);
    EXPECT_EQ (provider.getNumWaves (send, 1), 9);
    EXPECT_NE (provider.getWave (send, 1, 0), nullptr);
}

TEST (FactoryWaveProvider, IndicesOutOfRangeGiveNothing)
{
    const auto& provider = sharedProvider();

    struct Case
    {
        int module, section, category, entry;
    };

    const Case cases[] = {
        { -1, 0, 0, 0 },     { 16, 0, 0, 0 },    { crush, 2, 0, 0 },  { crush, -1, 0, 0 },   { crush, 0, 6, 0 },
        { crush, 0, -1, 0 }, { crush, 0, 0, 9 }, { crush, 0, 0, -1 }, { dynamics, 0, 0, 0 },
    };

    for (const auto& c : cases)
    {
        EXPECT_EQ (provider.getWave (c.module, c.section, c.category, c.entry), nullptr);
        EXPECT_TRUE (provider.getWaveName (c.module, c.section, c.category, c.entry).isEmpty());
    }

    EXPECT_TRUE (provider.getCategory (crush, 0, 6).name.isEmpty());
    EXPECT_TRUE (provider.getCategory (crush, 0, 6).waves.empty());
    EXPECT_EQ (provider.getNumWaves (crush, 0, 6), 0);
    EXPECT_EQ (provider.getNumCategories (16, 0), 0);
}

TEST (WaveStateModelCache, DecodesEachResourceOnceEvenWhenThreadsAskTogether)
{
    // Resources of this test alone, so their keys are new to the process-wide cache.
    const juce::String json = "{\"version\": 1, \"waveSize\": 8192, \"points\": [{\"x\": 0, \"y\": 0.5, \"f\": 1}]}";
    std::vector<juce::MemoryBlock> blocks (16, juce::MemoryBlock (json.toRawUTF8(), json.getNumBytesAsUTF8()));
    std::vector<BinaryObject> resources;

    for (auto& block : blocks)
        resources.push_back ({ "test.wave", static_cast<const char*> (block.getData()), (int)block.getSize() });

    auto& cache = WaveStateModelCache::getInstance();
    const auto before = cache.getNumWaves();

    std::vector<std::vector<WaveStateModel*>> seen (8);
    std::vector<std::thread> threads;

    for (size_t t = 0; t < seen.size(); ++t)
        threads.emplace_back (
            [&, t]
            {
                for (const auto& resource : resources)
                    seen[t].push_back (cache.getWave (resource));
            });

    for (auto& thread : threads)
        thread.join();

    EXPECT_EQ (cache.getNumWaves() - before, (int)resources.size());

    for (size_t t = 1; t < seen.size(); ++t)
        EXPECT_EQ (seen[t], seen[0]);

    EXPECT_EQ (cache.findWave (WaveStateModelCache::keyOf (resources[3])), seen[0][3]);
    EXPECT_EQ (seen[0][3]->getPointValues(), (std::vector<WavePoint>{ { 0, 0.5f, 1 } }));
}

TEST (WaveStateModelCache, BytesThatAreNotAWaveGiveAnEmptyWave)
{
    const char bytes[] = "definitely not a wave";
    const BinaryObject resource{ "broken.wave", bytes, (int)sizeof (bytes) - 1 };
    auto& cache = WaveStateModelCache::getInstance();

    auto* wave = cache.getWave (resource);
    ASSERT_NE (wave, nullptr);
    EXPECT_TRUE (wave->getPoints().empty());
    EXPECT_EQ (cache.getWave (resource), wave);

    // addWave keeps the first wave stored under a key.
    auto* kept = cache.addWave (WaveStateModelCache::keyOf (resource), WaveStateModel::createEmpty());
    EXPECT_EQ (kept, wave);
}
