#include <gtest/gtest.h>

#include "DspTestRoot.h"

#include "dsp/WaveCubic.h"
#include "dsp/WaveData.h"
#include "dsp/WaveOsc.h"

#include <cmath>
#include <vector>

namespace
{
constexpr int tableSize = 8192;

/** A wave whose value is its own phase: sample i is i / 8192 and every segment is the
    straight line to the next entry, so an output value reads back as the phase. */
WaveData makeRamp()
{
    WaveData ramp;
    ramp.allocateTables();
    for (int i = 0; i < tableSize; ++i)
    {
        ramp.samples->data[i] = static_cast<float> (i) / tableSize;
        ramp.segments->data[i] = { 0.0f, 0.0f, 1.0f / tableSize, static_cast<float> (i) / tableSize };
    }
    ramp.rendered = true;
    ramp.inUse = true;
    return ramp;
}

struct OscFixture
{
    TransportInputs transport;
    int quality = 1;
    float endPhase = 1.0f;
    MonoPort out;
    WaveData wave = makeRamp();
    WaveOsc osc;

    explicit OscFixture (bool withEndPhase = false)
        : osc (testRoot(), { &quality, &out, withEndPhase ? &endPhase : nullptr }, transport)
    {
        transport.sampleRate = 48000.0;
        osc.setWave (&wave);
    }

    /** A rate at which the reading position moves by `positions` table entries per sample. */
    void setTableStep (double positions) { osc.setFrequency (positions * transport.sampleRate / tableSize); }
};
} // namespace

TEST (WaveOsc, OneHertzAtFortyEightKilohertzAdvancesByATableFractionPerSample)
{
    OscFixture f;
    f.osc.setFrequency (1.0);
    f.osc.start();
    f.osc.process (512, 0);
    ASSERT_TRUE (f.out.isVarying());
    for (int k = 0; k < 512; ++k)
        ASSERT_NEAR (f.out[k], k / 48000.0, 1e-6) << k; // 8,192 / 48,000 = 0.1707 positions per sample
    EXPECT_NEAR (f.osc.getPhase(), 32.0 + 512.0 / 48000.0, 1e-9);
    EXPECT_EQ (f.osc.wrapPhase(), 32);
    EXPECT_NEAR (f.osc.getPhase(), 512.0 / 48000.0, 1e-9);
}

TEST (WaveOsc, QualityChoosesNearestSampleOrCubicSegment)
{
    OscFixture f;
    WaveCubic renderer (f.wave, 1);
    std::vector<float> buffer (tableSize);
    renderer.setRenderBuffer (buffer.data(), tableSize);
    renderer.update (std::vector<WavePoint>{ { 0, -1.0f, WavePoint::soft },
                                             { 1010, 1.0f, WavePoint::medium },
                                             { 5000, 0.2f, WavePoint::soft } });

    f.osc.setFrequency (0.0);
    f.osc.setPhase (1000.9 / tableSize);
    for (int quality : { 0, 1, 2 })
    {
        f.quality = quality;
        f.osc.process (1, 0);
        const float expected = quality == 0 ? f.wave.samples->data[1000] : f.wave.segments->data[1000].valueAt (0.9f);
        EXPECT_NEAR (f.out[0], expected, 1e-6f) << "quality " << quality;
        f.osc.wrapPhase();
    }
    EXPECT_NE (f.wave.samples->data[1000], f.wave.segments->data[1000].valueAt (0.9f));
}

TEST (WaveOsc, ControlRateWritesOneValuePer32Samples)
{
    OscFixture f;
    f.setTableStep (1.0);
    f.out[2] = 42.0f;
    f.osc.process (33, 2);
    EXPECT_NEAR (f.out[0], 0.0f, 1e-7f);
    EXPECT_NEAR (f.out[1], 32.0f / tableSize, 1e-7f);
    EXPECT_EQ (f.out[2], 42.0f); // only ceil(33 / 32) = 2 values
    EXPECT_NEAR (f.osc.getPhase(), 33.0 / tableSize, 1e-12);

    f.osc.process (64, 1); // mode 1: a constant 0 block
    EXPECT_FALSE (f.out.isVarying());
    EXPECT_EQ (f.out[0], 0.0f);
}

TEST (WaveOsc, OneShotReadsToItsEndPhaseThenGlidesToTheEndValue)
{
    // End phase 0.5 with end mode 2: the table is read up to (0.5 + 32) * 8192 - 128,
    // then the output glides to the wave's value at phase 0.5 within 1/64 period.
    OscFixture f (true);
    f.endPhase = 0.5f;
    f.setTableStep (16.0); // 3,968 / 16 = 248 values before the end, 128 / 16 = 8 glide steps
    f.osc.setOneShot (true);
    f.osc.setPhase (0.0);
    f.osc.start();
    f.osc.process (512, 0);

    for (int k = 0; k < 248; ++k)
        ASSERT_NEAR (f.out[k], 16.0f * (float) k / tableSize, 1e-6f) << k;
    const float glideStart = f.out[247];
    for (int j = 1; j <= 8; ++j)
        ASSERT_NEAR (f.out[247 + j], glideStart + (0.5f - glideStart) * 0.125f * (float) j, 1e-6f) << j;
    for (int k = 256; k < 512; ++k)
        ASSERT_EQ (f.out[k], 0.5f) << k;
    EXPECT_TRUE (f.osc.isFinished());
    EXPECT_EQ (f.osc.getHeldPhase(), 0.5f);

    // Finished: the next block holds the end value as a constant block.
    f.osc.process (512, 0);
    EXPECT_FALSE (f.out.isVarying());
    EXPECT_EQ (f.out[0], 0.5f);
    EXPECT_EQ (f.osc.getLastOutput(), 0.5f);
}

