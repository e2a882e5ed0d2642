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

namespace
{
/** One warm stage written out from the model's defining equations, one channel at a time in plain doubles: the
    clipping gain applied to k before each step and the step's own division. */
struct ReferenceWarmStage
{
    using Response = WarmModel::Response;

    Response response;
    bool curve0;
    double k;
    float target, smoothing;
    KorgCoefficients coefficients[2];
    double s1[2]{}, s2[2]{};
    float glide[3]{};
    bool first = true;
    std::uint32_t seed = WarmModel::initialNoiseSeed;

    double step (int channel, double x)
    {
        const auto& c = coefficients[channel];
        const double kk = k * WarmModel::clippingGain (curve0, s2[channel] + 0.08);
        double& p = s1[channel];
        double& q = s2[channel];
        switch (response)
        {
            case Response::lowPass:
            {
                const double y = ((c.a * p + q) * c.G + c.b * x) / ((c.b - c.a) * kk + 1.0);
                const double y1 = ((x - kk * y) * c.g + p) * c.G;
                p = 2.0 * y1 - p;
                q = 2.0 * y - q;
                return y;
            }
            case Response::highPass:
            {
                const double y = ((c.a * p + q) * c.G + (c.b - 2.0 * c.a + 1.0) * x) / ((c.b - c.a) * kk + 1.0);
                const double y1 = ((x - kk * y) * c.g + p) * c.G;
                p = 2.0 * y1 - p;
                q = 2.0 * (y - x) - q;
                return y;
            }
            case Response::bandPass:
            {
                const double y = ((c.a * p + q) * c.G + c.b * x) / (1.0 - kk * c.b);
                const double u = (p - (kk * y + x) * c.g) * c.G;
                p = 2.0 * u - p;
                q = 2.0 * y - q;
                return y;
            }
            case Response::notch:
                break;
        }
        const double y = ((c.a * p + q) * c.G + (2.0 * c.b + 1.0) * x) / (c.b * kk + 1.0);
        const double u = ((2.0 * x - kk * y) * c.g + p) * c.G;
        p = 2.0 * u - p;
        q = 2.0 * (y - x) - q;
        return y;
    }

    void tick (float& left, float& right)
    {
        float drive = target;
        if (first)
        {
            glide[0] = glide[1] = glide[2] = target;
            first = false;
        }
        else
        {
            glide[0] = (target - glide[0]) * smoothing + glide[0];
            glide[1] = (glide[0] - glide[1]) * smoothing + glide[1];
            glide[2] = (glide[1] - glide[2]) * smoothing + glide[2];
            drive = glide[2];
        }
        seed = seed * 214013u + 2531011u;
        const double unit = (double) ((float) (std::int32_t) seed * 4.656613e-10f);
        const double noise = unit * (k > (curve0 ? 2.069 : 2.0) ? 1.0e-12 : 0.0);
        float* samples[2] = { &left, &right };
        for (int channel = 0; channel < 2; ++channel)
        {
            const double x = (double) (*samples[channel] * drive) + noise;
            step (channel, x);
            *samples[channel] = (float) step (channel, x) * (1.0f / drive);
        }
    }
};
} // namespace

// The engine solves each step in a rearranged form (the clipping gain as a fraction folded into the step's
// denominator, a short form inside the curve's knee); its outputs must follow the defining equations in every
// response, with both curves, inside and far outside the knee, on both lanes of a spread stereo pair and with the
// noise added, and through a drive change. The two forms round differently in the last bits of double precision, which
// the float output absorbs: 1e-6 is some 20 float steps at the outputs' level.
TEST (Korg, StepsFollowTheModelEquationsInsideAndOutsideTheKnee)
{
    using Response = WarmModel::Response;
    struct Case
    {
        int type;
        Response response;
        int curve;
        float drive, resonance, amplitude;
    };
    const Case cases[] = {
        { 3, Response::lowPass, 0, 0.182575f, 0.5f, 0.2f }, { 3, Response::lowPass, 0, 1.0f, 0.8f, 0.6f },
        { 3, Response::lowPass, 1, 1.0f, 0.8f, 0.6f },      { 3, Response::lowPass, 1, 0.0f, 0.3f, 0.1f },
        { 3, Response::lowPass, 0, 0.5f, 1.0f, 0.3f },      { 8, Response::highPass, 0, 1.0f, 0.7f, 0.6f },
        { 8, Response::highPass, 1, 0.6f, 0.7f, 0.6f },     { 12, Response::bandPass, 0, 1.0f, 0.9f, 0.6f },
        { 12, Response::bandPass, 1, 0.8f, 0.9f, 0.6f },    { 16, Response::notch, 0, 1.0f, 0.4f, 0.6f },
        { 16, Response::notch, 1, 0.8f, 0.4f, 0.6f },
    };
    for (const auto& c : cases)
    {
        FilterEngineRig rig (48000.0);
        rig.setType (c.type);
        rig.clippingCurve.set (static_cast<KorgClippingCurve> (c.curve));
        rig.drive.set (c.drive);
        rig.resonance.setConstant (c.resonance);
        rig.stereoOffset.setConstant (0.7f);
        rig.cutoff.setConstant (0.45f);
        // Two runs, the drive moved in between, so that the second run's first chunk glides to the new gain.
        const auto& stage = rig.wrapper->getKorg (0);
        ReferenceWarmStage reference{ c.response, c.curve == 0, 0.0, 0.0f, 0.0f, {} };
        double largest = 0.0;
        for (int half = 0; half < 2; ++half)
        {
            if (half == 1)
                rig.drive.set (1.0f - c.drive * 0.5f);
            const auto input = sine (220.0 + 110.0 * half, 48000.0, 2400, c.amplitude);
            std::vector<float> right = sine (330.0, 48000.0, 2400, c.amplitude);
            const auto rightInput = right;
            const auto left = rig.run (input, 512, &right);

            reference.k = stage.getFeedback();
            reference.target = stage.getDriveTarget();
            reference.smoothing = stage.getDriveSmoothing();
            reference.coefficients[0] = stage.getLeftCoefficients();
            reference.coefficients[1] = stage.getRightCoefficients();
            for (std::size_t i = 0; i < input.size(); ++i)
            {
                float l = input[i], r = rightInput[i];
                reference.tick (l, r);
                largest = std::max (largest, (double) std::abs (l));
                ASSERT_NEAR (left[i], l, 1.0e-6) << "type " << c.type << " curve " << c.curve << " sample " << i;
                ASSERT_NEAR (right[i], r, 1.0e-6) << "type " << c.type << " curve " << c.curve << " sample " << i;
            }
        }
        EXPECT_NE (stage.getDriveStage (2), stage.getDriveTarget()) << "the glide is still under way, type " << c.type;
        EXPECT_GT (largest, 0.01) << "type " << c.type;
    }
}
