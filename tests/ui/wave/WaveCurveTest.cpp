#include "WaveControlRig.h"

#include "dsp/Wave.h"
#include "dsp/WaveData.h"

using WaveControlRig::Rig;

namespace WaveCurveTestDetail
{
/** The audio side's table of a wave, rendered by its renderer from the audio tree's points. */
std::vector<float> audioTable (const WaveStateModel& audioWave)
{
    WaveData data;
    data.allocateTables(); // as a lane in use has them
    Wave renderer (data, 0);
    std::vector<float> buffer (WavePoint::waveSize, 0.0f);
    renderer.setRenderBuffer (buffer.data(), (int) buffer.size());
    const auto points = audioWave.getPointValues();
    renderer.update (points);
    if (! data.rendered)
        return std::vector<float> (WavePoint::waveSize, data.constantValue);
    return { data.samples->data, data.samples->data + WavePoint::waveSize };
}
} // namespace WaveCurveTestDetail

TEST (WaveCurve, TheDrawnColumnsAreTheAudioSidesRenderedWaveAtThosePhases)
{
    const std::vector<std::vector<WavePoint>> waves{
        { { 0, -1.0f, 1 }, { 2048, 1.0f, 1 }, { 4096, -1.0f, 1 }, { 6144, 1.0f, 1 } },
        { { 0, 1.0f, 3 }, { 4096, 1.0f, 3 }, { 4096, -1.0f, 3 }, { 8192, -1.0f, 3 } },
        { { 500, 0.2f, 2 }, { 1200, -0.7f, 1 }, { 3000, 0.9f, 3 }, { 5000, 0.1f, 1 }, { 7777, -0.3f, 2 } },
        { { 3000, 0.4f, 3 } },
    };
    Rig rig;
    for (const auto& points : waves)
    {
        rig.setPoints (points);
        // An edit through the control, so the waves compared are edited ones.
        rig.click ({ 700, 40 });
        rig.trees.audioQueue.processTasks();
        ASSERT_EQ (rig.trees.audioTree.wave.getPointValues(), rig.points()) << "the audio side holds the same wave";

        auto& curve = rig.control->getCurve();
        curve.updatePaths();
        const auto table = WaveCurveTestDetail::audioTable (rig.trees.audioTree.wave);
        const auto& columns = curve.getColumnValues();
        const auto width = 800 - 12 - 13;
        ASSERT_EQ ((int) columns.size(), width);
        const auto step = 8192.0f / (float) width;
        for (int i = 0; i < width; ++i)
            ASSERT_FLOAT_EQ (columns[(size_t) i], table[(size_t) (int) ((float) i * step)]) << "column " << i;
    }
}

TEST (WaveCurve, WaveChangesAreDrawnAtTheNextTickAndBorderContinuationsStayInsideThePeriod)
{
    Rig rig;
    auto& curve = rig.control->getCurve();
    rig.setPoints ({ { 1000, 0.5f, 3 }, { 5000, -0.5f, 3 } });
    EXPECT_TRUE (curve.isDirty());
    rig.tick();
    EXPECT_FALSE (curve.isDirty());
    EXPECT_FALSE (curve.getCurvePath().isEmpty());
    EXPECT_FALSE (curve.getLeftBorderPath().isEmpty()) << "stretch 1 with side margins builds both continuations";
    EXPECT_FALSE (curve.getRightBorderPath().isEmpty());

    // A content area far narrower than the margins steps through the period in huge strides; the continuations
    // still read only positions 0..8191.
    curve.margins = { 16, 60, 11, 60 };
    curve.setSize (130, 200);
    EXPECT_FALSE (curve.getRightBorderPath().isEmpty());
    EXPECT_LE (curve.getRightBorderPath().getBounds().getBottom(), 200.0f);

    curve.stretch = 0.5f;
    curve.updatePaths();
    EXPECT_TRUE (curve.getLeftBorderPath().isEmpty()) << "other stretches build none";
}

TEST (WaveStack, ARenderSpreadOverPaintsKeepsTheLastCompleteImageOnScreen)
{
    WaveControlRig::Services services;
    std::array<WaveStateModel, 4> waves;
    for (size_t i = 0; i < waves.size(); ++i)
        waves[i].getWaveModifier().addPoint ((int) i * 1000, 0.5f, WavePoint::hard, {});
    for (auto& w : waves)
        w.getWaveModifier().addPoint (6000, -0.5f, WavePoint::hard, {});

    WaveStack stack (services.provider);
    stack.setSize (200, 100);
    double now = 0.0;
    stack.clock = [&now] { return now += 60.0; }; // every curve takes longer than the budget
    for (int i = 0; i < 3; ++i)
    {
        stack.addWave (i, waves[(size_t) i]);
        stack.createOrGetWaveCurve (i)->setStyle (
            StyleWrapper (&ProductStyles::createWaveCurve, { FilterFlexerId, Defs::Band::low }));
    }
    renderComponent (stack);
    EXPECT_TRUE (stack.isRendering());
    EXPECT_FALSE (stack.getFinishedImage().isValid());
    renderComponent (stack);
    stack.addWave (3, waves[3]); // entries added during a render do not upset it
    renderComponent (stack);
    EXPECT_FALSE (stack.isRendering());
    ASSERT_TRUE (stack.getFinishedImage().isValid());
    const auto first = stack.getFinishedImage().createCopy();

    stack.setWaveStretch (1, 0.5f);
    stack.createOrGetWaveCurve (3);
    const auto shown = renderComponent (stack);
    EXPECT_TRUE (stack.isRendering());
    for (int y = 0; y < first.getHeight(); y += 7)
        for (int x = 0; x < first.getWidth(); x += 5)
            ASSERT_EQ (stack.getFinishedImage().getPixelAt (x, y), first.getPixelAt (x, y)) << "the old image stays";
    EXPECT_TRUE (Gallery::hasVisiblePixels (shown));
    for (int i = 0; i < 4 && stack.isRendering(); ++i)
        renderComponent (stack);
    EXPECT_FALSE (stack.isRendering());
}

TEST (WaveCurve, TheRunningLightTrailsThePhaseUntilTheRateIsTooFastToFollow)
{
    struct Case
    {
        float phase, rate, start, end;
    };
    const Case cases[] = { { 0.5f, 0.29f, 0.4f, 0.5f },
                           { 0.05f, 0.29f, 0.95f, 0.05f }, // the trail wraps past the end of the cycle
                           { 0.7f, 2.8f, 0.7f - 2.8f / 2.9f + 1.0f, 0.7f },
                           { 0.7f, 2.8000002f, 0.2f, 0.999f } };
    Rig rig;
    auto& curve = rig.control->getCurve();
    for (const auto& c : cases)
    {
        float phase = c.phase, rate = c.rate;
        curve.phaseSource = &phase;
        curve.rateSource = &rate;
        rig.tick();
        EXPECT_NEAR (curve.getLightStart(), c.start, 1.0e-5f) << "rate " << c.rate;
        EXPECT_NEAR (curve.getLightEnd(), c.end, 1.0e-6f) << "rate " << c.rate;
        curve.phaseSource = nullptr;
        curve.rateSource = nullptr;
    }
}
