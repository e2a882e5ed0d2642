#include "FilterEngineRig.h"

#include <gtest/gtest.h>

using namespace FilterEngineTestSignals;

namespace
{
using WarmModel = Korg<double>;

double peakOf (const std::vector<float>& samples, std::size_t from)
{
    double peak = 0.0;
    for (std::size_t i = from; i < samples.size(); ++i)
        peak = std::max (peak, (double) std::abs (samples[i]));
    return peak;
}
} // namespace

TEST (Korg, FeedbackFollowsItsResonanceLawsAndCurves)
{
    struct Case
    {
        float r;
        float curve0Safe, curve0Full, curve1Safe, curve1Full;
    };
    const Case cases[] = {
        { 0.0f, 0.4308869f, 0.4308869f, 0.4308869f, 0.4308869f },
        { 0.5f, 1.5928909f, 1.5928909f, 1.5926797f, 1.5926797f },
        { 0.9f, 1.9953911f, 1.9953911f, 1.9477260f, 1.9477260f },
        { 0.949f, 2.0690758f, 2.0690758f, 1.9991643f, 1.9991643f },
        { 1.0f, 2.0690758f, 2.1659999f, 1.9991643f, 2.0690000f },
    };
    for (const auto& c : cases)
    {
        EXPECT_NEAR (WarmModel::feedbackAmount (c.r, true, true, 1.0f), c.curve0Safe, 2.0e-6f) << c.r;
        EXPECT_NEAR (WarmModel::feedbackAmount (c.r, false, true, 1.0f), c.curve0Full, 2.0e-6f) << c.r;
        EXPECT_NEAR (WarmModel::feedbackAmount (c.r, true, false, 1.0f), c.curve1Safe, 2.0e-6f) << c.r;
        EXPECT_NEAR (WarmModel::feedbackAmount (c.r, false, false, 1.0f), c.curve1Full, 2.0e-6f) << c.r;
    }
    EXPECT_NEAR (WarmModel::feedbackAmount (1.0f, false, true, 0.278f), 1.3165077f, 2.0e-6f);
    EXPECT_NEAR (WarmModel::feedbackAmount (1.0f, true, true, 0.278f), 1.2945473f, 2.0e-6f);

    // The notch: its own law, independent of safe resonance.
    EXPECT_FLOAT_EQ (WarmModel::notchFeedbackAmount (0.0f, 1.0f), 1.999f);
    EXPECT_FLOAT_EQ (WarmModel::notchFeedbackAmount (0.75f, 1.0f), 1.0f);
    EXPECT_FLOAT_EQ (WarmModel::notchFeedbackAmount (1.0f, 1.0f), 0.0f);
    EXPECT_FLOAT_EQ (WarmModel::notchFeedbackAmount (-0.5f, 1.0f), 1.999f);
}

TEST (Korg, DriveAndClippingCurves)
{
    EXPECT_FLOAT_EQ (WarmModel::driveTarget (0.0f, true), 0.5f);
    EXPECT_NEAR (WarmModel::driveTarget (0.182575f, true), 1.0166713f, 1.0e-6f);
    EXPECT_FLOAT_EQ (WarmModel::driveTarget (1.0f, true), 16.0f);
    EXPECT_FLOAT_EQ (WarmModel::driveTarget (0.0f, false), 1.0f);
    EXPECT_NEAR (WarmModel::driveTarget (0.182575f, false), 1.5000045f, 1.0e-6f);
    EXPECT_FLOAT_EQ (WarmModel::driveTarget (1.0f, false), 16.0f);

    // At rest the safe law keeps the loop gain just under the oscillation point with either curve.
    EXPECT_NEAR (2.0690758 * WarmModel::clippingGain (true, 0.08), 1.9992005, 1.0e-6);
    EXPECT_EQ (WarmModel::clippingGain (false, 0.08), 1.0);
    EXPECT_NEAR (2.1659999 * WarmModel::clippingGain (true, 0.08), 2.0928514, 1.0e-6);
    // Curve 0 is continuous where its clipped value meets its ceiling; curve 1 follows the input up to 0.8.
    EXPECT_NEAR (1.2 * 2.5 * WarmModel::clippingGain (true, 2.5), 0.9892117240840131, 1.0e-4);
    EXPECT_NEAR (0.9 * WarmModel::clippingGain (false, 0.9), 1.0 - 0.04 / 0.3, 1.0e-9);
}

