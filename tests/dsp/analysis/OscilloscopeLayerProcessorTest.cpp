#include "dsp/analysis/OscilloscopeLayerProcessor.h"

#include <gtest/gtest.h>

#include <tuple>
#include <vector>

namespace
{
/** A one-channel trace with a layer on it, set to a column count through a clear as the view would. */
struct Scope
{
    explicit Scope (int columns, bool twoChannels = false)
    {
        trace.init (twoChannels);
        trace.setNumColumns (columns);
        trace.m_clear = true;
    }

    void write (const std::vector<float>& samples, bool oneShot = false)
    {
        layer.write (samples.data(), (int) samples.size(), 48000.0, false, oneShot);
    }

    OscilloscopeTrace trace;
    OscilloscopeLayerProcessor layer{ trace };
};

std::vector<float> ramp (int count, float start = 0.0f)
{
    std::vector<float> samples ((size_t) count);
    for (int i = 0; i < count; ++i)
        samples[(size_t) i] = start + (float) i;
    return samples;
}
} // namespace

TEST (OscilloscopeLayer, DenseColumnsGatherTheirSamplesAndAreWrittenWhenEntered)
{
    // 1 Hz at 48 kHz across 500 columns: 96 samples per column.
    Scope scope (500);
    scope.layer.m_frequency = 1.0f;
    scope.layer.m_phase = 0.0f;
    scope.write (ramp (512));
    EXPECT_EQ (scope.layer.m_numColumns, 500);
    EXPECT_EQ (scope.trace.m_writeHead.load(), 6); // columns 0..5 entered at samples 0, 96, ..., 480
    // Column 3 spans the samples from its left boundary (192) to its own (288); the summed float position may
    // cross a boundary one sample late.
    EXPECT_NEAR (scope.trace.m_left[3].min.load(), 192.0f, 1.0f);
    EXPECT_NEAR (scope.trace.m_left[3].max.load(), 288.0f, 1.0f);
    EXPECT_FLOAT_EQ (scope.trace.m_left[3].intensity.load(), 1.0f);
    EXPECT_FLOAT_EQ (scope.trace.m_left[6].intensity.load(), 0.0f);

    // Every chunk re-anchors the position to the LFO's phase.
    scope.layer.m_phase = 0.5f;
    scope.write (ramp (96, 1000.0f));
    EXPECT_EQ (scope.trace.m_writeHead.load(), 251);
}

TEST (OscilloscopeLayer, ABlockLongerThanASweepDrawsOnlyItsLastSamples)
{
    // 3 columns per sample over 200 columns: of 512 samples only the last trunc (200 / 3) + 2 = 68 are drawn.
    Scope scope (200);
    scope.layer.m_frequency = 3.0f * 48000.0f / 200.0f;
    std::vector<float> samples (512, 100.0f);
    for (int i = 512 - 68; i < 512; ++i)
        samples[(size_t) i] = 1.0f;
    scope.write (samples);
    for (int c = 0; c < 200; ++c)
        ASSERT_LT (scope.trace.m_left[(size_t) c].max.load(), 100.0f) << c;
    EXPECT_FLOAT_EQ (scope.trace.m_left[100].max.load(), 1.0f);
}

TEST (OscilloscopeLayer, AClearEmptiesEveryColumnAndAdoptsTheRequestedCount)
{
    Scope scope (1019, true);
    scope.layer.m_frequency = 1.0f;
    scope.layer.m_phase = 0.9f;
    scope.trace.m_clearValue = -1.0f;
    scope.layer.writePair (ramp (512).data(), ramp (512).data(), 512, 48000.0, false, false);
    ASSERT_FLOAT_EQ (scope.trace.m_right[920].intensity.load(), 1.0f);

    scope.trace.setNumColumns (301);
    scope.trace.m_clear = true;
    scope.layer.m_frequency = 0.0f; // no sweep: nothing advances
    scope.layer.writePair (ramp (1).data(), ramp (1).data(), 1, 48000.0, true, false);
    EXPECT_EQ (scope.layer.m_numColumns, 301);
    EXPECT_GE (scope.layer.m_position, 0.0f);
    EXPECT_LT (scope.layer.m_position, 301.0f);
    EXPECT_FALSE (scope.trace.m_clear.load());
    for (const int c : { 920, 1018 })
    {
        EXPECT_FLOAT_EQ (scope.trace.m_left[(size_t) c].min.load(), -1.0f);
        EXPECT_FLOAT_EQ (scope.trace.m_right[(size_t) c].max.load(), -1.0f);
        EXPECT_FLOAT_EQ (scope.trace.m_right[(size_t) c].intensity.load(), 0.0f);
    }
}

