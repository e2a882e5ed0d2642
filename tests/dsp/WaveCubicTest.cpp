#include <gtest/gtest.h>

#include "dsp/WaveCubic.h"
#include "dsp/WaveData.h"
#include "dsp/WaveRegistry.h"

#include <cmath>
#include <vector>

namespace
{
constexpr int size = WavePoint::waveSize;

/** One section's wave with its own render buffer. */
struct Fixture
{
    WaveData data;
    std::vector<float> buffer = std::vector<float> (size, 0.0f);
    WaveCubic wave{ data, 1 };

    /** withTables: the target has its tables, as the message thread gives every lane in use. */
    explicit Fixture (bool withTables = true)
    {
        wave.setRenderBuffer (buffer.data(), size);
        if (withTables)
            data.allocateTables();
    }

    void render (const std::vector<WavePoint>& points)
    {
        wave.markDirty();
        wave.update (points);
    }

    float sample (int i) const { return data.samples->data[i & (size - 1)]; }
};

/** A section's wave that counts its renders into the tables. */
struct CountingWave : WaveCubic
{
    using WaveCubic::WaveCubic;

    void publishTable (const float* samples, std::span<const WavePoint> points) noexcept override
    {
        ++renders;
        WaveCubic::publishTable (samples, points);
    }

    int renders = 0;
};

std::vector<float> samplesOf (const WaveData& data)
{
    return { data.samples->data, data.samples->data + size };
}
} // namespace

TEST (Wave, FlatWavesPublishAConstantAndLeaveTheTablesAlone)
{
    Fixture f (false);
    f.render ({});
    EXPECT_FALSE (f.data.rendered);
    EXPECT_EQ (f.data.constantValue, 0.0f);
    EXPECT_EQ (f.data.endValue, 0.0f);
    EXPECT_EQ (f.data.samples, nullptr);

    f.data.allocateTables();
    f.data.samples->data[10] = 0.123f;
    f.render ({ { 0, 0.5f, WavePoint::soft }, { 3000, 0.5f, WavePoint::hard }, { 8192, 0.5f, WavePoint::medium } });
    EXPECT_FALSE (f.data.rendered);
    EXPECT_EQ (f.data.constantValue, 0.5f);
    EXPECT_EQ (f.data.endValue, 0.5f);
    EXPECT_EQ (f.data.samples->data[10], 0.123f);
}

TEST (Wave, WithoutTablesADrawnWaveKeepsTheConstantAndRendersOnceTheyArrive)
{
    // The audio thread never makes tables: a lane that gets a drawn wave before its tables have come from the
    // message thread keeps sounding its constant and renders at the first update after they are there.
    Fixture f (false);
    f.render ({ { 0, 0.25f, WavePoint::soft } });
    ASSERT_FALSE (f.data.rendered);
    const std::vector<WavePoint> square{ { 0, 1.0f, WavePoint::hard },
                                         { 4095, 1.0f, WavePoint::hard },
                                         { 4096, -1.0f, WavePoint::hard },
                                         { 8191, -1.0f, WavePoint::hard } };
    f.render (square);
    EXPECT_FALSE (f.data.rendered);
    EXPECT_EQ (f.data.samples, nullptr);
    EXPECT_EQ (f.data.constantValue, 0.25f);
    EXPECT_EQ (f.data.endValue, 0.25f);
    EXPECT_TRUE (f.wave.isDirty());

    f.wave.update (square); // nothing has arrived yet: still the constant
    EXPECT_FALSE (f.data.rendered);

    f.data.allocateTables();
    f.wave.update (square);
    ASSERT_TRUE (f.data.rendered);
    EXPECT_FALSE (f.wave.isDirty());
    EXPECT_NEAR (f.sample (1000), 1.0f, 1.0e-3f);
    EXPECT_NEAR (f.sample (6000), -1.0f, 1.0e-3f);
    EXPECT_EQ (f.data.endValue, -1.0f);

    // A constant needs no tables.
    Fixture flat (false);
    flat.render ({ { 0, -0.5f, WavePoint::hard }, { 8192, -0.5f, WavePoint::hard } });
    EXPECT_FALSE (flat.wave.isDirty());
    EXPECT_EQ (flat.data.constantValue, -0.5f);
}

