#include <gtest/gtest.h>

#include "support/engine/FlexerTestRig.h"

#include "dsp/WaveCubic.h"
#include "model/TimeFlexerState.h"
#include "model/VolumeFlexerState.h"

TEST (WaveRegistryBuilder, ChangedDrawnWaveIsRenderedAtTheNextUpdate)
{
    FlexerTestRig<VolumeFlexerState> rig (VolumeFlexerId);
    auto& lfo = rig.section (1, 0).lfo;
    const auto& data = lfo.waveData.getData();

    setWavePoints (lfo.wave, { { 0, 0.5f, WavePoint::soft } });
    rig.updateWaves();
    EXPECT_FALSE (data.rendered);
    EXPECT_EQ (data.constantValue, 0.5f);

    // Three hard points: the spline passes through them.
    setWavePoints (
        lfo.wave,
        { { 0, -1.0f, WavePoint::hard }, { 4096, 1.0f, WavePoint::hard }, { 8192, -1.0f, WavePoint::hard } });
    EXPECT_FALSE (data.rendered) << "nothing is rendered before the update";
    rig.updateWaves();
    ASSERT_TRUE (data.rendered);
    EXPECT_NEAR (data.samples->data[4096], 1.0f, 1e-3f);
    EXPECT_NEAR (data.samples->data[2048], 0.0f, 1e-3f);

    // Another band's wave is its own.
    EXPECT_FALSE (rig.section (0, 0).lfo.waveData.getData().rendered);
}

TEST (WaveRegistryBuilder, JumpListsAndTheTimeEndModeAreSetUpPerBand)
{
    FlexerTestRig<TimeFlexerState> time (TimeFlexerId);
    FlexerTestRig<VolumeFlexerState> volume (VolumeFlexerId);
    for (int band = 0; band < 3; ++band)
    {
        auto& timeLfo = time.section (band, 0).lfo;
        EXPECT_EQ (timeLfo.waveData.getData().endMode, 0);
        EXPECT_NE (timeLfo.waveData.getData().jumpPositions, nullptr);
        auto* wave = dynamic_cast<WaveCubic*> (time.waveProcessor->findWave (timeLfo.wave.getId()));
        ASSERT_NE (wave, nullptr);
        EXPECT_TRUE (wave->computesJumpPositions());

        auto& volumeLfo = volume.section (band, 0).lfo;
        EXPECT_EQ (volumeLfo.waveData.getData().endMode, 2);
        EXPECT_NE (volumeLfo.waveData.getData().jumpPositions, nullptr);
    }
}