TEST (Korg, SelfOscillatesOnlyWhilePlayingWithSafeResonanceOff)
{
    // Under the safe law curve 0 still adds its noise (k = 2.0690758 passes 2.069), but the loop stays below the
    // oscillation point: the output stays at the noise floor. Curve 1 never reaches its threshold: exact silence.
    struct Case
    {
        bool playing;
        bool safe;
        int curve;
        bool oscillates;
    };
    const Case cases[] = {
        { false, false, 0, false }, // transport stopped: safe law
        { true, true, 0, false },   // safe resonance on
        { true, true, 1, false },   { true, false, 0, true }, { true, false, 1, true }, { false, false, 1, false },
    };
    for (const auto& c : cases)
    {
        FilterEngineRig rig (48000.0);
        rig.setType (3);
        rig.resonance.setConstant (1.0f);
        rig.safeResonance.set (c.safe);
        rig.clippingCurve.set (static_cast<KorgClippingCurve> (c.curve));
        if (c.playing)
            rig.play();
        const auto output = rig.run (std::vector<float> (96000, 0.0f));
        const auto trace = testing::Message() << "playing " << c.playing << " safe " << c.safe << " curve " << c.curve;
        if (c.oscillates)
            EXPECT_GT (peakOf (output, 48000), 0.05) << trace;
        else if (c.curve == 0)
            EXPECT_LT (peakOf (output, 0), 1.0e-9) << trace;
        else
            EXPECT_EQ (peakOf (output, 0), 0.0) << trace;
    }
}

TEST (Korg, BandPassAndNotchSettleOnConstantInput)
{
    // Curve 1 at rest is linear: a constant input leaves the band-pass at 0 and the notch at the input.
    for (int type : { 12, 16 })
    {
        FilterEngineRig rig (48000.0);
        rig.setType (type);
        rig.clippingCurve.set (KorgClippingCurve::Hard);
        rig.resonance.setConstant (0.3f);
        const auto output = rig.run (std::vector<float> (48000, 0.05f));
        EXPECT_NEAR (output.back(), type == 12 ? 0.0f : 0.05f, 1.0e-5f) << "type " << type;
    }
}

TEST (Korg, DriveGlidesFromItsFirstSampleTarget)
{
    FilterEngineRig rig (48000.0);
    rig.setType (3);
    rig.drive.set (0.0f);
    rig.run (std::vector<float> (512, 0.0f));
    auto& stage = rig.wrapper->getKorg (0);
    EXPECT_FLOAT_EQ (stage.getDriveTarget(), 0.5f);

    // Two stages reset together draw the same noise: both restart from the initial seed.
    rig.wrapper->reset();
    EXPECT_EQ (stage.getNoiseSeed(), WarmModel::initialNoiseSeed);
    EXPECT_EQ (rig.wrapper->getKorg (1).getNoiseSeed(), WarmModel::initialNoiseSeed);
}

TEST (Korg, AnyClippingCurveButZeroIsTheHardCurve)
{
    // A document may hold a curve outside 0 and 1; it is kept as stored and runs as the hard curve.
    const auto input = sine (440.0, 48000.0, 2048, 0.8f);
    std::vector<float> outputs[2];
    for (int curve : { 1, 5 })
    {
        FilterEngineRig rig (48000.0);
        rig.setType (3);
        rig.resonance.setConstant (0.8f);
        rig.drive.set (0.9f);
        rig.clippingCurve.set (static_cast<KorgClippingCurve> (curve));
        EXPECT_EQ (static_cast<int> (rig.clippingCurve.getValue()), curve);
        outputs[curve == 1 ? 0 : 1] = rig.run (input);
    }
    EXPECT_EQ (outputs[0], outputs[1]);

    EnumState<FilterWrapperType> type;
    type.set (FilterWrapperType::phaserMix4);
    EXPECT_FLOAT_EQ (type.getValueNormalised(), 21.0f / 30.0f);
    EXPECT_EQ (type.getNumChoices(), 31);
}