TEST (Wave, RendersOnlyWhenItsPointsChanged)
{
    Fixture f;
    const std::vector<WavePoint> rising{ { 0, -1.0f, WavePoint::hard }, { 8192, 1.0f, WavePoint::hard } };
    const std::vector<WavePoint> falling{ { 0, 1.0f, WavePoint::hard }, { 8192, -1.0f, WavePoint::hard } };

    EXPECT_TRUE (f.wave.isDirty()); // a new wave renders at the first update
    f.wave.update (rising);
    EXPECT_TRUE (f.data.rendered);
    EXPECT_FALSE (f.wave.isDirty());
    const float before = f.sample (2048);

    f.wave.update (falling); // not dirty: nothing happens
    EXPECT_EQ (f.sample (2048), before);

    f.wave.stateChanged (Wave::forcedChangeKind); // a forced re-notification leaves it clean
    EXPECT_FALSE (f.wave.isDirty());
    f.wave.stateChanged (0);
    f.wave.update (falling);
    EXPECT_NEAR (f.sample (2048), -before, 1e-5f);
    EXPECT_EQ (f.data.firstSample, f.sample (0));
    EXPECT_EQ (f.data.lastSample, f.sample (size - 1));
}

// A load renders its waves on the message thread and hands their tables over with the document: the audio side's wave,
// its points now those the tables were rendered from, keeps them as they are and sets what goes beside them as its own
// render would. Tables holding another render (or none, or one made another way) are rendered into.
TEST (Wave, TablesHandedOverWithTheRenderOfItsPointsAreKeptAsTheyAre)
{
    const std::vector<WavePoint> stepped{ { 0, 0.5f, WavePoint::hard },
                                          { 2000, 1.0f, WavePoint::hard },
                                          { 4000, 1.0f, WavePoint::hard },
                                          { 4001, -1.0f, WavePoint::hard },
                                          { 8192, 0.5f, WavePoint::hard } };
    const std::vector<WavePoint> other{ { 0, -0.2f, WavePoint::soft }, { 5000, 0.7f, WavePoint::soft } };
    Fixture message;
    message.wave.setComputesJumpPositions (true);
    message.render (stepped);
    const auto rendered = samplesOf (message.data);
    const auto firstSegment = message.data.segments->data[3999];

    // The audio side as it stood before the switch: tables of its own, rendered from other points.
    WaveData audio;
    std::vector<float> buffer (size, 0.0f);
    CountingWave wave{ audio, 1 };
    wave.setRenderBuffer (buffer.data(), size);
    wave.setComputesJumpPositions (true);
    audio.allocateTables();
    wave.update (other);
    ASSERT_EQ (wave.renders, 1);

    // The take: the document's wave data, then its points. The lists may come without the tables they belong to.
    audio.assign (message.data, {});
    audio.firstSample = audio.lastSample = audio.endValue = 0.0f;
    audio.jumpPositions->clear();
    wave.stateChanged (0);
    wave.update (stepped);
    EXPECT_EQ (wave.renders, 1) << "rendered again";
    EXPECT_FALSE (wave.isDirty());
    EXPECT_EQ (samplesOf (audio), rendered);
    EXPECT_EQ (audio.segments->data[3999].valueAt (0.5f), firstSegment.valueAt (0.5f));
    EXPECT_TRUE (audio.rendered);
    EXPECT_EQ (audio.firstSample, rendered.front());
    EXPECT_EQ (audio.lastSample, rendered.back());
    EXPECT_EQ (audio.endValue, 0.5f);
    EXPECT_EQ (*audio.jumpPositions, (std::vector<int>{ 0, 4001 }));

    // Other points render; then the shared tables hold their render, and the document's points render again.
    wave.stateChanged (0);
    wave.update (other);
    EXPECT_EQ (wave.renders, 2);
    wave.stateChanged (0);
    wave.update (stepped);
    EXPECT_EQ (wave.renders, 3);
    EXPECT_EQ (samplesOf (audio), rendered);

    // New tables (a lane given a fresh pair) hold no render.
    audio.allocateTables();
    wave.stateChanged (0);
    wave.update (stepped);
    EXPECT_EQ (wave.renders, 4);
    EXPECT_EQ (samplesOf (audio), rendered);

    // A wave that renders the same points another way (without the steps' rewrite) renders them itself.
    WaveData plainData;
    CountingWave plain{ plainData, 2 };
    plain.setRenderBuffer (buffer.data(), size);
    plainData.assign (message.data, {});
    plain.update (stepped);
    EXPECT_EQ (plain.renders, 1);
}