TEST (OscilloscopeLayer, ColumnRequestsAreClampedToTheTrace)
{
    OscilloscopeTrace trace;
    trace.init (false);
    trace.setNumColumns (5000);
    EXPECT_EQ (trace.getNumColumns(), 1019);
    trace.setNumColumns (0);
    EXPECT_EQ (trace.getNumColumns(), 1);
    trace.m_numColumns = 4000; // written past the setter
    EXPECT_EQ (trace.getNumColumns(), 1019);
}

TEST (OscilloscopeLayer, OneShotStopsAtTheRightEdgeUntilAResync)
{
    Scope scope (100);
    scope.write ({ 0.0f });                                // adopts 100 columns
    scope.layer.m_frequency = 48000.0f / (100.0f * 10.0f); // 10 samples per column
    scope.layer.m_phase = 0.95f;
    scope.layer.m_resync = true;
    scope.write (ramp (200), true);
    EXPECT_GE (scope.layer.m_position, 100.0f);
    EXPECT_FLOAT_EQ (scope.layer.m_leftMax, 0.0f);
    const auto head = scope.trace.m_writeHead.load();

    scope.write (ramp (200, 500.0f), true);
    EXPECT_EQ (scope.trace.m_writeHead.load(), head);

    scope.layer.m_phase = 0.0f;
    scope.layer.m_resync = true;
    scope.write (ramp (20, 900.0f), true);
    EXPECT_EQ (scope.trace.m_writeHead.load(), 2);
}

TEST (OscilloscopeLayer, RescaleStretchesTheColumnsBehindThePosition)
{
    Scope scope (100);
    scope.write ({ 0.0f });
    for (int c = 0; c < 100; ++c)
        scope.trace.m_left[(size_t) c].set ((float) c, (float) c, 1.0f);
    scope.layer.m_position = 99.5f;

    scope.layer.rescale (1.0f);
    EXPECT_FLOAT_EQ (scope.trace.m_left[10].min.load(), 10.0f);

    // Twice as long: the 50 nearest columns behind take every second one, the farthest 50 are emptied.
    scope.layer.rescale (2.0f);
    EXPECT_FLOAT_EQ (scope.trace.m_left[99].min.load(), 99.0f);
    EXPECT_FLOAT_EQ (scope.trace.m_left[98].min.load(), 97.0f);
    EXPECT_FLOAT_EQ (scope.trace.m_left[50].min.load(), 1.0f);
    EXPECT_FLOAT_EQ (scope.trace.m_left[49].intensity.load(), 0.0f);
    EXPECT_FLOAT_EQ (scope.trace.m_left[0].intensity.load(), 0.0f);
}

TEST (OscilloscopeLayer, ADelayedTraceIsAnchoredThatManySamplesBackAndWraps)
{
    // 1 Hz at 48 kHz across 500 columns: 96 samples per column, so 960 samples are 10 columns.
    for (const auto& [phase, delay, expectedHead] : std::vector<std::tuple<float, int, int>>{
             { 0.5f, 0, 251 }, { 0.5f, 960, 241 }, { 0.0f, 960, 491 } })
    {
        Scope scope (500);
        scope.layer.m_frequency = 1.0f;
        scope.layer.m_phase = phase;
        scope.layer.setDelay (delay);
        scope.write (ramp (96));
        EXPECT_EQ (scope.trace.m_writeHead.load(), expectedHead) << phase << " " << delay;
    }

    OscilloscopeTrace trace;
    OscilloscopeLayerProcessor layer{ trace };
    layer.setDelay (-5);
    EXPECT_EQ (layer.getDelay(), 0);
}
