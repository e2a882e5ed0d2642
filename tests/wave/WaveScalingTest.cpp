#include "wave/WaveScaling.h"
#include "wave/WaveStateModel.h"

#include <gtest/gtest.h>

namespace
{
std::unique_ptr<WaveStateModel> makeWave (std::initializer_list<float> values)
{
    auto wave = WaveStateModel::createEmpty();
    int x = 0;
    for (auto y : values)
        wave->getWaveModifier().addPoint (x += 100, y, 2, {});
    return wave;
}
} // namespace

TEST (WaveScaling, StretchesTheValuesOntoTheRange)
{
    const auto wave = makeWave ({ 0.0f, 0.25f, 0.5f });
    const auto scaled = makeScaledWave (*wave, -1.0f, 1.0f);
    ASSERT_NE (scaled, nullptr);
    EXPECT_EQ (scaled->getPointValues(),
               (std::vector<WavePoint>{ { 100, -1.0f, 2 }, { 200, 0.0f, 2 }, { 300, 1.0f, 2 } }));

    // Beyond the range values are clamped.
    const auto clamped = makeScaledWave (*wave, 0.8f, 1.5f);
    ASSERT_NE (clamped, nullptr);
    EXPECT_EQ (clamped->getPointValues().back().y, 1.0f);
    EXPECT_FLOAT_EQ (clamped->getPointValues().front().y, 0.8f);
}

TEST (WaveScaling, NothingToStretchGivesNoWave)
{
    EXPECT_EQ (makeScaledWave (*makeWave ({ 0.0f, 0.5f }), -0.5f, 0.0f), nullptr); // same width
    EXPECT_EQ (makeScaledWave (*makeWave ({ 0.3f, 0.3f }), -1.0f, 1.0f), nullptr); // flat
    EXPECT_EQ (makeScaledWave (WaveStateModel(), -1.0f, 1.0f), nullptr);           // no points
    EXPECT_EQ (makeScaledWave (*makeWave ({ 0.0f, 0.5f }), 0.2f, 0.2f), nullptr);  // no target width
}