TEST (Wave, EndValueComesFromAHardPointAtAnEndOfThePeriod)
{
    struct Case
    {
        const char* name;
        std::vector<WavePoint> points;
        bool fromLastSample;
        float expected;
    };
    const std::vector<Case> cases{
        { "hard point at the end",
          { { 0, 0.2f, WavePoint::soft }, { 4000, 1.0f, WavePoint::soft }, { 8192, -0.6f, WavePoint::hard } },
          false,
          -0.6f },
        { "earliest hard point among those at the end",
          { { 0, 0.0f, WavePoint::soft }, { 8191, 0.3f, WavePoint::hard }, { 8192, -0.6f, WavePoint::hard } },
          false,
          0.3f },
        { "hard point at the start",
          { { 0, 0.7f, WavePoint::hard }, { 4000, -1.0f, WavePoint::soft }, { 8192, 0.1f, WavePoint::soft } },
          false,
          0.7f },
        { "no hard point at either end",
          { { 0, 0.7f, WavePoint::soft }, { 4000, -1.0f, WavePoint::hard }, { 8000, 0.1f, WavePoint::soft } },
          true,
          0.0f },
    };
    for (const auto& c : cases)
    {
        Fixture f;
        f.render (c.points);
        ASSERT_TRUE (f.data.rendered) << c.name;
        EXPECT_EQ (f.data.endValue, c.fromLastSample ? f.data.lastSample : c.expected) << c.name;
    }
}

TEST (WaveCubic, SegmentsInterpolateTheTableCatmullRom)
{
    Fixture f;
    f.render ({ { 0, -0.2f, WavePoint::soft },
                { 1200, 0.9f, WavePoint::medium },
                { 5000, -0.5f, WavePoint::soft },
                { 7000, 0.4f, WavePoint::hard } });
    for (int i = 0; i < size; i += 7)
    {
        const auto& s = f.data.segments->data[i];
        const float pm1 = f.sample (i - 1), p0 = f.sample (i), p1 = f.sample (i + 1), p2 = f.sample (i + 2);
        ASSERT_FLOAT_EQ (s.valueAt (0.0f), p0) << i;
        ASSERT_NEAR (s.valueAt (1.0f), p1, 1e-6f) << i;
        ASSERT_NEAR (s.valueAt (0.5f), (-pm1 + 9.0f * p0 + 9.0f * p1 - p2) / 16.0f, 1e-6f) << i;
    }
}

TEST (WaveCubic, JumpPositionsKeepSegmentsFromOvershootingAStep)
{
    Fixture f;
    f.wave.setComputesJumpPositions (true);
    f.render ({ { 2000, 1.0f, WavePoint::hard },
                { 4000, 1.0f, WavePoint::hard },
                { 4001, -1.0f, WavePoint::hard },
                { 6000, -1.0f, WavePoint::hard } });
    ASSERT_NE (f.data.jumpPositions, nullptr);
    EXPECT_EQ (*f.data.jumpPositions, std::vector<int>{ 4001 });

    for (int i = 3990; i < 4010; ++i)
        for (float t = 0.0f; t < 1.0f; t += 0.0625f)
        {
            const float v = f.data.segments->data[i].valueAt (t);
            ASSERT_LE (v, 1.0f + 1e-6f) << i << " at " << t;
            ASSERT_GE (v, -1.0f - 1e-6f) << i << " at " << t;
        }

    // The step sits between table entries 4000 and 4001 and is not smeared forward.
    EXPECT_NEAR (f.data.segments->data[4000].valueAt (0.9f), 1.0f, 1e-6f);
    EXPECT_NEAR (f.data.segments->data[4001].valueAt (0.1f), -1.0f, 1e-6f);

    // A flat wave empties the list.
    f.render ({ { 0, 0.2f, WavePoint::hard } });
    EXPECT_TRUE (f.data.jumpPositions->empty());
}

TEST (WaveCubic, HardPointsAtBothEndsPutZeroFirstInTheJumpList)
{
    Fixture f;
    f.wave.setComputesJumpPositions (true);
    f.render ({ { 0, 1.0f, WavePoint::hard },
                { 3000, -1.0f, WavePoint::hard },
                { 3001, 1.0f, WavePoint::hard },
                { 8192, -1.0f, WavePoint::hard } });
    EXPECT_EQ (*f.data.jumpPositions, (std::vector<int>{ 0, 3001 }));
}