TEST (WaveOsc, OneShotEndValueSnapsToTheLimitsAndEndPhaseHasAFloor)
{
    struct Case
    {
        float endPhase;
        int valuesBeforeEnd; // ceil ((max (end phase, 1/32) * 8192 - 128) / 16)
        float endValue;
    };
    for (const auto& c : { Case{ 0.95f, 479, 1.0f }, Case{ 0.0f, 8, 0.03125f }, Case{ 0.6f, 300, 0.6f } })
    {
        OscFixture f (true);
        f.endPhase = c.endPhase;
        f.setTableStep (16.0);
        f.osc.setOneShot (true);
        f.osc.start();
        f.osc.process (512, 0);
        EXPECT_NEAR (f.out[c.valuesBeforeEnd - 1], 16.0f * (float) (c.valuesBeforeEnd - 1) / tableSize, 1e-6f)
            << c.endPhase;
        EXPECT_GT (std::abs (f.out[c.valuesBeforeEnd] - 16.0f * (float) c.valuesBeforeEnd / tableSize), 1e-7f)
            << c.endPhase;
        EXPECT_NEAR (f.out[511], c.endValue, 1e-6f) << c.endPhase;
    }
}

TEST (WaveOsc, ConstantWaveEndsItsOneShotInTheSameBlockAsATable)
{
    // From phase 0.9 at 16 positions per sample the end (8191 - 128 + 32 periods) lies
    // (8063 - 7372.8) / 16 = 43.1 samples ahead: within the first block of 64.
    for (bool rendered : { true, false })
    {
        OscFixture f;
        f.wave.rendered = rendered;
        f.wave.constantValue = 0.3f;
        f.wave.endValue = -0.4f;
        f.setTableStep (16.0);
        f.osc.setOneShot (true);
        f.osc.setPhase (0.9);
        f.osc.start();

        f.osc.process (40, 0);
        EXPECT_FALSE (f.osc.isFinished()) << rendered;
        f.osc.wrapPhase();
        f.osc.process (64, 0);
        EXPECT_NE (f.osc.getOneShotState(), WaveOsc::running) << rendered;
        f.osc.process (64, 0);
        EXPECT_TRUE (f.osc.isFinished()) << rendered;
        EXPECT_EQ (f.osc.getLastOutput(), -0.4f) << rendered; // without an end-phase port: the wave's end value
    }
}

TEST (WaveOsc, CrossingABottomPointMarksExactlyOneValue)
{
    OscFixture f;
    f.wave.createBottomPoints();
    f.wave.bottomPoints->push_back (4000);
    f.setTableStep (16.0); // one period every 512 samples

    std::vector<int> marked;
    for (int block = 0; block < 4; ++block)
    {
        f.osc.process (256, 0);
        for (int k = 0; k < 256; ++k)
            if (f.out[k] < -10.0f)
            {
                marked.push_back (block * 256 + k);
                EXPECT_NEAR (f.out[k], 4000.0f / tableSize - 20.0f, 1e-5f);
            }
        f.osc.wrapPhase();
    }
    EXPECT_EQ (marked, (std::vector<int>{ 250, 762 }));
}

TEST (WaveOsc, DisplayPhaseAfterResetIsTheLastPhaseOfTheEndMode)
{
    OscFixture f;
    f.osc.setPhase (0.3);
    f.osc.start();
    EXPECT_NEAR (f.osc.getDisplayPhase(), 0.3f, 1e-7f);

    f.osc.reset();
    EXPECT_TRUE (f.osc.isFinished());
    EXPECT_EQ (f.osc.getDisplayPhase(), 8191.0f / 8192.0f);

    f.wave.endMode = 0;
    EXPECT_EQ (f.osc.getDisplayPhase(), std::nextafter (1.0f, 0.0f));

    OscFixture withPort (true);
    withPort.endPhase = 0.01f;
    withPort.osc.reset();
    EXPECT_EQ (withPort.osc.getDisplayPhase(), 0.03125f);
}

TEST (WaveOsc, AnEndValueOverrideIsHeldAfterTheOneShot)
{
    // The Time module's lanes: end mode 0 (no glide) and +1 held after the run, whatever the wave's value there.
    for (bool overridden : { false, true })
    {
        OscFixture f (true);
        f.wave.endMode = 0;
        f.endPhase = 0.5f;
        if (overridden)
            f.osc.setEndValueOverride (1.0f);
        f.setTableStep (16.0); // 4,096 / 16 = 256 values before the end
        f.osc.setOneShot (true);
        f.osc.setPhase (0.0);
        f.osc.start();
        f.osc.process (512, 0);
        EXPECT_NEAR (f.out[255], 16.0f * 255 / tableSize, 1e-6f) << overridden;
        EXPECT_EQ (f.out[300], overridden ? 1.0f : 0.5f);
        EXPECT_TRUE (f.osc.isFinished());
        EXPECT_DOUBLE_EQ (f.osc.getEndPhase(), 0.5);
        f.osc.process (512, 0);
        EXPECT_FALSE (f.out.isVarying());
        EXPECT_EQ (f.out[0], overridden ? 1.0f : 0.5f);
    }
}