TEST (WaveCubic, BottomPointsMarkTheLastHardPointOfEachRunAtTheBottom)
{
    struct Case
    {
        const char* name;
        std::vector<WavePoint> points;
        std::vector<int> expected;
    };
    const std::vector<Case> cases{
        { "two runs",
          { { 0, -1.0f, WavePoint::hard },
            { 1000, -1.0f, WavePoint::soft },
            { 2000, -1.0f, WavePoint::hard },
            { 3000, 0.5f, WavePoint::soft },
            { 5000, -1.0f, WavePoint::hard },
            { 6000, 0.0f, WavePoint::soft } },
          { 2000, 5000 } },
        { "a run that wraps round adds nothing behind an earlier position",
          { { 0, -1.0f, WavePoint::hard },
            { 3000, 0.5f, WavePoint::soft },
            { 5000, -1.0f, WavePoint::hard },
            { 6000, 0.0f, WavePoint::soft },
            { 8000, -1.0f, WavePoint::hard } },
          { 0, 5000 } },
        { "soft bottoms do not start a run", { { 0, -1.0f, WavePoint::soft }, { 4000, 1.0f, WavePoint::hard } }, {} },
        { "all at one value", { { 0, -1.0f, WavePoint::hard }, { 4000, -1.0f, WavePoint::hard } }, {} },
    };
    for (const auto& c : cases)
    {
        std::vector<int> list{ 42 };
        WaveCubic::findBottomHardPoints (c.points, list);
        EXPECT_EQ (list, c.expected) << c.name;
    }

    Fixture f;
    f.wave.setComputesBottomPoints (true);
    f.render (cases[0].points);
    EXPECT_EQ (*f.data.bottomPoints, cases[0].expected);
}

TEST (WaveData, AssignSharesTablesAndDisposesOfTheReplacedOnes)
{
    WaveData source;
    source.allocateTables();
    source.rendered = true;
    source.endValue = 0.5f;
    source.endMode = 0;
    source.inUse = true;

    WaveData target;
    target.allocateTables();
    const auto oldSamples = target.samples.get();

    std::vector<std::shared_ptr<const void>> disposed;
    target.assign (source, [&disposed] (std::shared_ptr<const void> p) { disposed.push_back (std::move (p)); });

    EXPECT_EQ (target.samples, source.samples);
    EXPECT_EQ (target.segments, source.segments);
    EXPECT_EQ (target.endValue, 0.5f);
    EXPECT_EQ (target.endMode, 0);
    EXPECT_TRUE (target.inUse);
    ASSERT_EQ (disposed.size(), 2u); // the old tables are handed over, not freed on the spot
    EXPECT_EQ (disposed[0].get(), oldSamples);

    // A constant source without tables keeps the target's tables.
    WaveData constant;
    constant.constantValue = -0.25f;
    target.assign (constant, {});
    EXPECT_EQ (target.samples, source.samples);
    EXPECT_FALSE (target.rendered);
    EXPECT_EQ (target.constantValue, -0.25f);

    // A constant source with tables (a loaded lane in use) hands them over, so the lane can render a drawn wave
    // later without new ones.
    WaveData flatInUse;
    flatInUse.allocateTables();
    flatInUse.inUse = true;
    WaveData fresh;
    fresh.assign (flatInUse, {});
    EXPECT_EQ (fresh.samples, flatInUse.samples);
    EXPECT_EQ (fresh.segments, flatInUse.segments);
    EXPECT_FALSE (fresh.rendered);
}

TEST (WaveRegistry, UpdatesWavesInUseAndFindsTheFirstWaveOfAnId)
{
    WaveData used, unused, duplicate;
    used.inUse = true;
    duplicate.inUse = true;
    used.allocateTables();
    duplicate.allocateTables();
    const std::vector<WavePoint> points{ { 0, -1.0f, WavePoint::hard }, { 4096, 1.0f, WavePoint::hard } };

    WaveRegistry registry;
    auto& first = registry.add (std::make_unique<WaveCubic> (used, 7), [&points] { return std::span (points); });
    registry.add (std::make_unique<WaveCubic> (unused, 8), [&points] { return std::span (points); });
    registry.add (std::make_unique<WaveCubic> (duplicate, 7), [&points] { return std::span (points); });

    EXPECT_EQ (registry.size(), 3);
    EXPECT_EQ (registry.findWave (7), &first);
    EXPECT_EQ (registry.findWave (9), nullptr);
    EXPECT_EQ (&registry.getWave (1).getTarget(), &unused);

    registry.updateWaves();
    EXPECT_TRUE (used.rendered);
    EXPECT_TRUE (duplicate.rendered);
    EXPECT_FALSE (unused.rendered);
    EXPECT_EQ (unused.samples, nullptr);
    EXPECT_FLOAT_EQ (used.samples->data[4096], 1.0f);
}
